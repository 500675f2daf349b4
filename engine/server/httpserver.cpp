/*
 * Runs the server's connections on a pool of workers that share one epoll set, with a sweeper
 * thread for deadlines. Each connection lives in a slot; its one-shot event gives it to a single
 * worker, which runs serve() and then settle(), where the slot is armed again, parked or closed. A
 * slot's mutex is taken before freeMutex, never after it, and memory given back wakes other slots
 * only once no slot mutex is held. The generation in a slot's tag makes events, wake-ups and late
 * replies for an earlier connection harmless. listen() must have succeeded before run(), which
 * returns after stop().
 */
#include "engine/server/httpserver.h"

#include "engine/server/serverimpl.h"

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kordata::server {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes one name or value of a query: "a+b" gives "a b" and "%41" gives 4 * 16 + 1 = 65, "A". On
// false, out holds only what was decoded before the bad escape.
bool decodeComponent(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape cut short is refused: in "a%4" the '%' is at 1 and 1 + 2 is not below 3.
            // The second digit is read only after this check has passed.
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

} // namespace

// Keeps the order and any duplicates, skips empty parts, and splits at the first '=' only:
// "a=1&&b&c=d=e" gives a with "1", b with "" and c with "d=e". On false, out may already hold the
// pairs before the bad one.
bool parseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty())
            continue;
        // Splitting comes before decoding, so an escaped '&' or '=' stays part of its name or
        // value.
        std::size_t eq = part.find('=');
        std::pair<std::string, std::string> p;
        if (!decodeComponent(part.substr(0, eq), p.first) ||
            !decodeComponent(eq == std::string_view::npos ? "" : part.substr(eq + 1), p.second))
            return false;
        out.push_back(std::move(p));
    }
    return true;
}

// Needs run() to have returned, as the slots are closed here without their mutexes. The anchor is
// cleared first: taking its mutex waits out a deliver() in progress, and later ones find no
// server.
HttpServer::Impl::~Impl() {
    {
        std::lock_guard lock(anchor->mutex);
        anchor->impl = nullptr;
    }
    for (auto& s : slots)
        if (s->open)
            closeSlot(*s);
    // Closing slots may have listed waiters of this server. The list belongs to the thread and
    // outlives the server, so it must not keep them.
    woken().clear();
    for (int fd : {listener, epoll, stopper})
        if (fd >= 0)
            ::close(fd);
    SSL_CTX_free(tls);
}

// The generation in the high half, the index in the low: slot 5 in generation 3 is 0x300000005.
std::uint64_t HttpServer::Impl::tag(const Slot& s) {
    return static_cast<std::uint64_t>(s.generation) << 32 | s.index;
}

// A one-shot event falls silent after it fires, so one worker at a time accepts. Arming it again
// reports connections that are already queued.
void HttpServer::Impl::armListener() {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = LISTENER;
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, listener, &ev);
}

// The slot's mutex must be held, unless no other thread is left to use the slot; freeMutex must
// not be, as it is taken here. Memory given back may put waiters on this thread's list, so the
// caller has to reach wakeWaiters() afterwards.
void HttpServer::Impl::closeSlot(Slot& s) {
    if (s.ssl != nullptr) {
        SSL_free(s.ssl);
        s.ssl = nullptr;
        ERR_clear_error();
    }
    ::close(s.fd);
    s.fd = -1;
    s.source.reset();
    // One sum for all that the slot held, taken before the counters are cleared; a counter missed
    // here would shrink the memory for good.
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
    // From here on tags and LaterReply objects made for this connection no longer match, even when
    // the slot is used again.
    ++s.generation;
    std::lock_guard lock(freeMutex);
    // A peer's entry goes with its last connection, so the map does not grow with the peers ever
    // seen.
    if (auto peer = peers.find(s.peer); peer != peers.end() && --peer->second == 0)
        peers.erase(peer);
    releaseSlot(s.index);
}

// The caller holds freeMutex. takeSlot() sets listenerPaused under the same mutex, so a slot freed
// just then is not overlooked.
void HttpServer::Impl::releaseSlot(std::uint32_t index) {
    freeSlots.push_back(index);
    if (listenerPaused && !stopping) {
        listenerPaused = false;
        armListener();
    }
}

