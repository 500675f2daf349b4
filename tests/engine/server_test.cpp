// kordatad as a client meets it: round trips per call, documents inside and outside the disc
// roots, hostile requests the server survives, servers that cannot be reached or are lost,
// TLS, and the command line. The engine calls themselves are compared with local mode in
// kordata_api_test.cpp.
#include "engine/fixture.h"
#include "engine/kordata_lib.h"
#include "engine/rawconnection.h"
#include "engine/server_process.h"
#include "engine/wire.h"
#include "plat/util.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace {

using engine_test::KordataLib;
using engine_test::RawConnection;
using engine_test::ServerProcess;
using engine_test::statusOf;

// A step number and its failure mark share the same 16 bits. The cast to unsigned comes first so
// that a negative step is not sign-extended when it is widened for the mask.
bool failed(int16_t step) {
    return (static_cast<uint16_t>(step) & SA_STEP_FAILED) != 0;
}

// One slot of a read. The members not set here stay zero because f is value-initialized. recNo
// matters only for SA_GetFieldEx in these tests, where each slot names its own record; calls to
// SA_GetField pass the record as an argument and leave recNo at 0.
SA_FIELD field(int32_t id, int32_t length, int32_t recNo = 0) {
    SA_FIELD f{};
    f.fieldId = id;
    f.length = length;
    f.type = SA_TYPE_CHAR;
    f.recNo = recNo;
    return f;
}

// Sends bytes on a fresh connection and returns what comes back before the server closes it
// or stays silent for a second.
std::string rawExchange(int port, const std::string& bytes) {
    // A plain socket, because many of the requests are malformed on purpose and an HTTP client
    // library would not send them as they stand.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        // Not an HTTP reply, so the failed connect shows up in the message of the comparison that
        // follows.
        return "(no connection)";
    }
    // The second counts for each recv, not for the whole exchange. It ends the loop below when the
    // server keeps the connection open without sending a reply that can be measured.
    timeval t{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    std::size_t sent = 0;
    // send may take only part of the bytes. The server may also answer and close before it has
    // read everything, as with a body that is too large; MSG_NOSIGNAL turns that into an error
    // here instead of a SIGPIPE that would end the test program. The loop then stops sending, and
    // the reply is read all the same.
    while (sent < bytes.size()) {
        ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    // Up to the end of the first response (its head and Content-Length bytes).
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<std::size_t>(n));
        // The reply can arrive in any number of pieces, so both marks are searched for again after
        // each one. Content-Length counts only when it stands before the blank line, not when the
        // body happens to contain it. 16 is the length of "Content-Length: " and 4 that of the
        // blank line's bytes: with the head ending at 100 and a length of 20, the reply is
        // complete at 124 bytes.
        std::size_t head = reply.find("\r\n\r\n");
        std::size_t length = reply.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos && length < head &&
            reply.size() >= head + 4 + std::stoul(reply.substr(length + 16)))
            break;
    }
    ::close(s);
    return reply;
}

