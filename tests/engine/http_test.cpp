// The HTTP framing of remote mode without kordatad: heads parsed strictly and within bounds,
// query parameters, and libkordata's client against a scripted server that answers wrongly,
// slowly or not at all, which must cost a call an error within its time and never a hang.
#include "engine/client/remotetransport.h"
#include "engine/kordata_lib.h"
#include "engine/server/httpserver.h"
#include "engine/server/replymemory.h"
#include "engine/wire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kordata;
using wire::HeadParse;

TEST(HttpHead, RequestsAreParsedStrictlyWithinTheirLimits) {
    // INCOMPLETE asks the reader for more bytes; the other failures are final. The request line
    // limit leaves out the line end: "GET /" has 5 bytes and " HTTP/1.1" has 9, so
    // MAX_REQUEST_LINE - 14 letters fill it exactly and one more is too long. The unfinished cases
    // must fail before their end arrives, or a reader would go on collecting bytes for ever.
    struct Case {
        const char* what;
        std::string head;
        HeadParse result;
    } cases[] = {
        {"a GET", "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n", HeadParse::COMPLETE},
        {"no fields", "GET / HTTP/1.0\r\n\r\n", HeadParse::COMPLETE},
        {"blanks around a value", "GET / HTTP/1.1\r\nA:  b \t\r\n\r\n", HeadParse::COMPLETE},
        {"bytes above 0x7F in a value", "GET / HTTP/1.1\r\nA: \xe9t\xe9\r\n\r\n",
         HeadParse::COMPLETE},
        {"not yet all", "GET / HTTP/1.1\r\nHost: x\r\n", HeadParse::INCOMPLETE},
        {"nothing", "", HeadParse::INCOMPLETE},
        {"bare line feed", "GET / HTTP/1.1\nHost: x\r\n\r\n", HeadParse::MALFORMED},
        {"blank line first", "\r\nGET / HTTP/1.1\r\n\r\n", HeadParse::MALFORMED},
        {"two blanks in the line", "GET  / HTTP/1.1\r\n\r\n", HeadParse::MALFORMED},
        {"blank in the target", "GET /a b HTTP/1.1\r\n\r\n", HeadParse::MALFORMED},
        {"no version", "GET /\r\n\r\n", HeadParse::MALFORMED},
        {"version 2", "GET / HTTP/2.0\r\n\r\n", HeadParse::MALFORMED},
        {"method not a token", "G(T / HTTP/1.1\r\n\r\n", HeadParse::MALFORMED},
        {"byte above 0x7F in the target", "GET /\xe9 HTTP/1.1\r\n\r\n", HeadParse::MALFORMED},
        {"folded field", "GET / HTTP/1.1\r\nA: b\r\n\tc\r\n\r\n", HeadParse::MALFORMED},
        {"no colon", "GET / HTTP/1.1\r\nA b\r\n\r\n", HeadParse::MALFORMED},
        {"empty name", "GET / HTTP/1.1\r\n: b\r\n\r\n", HeadParse::MALFORMED},
        {"blank before the colon", "GET / HTTP/1.1\r\nA : b\r\n\r\n", HeadParse::MALFORMED},
        {"control byte", "GET / HTTP/1.1\r\nA: b\x7f\r\n\r\n", HeadParse::MALFORMED},
        {"request line at the limit",
         "GET /" + std::string(wire::MAX_REQUEST_LINE - 14, 'a') + " HTTP/1.1\r\n\r\n",
         HeadParse::COMPLETE},
        {"request line past the limit",
         "GET /" + std::string(wire::MAX_REQUEST_LINE - 13, 'a') + " HTTP/1.1\r\n\r\n",
         HeadParse::TOO_LONG},
        {"request line past the limit, unfinished",
         "GET /" + std::string(wire::MAX_REQUEST_LINE, 'a'), HeadParse::TOO_LONG},
        {"head past the limit", "GET / HTTP/1.1\r\nA: " + std::string(wire::MAX_HEAD_BYTES, 'a'),
         HeadParse::TOO_LARGE},
    };
    for (const Case& c : cases) {
        wire::HttpHead head;
        EXPECT_EQ(wire::parseRequestHead(c.head, head), c.result) << c.what;
    }

    // The length is given twice in different case, and bytes of a body follow the head, to show
    // that fields are found in any case and that parsing stops at the blank line.
    std::string valid = "POST /v1/count?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\n"
                        "content-length: 12\r\nConnection: close\r\n\r\nbody after";
    wire::HttpHead head;
    ASSERT_EQ(wire::parseRequestHead(valid, head), HeadParse::COMPLETE);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.target, "/v1/count?x=1");
    // The length of the head includes the blank line, so it is also the offset at which the body
    // begins.
    EXPECT_EQ(head.length, valid.find("body"));
    EXPECT_EQ(head.field("CONTENT-LENGTH"), "12");
    EXPECT_EQ(head.fieldCount("Content-Length"), 2u);
    EXPECT_FALSE(head.keepAlive());
    // Every prefix waits for more; none is taken for a malformed head.
    for (std::size_t n = 0; n < head.length; ++n)
        EXPECT_EQ(wire::parseRequestHead(valid.substr(0, n), head), HeadParse::INCOMPLETE) << n;

    std::string fields = "GET / HTTP/1.1\r\n";
    // The loop runs to and including the limit, which makes one field too many.
    for (std::size_t i = 0; i <= wire::MAX_HEAD_FIELDS; ++i)
        fields += "A: b\r\n";
    EXPECT_EQ(wire::parseRequestHead(fields + "\r\n", head), HeadParse::TOO_LARGE);
}

