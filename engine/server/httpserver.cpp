#include "engine/server/httpserver.h"

#include "engine/server/host.h"
#include "engine/server/iobuffer.h"
#include "engine/server/replymemory.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace kordata::server {
namespace {

using Clock = std::chrono::steady_clock;

// Tags of the epoll set's two special descriptors; a connection's tag is its slot index and
// the slot's generation, so that an event for a connection closed meanwhile is recognised.
constexpr std::uint64_t LISTENER = ~0ull;
constexpr std::uint64_t STOPPER = ~0ull - 1;

constexpr int BACKLOG = 256;
constexpr std::size_t READ_CHUNK = 16384;
constexpr std::size_t BODY_CHUNK = 262144;
// What a request that waits for replies' memory before it is handled takes while it is.
constexpr std::size_t ADMISSION = 1u << 20;
// While others wait for replies' memory, a connection that holds some and whose client takes
// none of its reply for this long is cut off, as it would be after the timeout.
constexpr std::chrono::milliseconds STALLED_HOLDER{1000};
// The server is quiet after this long without a request.
constexpr std::chrono::milliseconds QUIET{1000};
// Unsent bytes a socket takes before it reports no room: a client's reading frees room at its
// own pace, and the server writes again as soon as it has read that much.
constexpr int UNSENT_LIMIT = 131072;
constexpr std::chrono::milliseconds SWEEP_INTERVAL{100};
// After an error reply the connection is closed only once the client has stopped sending (or
// after this long, or this many bytes), so that its unread bytes do not reset the connection
// before it has read the reply.
constexpr std::chrono::milliseconds LINGER{2000};
constexpr std::size_t LINGER_BYTES = 4u << 20;

const char* reason(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

bool equalsAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeComponent(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            int hi = i + 2 < in.size() ? hexDigit(in[i + 1]) : -1;
            int lo = hi >= 0 ? hexDigit(in[i + 2]) : -1;
            if (lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

enum class Phase {
    HANDSHAKE, // TLS
    IDLE,      // between requests
    READING,   // a request has begun
    WRITING,   // a reply is going out
    LINGERING, // after an error reply: reading until the client stops, then closing
    LATER,     // waiting for a later reply (held by no worker, not in the epoll set's wait)
    ADMISSION, // its request waits for replies' memory before it is handled
};

// What serving a connection waits for next.
enum class Wait { IN, OUT, CLOSE, LATER, MEMORY };

// Where a later reply stands: asked for by the handler on the worker that still serves the
// connection, or waited for by the connection alone.
enum class Later { NONE, PENDING, PARKED };

// What a read or a write came to (MEMORY: the next piece of a reply must wait for memory).
enum class Io { DONE, WANT_IN, WANT_OUT, END, FAILED, MEMORY };

Wait waitFor(Io io) {
    switch (io) {
    case Io::WANT_IN:
        return Wait::IN;
    case Io::WANT_OUT:
        return Wait::OUT;
    case Io::MEMORY:
        return Wait::MEMORY;
    default:
        return Wait::CLOSE;
    }
}

// One connection. While `armed` it waits in the epoll set and the sweeper may close it; a
// worker that takes its event owns it until it arms it again or closes it.
struct Slot {
    explicit Slot(std::uint32_t i) : index(i) {}
    const std::uint32_t index;
    std::mutex mutex;
    std::uint32_t generation = 0;
    bool open = false, armed = false;

    int fd = -1;
    SSL* ssl = nullptr;
    PeerKey peer;
    Phase phase = Phase::IDLE;
    Clock::time_point deadline;
    // Since when the connection has waited for a request (opened, or its last reply sent):
    // when every slot is taken, the one that has waited longest gives way.
    Clock::time_point waiting;
    Clock::time_point firstByte; // of the request being read
    bool fresh = true;           // no request yet: its first head is due from the opening
    bool headDone = false;       // the request being read waits for its body only
    IoBuffer in, out;
    wire::HttpHead head;
    std::unique_ptr<BodySource> source; // the rest of the reply going out
    // Replies' memory: what out and the source hold of it, what was taken for the connection
    // while it waited, what it waits for (parked: until it was taken).
    std::size_t outHeld = 0, sourceHeld = 0, reserved = 0, wanted = 0;
    bool parked = false;
    bool pieceMade = false;         // of the reply going out
    Clock::time_point lastProgress; // of the reply going out: the client took some of it
    bool closeAfter = false;
    std::uint64_t acknowledged = 0; // of the output, when the reply's deadline was last set
    bool continued = false;         // "100 Continue" sent for the request being read
    std::size_t lingered = 0;

    // A later reply: the serial tells the request it is for from any before it.
    Later later = Later::NONE;
    std::uint32_t laterSerial = 0;
    Clock::time_point laterDeadline;
    std::unique_ptr<HttpResponse> laterReply; // given while PENDING
    bool laterHeadOnly = false, laterClose = false;
};

// What a later reply's object holds of its server: the server clears it when it goes.
struct Anchor {
    std::mutex mutex;
    HttpServer::Impl* impl = nullptr;
};

} // namespace

bool parseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty())
            continue;
        std::size_t eq = part.find('=');
        std::pair<std::string, std::string> p;
        if (!decodeComponent(part.substr(0, eq), p.first) ||
            !decodeComponent(eq == std::string_view::npos ? "" : part.substr(eq + 1), p.second))
            return false;
        out.push_back(std::move(p));
    }
    return true;
}