// Percent-encodes every byte but letters, digits and a few marks, as a query value.
std::string queryValue(const std::string& text) {
    // ":1:1:PAGES1\ABCDEFG.PDF" becomes ":1:1:PAGES1%5CABCDEFG.PDF", and a zero byte becomes %00,
    // so the binary body of a count request can travel this way too.
    std::string out;
    // unsigned char is needed twice: isalnum is undefined for negative values other than EOF, and
    // %02X would print a negative char with its sign extended to eight digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Bytes of a large document, the same for every run.
std::string largeDocument(std::size_t size) {
    // Tests compute the content again to compare with it, so none has to keep or read the file. In
    // noise, a piece that is lost, repeated or moved shows up as a difference, which it would not
    // in a file of equal bytes.
    return engine_test::noiseBytes(size);
}
// 16777216 bytes. The tests of stalled and waiting connections need a reply that the socket
// buffers cannot swallow whole, so that it is still going out when the client stops reading.
constexpr std::size_t LARGE_DOCUMENT = 16u << 20;

// The length is taken from the string, so bodies with zero bytes are counted in full. No
// Connection field is sent: under HTTP/1.1 the connection then stays open, which the pipelining
// test needs.
std::string post(const char* path, const std::string& body) {
    return "POST " + std::string(path) +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// One server and one set of discs serve all tests of this suite, so a test must leave both as it
// found them. Tests that pause, kill or restart a server, or need other options, start a
// ServerProcess of their own. The request counter runs on from test to test, which is why only
// differences of it are compared.
class Server : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Everything is written before the server starts. A failed ASSERT returns from here at
        // once and leaves s_server null; the teardown copes with that, since deleting a null
        // pointer does nothing.
        s_root = new testing_support::TempDir;
        engine_test::writeSampleSet(s_root->path());
        std::string disc1 = s_root->file("disc1");
        // Links inside the disc: one to a file of the same disc, one to a file and one to a
        // directory outside it; a directory and a FIFO where a document might be.
        ASSERT_TRUE(plat::writeFileAtomically(s_root->file("secret.txt"), "secret"));
        ASSERT_TRUE(plat::makeDirectories(s_root->file("outside")));
        ASSERT_TRUE(plat::writeFileAtomically(s_root->file("outside/secret.txt"), "secret"));
        ASSERT_EQ(::symlink("PAGES1/ABCDEFG.PDF", (disc1 + "/INSIDE.PDF").c_str()), 0);
        // A relative link target is resolved from the directory that holds the link, so
        // "../secret.txt" in disc1 means the secret.txt beside disc1.
        ASSERT_EQ(::symlink("../secret.txt", (disc1 + "/OUTSIDE.PDF").c_str()), 0);
        ASSERT_EQ(::symlink("../outside", (disc1 + "/LINKDIR").c_str()), 0);
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. A server that opened it like a file would hang on this name instead of answering
        // 404.
        ASSERT_EQ(::mkfifo((disc1 + "/PIPE.PDF").c_str(), 0644), 0);
        ASSERT_TRUE(
            plat::writeFileAtomically(disc1 + "/PAGES1/LARGE.PDF", largeDocument(LARGE_DOCUMENT)));
        // Two roots are given, for discs 1 and 2; a document of disc 3 is expected to be 404. The
        // timeout of one second is what the test of half-done connections measures its waits
        // against.
        s_server =
            new ServerProcess({"--disc", disc1, "--disc", s_root->file("disc2"), "--timeout", "1"});
    }
    static void TearDownTestSuite() {
        // The server goes first: its destructor sends SIGTERM, waits and expects exit status 0,
        // and it should do so while the directories it serves still exist.
        delete s_server;
        s_server = nullptr;
        delete s_root;
        s_root = nullptr;
    }

    // A new client, and so a new connection, for each request. Nothing then depends on how long
    // the server keeps an idle connection, which is only a second here. The read timeout turns a
    // server that never answers into a failed result instead of a hanging test.
    static httplib::Client client() {
        httplib::Client c("127.0.0.1", s_server->port());
        c.set_read_timeout(5, 0);
        return c;
    }
    // The data requests the server has answered.
    static long requests() {
        // Asking for the counter does not raise it: the first test reads it before and after a
        // group of calls and expects a difference of 0 when none of them went to the server.
        auto r = client().Get(kordata::wire::PATH_HEALTH);
        if (!r || r->status != 200)
            return -1;
        return nlohmann::json::parse(r->body).at("requests").get<long>();
    }
    static bool healthy() {
        auto r = client().Get(kordata::wire::PATH_HEALTH);
        // r is tested first, because after a failed connection it holds no response to look into.
        return r && r->status == 200 && nlohmann::json::parse(r->body).at("status") == "ok";
    }
    static httplib::Result document(const std::string& name, httplib::Headers headers = {}) {
        return client().Get(std::string(kordata::wire::PATH_DOCUMENT) + "?name=" + queryValue(name),
                            headers);
    }

    // The remote switch is on only around the open. A handle opened this way goes on talking to
    // the server after the switch is off again, so the mode is settled at the open, and later
    // opens in the same process are local unless they ask otherwise. The port is text so that
    // tests can also pass one that is not a number.
    int openRemote(int* h, const char* protocol = "ncacn_ip_tcp", const char* port = nullptr) {
        k.SetRemote(1);
        std::string p = port != nullptr ? port : s_server->portText();
        int rc = k.SA_OpenApplication(h, protocol, "127.0.0.1", p.c_str(), "KORA", "");
        k.SetRemote(0);
        return rc;
    }

    KordataLib& k = KordataLib::get();
    static testing_support::TempDir* s_root;
    static ServerProcess* s_server;
};

testing_support::TempDir* Server::s_root = nullptr;
ServerProcess* Server::s_server = nullptr;

TEST_F(Server, AsksTheServerOnlyForWhatItCannotKnowItself) {
    long before = requests();
    int h = 0;
    ASSERT_EQ(openRemote(&h), 0);
    EXPECT_EQ(requests() - before, 1) << "the open fetches the catalogue and discs at once";

    // Building steps, the whole table's count and range, the disc list: no round trip.
    before = requests();
    int16_t whole = k.SA_NewStep(h, -1, "1");
    int16_t kv = k.SA_NewStep(h, -1, "1");
    int16_t tv = k.SA_NewStep(h, -1, "41");
    ASSERT_FALSE(failed(whole) || failed(kv) || failed(tv));
    EXPECT_EQ(k.SA_SetStepInfo(h, tv, "USEEXACTWILDCARD"), 0);
    EXPECT_EQ(k.SA_SelectItems(h, tv, "TV", "TV"), 0);
    EXPECT_EQ(k.SA_SelectItems(h, kv, "KV", "KV"), 0);
    // A step on table 1 limited to the records that tv selects. Its positions count within that
    // selection, which is why a position found in it can be read back through tv further down.
    int16_t filtered = k.SA_NewStep(h, -1, "1");
    EXPECT_EQ(k.SA_SetStepFilter(h, filtered, tv, 0), 0);
    EXPECT_EQ(k.SA_ClearStep(h, whole), 0);
    EXPECT_EQ(k.SA_GetStepCount(h, whole), 0);
    EXPECT_EQ(k.SA_DeleteStep(h, whole), 0);
    // The cleared step counted 0, so a new one is needed to stand for the whole table again: a
    // step without a selection covers all six records.
    whole = k.SA_NewStep(h, -1, "1");
    EXPECT_EQ(k.SA_GetStepCount(h, whole), 6);
    // The range stays 6 although kv selects three records: it is that of the table, not of the
    // selection. That is why it needs no request while the count of kv does.
    EXPECT_EQ(k.SA_GetStepRange(h, kv), 6);
    uint8_t description[SA_CD_DESCRIPTION_SIZE], entry[SA_CD_LIST_ENTRY_SIZE];
    EXPECT_EQ(k.SA_GetCDDescription(h, description), 0);
    EXPECT_EQ(k.SA_GetCDListEntry(h, 1, entry), 0);
    EXPECT_EQ(requests() - before, 0);

    // A count is one request, and asked again it is known.
    before = requests();
    EXPECT_EQ(k.SA_GetStepCount(h, kv), 3);
    EXPECT_EQ(k.SA_GetStepCount(h, kv), 3);
    EXPECT_EQ(requests() - before, 1);

    // A seek and the read of the record found: one round trip, on the whole table (step -1)
    // and within a selection (a position step filtered by it, as cursors make them).
    char block[137];
    SA_FIELD products = field(100, 137);
    before = requests();
    // The position must be known when this call returns, so the one request counted below is the
    // seek's. The read after it can cost nothing only if the record came along with the position.
    // "KV-2" is the start of an item, and the seek lands on KV-2100 at position 4.
    int at = k.SA_SetStepItemPosition(h, whole, "KV-2");
    ASSERT_EQ(at, 4);
    ASSERT_EQ(k.SA_GetField(h, -1, at, &products, 1, block, 137), 137);
    // The text compared begins at byte 9 of the record; the bytes before it are not looked at.
    EXPECT_STREQ(block + 9, "KV-2100\tTV\tdescription");
    EXPECT_EQ(requests() - before, 1);
    before = requests();
    // Position 1 is counted among the records of tv, not in the whole table. The item found is
    // written "kv-1250", so the seek does not mind the case of letters.
    at = k.SA_SetStepItemPosition(h, filtered, "KV-125");
    ASSERT_EQ(at, 1);
    ASSERT_EQ(k.SA_GetField(h, tv, at, &products, 1, block, 137), 137);
    EXPECT_STREQ(block + 9, "kv-1250\tTV\tdescription");
    EXPECT_EQ(requests() - before, 1);

    // A window of rows is one request.
    before = requests();
    // Each slot carries its own record, 0 to 2 within kv, and the rows lie one after the other in
    // the buffer: the third starts at byte 274 of 411, and its text nine bytes later.
    SA_FIELD window[3] = {field(100, 137, 0), field(100, 137, 1), field(100, 137, 2)};
    std::vector<char> rows(3 * 137);
    EXPECT_EQ(k.SA_GetFieldEx(h, kv, window, 3, rows.data(), 3 * 137), 3 * 137);
    EXPECT_STREQ(rows.data() + 2 * 137 + 9, "KV-2100\tTV\tdescription");
    EXPECT_EQ(requests() - before, 1);
    EXPECT_EQ(k.SA_CloseApplication(&h), 0);
}