TEST(HttpHead, ResponsesAndConnectionRules) {
    // The status must have exactly three digits, while the reason after it may be empty or missing
    // together with its blank. Bytes that hold no line end yet count as INCOMPLETE even if they
    // look like nothing in HTTP; they fail once a line is complete or the limit is reached.
    struct Case {
        std::string head;
        HeadParse result;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", HeadParse::COMPLETE, 200},
        {"HTTP/1.1 404 \r\n\r\n", HeadParse::COMPLETE, 404},
        {"HTTP/1.0 500\r\n\r\n", HeadParse::COMPLETE, 500},
        {"HTTP/1.1 20 OK\r\n\r\n", HeadParse::MALFORMED, 0},
        {"HTTP/1.1 2000 OK\r\n\r\n", HeadParse::MALFORMED, 0},
        {"HTTP/1.1 abc OK\r\n\r\n", HeadParse::MALFORMED, 0},
        {"HTTP/3 200 OK\r\n\r\n", HeadParse::MALFORMED, 0},
        {"\x16\x03\x01\x02\x01\x01\xfc\x03\x03", HeadParse::INCOMPLETE, 0},
        {"HTTP/1.1 200 OK\r\n" + std::string(wire::MAX_HEAD_BYTES, 'a'), HeadParse::TOO_LARGE, 0},
    };
    for (const Case& c : cases) {
        wire::HttpHead head;
        EXPECT_EQ(wire::parseResponseHead(c.head, head), c.result) << c.head.substr(0, 20);
        // The status is compared only after a complete parse, as the 0 in the other rows is just a
        // filler.
        if (c.result == HeadParse::COMPLETE) {
            EXPECT_EQ(head.status, c.status) << c.head;
        }
    }

    // HTTP/1.1 keeps the connection unless told to close it, and HTTP/1.0 closes it unless told to
    // keep it. The field is a list read without regard to case, and "close" wins over "keep-alive"
    // when both are there.
    struct Keep {
        const char* head;
        bool kept;
    } keeps[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nConnection: Upgrade, CLOSE\r\n\r\n", false},
        {"HTTP/1.0 200 OK\r\n\r\n", false},
        {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nConnection: keep-alive, close\r\n\r\n", false},
    };
    for (const Keep& k : keeps) {
        wire::HttpHead head;
        ASSERT_EQ(wire::parseResponseHead(k.head, head), HeadParse::COMPLETE) << k.head;
        EXPECT_EQ(head.keepAlive(), k.kept) << k.head;
    }

    // The limit in these cases is 1000, so 1001 is refused. Only digits are allowed: no sign,
    // blank or hex prefix. Leading zeros do not make the number octal, so 0100 is 100. The last
    // number does not fit into 64 bits and must not wrap round to a small value.
    struct Length {
        const char* text;
        bool ok;
        std::size_t value;
    } lengths[] = {
        {"0", true, 0},      {"17", true, 17},
        {"0100", true, 100}, {"", false, 0},
        {"-1", false, 0},    {"+1", false, 0},
        {"1 ", false, 0},    {"0x10", false, 0},
        {"1001", false, 0},  {"99999999999999999999", false, 0},
    };
    for (const Length& l : lengths) {
        std::size_t value = 12345;
        EXPECT_EQ(wire::parseContentLength(l.text, 1000, value), l.ok) << l.text;
        if (l.ok) {
            EXPECT_EQ(value, l.value) << l.text;
        }
    }
}

TEST(HttpHead, SeveralLengthsMustAllStateTheSame) {
    using wire::StatedLength;
    // Lengths are compared as numbers, so 12 and 012 agree. The pair 0 and 12 is tried in both
    // orders, because a parser that took 0 for "none seen yet" would accept one of them. One bad
    // value spoils the head even beside a good one, and a list within one field is refused.
    struct Case {
        const char* fields;
        StatedLength result;
        std::size_t length;
    } cases[] = {
        {"", StatedLength::NONE, 0},
        {"Content-Length: 12\r\n", StatedLength::STATED, 12},
        {"Content-Length: 12\r\ncontent-length: 12\r\n", StatedLength::STATED, 12},
        {"Content-Length: 12\r\nContent-Length: 012\r\n", StatedLength::STATED, 12},
        {"Content-Length: 0\r\nContent-Length: 12\r\n", StatedLength::INVALID, 0},
        {"Content-Length: 12\r\nContent-Length: 0\r\n", StatedLength::INVALID, 0},
        {"Content-Length: 12\r\nX: y\r\nContent-Length: 13\r\n", StatedLength::INVALID, 0},
        {"Content-Length: 12, 12\r\n", StatedLength::INVALID, 0},
        {"Content-Length: 12\r\nContent-Length: x\r\n", StatedLength::INVALID, 0},
        {"Content-Length: 1001\r\n", StatedLength::INVALID, 0},
    };
    for (const Case& c : cases) {
        wire::HttpHead head;
        std::string text = std::string("POST / HTTP/1.1\r\n") + c.fields + "\r\n";
        // The head itself parses well in every case; conflicting lengths are found only by
        // statedLength.
        ASSERT_EQ(wire::parseRequestHead(text, head), HeadParse::COMPLETE) << c.fields;
        std::size_t length = 0;
        EXPECT_EQ(wire::statedLength(head, 1000, length), c.result) << c.fields;
        if (c.result == StatedLength::STATED) {
            EXPECT_EQ(length, c.length) << c.fields;
        }
    }
}

TEST(HttpQuery, ParametersAreDecodedAndBadEscapesRefused) {
    std::vector<std::pair<std::string, std::string>> p;
    // %3A becomes a colon, %5C a backslash and + a blank. The empty piece between && gives no
    // parameter, while "flag" and "e=" both give one with an empty value, which makes four.
    ASSERT_TRUE(server::parseQuery("name=%3A1%3A1%3APAGES1%5CA.PDF&q=a+b&&flag&e=", p));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"name", ":1:1:PAGES1\\A.PDF"}));
    EXPECT_EQ(p[1].second, "a b");
    EXPECT_EQ(p[2], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(p[3], (std::pair<std::string, std::string>{"e", ""}));
    ASSERT_TRUE(server::parseQuery("q=%00%ff%FF", p));
    // The length is given because the value starts with a zero byte. Index 0 is the new parameter,
    // so each call replaces the earlier list.
    EXPECT_EQ(p[0].second, std::string("\0\xff\xff", 3));
    // An escape cut off at the end and one with a letter that is no hex digit fail the whole
    // query, in a name as well as in a value.
    for (const char* bad : {"q=%", "q=%4", "q=%G0", "%zz=1"})
        EXPECT_FALSE(server::parseQuery(bad, p)) << bad;
}