// The caller holds the slot's mutex, so a worker that gets the event at once waits in event()
// until the caller has finished with the slot.
void HttpServer::Impl::arm(Slot& s, Wait wait) {
    epoll_event ev{};
    ev.events = (wait == Wait::IN ? EPOLLIN : EPOLLOUT) | EPOLLONESHOT;
    ev.data.u64 = tag(s);
    s.armed = true;
    // A slot that could not be armed would never be reported again, so it is closed.
    if (::epoll_ctl(epoll, EPOLL_CTL_MOD, s.fd, &ev) != 0)
        closeSlot(s);
}

// Ends a worker's turn by handing the slot on in one step under its mutex: closed, armed for an
// event, or parked until memory or a late reply comes.
void HttpServer::Impl::settle(Slot& s, Wait wait) {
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
            // The bytes were there after all. A socket with room reports writable at once, which
            // brings a worker back to use them.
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

// Called with the slot's mutex held and no worker serving the slot. The reply is only queued; the
// writable event has a worker send it, so the thread that gave the answer never blocks on the
// client.
void HttpServer::Impl::giveLater(Slot& s, HttpResponse& res) {
    s.later = Later::NONE;
    ++s.laterSerial; // any other answer to the same request is too late
    queueReply(s, res, s.laterHeadOnly, s.laterClose || res.close || stopping);
    s.laterReply.reset();
    arm(s, Wait::OUT);
}

// Drops an answer whose connection has closed or whose request has been answered already, by
// another reply or by the sweeper's 503.
void HttpServer::Impl::answerLater(std::uint32_t index, std::uint32_t generation,
                                   std::uint32_t serial, HttpResponse res) {
    if (index >= slots.size())
        return;
    Slot& s = *slots[index];
    std::lock_guard lock(s.mutex);
    if (!s.open || s.generation != generation || s.laterSerial != serial)
        return;
    // A worker still has the slot, so the reply is only left there, for dispatch() or settle() to
    // pick up.
    if (s.later == Later::PENDING)
        s.laterReply = std::make_unique<HttpResponse>(std::move(res));
    else if (s.later == Later::PARKED)
        giveLater(s, res);
}

// Memory is often given back while a slot's mutex is held, and waking a waiter needs that slot's
// mutex. Noting the waiters here and waking them later avoids holding two slots at once, which
// could deadlock.
std::vector<ReplyMemory::Woken>& HttpServer::Impl::woken() {
    thread_local std::vector<ReplyMemory::Woken> list;
    return list;
}

void HttpServer::Impl::giveMemory(std::size_t n) {
    if (n > 0)
        memory->give(n, woken());
}

// Must be called with no slot mutex held. Each entry carries bytes already taken for its waiter,
// so they have to end up in that slot or be given back.
void HttpServer::Impl::wakeWaiters() {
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
            // The waiter is gone. Giving its bytes back may append the next waiter to the list,
            // which is why the loop runs until the list is empty.
            giveMemory(w.bytes);
        }
    }
}

// A slot that can be closed without cutting off a request: no worker has it, and no complete head
// has arrived. A client that sends its head slowly counts as idle too.
bool HttpServer::Impl::idle(const Slot& s) {
    return s.open && s.armed &&
           (s.phase == Phase::HANDSHAKE || s.phase == Phase::IDLE ||
            (s.phase == Phase::READING && !s.headDone));
}

// Closes the connection that has waited longest, of one peer or, with null, of all. The scan holds
// one slot's mutex at a time and skips those in use.
bool HttpServer::Impl::evictOldestIdle(const PeerKey* peer) {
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
        // The mutex was let go after the scan, so the slot may have become busy or gone to another
        // connection. It is checked again, and on a change the scan starts over, three times at
        // most.
        std::lock_guard lock(oldest->mutex);
        if (oldest->generation == generation && idle(*oldest)) {
            closeSlot(*oldest);
            return true;
        }
    }
    return false;
}