TEST_F(Server, ServesDocumentsOnlyFromInsideTheirDisc) {
    // The cases sort into three refusals: 400 for a name that does not have the expected form, 403
    // for one that leads out of its disc, and 404 for one that stays inside but names no regular
    // file there. PAGES1/../INSIDE.PDF is 403 although it would end at a file that is served under
    // its own name, so ".." is refused without working out where it leads. Both separators and
    // either case of letters reach the same file.
    struct Case {
        const char* name;
        int status;
        const char* body; // when served
    } cases[] = {
        {":1:1:PAGES1\\ABCDEFG.PDF", 200, "%PDF-1.4"},
        {":1:1:pages1\\abcdefg.pdf", 200, "%PDF-1.4"},
        {":1:1:PAGES1/ABCDEFG.PDF", 200, "%PDF-1.4"},
        {":1:2:PAGES2\\ABCDEFG.PDF", 200, "%PDF-1.4"},
        {":1:1:INSIDE.PDF", 200, "%PDF-1.4"},
        {":1:2:PAGES1\\ABCDEFG.PDF", 404, nullptr},
        {":1:3:PAGES3\\ABCDEFG.PDF", 404, nullptr},
        {":1:1:PAGES1", 404, nullptr},
        {":1:1:PIPE.PDF", 404, nullptr},
        // A file is not a directory: nothing comes after its name.
        {":1:1:INFO.QZL/", 404, nullptr},
        {":1:1:INFO.QZL/.", 404, nullptr},
        {":1:1:PAGES1\\ABCDEFG.PDF\\", 404, nullptr},
        {":1:1:PAGES1\\ABCDEFG.PDF\\.\\", 404, nullptr},
        {":1:1:PAGES1\\ABCDEFG.PDF\\x", 404, nullptr},
        {":1:1:..\\secret.txt", 403, nullptr},
        {":1:1:PAGES1\\..\\..\\secret.txt", 403, nullptr},
        {":1:1:PAGES1/../INSIDE.PDF", 403, nullptr},
        {":1:1:\\etc\\passwd", 403, nullptr},
        {":1:1:/etc/passwd", 403, nullptr},
        {":1:1:C:\\secret.txt", 403, nullptr},
        {":1:1:OUTSIDE.PDF", 403, nullptr},
        {":1:1:LINKDIR\\secret.txt", 403, nullptr},
        {":2:1:PAGES1\\ABCDEFG.PDF", 400, nullptr},
        {":1:0:PAGES1\\ABCDEFG.PDF", 400, nullptr},
        {":1:17:PAGES1\\ABCDEFG.PDF", 400, nullptr},
        {":1:x:PAGES1\\ABCDEFG.PDF", 400, nullptr},
        {":1:1:", 400, nullptr},
        {"PAGES1\\ABCDEFG.PDF", 400, nullptr},
    };
    for (const Case& c : cases) {
        httplib::Result r = document(c.name);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name;
        if (c.body != nullptr) {
            EXPECT_EQ(r->body, c.body) << c.name;
            EXPECT_EQ(r->get_header_value("Content-Type"), "application/pdf");
        } else {
            // "secret" is what the files outside the disc contain. Some of the names contain it as
            // well, so a refusal may not repeat the name it was asked for either.
            EXPECT_EQ(r->body.find("secret"), std::string::npos) << c.name;
        }
    }
    // A NUL byte inside the name, and no name or two names.
    httplib::Result nul = client().Get(std::string(kordata::wire::PATH_DOCUMENT) +
                                       "?name=:1:1:PAGES1%5CABCDEFG.PDF%00.txt");
    ASSERT_TRUE(nul);
    // A server that cut the name at the NUL would find PAGES1\ABCDEFG.PDF, which exists, and
    // answer 200.
    EXPECT_EQ(nul->status, 403);
    EXPECT_EQ(client().Get(kordata::wire::PATH_DOCUMENT)->status, 400);
    EXPECT_EQ(client().Get(std::string(kordata::wire::PATH_DOCUMENT) + "?name=a&name=b")->status,
              400);
}

