// The insides of kordatad's HTTP server (httpserver.h), shared by its two halves:
// httpserver.cpp, the server (the connections' places, accepting, the sweeps, later replies,
// starting and stopping), and exchange.cpp, a connection's exchange (requests read and
// handled, replies written a piece at a time within the replies' memory). Only those two
// include it.
#pragma once

#include "engine/server/host.h"
#include "engine/server/httpserver.h"
#include "engine/server/iobuffer.h"
#include "engine/server/replymemory.h"

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kordata::server {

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

inline Wait waitFor(Io io) {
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

    // ---- the server (httpserver.cpp) ----

    ~Impl();

    static std::uint64_t tag(const Slot& s);

    void armListener();

    // With s.mutex held (or no worker left): ends the connection and frees its slot.
    void closeSlot(Slot& s);

    // With freeMutex held: the slot is free again, and the listener accepts if it paused.
    void releaseSlot(std::uint32_t index);

    // With s.mutex held: the connection waits in the epoll set (or is closed).
    void arm(Slot& s, Wait wait);

    // Arms the connection for what it waits for, or closes it; the worker gives it up.
    void settle(Slot& s, Wait wait);

    // With s.mutex held and no worker on it: the later reply goes out.
    void giveLater(Slot& s, HttpResponse& res);

    void answerLater(std::uint32_t index, std::uint32_t generation, std::uint32_t serial,
                     HttpResponse res);

    // The connections whose memory was taken for them while they waited: with no slot's
    // mutex held, each is armed to go on (or its bytes go back when it went meanwhile).
    static std::vector<ReplyMemory::Woken>& woken();

    void giveMemory(std::size_t n);

    void wakeWaiters();

    // A connection that may give way to a new one: it waits for a request (or a TLS
    // handshake, or the rest of a head) in the epoll set, with nothing of a reply pending.
    static bool idle(const Slot& s);

    // Closes the idle connection that has waited longest (of peer, when given); false when
    // there is none. Connections being served are passed over, not waited for.
    bool evictOldestIdle(const PeerKey* peer);

    bool connectionWaiting() const;

    // A free slot for a new connection. When every one is taken and a connection waits to be
    // accepted, the oldest idle one is closed for it; none when all are busy (the listener
    // then pauses until one is free) or nothing waits (it is armed again).
    std::optional<std::uint32_t> takeSlot();

    // Counts a new connection of peer; false when the peer has as many open as it may have.
    bool admit(const PeerKey& peer);

    // A connection there is no place for: told so (in plain HTTP) and closed.
    void turnAway(int fd);

    void accept();

    // With s.mutex held, its deadline passed while it writes: whether the client has taken
    // any of the reply since the deadline was set (then it is set again). What counts is what
    // the client's side acknowledged, not whether the socket had room for more: a client that
    // reads slowly frees room slowly, and the server may not hear of it for long.
    bool progressed(Slot& s, Clock::time_point now);

    void event(std::uint64_t data);

    void work();

    // Closes the connections whose time is up (idle, a request that is slow to come, a
    // client that stops taking its reply, a handshake that stalls), and takes up accepting
    // again after the process ran out of descriptors.
    void sweep();

    // ---- a connection's exchange (exchange.cpp) ----

    long receive(Slot& s, char* p, std::size_t n, Io& io);

    long send(Slot& s, const char* p, std::size_t n, Io& io);

    static Io tlsOutcome(Slot& s, int r);

    // Counts what out holds beyond what is counted (a reply the socket did not take at once).
    void countOut(Slot& s);

    // Gives back what out no longer holds.
    void uncountOut(Slot& s);

    // Writes what is queued, and the source's pieces after it as the client takes them, each
    // made when its memory is there; DONE once all of it is out.
    Io flush(Slot& s);

    void endSource(Slot& s);

    void queueReply(Slot& s, HttpResponse& res, bool headOnly, bool close);

    // An error that ends the connection: what was read of the request is dropped.
    void refuse(Slot& s, int status, const char* message);

    void dispatch(Slot& s, std::size_t bodyLength);

    // The first bytes of a request have come: its head is due within the head timeout (on a
    // new connection, of its opening), and all of it within the timeout of that first byte.
    void beginRequest(Slot& s);

    // Takes the request at the front of the buffer: true when it was answered (or refused),
    // false when more bytes are needed (`wanted` of them at least).
    bool takeRequest(Slot& s, std::size_t& wanted);

    Wait serve(Slot& s);
};

} // namespace kordata::server