class SlotLaterReply final : public LaterReply {
public:
    SlotLaterReply(std::shared_ptr<Anchor> anchor, std::uint32_t index, std::uint32_t generation,
                   std::uint32_t serial)
        : m_anchor(std::move(anchor)), m_index(index), m_generation(generation), m_serial(serial) {}
    ~SlotLaterReply() override {
        if (!m_answered) {
            HttpResponse res;
            res.text(503, "not answered\n");
            deliver(std::move(res));
        }
    }
    void answer(HttpResponse res) override {
        if (!m_answered.exchange(true))
            deliver(std::move(res));
    }

private:
    void deliver(HttpResponse res);

    std::shared_ptr<Anchor> m_anchor;
    const std::uint32_t m_index, m_generation, m_serial;
    std::atomic<bool> m_answered{false};
};

struct HttpServer::Impl {
    HttpServerOptions options;
    Handler handler;
    SSL_CTX* tls = nullptr;
    int listener = -1, epoll = -1, stopper = -1;
    std::shared_ptr<Anchor> anchor = std::make_shared<Anchor>();

    std::vector<std::unique_ptr<Slot>> slots;
    std::chrono::milliseconds headTime{0}; // the head timeout, within the timeout
    // The slots not in use and the connections open per peer.
    std::mutex freeMutex;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<PeerKey, std::size_t, PeerKeyHash> peers;
    bool listenerPaused = false; // every slot busy, or no descriptor left: not accepting

    std::unique_ptr<ReplyMemory> memory;
    std::atomic<std::uint64_t> requests{0}; // replies begun, for the sweeper to see quiet

    std::atomic<bool> stopping{false};
    std::mutex sweepMutex;
    std::condition_variable sweepWake;

    ~Impl() {
        {
            std::lock_guard lock(anchor->mutex);
            anchor->impl = nullptr;
        }
        for (auto& s : slots)
            if (s->open)
                closeSlot(*s);
        woken().clear();
        for (int fd : {listener, epoll, stopper})
            if (fd >= 0)
                ::close(fd);
        SSL_CTX_free(tls);
    }

    static std::uint64_t tag(const Slot& s) {
        return static_cast<std::uint64_t>(s.generation) << 32 | s.index;
    }

    void armListener() {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.u64 = LISTENER;
        ::epoll_ctl(epoll, EPOLL_CTL_MOD, listener, &ev);
    }

    // With s.mutex held (or no worker left): ends the connection and frees its slot.
    void closeSlot(Slot& s) {
        if (s.ssl != nullptr) {
            SSL_free(s.ssl);
            s.ssl = nullptr;
            ERR_clear_error();
        }
        ::close(s.fd);
        s.fd = -1;
        s.source.reset();
        giveMemory(s.outHeld + s.sourceHeld + s.reserved);
        s.outHeld = s.sourceHeld = s.reserved = 0;
        s.parked = s.headDone = false;
        s.in.clear();
        s.out.clear();
        s.in.trim();
        s.out.trim();
        s.open = s.armed = false;
        s.later = Later::NONE;
        s.laterReply.reset();
        ++s.generation;
        std::lock_guard lock(freeMutex);
        if (auto peer = peers.find(s.peer); peer != peers.end() && --peer->second == 0)
            peers.erase(peer);
        releaseSlot(s.index);
    }

    // ---- replies' memory ----

    // The connections whose memory was taken for them while they waited: with no slot's
    // mutex held, each is armed to go on (or its bytes go back when it went meanwhile).
    static std::vector<ReplyMemory::Woken>& woken() {
        thread_local std::vector<ReplyMemory::Woken> list;
        return list;
    }

    void giveMemory(std::size_t n) {
        if (n > 0)
            memory->give(n, woken());
    }