bool HttpServer::Impl::connectionWaiting() const {
    pollfd p{listener, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Takes the slot before the connection is accepted, so that a new socket has a place to go. On
// none, the listener has been either armed or marked as paused.
std::optional<std::uint32_t> HttpServer::Impl::takeSlot() {
    for (;;) {
        {
            std::lock_guard lock(freeMutex);
            if (!freeSlots.empty()) {
                std::uint32_t index = freeSlots.back();
                freeSlots.pop_back();
                return index;
            }
        }
        // No idle connection is closed unless another one really waits for its place.
        if (!connectionWaiting()) {
            armListener();
            return std::nullopt;
        }
        if (!evictOldestIdle(nullptr)) {
            // A slot freed during the scan would have found the listener not yet paused and armed
            // nothing. Looking again under freeMutex before pausing closes that gap.
            std::lock_guard lock(freeMutex);
            if (!freeSlots.empty())
                continue; // one was freed meanwhile
            listenerPaused = true;
            return std::nullopt;
        }
    }
}

// Counts the connection when it is allowed; closeSlot() takes it off again. A limit of 0 means
// none; with a limit of 8 the ninth is refused.
bool HttpServer::Impl::admit(const PeerKey& peer) {
    std::lock_guard lock(freeMutex);
    std::size_t& open = peers[peer];
    if (options.peerConnections != 0 && open >= options.peerConnections)
        return false;
    ++open;
    return true;
}

// A TLS client expects a handshake first and could not read a plain reply, so its connection is
// just closed.
void HttpServer::Impl::turnAway(int fd) {
    if (tls == nullptr) {
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: "
                                   "text/plain\r\nContent-Length: 21\r\nCache-Control: "
                                   "no-store\r\nConnection: close\r\n\r\ntoo many connections\n";
        [[maybe_unused]] ssize_t n = ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
    }
    ::close(fd);
}

// Accepts until none waits or no slot can be had. Each way out leaves the listener armed or marked
// as paused; without either, no connection would ever be accepted again.
void HttpServer::Impl::accept() {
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
            // Put back without releaseSlot(), because the error decides below whether the listener
            // is armed.
            freeSlots.push_back(*index);
            if (error == EINTR || error == ECONNABORTED)
                continue;
            // The connection stays queued while descriptors or memory are short, so arming now
            // would fire again at once and keep a worker spinning.
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                listenerPaused = true; // the sweeper tries again
            else
                armListener();
            return;
        }
        // A peer with all its connections open makes room with its own idle ones only.
        PeerKey peer = peerKey(address);
        // The eviction lowers the peer's count, so the second admit() finds room and counts the
        // new connection in place of the old.
        if (!admit(peer) && !(evictOldestIdle(&peer) && admit(peer))) {
            turnAway(fd);
            std::lock_guard lock(freeMutex);
            releaseSlot(*index);
            continue;
        }
        // TCP_NODELAY sends the short end of a reply without waiting for an acknowledgement.
        // UNSENT_LIMIT bounds the unsent bytes the kernel queues before it stops reporting the
        // socket as writable.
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
        // Added to the epoll set last, once the slot is filled in, and with the current generation
        // in its tag.
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.u64 = tag(s);
        if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) != 0)
            closeSlot(s);
    }
}

// Acknowledged bytes show that a slow client still takes its reply, even while the kernel's buffer
// is too full for a worker to write. If the count went from 5000 to 9000, the deadline moves to
// now plus the timeout. Called with the slot's mutex held.
bool HttpServer::Impl::progressed(Slot& s, Clock::time_point now) {
    std::optional<std::uint64_t> acknowledged = bytesAcknowledged(s.fd);
    if (s.phase != Phase::WRITING || !acknowledged || *acknowledged <= s.acknowledged)
        return false;
    s.acknowledged = *acknowledged;
    s.lastProgress = now;
    s.deadline = now + options.timeout;
    return true;
}

void HttpServer::Impl::event(std::uint64_t data) {
    std::uint32_t index = static_cast<std::uint32_t>(data);
    if (index >= slots.size())
        return;
    Slot& s = *slots[index];
    {
        std::lock_guard lock(s.mutex);
        if (!s.open || !s.armed || s.generation != static_cast<std::uint32_t>(data >> 32))
            return; // closed meanwhile
        // Claims the slot: eviction and the sweeper's closing pass over it until settle() arms it
        // again. The mutex is released so that the handler can ask for a later reply and other
        // threads can deliver one.
        s.armed = false;
    }
    Wait wait = Wait::CLOSE;
    try {
        wait = serve(s);
    } catch (...) {
        wait = Wait::CLOSE; // out of memory: this connection ends, the server stays
    }
    settle(s, wait);
    // Comes after settle() has released the slot's mutex, as wakeWaiters() locks other slots.
    wakeWaiters();
}