TEST(ReplyMemory, PiecesWaitInTurnAndRepliesUnderWayComeFirst) {
    server::ReplyMemory memory(100);
    std::vector<server::ReplyMemory::Woken> woken;
    // Gives n bytes back and returns the numbers of the waiters that got their piece through it,
    // in the order they were woken. A woken waiter already holds its bytes.
    auto give = [&](std::size_t n) {
        woken.clear();
        memory.give(n, woken);
        std::vector<std::uint64_t> waiters;
        for (const auto& w : woken)
            waiters.push_back(w.waiter);
        return waiters;
    };
    // The bound is 100 and 60 are now held. The next 50 would make 110, so they are refused.
    EXPECT_TRUE(memory.tryTake(60));
    EXPECT_FALSE(memory.tryTake(50)) << "beyond the bound";
    EXPECT_FALSE(memory.takeOrWait(50, 1, false));
    EXPECT_FALSE(memory.tryTake(10)) << "it would fit, but one waits before it";
    EXPECT_FALSE(memory.takeOrWait(30, 2, false));
    // The last argument marks a reply already under way. This waiter came third but is served
    // before the other two.
    EXPECT_FALSE(memory.takeOrWait(40, 3, true));
    // The 60 held become 100, which is exactly the bound, so the memory is full.
    memory.force(40); // a reply the socket did not take is counted, bound or not
    EXPECT_TRUE(memory.full());

    // 40 held: the reply under way first, though it came last; the next does not fit.
    EXPECT_EQ(give(60), std::vector<std::uint64_t>{3});
    EXPECT_TRUE(memory.waited());
    // Returning 40 leaves 40, and waiter 1 brings it to 90. The 30 of waiter 2 fit only after
    // those 90 are returned.
    EXPECT_EQ(give(40), std::vector<std::uint64_t>{1});
    EXPECT_EQ(give(90), std::vector<std::uint64_t>{2});
    EXPECT_EQ(give(30), std::vector<std::uint64_t>{});
    EXPECT_FALSE(memory.waited());
    // Nothing is held or waited for at this point. If a piece of 500 were refused then, it would
    // wait for ever, as no return could make room for it.
    EXPECT_TRUE(memory.takeOrWait(500, 4, false)) << "a piece above the bound goes alone";
}