    void wakeWaiters() {
        std::vector<ReplyMemory::Woken>& list = woken();
        while (!list.empty()) {
            ReplyMemory::Woken w = list.back();
            list.pop_back();
            Slot& s = *slots[static_cast<std::uint32_t>(w.waiter)];
            std::lock_guard lock(s.mutex);
            if (s.open && s.parked && s.generation == static_cast<std::uint32_t>(w.waiter >> 32)) {
                s.parked = false;
                s.reserved += w.bytes;
                arm(s, Wait::OUT); // writable at once: the worker goes on where it stopped
            } else {
                giveMemory(w.bytes);
            }
        }
    }

    // Counts what out holds beyond what is counted (a reply the socket did not take at once).
    void countOut(Slot& s) {
        if (s.out.size() > s.outHeld) {
            memory->force(s.out.size() - s.outHeld);
            s.outHeld = s.out.size();
        }
    }

    // Gives back what out no longer holds.
    void uncountOut(Slot& s) {
        if (s.outHeld > s.out.size()) {
            giveMemory(s.outHeld - s.out.size());
            s.outHeld = s.out.size();
        }
    }

    // With freeMutex held: the slot is free again, and the listener accepts if it paused.
    void releaseSlot(std::uint32_t index) {
        freeSlots.push_back(index);
        if (listenerPaused && !stopping) {
            listenerPaused = false;
            armListener();
        }
    }

    // With s.mutex held: the connection waits in the epoll set (or is closed).
    void arm(Slot& s, Wait wait) {
        epoll_event ev{};
        ev.events = (wait == Wait::IN ? EPOLLIN : EPOLLOUT) | EPOLLONESHOT;
        ev.data.u64 = tag(s);
        s.armed = true;
        if (::epoll_ctl(epoll, EPOLL_CTL_MOD, s.fd, &ev) != 0)
            closeSlot(s);
    }

    // Arms the connection for what it waits for, or closes it; the worker gives it up.
    void settle(Slot& s, Wait wait) {
        std::lock_guard lock(s.mutex);
        if (wait == Wait::CLOSE || stopping) {
            closeSlot(s);
            return;
        }
        if (wait == Wait::MEMORY) {
            // Queued under the slot's mutex, so that whoever takes the bytes for it finds it
            // parked.
            if (memory->takeOrWait(s.wanted, tag(s), s.phase == Phase::WRITING && s.pieceMade)) {
                s.reserved += s.wanted;
                arm(s, Wait::OUT);
            } else {
                s.parked = true;
            }
            return;
        }
        if (wait == Wait::LATER) {
            if (s.laterReply != nullptr) { // given while the worker still served it
                giveLater(s, *s.laterReply);
            } else {
                s.later = Later::PARKED;
                s.deadline = s.laterDeadline;
            }
            return;
        }
        arm(s, wait);
    }

    // With s.mutex held and no worker on it: the later reply goes out.
    void giveLater(Slot& s, HttpResponse& res) {
        s.later = Later::NONE;
        ++s.laterSerial; // any other answer to the same request is too late
        queueReply(s, res, s.laterHeadOnly, s.laterClose || res.close || stopping);
        s.laterReply.reset();
        arm(s, Wait::OUT);
    }

    void answerLater(std::uint32_t index, std::uint32_t generation, std::uint32_t serial,
                     HttpResponse res) {
        if (index >= slots.size())
            return;
        Slot& s = *slots[index];
        std::lock_guard lock(s.mutex);
        if (!s.open || s.generation != generation || s.laterSerial != serial)
            return;
        if (s.later == Later::PENDING)
            s.laterReply = std::make_unique<HttpResponse>(std::move(res));
        else if (s.later == Later::PARKED)
            giveLater(s, res);
    }

    // A connection that may give way to a new one: it waits for a request (or a TLS
    // handshake, or the rest of a head) in the epoll set, with nothing of a reply pending.
    static bool idle(const Slot& s) {
        return s.open && s.armed &&
               (s.phase == Phase::HANDSHAKE || s.phase == Phase::IDLE ||
                (s.phase == Phase::READING && !s.headDone));
    }