// Each worker takes one event at a time, so a long request holds up no other event that a free
// worker could serve.
void HttpServer::Impl::work() {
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

// Wakes every SWEEP_INTERVAL, or at once when the server stops. It holds sweepMutex except while
// it sleeps.
void HttpServer::Impl::sweep() {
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
            // When others wait for memory, a reply that holds some and has not moved for
            // STALLED_HOLDER is closed before its deadline, unless its client has acknowledged
            // more since.
            if (pressed && slot->open && slot->armed && slot->phase == Phase::WRITING &&
                slot->outHeld + slot->sourceHeld > 0 &&
                now - slot->lastProgress >= STALLED_HOLDER && !progressed(*slot, now)) {
                closeSlot(*slot);
                continue;
            }
            if (!slot->open || slot->deadline > now)
                continue;
            // A slot that is neither armed nor waiting for a late reply is being served or is
            // parked for memory, and is left alone.
            if (slot->armed) {
                if (!progressed(*slot, now))
                    closeSlot(*slot);
            } else if (slot->later == Later::PARKED) {
                // The time given to req.later() is over. The client gets a 503, and the raised
                // serial makes the real answer, should it still come, have no effect.
                HttpResponse res;
                res.text(503, "not answered in time\n");
                giveLater(*slot, res);
            }
        }
        wakeWaiters();
        // After a busy spell, memory the heap keeps free goes back to the system.
        if (std::uint64_t r = requests; r != seen) {
            // Any new request restarts the QUIET period, and quiet runs once per busy spell. It
            // runs on this thread with sweepMutex held, so it must not call stop(), which takes
            // the same mutex.
            seen = r;
            lastRequest = now;
            busy = true;
        } else if (busy && now - lastRequest >= QUIET) {
            busy = false;
            if (options.quiet)
                options.quiet();
        }
        std::lock_guard lock(freeMutex);
        // Tries again after accept() ran short of descriptors or memory, a state that no freed
        // slot may ever announce.
        if (listenerPaused && !freeSlots.empty() && !stopping) {
            listenerPaused = false;
            armListener();
        }
    }
}

// Holding the anchor's mutex throughout keeps the server from being destroyed during the call;
// once it is gone, the reply is dropped. May be called from any thread, which then also wakes the
// waiters it has listed.
void SlotLaterReply::deliver(HttpResponse res) {
    std::lock_guard lock(m_anchor->mutex);
    if (m_anchor->impl != nullptr) {
        m_anchor->impl->answerLater(m_index, m_generation, m_serial, std::move(res));
        m_anchor->impl->wakeWaiters();
    }
}

// A failure to create the epoll set or the eventfd shows only in run(), which then returns false.
HttpServer::HttpServer(HttpServerOptions options, Handler handler) : m(new Impl) {
    m->anchor->impl = m.get();
    m->options = std::move(options);
    if (m->options.threads == 0)
        m->options.threads = usableCores();
    m->options.connections = std::max<std::size_t>(m->options.connections, 1);
    // A head never gets longer than a whole request does.
    m->headTime = std::min(m->options.headTimeout, m->options.timeout);
    m->memory = std::make_unique<ReplyMemory>(m->options.replyMemory);
    m->handler = std::move(handler);
    m->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m->stopper = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

HttpServer::~HttpServer() = default;

// Without a certificate it succeeds and the server speaks plain HTTP. Call it before run(), as the
// workers read tls without a lock.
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
    // A write may take part of the buffer, as send() expects, and a repeated write may come from
    // another address, since out can move its bytes between tries.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m->tls = ctx;
    return true;
}

// Returns the port actually bound, or -1. With port 0 the system picks one, which getsockname()
// reports. The first address that can be bound is used, and an earlier listener is replaced only
// on success.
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
        // Non-blocking, so that accept4() returns when the client has gone meanwhile and does not
        // hold a worker.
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

// Blocks until the workers have ended. False means that nothing was started.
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
        // Pushed from the highest down, as slots are taken from the back: with 4 connections the
        // list is 3, 2, 1, 0 and slot 0 goes first.
        i.freeSlots.push_back(static_cast<std::uint32_t>(i.options.connections - 1 - k));
    }
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < i.options.threads; ++k)
        workers.emplace_back([&i] { i.work(); });
    std::thread sweeper([&i] { i.sweep(); });
    for (std::thread& t : workers)
        t.join();
    {
        // Workers can also end on an epoll error, without stop(), so the flag is set here too.
        // Under sweepMutex the sweeper cannot miss it between its check and its sleep.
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

// Returns without waiting for run() to finish. It locks a mutex, so it must not be called from a
// signal handler.
void HttpServer::stop() {
    {
        std::lock_guard lock(m->sweepMutex);
        m->stopping = true;
    }
    m->sweepWake.notify_all();
    if (m->stopper >= 0) {
        // The eventfd is never read, so it stays readable and ends each worker in turn.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m->stopper, &one, sizeof one);
    }
}

} // namespace kordata::server