TEST_F(Server, ServesRangesOfADocument) {
    const std::string name = ":1:1:PAGES1\\ABCDEFG.PDF"; // "%PDF-1.4", 8 bytes
    // In contentRange a null pointer means that the field is not checked, and an empty string that
    // it must be missing, since get_header_value returns an empty string then. The file's bytes
    // are 0 to 7: "-2" asks for the last two, 6 and 7; "4-100" is cut to 4-7; "8-" begins after
    // the last byte and gets 416 with the size alone. Two ranges at once are refused, not answered
    // with one of them.
    struct Case {
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    } cases[] = {
        {"bytes=1-3", 206, "PDF", "bytes 1-3/8"}, {"bytes=5-", 206, "1.4", "bytes 5-7/8"},
        {"bytes=-2", 206, ".4", "bytes 6-7/8"},   {"bytes=4-100", 206, "-1.4", "bytes 4-7/8"},
        {"bytes=8-", 416, nullptr, "bytes */8"},  {"bytes=0-1,4-5", 416, nullptr, ""},
        {"bytes=3-1", 416, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        httplib::Result r = document(name, {{"Range", c.range}});
        ASSERT_TRUE(r) << c.range;
        EXPECT_EQ(r->status, c.status) << c.range;
        if (c.body != nullptr) {
            EXPECT_EQ(r->body, c.body) << c.range;
        }
        if (c.contentRange != nullptr) {
            EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << c.range;
        }
    }
}

TEST_F(Server, AnswersMalformedAndOversizedRequestsAndStaysUp) {
    using namespace kordata::wire;
    // Well formed but for the text of its step, so only the step can be the reason for the 400.
    std::string readOfStepNone =
        encodeReadRequest("not a step", std::vector<kordata::FieldRead>{{0, 100, 137}});
    std::string hugeRead; // every slot of the largest size, on a valid step
    {
        // The number of reads is the largest allowed, so the request itself is accepted. Two such
        // lengths already add up to 4294967294, more than a signed 32-bit total can hold, so the
        // server has to notice the excess without overflowing.
        std::vector<kordata::FieldRead> reads(MAX_READS, kordata::FieldRead{0, 130, 0x7FFFFFFF});
        hugeRead = encodeReadRequest("T2:15a", reads);
    }
    // Each field is valid by itself, so only their number can be the reason for the 400. The
    // missing Host is not it: other requests in these tests get 200 without one.
    std::string manyFields = "GET /v1/health HTTP/1.1\r\n";
    for (int i = 0; i < 65; ++i)
        manyFields += "X-" + std::to_string(i) + ": a\r\n";
    manyFields += "\r\n";
    // Requests that contain a zero byte are built with an explicit length, because a literal alone
    // would end at that byte. The length has to be adjusted when such a text changes: 37 is 25 for
    // the request line, 10 for the field and 2 for the blank line.
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"garbage", "\x01\x02 GARBAGE\r\n\r\n", 400},
        {"no version", "GET /v1/health\r\n\r\n", 400},
        {"unknown path", "GET /v1/nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"overlong target", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"overlong header",
         "GET /v1/health HTTP/1.1\r\nX-A: " + std::string(20000, 'a') + "\r\n\r\n", 400},
        {"count of garbage", post(PATH_COUNT, "garbage"), 400},
        {"query of garbage", "GET /v1/count?q=%FF%00garbage HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"query without its body", "GET /v1/read HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"count of a non-step", post(PATH_COUNT, std::string("\x03\0\0\0xyz", 7)), 400},
        {"position of garbage", post(PATH_POSITION, std::string(100, '\xFF')), 400},
        {"read of no step", post(PATH_READ, readOfStepNone), 400},
        {"read truncated", post(PATH_READ, hugeRead.substr(0, 1000)), 400},
        {"read of too much", post(PATH_READ, hugeRead), 200},
        {"body too large", post(PATH_COUNT, std::string(MAX_REQUEST_BYTES + 1, 'x')), 413},
        {"body in chunks",
         "POST /v1/count HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
             std::string("100000\r\n") + std::string(0x100000, 'x') + "\r\n",
         411},
        {"length not a number", "POST /v1/count HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"negative length", "POST /v1/count HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"two lengths",
         "POST /v1/count HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        // A proxy in front might frame the request by the other one.
        {"a zero length, then another",
         "GET /v1/health HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"a length, then zero",
         "GET /v1/health HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 0\r\n\r\nabcde", 400},
        {"length of twenty digits",
         "POST /v1/count HTTP/1.1\r\nContent-Length: 18446744073709551617\r\n\r\n", 400},
        {"bare line feeds", "GET /v1/health HTTP/1.1\nHost: x\n\n", 400},
        {"field without a colon", "GET /v1/health HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"folded field", "GET /v1/health HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n", 400},
        {"blank before the colon", "GET /v1/health HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"control byte in a value", "GET /v1/health HTTP/1.1\r\nX-A: a\x01b\r\n\r\n", 400},
        {"NUL in the head", std::string("GET /v1/health HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 37), 400},
        {"too many fields", manyFields, 400},
        {"target not a path", "GET http://x/v1/health HTTP/1.1\r\n\r\n", 400},
        {"another version", "GET /v1/health HTTP/2.0\r\n\r\n", 400},
        {"method not served", "DELETE /v1/health HTTP/1.1\r\n\r\n", 405},
        {"GET of a rescan", "GET /v1/rescan HTTP/1.1\r\n\r\n", 405},
        {"unknown expectation",
         "POST /v1/count HTTP/1.1\r\nExpect: tea\r\nContent-Length: 5\r\n\r\n", 417},
        {"escape cut short", "GET /v1/count?q=%4 HTTP/1.1\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        // Each request goes on a connection of its own, as many of them make the server close it.
        // The health check is an ASSERT so that the first request to bring the server down ends
        // the test and is named, instead of making all later ones fail too.
        std::string reply = rawExchange(s_server->port(), c.request);
        EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply.substr(0, 80);
        ASSERT_TRUE(healthy()) << "after " << c.what;
    }
    // The read that asked for too much failed as the engine's limit, with nothing read.
    auto r = client().Post(PATH_READ, hugeRead, CONTENT_TYPE);
    ASSERT_TRUE(r);
    // Only the four bytes of the reply's result are copied, into the low half on a little-endian
    // machine, and the cast takes that half back with its sign. The HTTP status is 200 all the
    // same: an error of the engine travels inside a well-formed reply.
    std::int64_t result = 0;
    ASSERT_GE(r->body.size(), 4u);
    std::memcpy(&result, r->body.data(), 4);
    EXPECT_EQ(static_cast<int32_t>(result), SA_ERR_LIMIT);
    EXPECT_TRUE(s_server->running());
    // The file holds all that the shared server has written since it started, so this covers the
    // tests that ran before as well.
    EXPECT_EQ(s_server->errors(), "") << "nothing about requests is logged";
}

TEST_F(Server, SendsALargeReadInPiecesThatMakeTheSameReply) {
    using namespace kordata::wire;
    // Every product six times over is a reply of little data, sent whole; a thousand times
    // over it is sent a piece at a time as the client takes it.
    auto readOf = [](int times) {
        // Slot i reads record i % 6. With times = 1 that is each of the six records once; with
        // 1000 it is 6000 slots of up to 137 bytes, 822000 bytes at most.
        std::vector<kordata::FieldRead> reads;
        for (int i = 0; i < 6 * times; ++i)
            reads.push_back({i % 6, 100, 137});
        return reads;
    };
    auto dataOf = [&](const std::vector<kordata::FieldRead>& reads) {
        auto r = client().Post(PATH_READ, encodeReadRequest("T1:1a", reads), CONTENT_TYPE);
        ReadReply reply;
        // Stays empty when any step from the request to the decoding fails, so the size checks
        // below catch such a failure. The data is copied into strings because a string_view owns
        // nothing and the reply ends with this function.
        std::vector<std::string> data;
        if (r && r->status == 200 && decodeReadReply(r->body, reads, reply) && reply.result == 0)
            for (std::string_view d : reply.data)
                data.emplace_back(d);
        return data;
    };
    std::vector<std::string> once = dataOf(readOf(1)), many = dataOf(readOf(1000));
    ASSERT_EQ(once.size(), 6u);
    ASSERT_EQ(many.size(), 6000u);
    for (std::size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(many[i], once[i % 6]) << "slot " << i;
}

TEST_F(Server, KeepsConnectionsAliveAndAnswersPipelinedRequestsInOrder) {
    using namespace kordata::wire;
    // The same selection as the KV steps made through the library, from "KV" to "KV", which has
    // three records.
    kordata::StepSpec kv;
    kv.table = "1";
    kv.selection = kordata::StepSpec::Selection::KEYS;
    kv.from = kv.to = "KV";
    std::string countKv = encodeCountRequest(kv);
    RawConnection c(s_server->port());
    ASSERT_TRUE(c.connected());
    // Three requests in one write, the second with a body: three replies, in order.
    ASSERT_TRUE(c.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n" + post(PATH_COUNT, countKv) +
                       "HEAD /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Each next() takes one reply off the connection, so these calls have to follow the order in
    // which the requests were sent.
    RawConnection::Reply health = c.next();
    EXPECT_EQ(health.status, 200);
    EXPECT_NE(health.body.find("\"status\":\"ok\""), std::string::npos);
    RawConnection::Reply count = c.next();
    ASSERT_EQ(count.status, 200);
    std::int64_t n = 0;
    EXPECT_TRUE(decodeNumber(count.body, n));
    EXPECT_EQ(n, 3);
    // The argument says that no body follows the head. A HEAD reply names the length that a GET
    // would have, and waiting for that many bytes would wait in vain.
    RawConnection::Reply head = c.next(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.head.find("Content-Length: " + std::to_string(health.body.size())),
              std::string::npos);
    EXPECT_FALSE(c.readable(200)) << "a HEAD reply has no body";
    // The same query as a GET, its body percent-encoded.
    ASSERT_TRUE(c.send("GET /v1/count?q=" + queryValue(countKv) + " HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(c.next().body, count.body);

    // A client that waits for "100 Continue" before its body.
    std::string body = countKv;
    ASSERT_TRUE(c.send("POST /v1/count HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n"));
    // The interim reply is a head alone, so it is read like that of a HEAD. The final reply comes
    // only after the body has been sent.
    EXPECT_EQ(c.next(true).status, 100);
    ASSERT_TRUE(c.send(body));
    EXPECT_EQ(c.next().body, count.body);

    // An error that is the handler's keeps the connection; one of the framing ends it.
    ASSERT_TRUE(c.send(post(PATH_COUNT, "garbage")));
    // The length of this body was right, so the server knows where the next request begins and can
    // go on with the same connection.
    EXPECT_EQ(c.next().status, 400);
    ASSERT_TRUE(c.send("GET /v1/health HTTP/1.1\r\nContent-Length: x\r\n\r\n"));
    // With an unreadable length the server cannot tell where this request ends and another begins,
    // so it can only answer and close.
    RawConnection::Reply refused = c.next();
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.head.find("Connection: close"), std::string::npos);
    // 0 means that the connection ended with no further byte after the reply.
    EXPECT_EQ(c.drain(2000), 0) << "closed after the reply";

    // HTTP/1.0 closes after its reply unless it asks to be kept alive.
    RawConnection old(s_server->port());
    ASSERT_TRUE(old.send("GET /v1/health HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(old.next().status, 200);
    EXPECT_EQ(old.drain(2000), 0);
    RawConnection kept(s_server->port());
    ASSERT_TRUE(kept.send("GET /v1/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(kept.next().status, 200);
    // The second request on the same connection is the proof that it was kept.
    ASSERT_TRUE(kept.send("GET /v1/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(kept.next().status, 200);
}

TEST_F(Server, ClosesConnectionsThatTheClientLeavesHalfDoneAndServesSlowReaders) {
    // The server runs with --timeout 1: a request that stops halfway, a connection that
    // sends nothing, and a reply that is never read are all given up, while others are served.
    // A client that reads a large document slowly but without a pause of that long gets all
    // of it, however seldom its reading leaves the server room to write.
    const std::string large = "GET /v1/document?name=:1:1:PAGES1%5CLARGE.PDF HTTP/1.1\r\n\r\n";
    // Four clients at once: idle never sends, half stops within the head, stalled asks for the
    // large document and does not read it, and slow reads it with pauses.
    RawConnection idle(s_server->port());
    RawConnection half(s_server->port());
    RawConnection stalled(s_server->port(), 65536);
    RawConnection slow(s_server->port());
    ASSERT_TRUE(idle.connected() && half.connected() && stalled.connected() && slow.connected());
    ASSERT_TRUE(half.send("GET /v1/health HTTP/1.1\r\nHost:"));
    ASSERT_TRUE(stalled.send(large));
    ASSERT_TRUE(slow.send(large));
    // Written by the reader thread and looked at only after join(), so it needs no lock.
    std::size_t slowGot = 0;
    // Until the join only EXPECT may be used. A failing ASSERT would return from the test with the
    // thread still joinable, and its destructor would then end the whole program.
    std::thread slowReader(
        [&] { slowGot = slow.readBodySlowly(LARGE_DOCUMENT, 2u << 20, 1200000, 600e3); });
    // Well over the server's timeout of one second, so the three connections that make no progress
    // are due to be closed by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(healthy());
    EXPECT_EQ(idle.drain(3000), 0);
    EXPECT_EQ(half.drain(3000), 0);
    // What is drained are the bytes already on their way when the server gave up. Had it not,
    // reading now would set the reply going again, and the count could reach the whole document.
    long got = stalled.drain(3000);
    EXPECT_GE(got, 0) << "the stalled reply's connection was closed";
    EXPECT_LT(got, static_cast<long>(LARGE_DOCUMENT));
    slowReader.join();
    EXPECT_EQ(slowGot, LARGE_DOCUMENT) << "the slow reader was cut off";
    EXPECT_TRUE(s_server->running());
}

TEST_F(Server, StreamsLargeDocumentsWholeAndInRanges) {
    const std::string expected = largeDocument(LARGE_DOCUMENT);
    const std::string name = ":1:1:PAGES1\\LARGE.PDF";
    httplib::Result whole = document(name);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both strings, 16 MiB each,
    // when they differ.
    EXPECT_TRUE(whole->body == expected) << "the whole file, byte for byte";
    // Both ends of a range are included, so this is 1000000 bytes starting at 5000000.
    httplib::Result middle = document(name, {{"Range", "bytes=5000000-5999999"}});
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->status, 206);
    EXPECT_TRUE(middle->body == expected.substr(5000000, 1000000));
    // HEAD gives the size without the bytes.
    auto head =
        client().Head(std::string(kordata::wire::PATH_DOCUMENT) + "?name=" + queryValue(name));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(LARGE_DOCUMENT));
    EXPECT_TRUE(head->body.empty());
}

TEST(ServerLimits, IdleConnectionsHoldNoWorkerAndGiveWayWhenEveryPlaceIsTaken) {
    testing_support::TempDir dir;
    engine_test::writeSampleSet(dir.path());
    ASSERT_TRUE(plat::writeFileAtomically(dir.file("disc1/PAGES1/LARGE.PDF"),
                                          largeDocument(LARGE_DOCUMENT)));
    // One worker, at most two connections; idle ones are kept for ten seconds.
    ServerProcess server(
        {"--disc", dir.file("disc1"), "--threads", "1", "--connections", "2", "--timeout", "10"});
    // Opened first and never used, so it is the connection that has waited longest when room is
    // needed.
    RawConnection idle(server.port());
    ASSERT_TRUE(idle.connected());
    // Takes the second and last place. With a single worker, the reply can come only if the idle
    // connection does not occupy it.
    RawConnection first(server.port());
    ASSERT_TRUE(first.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(first.next().status, 200) << "answered while another connection is idle";

    // A third connection is served at once: the one that waited longest for a request goes.
    RawConnection third(server.port());
    ASSERT_TRUE(third.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(third.next().status, 200);
    EXPECT_EQ(idle.drain(1000), 0) << "the idle connection made room";
    // Still open, although it was waiting for a request as well: its wait began later, after its
    // reply.
    ASSERT_TRUE(first.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(first.next().status, 200) << "only as much room is made as is needed";

    // Connections whose replies are going out are not closed for new ones: a new one waits
    // until one of them is done.
    const std::string large = "GET /v1/document?name=:1:1:PAGES1%5CLARGE.PDF HTTP/1.1\r\n\r\n";
    // first and third are both waiting for a request by now, so they give way and these two take
    // both places.
    RawConnection a(server.port(), 4096), b(server.port(), 4096);
    ASSERT_TRUE(a.send(large) && b.send(large));
    // Waits until both replies have begun. Before that, a or b might still count as waiting for a
    // request and be closed for the next connection.
    ASSERT_TRUE(a.readable(3000) && b.readable(3000));
    RawConnection waiting(server.port());
    ASSERT_TRUE(waiting.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_FALSE(waiting.readable(300));
    a.close();
    EXPECT_EQ(waiting.next().status, 200) << "served once a connection is free";
}

TEST_F(Server, ReportsAConnectionFailureWhenNothingListens) {
    // The port is free only as long as no other process takes it, so it is asked for right before
    // use.
    std::string port = std::to_string(ServerProcess::freePort());
    int h = 0;
    EXPECT_EQ(openRemote(&h, "ncacn_ip_tcp", port.c_str()), SA_ERR_CONNECT);
    EXPECT_EQ(h, 0);
    // Arguments that can never lead to a server give another error than a server that is not
    // there: a protocol that is not supported, a port that is not a number, and one above 65535.
    struct Case {
        const char* protocol;
        const char* port;
    } refused[] = {{"ncacn_np", "1017"}, {"ncacn_ip_tcp", "http"}, {"https", "70000"}};
    for (const Case& c : refused) {
        EXPECT_EQ(openRemote(&h, c.protocol, c.port), SA_ERR_ARGUMENT) << c.protocol << c.port;
        EXPECT_EQ(h, 0);
    }
}

TEST_F(Server, CallsToALostServerFailAndTheNextCallReconnects) {
    testing_support::TempDir dir;
    // A server of its own, since this test stops and kills it.
    ServerProcess server({"--disc", s_root->file("disc1")});
    ::setenv("KORDATA_REMOTE_TIMEOUT_MS", "300", 1);
    // The timeout variable is set only while this handle is opened, so handles opened later do not
    // get the short timeout.
    k.SetRemote(1);
    int h = 0;
    ASSERT_EQ(k.SA_OpenApplication(&h, "ncacn_ip_tcp", "127.0.0.1", server.portText().c_str(),
                                   "KORA", ""),
              0);
    k.SetRemote(0);
    ::unsetenv("KORDATA_REMOTE_TIMEOUT_MS");
    int16_t kv = k.SA_NewStep(h, -1, "1");
    ASSERT_EQ(k.SA_SelectItems(h, kv, "KV", "KV"), 0);
    ASSERT_EQ(k.SA_GetStepCount(h, kv), 3);

    // A server that stops answering: the call fails after the timeout, it does not hang.
    server.pause();
    char block[137];
    SA_FIELD f = field(100, 137);
    auto started = std::chrono::steady_clock::now();
    // The kernel still accepts connections and bytes for a stopped process, so nothing is refused
    // and only the timeout can end this call.
    EXPECT_EQ(k.SA_GetField(h, kv, 0, &f, 1, block, 137), SA_ERR_CONNECT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    server.resume();
    // The same read as the one that failed: a failure must not be remembered as the answer for
    // that record.
    EXPECT_EQ(k.SA_GetField(h, kv, 0, &f, 1, block, 137), 137);

    // A server that is gone, then back on its port: the same handle works again.
    server.kill();
    // Record 1, because record 0 has just been read, and a handle that kept it could answer
    // without noticing that the server is gone.
    EXPECT_EQ(k.SA_GetField(h, kv, 1, &f, 1, block, 137), SA_ERR_CONNECT);
    // After kill() there is no process left to stop, so this only starts a new one. It has to get
    // the same port, as the handle knows no other.
    server.restart();
    ASSERT_EQ(k.SA_GetField(h, kv, 1, &f, 1, block, 137), 137);
    EXPECT_STREQ(block + 9, "kv-1250\tTV\tdescription");
    EXPECT_EQ(k.SA_CloseApplication(&h), 0);
}

TEST_F(Server, AServerRestartedBetweenCallsGoesUnnoticed) {
    ServerProcess server({"--disc", s_root->file("disc1")});
    int h = 0;
    ASSERT_EQ(openRemote(&h, "ncacn_ip_tcp", server.portText().c_str()), 0);
    int16_t kv = k.SA_NewStep(h, -1, "1");
    ASSERT_EQ(k.SA_SelectItems(h, kv, "KV", "KV"), 0);
    // Makes sure that the handle has already talked to the server, so that the restart closes a
    // connection it holds.
    ASSERT_EQ(k.SA_GetStepCount(h, kv), 3);
    // Its kept connection is closed under the handle; the next read goes on a new one.
    server.restart();
    char block[137];
    SA_FIELD f = field(100, 137);
    // No failed call comes in between here: the first call after the restart must itself get over
    // the closed connection and return the data.
    EXPECT_EQ(k.SA_GetField(h, kv, 1, &f, 1, block, 137), 137);
    EXPECT_STREQ(block + 9, "kv-1250\tTV\tdescription");
    EXPECT_EQ(k.SA_CloseApplication(&h), 0);
}

TEST_F(Server, SpeaksTlsWithATrustedCertificateOnly) {
    testing_support::TempDir dir;
    std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    // The certificate is self-signed, so the same file can serve as the authority the client is
    // told to accept. It names both the address and localhost because the handles below connect by
    // one and by the other.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                          "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
                          key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "openssl cannot make a certificate here";
    ServerProcess server({"--disc", s_root->file("disc1"), "--tls-cert", cert, "--tls-key", key});
    k.SetRemote(1);
    int h = 0;
    // Not trusted: the system's certificates do not know it.
    EXPECT_EQ(k.SA_OpenApplication(&h, "https", "127.0.0.1", server.portText().c_str(), "KORA", ""),
              SA_ERR_CONNECT);
    ::setenv("KORDATA_CA_FILE", cert.c_str(), 1);
    // A handle of its own, closed at once, so that h is left for the connection by address that
    // the rest of the test uses.
    int byName = 0;
    EXPECT_EQ(
        k.SA_OpenApplication(&byName, "https", "localhost", server.portText().c_str(), "KORA", ""),
        0)
        << "the certificate names localhost too";
    k.SA_CloseApplication(&byName);
    ASSERT_EQ(k.SA_OpenApplication(&h, "https", "127.0.0.1", server.portText().c_str(), "KORA", ""),
              0);
    ::unsetenv("KORDATA_CA_FILE");
    k.SetRemote(0);
    int16_t kv = k.SA_NewStep(h, -1, "1");
    EXPECT_EQ(k.SA_SelectItems(h, kv, "KV", "KV"), 0);
    EXPECT_EQ(k.SA_GetStepCount(h, kv), 3);
    EXPECT_EQ(k.SA_CloseApplication(&h), 0);
    // Plain HTTP to a TLS server is no connection either.
    k.SetRemote(1);
    // Only a negative result is asked for, not a particular error.
    EXPECT_LT(k.SA_OpenApplication(&h, "ncacn_ip_tcp", "127.0.0.1", server.portText().c_str(),
                                   "KORA", ""),
              0);
    k.SetRemote(0);

    // A large document comes whole through TLS, as any HTTPS client reads it.
    httplib::SSLClient tls("127.0.0.1", server.port());
    tls.set_ca_cert_path(cert.c_str());
    tls.enable_server_certificate_verification(true);
    auto r = tls.Get(std::string(kordata::wire::PATH_DOCUMENT) + "?name=:1:1:PAGES1%5CLARGE.PDF");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->body == largeDocument(LARGE_DOCUMENT));

    // A trusted certificate that names another server is refused.
    std::string otherCert = dir.file("other.pem"), otherKey = dir.file("otherkey.pem");
    command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=otherhost "
              "-addext subjectAltName=DNS:otherhost -keyout " +
              otherKey + " -out " + otherCert + " >/dev/null 2>&1";
    // An ASSERT and not a skip: openssl has already made one certificate in this test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    ServerProcess other(
        {"--disc", s_root->file("disc1"), "--tls-cert", otherCert, "--tls-key", otherKey});
    ::setenv("KORDATA_CA_FILE", otherCert.c_str(), 1);
    k.SetRemote(1);
    // The client is told to accept this very certificate, so the name is the only reason left to
    // refuse it: it names otherhost, and neither the address nor localhost is that.
    EXPECT_EQ(k.SA_OpenApplication(&h, "https", "127.0.0.1", other.portText().c_str(), "KORA", ""),
              SA_ERR_CONNECT);
    EXPECT_EQ(k.SA_OpenApplication(&h, "https", "localhost", other.portText().c_str(), "KORA", ""),
              SA_ERR_CONNECT);
    k.SetRemote(0);
    ::unsetenv("KORDATA_CA_FILE");
}

TEST(ServerCommandLine, HelpUsageErrorsAndStartFailures) {
    // Runs kordatad through the shell with both outputs in one pipe. The output is read to its end
    // before pclose, as a child blocked on a full pipe would never exit. Only arguments with which
    // the program ends by itself can be used; a server that started to listen would keep the loop
    // waiting.
    auto run = [](const std::string& args, std::string& output) {
        std::string command = ServerProcess::binary() + " " + args + " 2>&1";
        FILE* p = ::popen(command.c_str(), "r");
        output.clear();
        std::array<char, 4096> buffer;
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
            output.append(buffer.data(), n);
        int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "--listen", "--disc", "--tls-cert",
          "--connections", "--peer-connections", "--head-timeout", "EXIT STATUS"})
        EXPECT_NE(out.find(section), std::string::npos) << section;
    // Status 2 stands for a command line that is not accepted, status 1 for one that is accepted
    // but cannot be carried out. The certificate case listens on port 0, so a port in use cannot
    // be what fails, and the last case uses an address reserved for documentation, which this
    // machine should not have.
    struct Case {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"--bogus", 2, "unknown argument --bogus"},
        {"--listen 127.0.0.1", 2, "--listen"},
        {"--listen 127.0.0.1:99999", 2, "--listen"},
        {"--threads 0", 2, "--threads"},
        {"--connections 0", 2, "--connections"},
        {"--peer-connections -1", 2, "--peer-connections"},
        {"--head-timeout 0", 2, "--head-timeout"},
        {"--reply-memory-mb 8", 2, "--reply-memory-mb"},
        {"--page-cache-mb 0", 2, "--page-cache-mb"},
        {"--tls-cert only.pem", 2, "--tls-key"},
        {"--disc", 2, "needs a value"},
        {"--listen 127.0.0.1:0 --tls-cert /nonexistent --tls-key /nonexistent", 1, "certificate"},
        {"--listen 203.0.113.1:0", 1, "cannot listen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args, out), c.status) << c.args;
        // Only a part of the message is looked for, usually the option concerned, so its wording
        // can change around it.
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
}

} // namespace