    // Closes the idle connection that has waited longest (of peer, when given); false when
    // there is none. Connections being served are passed over, not waited for.
    bool evictOldestIdle(const PeerKey* peer) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Slot* oldest = nullptr;
            Clock::time_point since;
            std::uint32_t generation = 0;
            for (auto& slot : slots) {
                std::unique_lock lock(slot->mutex, std::try_to_lock);
                if (!lock.owns_lock() || !idle(*slot) || (peer != nullptr && slot->peer != *peer))
                    continue;
                if (oldest == nullptr || slot->waiting < since) {
                    oldest = slot.get();
                    since = slot->waiting;
                    generation = slot->generation;
                }
            }
            if (oldest == nullptr)
                return false;
            std::lock_guard lock(oldest->mutex);
            if (oldest->generation == generation && idle(*oldest)) {
                closeSlot(*oldest);
                return true;
            }
        }
        return false;
    }

    bool connectionWaiting() const {
        pollfd p{listener, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // A free slot for a new connection. When every one is taken and a connection waits to be
    // accepted, the oldest idle one is closed for it; none when all are busy (the listener
    // then pauses until one is free) or nothing waits (it is armed again).
    std::optional<std::uint32_t> takeSlot() {
        for (;;) {
            {
                std::lock_guard lock(freeMutex);
                if (!freeSlots.empty()) {
                    std::uint32_t index = freeSlots.back();
                    freeSlots.pop_back();
                    return index;
                }
            }
            if (!connectionWaiting()) {
                armListener();
                return std::nullopt;
            }
            if (!evictOldestIdle(nullptr)) {
                std::lock_guard lock(freeMutex);
                if (!freeSlots.empty())
                    continue; // one was freed meanwhile
                listenerPaused = true;
                return std::nullopt;
            }
        }
    }

    // Counts a new connection of peer; false when the peer has as many open as it may have.
    bool admit(const PeerKey& peer) {
        std::lock_guard lock(freeMutex);
        std::size_t& open = peers[peer];
        if (options.peerConnections != 0 && open >= options.peerConnections)
            return false;
        ++open;
        return true;
    }

    // A connection there is no place for: told so (in plain HTTP) and closed.
    void turnAway(int fd) {
        if (tls == nullptr) {
            static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: "
                                       "text/plain\r\nContent-Length: 21\r\nConnection: "
                                       "close\r\n\r\ntoo many connections\n";
            [[maybe_unused]] ssize_t n = ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    void accept() {
        for (;;) {
            if (stopping) {
                std::lock_guard lock(freeMutex);
                listenerPaused = true;
                return;
            }
            std::optional<std::uint32_t> index = takeSlot();
            if (!index)
                return;
            sockaddr_storage address{};
            socklen_t size = sizeof address;
            int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &size,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                int error = errno;
                std::lock_guard lock(freeMutex);
                freeSlots.push_back(*index);
                if (error == EINTR || error == ECONNABORTED)
                    continue;
                if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                    listenerPaused = true; // the sweeper tries again
                else
                    armListener();
                return;
            }
            // A peer with all its connections open makes room with its own idle ones only.
            PeerKey peer = peerKey(address);
            if (!admit(peer) && !(evictOldestIdle(&peer) && admit(peer))) {
                turnAway(fd);
                std::lock_guard lock(freeMutex);
                releaseSlot(*index);
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &UNSENT_LIMIT, sizeof UNSENT_LIMIT);
            Slot& s = *slots[*index];
            std::lock_guard lock(s.mutex);
            s.fd = fd;
            s.peer = peer;
            s.open = true;
            s.armed = true;
            s.phase = tls != nullptr ? Phase::HANDSHAKE : Phase::IDLE;
            s.waiting = Clock::now();
            s.deadline = s.waiting + headTime; // the handshake and the first head
            s.fresh = true;
            s.headDone = s.closeAfter = s.continued = false;
            s.lingered = 0;
            if (tls != nullptr) {
                s.ssl = SSL_new(tls);
                if (s.ssl == nullptr || SSL_set_fd(s.ssl, fd) != 1) {
                    closeSlot(s);
                    continue;
                }
                SSL_set_accept_state(s.ssl);
            }
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLONESHOT;
            ev.data.u64 = tag(s);
            if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) != 0)
                closeSlot(s);
        }
    }

    // ---- reading and writing, plain or TLS ----

    long receive(Slot& s, char* p, std::size_t n, Io& io) {
        if (s.ssl == nullptr) {
            for (;;) {
                ssize_t r = ::recv(s.fd, p, n, 0);
                if (r > 0) {
                    io = Io::DONE;
                    return r;
                }
                if (r < 0 && errno == EINTR)
                    continue;
                io = r == 0                                      ? Io::END
                     : (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::WANT_IN
                                                                 : Io::FAILED;
                return 0;
            }
        }
        ERR_clear_error();
        int r = SSL_read(s.ssl, p, static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
        if (r > 0) {
            io = Io::DONE;
            return r;
        }
        io = tlsOutcome(s, r);
        return 0;
    }

    long send(Slot& s, const char* p, std::size_t n, Io& io) {
        if (s.ssl == nullptr) {
            for (;;) {
                ssize_t r = ::send(s.fd, p, n, MSG_NOSIGNAL);
                if (r >= 0) {
                    io = Io::DONE;
                    return r;
                }
                if (errno == EINTR)
                    continue;
                io = (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::WANT_OUT : Io::FAILED;
                return 0;
            }
        }
        ERR_clear_error();
        int r = SSL_write(s.ssl, p, static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
        if (r > 0) {
            io = Io::DONE;
            return r;
        }
        io = tlsOutcome(s, r);
        return 0;
    }

    static Io tlsOutcome(Slot& s, int r) {
        switch (SSL_get_error(s.ssl, r)) {
        case SSL_ERROR_WANT_READ:
            return Io::WANT_IN;
        case SSL_ERROR_WANT_WRITE:
            return Io::WANT_OUT;
        case SSL_ERROR_ZERO_RETURN:
            return Io::END;
        default:
            return Io::FAILED;
        }
    }

    // Writes what is queued, and the source's pieces after it as the client takes them, each
    // made when its memory is there; DONE once all of it is out.
    Io flush(Slot& s) {
        for (;;) {
            if (s.out.empty()) {
                uncountOut(s);
                std::size_t n = s.source != nullptr ? s.source->pieceBytes() : 0;
                if (n == 0) {
                    endSource(s);
                    s.out.trim();
                    return Io::DONE;
                }
                if (s.reserved >= n) {
                    s.reserved -= n;
                } else if (!memory->tryTake(n)) {
                    s.out.trim();
                    s.wanted = n;
                    return Io::MEMORY;
                }
                s.outHeld = n;
                s.pieceMade = true;
                if (!s.source->next(s.out.space(n)))
                    return Io::FAILED; // the reply cannot be completed
                s.out.grow(n);
                giveMemory(std::exchange(s.reserved, 0)); // what was taken beyond the piece
            }
            Io io;
            long n = send(s, s.out.view().data(), s.out.size(), io);
            if (io != Io::DONE) {
                countOut(s);
                return io;
            }
            s.out.consume(static_cast<std::size_t>(n));
            uncountOut(s);
            s.lastProgress = Clock::now();
            s.deadline =
                s.lastProgress + options.timeout; // a stall, not the whole reply, is bounded
        }
    }

    void endSource(Slot& s) {
        s.source.reset();
        giveMemory(std::exchange(s.sourceHeld, 0));
    }

    // ---- requests ----

    void queueReply(Slot& s, HttpResponse& res, bool headOnly, bool close) {
        std::string head;
        head.reserve(160);
        head += "HTTP/1.1 ";
        head += std::to_string(res.status);
        head += ' ';
        head += reason(res.status);
        head += "\r\nContent-Type: ";
        head += res.contentType;
        head += "\r\nContent-Length: ";
        head += std::to_string(res.body.size() + (res.source != nullptr ? res.source->size() : 0));
        head += "\r\n";
        for (const auto& [name, value] : res.fields) {
            head += name;
            head += ": ";
            head += value;
            head += "\r\n";
        }
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        s.out.append(head);
        if (!headOnly)
            s.out.append(res.body);
        if (res.source != nullptr && !headOnly && res.source->size() > 0) {
            s.source = std::move(res.source);
            s.sourceHeld = s.source->heldBytes();
            memory->force(s.sourceHeld);
        }
        res.source.reset();
        s.closeAfter = close;
        s.phase = Phase::WRITING;
        s.fresh = s.headDone = false;
        s.lastProgress = Clock::now();
        s.deadline = s.lastProgress + options.timeout;
        s.acknowledged = bytesAcknowledged(s.fd).value_or(0);
        s.pieceMade = false;
        ++requests;
    }

    // With s.mutex held, its deadline passed while it writes: whether the client has taken
    // any of the reply since the deadline was set (then it is set again). What counts is what
    // the client's side acknowledged, not whether the socket had room for more: a client that
    // reads slowly frees room slowly, and the server may not hear of it for long.
    bool progressed(Slot& s, Clock::time_point now) {
        std::optional<std::uint64_t> acknowledged = bytesAcknowledged(s.fd);
        if (s.phase != Phase::WRITING || !acknowledged || *acknowledged <= s.acknowledged)
            return false;
        s.acknowledged = *acknowledged;
        s.lastProgress = now;
        s.deadline = now + options.timeout;
        return true;
    }

    // An error that ends the connection: what was read of the request is dropped.
    void refuse(Slot& s, int status, const char* message) {
        HttpResponse res;
        res.text(status, message);
        s.in.clear();
        queueReply(s, res, false, true);
    }

    void dispatch(Slot& s, std::size_t bodyLength) {
        const wire::HttpHead& head = s.head;
        HttpRequest req;
        req.headOnly = head.method == "HEAD";
        req.method = req.headOnly ? std::string_view("GET") : head.method;
        std::size_t q = head.target.find('?');
        req.path = head.target.substr(0, q);
        req.query = q == std::string_view::npos ? std::string_view() : head.target.substr(q + 1);
        req.head = &head;
        req.body = s.in.view().substr(head.length, bodyLength);
        req.memoryTight = s.reserved == 0 && memory->full();
        bool later = false;
        req.later = [&](std::chrono::milliseconds limit) -> std::shared_ptr<LaterReply> {
            std::lock_guard lock(s.mutex);
            later = true;
            s.later = Later::PENDING;
            s.laterDeadline = Clock::now() + limit;
            s.laterReply.reset();
            return std::make_shared<SlotLaterReply>(anchor, s.index, s.generation, ++s.laterSerial);
        };
        HttpResponse res;
        try {
            handler(req, res);
        } catch (...) {
            res = HttpResponse();
            res.text(500, "internal error\n");
        }
        giveMemory(std::exchange(s.reserved, 0)); // what the request waited for
        bool close = res.close || !head.keepAlive() || stopping;
        std::size_t used = head.length + bodyLength;
        if (later) {
            std::unique_ptr<HttpResponse> given;
            {
                std::lock_guard lock(s.mutex);
                s.laterHeadOnly = req.headOnly;
                s.laterClose = !head.keepAlive();
                if (s.later == Later::PENDING && s.laterReply != nullptr) {
                    given = std::move(s.laterReply);
                    s.later = Later::NONE;
                    ++s.laterSerial;
                }
            }
            s.in.consume(used);
            s.continued = false;
            if (given != nullptr)
                queueReply(s, *given, req.headOnly, given->close || close);
            else
                s.phase = Phase::LATER; // settle() parks it, or sends what came meanwhile
            return;
        }
        if (res.callAgain) {
            s.phase = Phase::ADMISSION; // the request stays where it is, read
            s.wanted = ADMISSION;
            return;
        }
        queueReply(s, res, req.headOnly, close);
        s.in.consume(used);
        s.continued = false;
    }

    // The first bytes of a request have come: its head is due within the head timeout (on a
    // new connection, of its opening), and all of it within the timeout of that first byte.
    void beginRequest(Slot& s) {
        s.phase = Phase::READING;
        s.headDone = false;
        s.firstByte = Clock::now();
        Clock::time_point due = s.firstByte + headTime;
        s.deadline = s.fresh ? std::min(s.deadline, due) : due;
    }

    // Takes the request at the front of the buffer: true when it was answered (or refused),
    // false when more bytes are needed (`wanted` of them at least).
    bool takeRequest(Slot& s, std::size_t& wanted) {
        wanted = READ_CHUNK;
        if (s.in.empty())
            return false;
        switch (wire::parseRequestHead(s.in.view(), s.head)) {
        case wire::HeadParse::INCOMPLETE:
            return false;
        case wire::HeadParse::TOO_LONG:
            refuse(s, 414, "request target too long\n");
            return true;
        case wire::HeadParse::TOO_LARGE:
            refuse(s, 400, "request head too large\n");
            return true;
        case wire::HeadParse::MALFORMED:
            refuse(s, 400, "malformed request\n");
            return true;
        case wire::HeadParse::COMPLETE:
            break;
        }
        const wire::HttpHead& head = s.head;
        if (head.target.front() != '/') {
            refuse(s, 400, "malformed request\n");
            return true;
        }
        // Clients of this service state their bodies' length; a body in chunks is refused
        // before it is read.
        if (head.fieldCount("Transfer-Encoding") != 0) {
            refuse(s, 411, "a request body needs its length\n");
            return true;
        }
        std::size_t length = 0;
        if (wire::statedLength(head, SIZE_MAX / 2, length) == wire::StatedLength::INVALID) {
            refuse(s, 400, "malformed request\n");
            return true;
        }
        if (length > wire::MAX_REQUEST_BYTES) {
            refuse(s, 413, "request too large\n");
            return true;
        }
        std::size_t total = head.length + length;
        if (s.in.size() < total) {
            std::string_view expect = head.field("Expect");
            if (!expect.empty()) {
                if (!equalsAscii(expect, "100-continue")) {
                    refuse(s, 417, "expectation not met\n");
                    return true;
                }
                if (!s.continued) {
                    // An interim reply, before the body: it fits any socket's buffer.
                    static const char interim[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    Io io;
                    long n = send(s, interim, sizeof interim - 1, io);
                    if (io != Io::DONE || n != static_cast<long>(sizeof interim - 1)) {
                        refuse(s, 500, "internal error\n");
                        return true;
                    }
                    s.continued = true;
                }
            }
            if (!s.headDone) {
                s.headDone = true;
                s.deadline = s.firstByte + options.timeout;
            }
            wanted = total - s.in.size();
            return false;
        }
        dispatch(s, length);
        return true;
    }

    Wait serve(Slot& s) {
        for (;;) {
            switch (s.phase) {
            case Phase::LATER:
                return Wait::LATER;
            case Phase::ADMISSION:
                if (s.reserved == 0)
                    return Wait::MEMORY;
                s.phase = Phase::READING; // handled again, with the memory taken for it
                continue;
            case Phase::HANDSHAKE: {
                ERR_clear_error();
                int r = SSL_accept(s.ssl);
                if (r != 1)
                    return waitFor(tlsOutcome(s, r));
                s.phase = Phase::IDLE; // the first head is due when the handshake was
                continue;
            }
            case Phase::WRITING: {
                Io io = flush(s);
                if (io != Io::DONE)
                    return waitFor(io);
                if (s.closeAfter) {
                    ::shutdown(s.fd, SHUT_WR);
                    s.phase = Phase::LINGERING;
                    s.deadline = Clock::now() + std::min(LINGER, options.timeout);
                    continue;
                }
                s.phase = Phase::IDLE;
                s.waiting = Clock::now();
                s.deadline = s.waiting + options.timeout;
                s.in.trim();
                // Nothing more has come: the epoll set says when it does.
                if (s.in.empty() && (s.ssl == nullptr || SSL_has_pending(s.ssl) == 0))
                    return stopping ? Wait::CLOSE : Wait::IN;
                continue;
            }
            case Phase::LINGERING: {
                char sink[4096];
                for (;;) {
                    ssize_t r = ::recv(s.fd, sink, sizeof sink, 0);
                    if (r > 0) {
                        s.lingered += static_cast<std::size_t>(r);
                        if (s.lingered > LINGER_BYTES)
                            return Wait::CLOSE;
                        continue;
                    }
                    if (r < 0 && errno == EINTR)
                        continue;
                    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Wait::IN
                                                                              : Wait::CLOSE;
                }
            }
            case Phase::IDLE:
            case Phase::READING: {
                if (s.phase == Phase::IDLE && !s.in.empty())
                    beginRequest(s); // it came with the one before
                std::size_t wanted = 0;
                if (takeRequest(s, wanted))
                    continue;
                if (stopping && s.phase == Phase::IDLE && s.in.empty())
                    return Wait::CLOSE;
                // A body is read as it comes, not into room its stated length would take.
                char* p = s.in.space(std::clamp(wanted, READ_CHUNK, BODY_CHUNK));
                Io io;
                long n = receive(s, p, s.in.room(), io);
                if (io != Io::DONE)
                    return waitFor(io);
                s.in.grow(static_cast<std::size_t>(n));
                if (s.phase == Phase::IDLE)
                    beginRequest(s);
                continue;
            }
            }
        }
    }

    void event(std::uint64_t data) {
        std::uint32_t index = static_cast<std::uint32_t>(data);
        if (index >= slots.size())
            return;
        Slot& s = *slots[index];
        {
            std::lock_guard lock(s.mutex);
            if (!s.open || !s.armed || s.generation != static_cast<std::uint32_t>(data >> 32))
                return; // closed meanwhile
            s.armed = false;
        }
        Wait wait = Wait::CLOSE;
        try {
            wait = serve(s);
        } catch (...) {
            wait = Wait::CLOSE; // out of memory: this connection ends, the server stays
        }
        settle(s, wait);
        wakeWaiters();
    }

    void work() {
        for (;;) {
            epoll_event ev{};
            int n = ::epoll_wait(epoll, &ev, 1, -1);
            if (n < 0 && errno != EINTR)
                return;
            if (n <= 0)
                continue;
            if (ev.data.u64 == STOPPER)
                return;
            if (ev.data.u64 == LISTENER) {
                accept();
                wakeWaiters();
            } else {
                event(ev.data.u64);
            }
        }
    }

    // Closes the connections whose time is up (idle, a request that is slow to come, a
    // client that stops taking its reply, a handshake that stalls), and takes up accepting
    // again after the process ran out of descriptors.
    void sweep() {
        std::unique_lock wait(sweepMutex);
        std::uint64_t seen = requests;
        Clock::time_point lastRequest = Clock::now();
        bool busy = false;
        while (!stopping) {
            sweepWake.wait_for(wait, SWEEP_INTERVAL);
            auto now = Clock::now();
            bool pressed = memory->waited();
            for (auto& slot : slots) {
                std::lock_guard lock(slot->mutex);
                if (pressed && slot->open && slot->armed && slot->phase == Phase::WRITING &&
                    slot->outHeld + slot->sourceHeld > 0 &&
                    now - slot->lastProgress >= STALLED_HOLDER && !progressed(*slot, now)) {
                    closeSlot(*slot);
                    continue;
                }
                if (!slot->open || slot->deadline > now)
                    continue;
                if (slot->armed) {
                    if (!progressed(*slot, now))
                        closeSlot(*slot);
                } else if (slot->later == Later::PARKED) {
                    HttpResponse res;
                    res.text(503, "not answered in time\n");
                    giveLater(*slot, res);
                }
            }
            wakeWaiters();
            // After a busy spell, memory the heap keeps free goes back to the system.
            if (std::uint64_t r = requests; r != seen) {
                seen = r;
                lastRequest = now;
                busy = true;
            } else if (busy && now - lastRequest >= QUIET) {
                busy = false;
                if (options.quiet)
                    options.quiet();
            }
            std::lock_guard lock(freeMutex);
            if (listenerPaused && !freeSlots.empty() && !stopping) {
                listenerPaused = false;
                armListener();
            }
        }
    }
};

void SlotLaterReply::deliver(HttpResponse res) {
    std::lock_guard lock(m_anchor->mutex);
    if (m_anchor->impl != nullptr) {
        m_anchor->impl->answerLater(m_index, m_generation, m_serial, std::move(res));
        m_anchor->impl->wakeWaiters();
    }
}

HttpServer::HttpServer(HttpServerOptions options, Handler handler) : m(new Impl) {
    m->anchor->impl = m.get();
    m->options = std::move(options);
    if (m->options.threads == 0)
        m->options.threads = usableCores();
    m->options.connections = std::max<std::size_t>(m->options.connections, 1);
    m->headTime = std::min(m->options.headTimeout, m->options.timeout);
    m->memory = std::make_unique<ReplyMemory>(m->options.replyMemory);
    m->handler = std::move(handler);
    m->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m->stopper = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

HttpServer::~HttpServer() = default;

bool HttpServer::prepareTls(std::string& error) {
    const HttpServerOptions& o = m->options;
    if (o.tlsCert.empty())
        return true;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    bool ok = ctx != nullptr && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
              SSL_CTX_use_certificate_chain_file(ctx, o.tlsCert.c_str()) == 1 &&
              SSL_CTX_use_PrivateKey_file(ctx, o.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
              SSL_CTX_check_private_key(ctx) == 1;
    ERR_clear_error();
    if (!ok) {
        SSL_CTX_free(ctx);
        error = "cannot use the certificate " + o.tlsCert + " with the key " + o.tlsKey;
        return false;
    }
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m->tls = ctx;
    return true;
}

int HttpServer::listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, BACKLOG) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        ::close(fd);
        return -1;
    }
    if (m->listener >= 0)
        ::close(m->listener);
    m->listener = fd;
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool HttpServer::run() {
    Impl& i = *m;
    if (i.listener < 0 || i.epoll < 0 || i.stopper < 0)
        return false;
    epoll_event ev{};
    ev.events = EPOLLIN; // level-triggered: once stopped, every worker sees it
    ev.data.u64 = STOPPER;
    if (::epoll_ctl(i.epoll, EPOLL_CTL_ADD, i.stopper, &ev) != 0)
        return false;
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = LISTENER;
    if (::epoll_ctl(i.epoll, EPOLL_CTL_ADD, i.listener, &ev) != 0)
        return false;
    i.slots.clear();
    i.freeSlots.clear();
    i.peers.clear();
    for (std::size_t k = 0; k < i.options.connections; ++k) {
        i.slots.push_back(std::make_unique<Slot>(static_cast<std::uint32_t>(k)));
        i.freeSlots.push_back(static_cast<std::uint32_t>(i.options.connections - 1 - k));
    }
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < i.options.threads; ++k)
        workers.emplace_back([&i] { i.work(); });
    std::thread sweeper([&i] { i.sweep(); });
    for (std::thread& t : workers)
        t.join();
    {
        std::lock_guard lock(i.sweepMutex);
        i.stopping = true;
    }
    i.sweepWake.notify_all();
    sweeper.join();
    for (auto& s : i.slots)
        if (s->open)
            i.closeSlot(*s);
    Impl::woken().clear();
    return true;
}

void HttpServer::stop() {
    {
        std::lock_guard lock(m->sweepMutex);
        m->stopping = true;
    }
    m->sweepWake.notify_all();
    if (m->stopper >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m->stopper, &one, sizeof one);
    }
}

} // namespace kordata::server