TEST(WireSlots, TrailingZerosAreCutAndInnerOnesKept) {
    // The lengths lie at and around multiples of 16, where code that handles several bytes at a
    // time changes to a shorter step, and include the empty slot.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 256u}) {
        for (std::size_t data = 0; data <= length; ++data) {
            std::vector<std::uint8_t> slot(length, 0);
            for (std::size_t i = 0; i < data; i += 3)
                slot[i] = 'a'; // zeros inside the data too
            if (data > 0)
                slot[data - 1] = 'z';
            EXPECT_EQ(wire::trimZeros(slot.data(), length).size(), data)
                << "slot " << length << ", data " << data;
        }
    }
}

// ---- the client against a scripted server ----

// Answers each request on loopback with what the script says, one connection at a time.
class ScriptedServer {
public:
    struct Answer {
        std::string bytes;   // sent as they are
        int byteDelayMs = 0; // sent one byte at a time, this far apart
        bool close = false;  // the connection is closed after the bytes
        int silenceMs = 0;   // nothing more is sent for this long, then the connection closes
    };
    // connection: 0 for the first accepted; request: its number on that connection.
    using Script = std::function<Answer(int connection, int request, const std::string& line)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, so the system picks a free one, and getsockname reads it back.
        // The socket listens before the thread starts, so a client can connect as soon as the
        // constructor returns.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 8);
        socklen_t n = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        // The flag must be set before the join. The waits look at it about every 10 ms, so even a
        // long scripted silence ends soon. The listener is closed only after the thread has
        // stopped using it.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    std::string port() const { return std::to_string(m_port); }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    // Waits in steps of 10 ms instead of in one long poll, so that the destructor need not wait
    // for the whole time. False means that the time ran out or the server is stopping.
    bool waitReadable(int fd, int ms) {
        for (int waited = 0; waited < ms && !m_stop; waited += 10) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0)
                return true;
        }
        return false;
    }
    void pause(int ms) {
        for (int waited = 0; waited < ms && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void run() {
        while (!m_stop) {
            if (!waitReadable(m_listener, 50))
                continue;
            int fd = ::accept(m_listener, nullptr, nullptr);
            // The connection is served to its end before the next is accepted. The script gets the
            // number from before the increment, so the first connection is 0.
            if (fd >= 0)
                serve(fd, m_connections++);
        }
    }
    void serve(int fd, int connection) {
        // Bytes that arrive after the end of one request stay here for the next one on the same
        // connection.
        std::string in;
        char buffer[65536];
        for (int request = 0; !m_stop; ++request) {
            std::size_t end, length = 0;
            // Reads on until the head and its body are there. The body length is worked out only
            // once the blank line is found, so the second condition can rely on end; the 4 is the
            // size of that blank line's mark.
            while ((end = in.find("\r\n\r\n")) == std::string::npos ||
                   in.size() < end + 4 + (length = contentLength(in.substr(0, end)))) {
                if (!waitReadable(fd, 5000)) {
                    ::close(fd);
                    return;
                }
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // 0 means that the client closed the connection, which is how one normally ends
                // here.
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                in.append(buffer, static_cast<std::size_t>(n));
            }
            // The request line is copied before the request is cut from the buffer.
            std::string line = in.substr(0, in.find("\r\n"));
            in.erase(0, end + 4 + length);
            // Counted before the answer goes out, so a test that has received its answer already
            // sees the request in the count.
            ++m_requests;
            Answer a = m_script(connection, request, line);
            bool sent = true;
            if (a.byteDelayMs == 0) {
                // MSG_NOSIGNAL turns writing to a closed connection into an error; without it the
                // signal would end the whole test program when a client has given up first.
                sent = ::send(fd, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(a.bytes.size());
            } else {
                for (std::size_t i = 0; i < a.bytes.size() && sent && !m_stop; ++i) {
                    sent = ::send(fd, &a.bytes[i], 1, MSG_NOSIGNAL) == 1;
                    pause(a.byteDelayMs);
                }
            }
            if (a.silenceMs > 0)
                pause(a.silenceMs);
            // Without one of these reasons the connection stays open, and the loop waits for the
            // client's next request on it.
            if (!sent || a.close || a.silenceMs > 0) {
                ::close(fd);
                return;
            }
        }
        ::close(fd);
    }
    static std::size_t contentLength(const std::string& head) {
        // Finds the field only in this exact spelling; the 16 is its length with the colon and the
        // blank. A request without it is taken to have no body.
        std::size_t at = head.find("Content-Length: ");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    }

    Script m_script;
    int m_listener = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0}, m_requests{0};
    std::thread m_thread;
};

// extra holds whole header lines, each with its own line end, since the blank line follows
// directly after it.
std::string reply(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

// A catalogue of one table "1" (six records), as kordatad sends it.
std::string catalogue() {
    // The six records differ from the 3 that the scripted counts give, so a result of 3 can only
    // have come from a reply to the count.
    TableInfo products;
    products.name = products.target = "1";
    products.id = 100;
    products.recordSize = 137;
    products.headSize = 9;
    products.records = 6;
    products.disc = 0;
    DiscSummary discs;
    discs.description.name = "KORA";
    discs.description.discs = {0};
    discs.entries = {{0, "/discs/one/"}};
    return reply(wire::encodeCatalogue({products}, discs));
}

class RemoteClient : public ::testing::Test {
protected:
    // The stall test sets this variable, and it would shorten the timeouts of later tests in the
    // same program.
    void TearDown() override { ::unsetenv("KORDATA_REMOTE_TIMEOUT_MS"); }

    // Opens a handle on the server and asks for a count that needs a request; its result.
    int countThrough(ScriptedServer& server, std::chrono::milliseconds* took = nullptr) {
        // Remote mode is on only during the open call. The handle stays remote afterwards, and the
        // switch goes back at once so that an early return cannot leave it on.
        k.SetRemote(1);
        int h = 0;
        int rc = k.SA_OpenApplication(&h, "ncacn_ip_tcp", "127.0.0.1", server.port().c_str(),
                                      "KORA", "");
        k.SetRemote(0);
        if (rc < 0)
            return rc;
        // Making the step and selecting keys send nothing to the server; the count below is the
        // first request after the catalogue. The tests that count requests depend on this.
        int16_t kv = k.SA_NewStep(h, -1, "1");
        k.SA_SelectItems(h, kv, "KV", "KV");
        // Only the count is timed, so the time for opening the handle is not charged to it.
        auto started = std::chrono::steady_clock::now();
        int n = k.SA_GetStepCount(h, kv);
        if (took != nullptr)
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
        k.SA_CloseApplication(&h);
        return n;
    }

    engine_test::KordataLib& k = engine_test::KordataLib::get();
};

TEST_F(RemoteClient, RepliesOutsideTheFramingAreErrorsNeverCrashes) {
    const std::string three = reply(wire::encodeNumber(3));
    // Every reply but the first breaks the framing or the form of the body, and all of them give
    // SA_ERR_REMOTE: the server was reached but answered wrongly. Here even two equal lengths are
    // refused, though statedLength accepts them. An interim reply is not skipped, although a good
    // one follows it.
    struct Case {
        const char* what;
        std::string answer;
        int result;
    } cases[] = {
        {"a good reply", three, 3},
        {"an error status", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nno\n",
         SA_ERR_REMOTE},
        {"no length", "HTTP/1.1 200 OK\r\n\r\n" + wire::encodeNumber(3), SA_ERR_REMOTE},
        {"two lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nContent-Length: 8\r\n\r\n" +
             wire::encodeNumber(3),
         SA_ERR_REMOTE},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n" + wire::encodeNumber(3) +
             "\r\n0\r\n\r\n",
         SA_ERR_REMOTE},
        {"a length beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n",
         SA_ERR_REMOTE},
        {"an interim reply", "HTTP/1.1 100 Continue\r\n\r\n" + three, SA_ERR_REMOTE},
        {"garbage", "\x16\x03\x01\x02\x02\x28\r\n\r\n", SA_ERR_REMOTE},
        {"a head too large", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
         SA_ERR_REMOTE},
        {"bytes past the reply", three + "HTTP/1.1 200 OK\r\n", SA_ERR_REMOTE},
        {"a body that is not a count", reply("12345"), SA_ERR_REMOTE},
    };
    for (const Case& c : cases) {
        // The copy is declared before the server, so it is destroyed after the server's thread has
        // ended and the script can hold a reference to it.
        std::string answer = c.answer;
        ScriptedServer server([&](int, int request, const std::string&) {
            // The first request is for the catalogue, which must succeed or no handle would be
            // opened to count with.
            return ScriptedServer::Answer{request == 0 ? catalogue() : answer};
        });
        EXPECT_EQ(countThrough(server), c.result) << c.what;
    }
}

TEST_F(RemoteClient, AServerThatStallsOrTricklesFailsTheCallInItsTime) {
    ::setenv("KORDATA_REMOTE_TIMEOUT_MS", "300", 1);
    const std::string three = reply(wire::encodeNumber(3));
    // Running out of time and a connection that ends early both give SA_ERR_CONNECT. With 40 ms
    // between bytes, the 17 bytes of the status line alone take 680 ms, more than twice the 300 ms
    // allowed, so the limit must hold for the whole call and not start again with each byte.
    struct Case {
        const char* what;
        ScriptedServer::Answer answer;
    } cases[] = {
        {"silent", {"", 0, false, 3000}},
        {"silent after the head", {three.substr(0, 20), 0, false, 3000}},
        // Each byte comes well within the timeout; the whole reply does not.
        {"a byte every 40 ms", {three, 40}},
        {"closes halfway", {three.substr(0, three.size() - 2), 0, true}},
    };
    for (const Case& c : cases) {
        ScriptedServer server([&](int, int request, const std::string&) {
            return request == 0 ? ScriptedServer::Answer{catalogue()} : c.answer;
        });
        std::chrono::milliseconds took{0};
        EXPECT_EQ(countThrough(server, &took), SA_ERR_CONNECT) << c.what;
        // The bound lies well above the timeout, to leave room for a slow machine, but at half of
        // the 3000 ms silence, so a call that waited for the server to close would fail.
        EXPECT_LT(took.count(), 1500) << c.what;
    }
}

TEST_F(RemoteClient, AConnectionClosedWhileIdleIsRetriedOnceOnANewOne) {
    // The server closes a kept-alive connection instead of answering its second request.
    ScriptedServer closing([](int, int, const std::string& line) {
        if (line.find("/v1/catalogue") != std::string::npos)
            return ScriptedServer::Answer{catalogue()};
        return ScriptedServer::Answer{"", 0, true};
    });
    EXPECT_EQ(countThrough(closing), SA_ERR_CONNECT);
    // The count fails on the first connection and again on a new one, and then the call gives up.
    // A larger number would mean that it goes on trying.
    EXPECT_EQ(closing.requests(), 3) << "the catalogue, the count and one retry";

    ScriptedServer once([](int connection, int request, const std::string& line) {
        if (line.find("/v1/catalogue") != std::string::npos)
            return ScriptedServer::Answer{catalogue()};
        // Only the first connection closes instead of answering. The retry arrives as request 0 of
        // connection 1 and gets its 3, which makes two connections.
        if (connection == 0 && request > 0)
            return ScriptedServer::Answer{"", 0, true};
        return ScriptedServer::Answer{reply(wire::encodeNumber(3))};
    });
    EXPECT_EQ(countThrough(once), 3);
    EXPECT_EQ(once.connections(), 2);
}

TEST(RemoteRetry, OnlyAReadWhoseKeptConnectionWasClosedBeforeItsReplyIsSentAgain) {
    StepSpec kv;
    kv.table = "1";
    kv.selection = StepSpec::Selection::KEYS;
    kv.from = kv.to = "KV";
    const std::string three = reply(wire::encodeNumber(3));
    // The numbers show whether a request was sent twice. In the first case the server sees the
    // catalogue and one count, on two connections. Once any byte of a reply has come, the call
    // fails without a retry, so the second connection is never made. A rescan is not repeated even
    // when no reply came, and the server sees only the catalogue.
    struct Case {
        const char* what;
        bool rescan; // else a count
        ScriptedServer::Answer answer;
        std::int64_t result;
        int requests, connections; // as the server saw them
    } cases[] = {
        // The catalogue's connection is closed after its reply (a replica restarting).
        {"a read after the kept connection closed", false, {three}, 3, 2, 2},
        {"a reply cut midway",
         false,
         {three.substr(0, three.size() - 3), 0, true},
         SA_ERR_CONNECT,
         2,
         1},
        {"a reply cut within its head",
         false,
         {three.substr(0, 10), 0, true},
         SA_ERR_CONNECT,
         2,
         1},
        {"a rescan after the kept connection closed", true, {three}, SA_ERR_CONNECT, 1, 1},
    };
    for (const Case& c : cases) {
        // The text of a case decides whether its server closes after the catalogue, so rewording
        // what also changes what is tested.
        bool closeFirst = std::string(c.what).find("kept connection closed") != std::string::npos;
        ScriptedServer server([&](int, int, const std::string& line) {
            if (line.find(wire::PATH_CATALOGUE) != std::string::npos)
                return ScriptedServer::Answer{catalogue(), 0, closeFirst};
            return c.answer;
        });
        RemoteAddress address;
        address.host = "127.0.0.1";
        address.port = std::stoi(server.port());
        RemoteOptions options;
        // The transport is made directly here, so its timeout is set in the options and not
        // through the environment.
        options.callTimeout = std::chrono::milliseconds(2000);
        RemoteTransport transport(address, options);
        std::vector<TableInfo> tables;
        // This call opens the connection that is kept for the next one; without it there would be
        // no idle connection to find closed.
        ASSERT_EQ(transport.catalogue(tables), 0) << c.what;
        std::int64_t result = c.rescan ? transport.rescan() : transport.count(kv);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(server.requests(), c.requests) << c.what;
        EXPECT_EQ(server.connections(), c.connections) << c.what;
    }
}

} // namespace
