// A connection's exchange: its requests read and parsed, handed to the handler, and its
// replies written, a piece at a time within the replies' memory (serverimpl.h).
#include "engine/server/serverimpl.h"

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/socket.h>
#include <unistd.h>

namespace kordata::server {
namespace {

// A status not listed here still gets a phrase by its range: 299 reads "OK", 451 reads "Error".
const char* reason(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 304:
        return "Not Modified";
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

// Folds A to Z only, so the locale plays no part. The lengths are compared first because
// std::equal reads b as far as a goes.
bool equalsAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

// Returns the bytes read, with io DONE. On 0 the caller goes by io alone: END when the client has
// finished sending, WANT_IN when a plain socket has nothing yet, FAILED otherwise. On TLS the
// outcome comes from tlsOutcome(), which may also ask for WANT_OUT.
long HttpServer::Impl::receive(Slot& s, char* p, std::size_t n, Io& io) {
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
    // SSL_get_error() also looks at the thread's error queue. An entry left there by another
    // connection served on this thread would make this one look failed.
    ERR_clear_error();
    // SSL_read() takes an int, so a larger room is cut to INT_MAX and the caller's loop reads the
    // rest.
    int r = SSL_read(s.ssl, p, static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
    if (r > 0) {
        io = Io::DONE;
        return r;
    }
    io = tlsOutcome(s, r);
    return 0;
}

// May take fewer bytes than offered; flush() consumes what was taken and calls again. As in
// receive(), the result counts only when io is DONE.
long HttpServer::Impl::send(Slot& s, const char* p, std::size_t n, Io& io) {
    if (s.ssl == nullptr) {
        for (;;) {
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an EPIPE
            // error, where SIGPIPE would by default end the whole process.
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

// Must follow the failed OpenSSL call on the same thread, before any other. The wanted direction
// need not be that of the call: a read may have to wait until the socket is writable, and a write
// until it is readable.
Io HttpServer::Impl::tlsOutcome(Slot& s, int r) {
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

// Charges output that was queued without asking for memory, such as a head and its body, once the
// socket stops taking it. With 3200 bytes left in out and outHeld 0, 3200 are forced onto the
// count; what the socket takes at once is never charged.
void HttpServer::Impl::countOut(Slot& s) {
    if (s.out.size() > s.outHeld) {
        memory->force(s.out.size() - s.outHeld);
        s.outHeld = s.out.size();
    }
}

// The counterpart of countOut(): gives back the part of outHeld whose bytes have left the buffer.
// With 3200 held and 1200 left, 2000 go back and may let a waiting reply go on.
void HttpServer::Impl::uncountOut(Slot& s) {
    if (s.outHeld > s.out.size()) {
        giveMemory(s.outHeld - s.out.size());
        s.outHeld = s.out.size();
    }
}

// Sends what is in out, then refills it from the source one piece at a time, so that a large reply
// holds about one piece of memory. DONE means the whole reply has been handed to the socket;
// MEMORY means the next piece has no room yet and s.wanted says how much it needs. The call can be
// repeated after either wait, since all progress is kept in the slot.
Io HttpServer::Impl::flush(Slot& s) {
    for (;;) {
        if (s.out.empty()) {
            uncountOut(s);
            std::size_t n = s.source != nullptr ? s.source->pieceBytes() : 0;
            if (n == 0) {
                endSource(s);
                s.out.trim();
                return Io::DONE;
            }
            // Memory that settle() or wakeWaiters() obtained for this slot is used first; asking
            // again could make it wait a second time for bytes it already holds.
            if (s.reserved >= n) {
                s.reserved -= n;
            } else if (!memory->tryTake(n)) {
                s.out.trim();
                s.wanted = n;
                return Io::MEMORY;
            }
            s.outHeld = n;
            s.pieceMade = true;
            // The buffer was empty, so the head with its Content-Length has already gone out and a
            // failing source can no longer be turned into an error reply.
            if (!s.source->next(s.out.space(n)))
                return Io::FAILED; // the reply cannot be completed
            s.out.grow(n);
            giveMemory(std::exchange(s.reserved, 0)); // what was taken beyond the piece
        }
        Io io;
        long n = send(s, s.out.view().data(), s.out.size(), io);
        // The slot may now wait for long, so the unsent rest is counted before the worker leaves
        // it.
        if (io != Io::DONE) {
            countOut(s);
            return io;
        }
        s.out.consume(static_cast<std::size_t>(n));
        uncountOut(s);
        s.lastProgress = Clock::now();
        s.deadline = s.lastProgress + options.timeout; // a stall, not the whole reply, is bounded
    }
}

// The source goes before its bytes are given back, so the count does not fall while the memory is
// still in use.
void HttpServer::Impl::endSource(Slot& s) {
    s.source.reset();
    giveMemory(std::exchange(s.sourceHeld, 0));
}

// Only fills the slot: flush() sends it later, on whichever worker serves the slot next. A HEAD
// reply states the Content-Length of the full reply but carries neither body nor source. The
// previous reply must be fully sent, because the slot has one source and one set of timings.
void HttpServer::Impl::queueReply(Slot& s, HttpResponse& res, bool headOnly, bool close) {
    std::string head;
    head.reserve(160);
    head += "HTTP/1.1 ";
    head += std::to_string(res.status);
    head += ' ';
    head += reason(res.status);
    head += "\r\nContent-Type: ";
    head += res.contentType;
    // A 304 has no body, and its length would be the full reply's: it states none.
    if (res.status == 304) {
        res.body.clear();
        res.source.reset();
    } else {
        head += "\r\nContent-Length: ";
        head += std::to_string(res.body.size() + (res.source != nullptr ? res.source->size() : 0));
    }
    head += "\r\n";
    bool lifetime = false;
    for (const auto& [name, value] : res.fields) {
        lifetime = lifetime || equalsAscii(name, "Cache-Control");
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    // Errors, refusals and what depends on the moment are never kept by a cache.
    if (!lifetime)
        head += "Cache-Control: no-store\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    s.out.append(head);
    if (!headOnly)
        s.out.append(res.body);
    // The source's own memory is forced onto the count and not waited for, since the source
    // already exists. An empty source is dropped here and never reaches flush().
    if (res.source != nullptr && !headOnly && res.source->size() > 0) {
        s.source = std::move(res.source);
        s.sourceHeld = s.source->heldBytes();
        memory->force(s.sourceHeld);
    }
    res.source.reset();
    s.closeAfter = close;
    s.phase = Phase::WRITING;
    // From now on a head is timed from its own first byte, not from when the connection was
    // accepted.
    s.fresh = s.headDone = false;
    s.lastProgress = Clock::now();
    s.deadline = s.lastProgress + options.timeout;
    // The count covers the whole connection, so earlier replies are in it. It is the baseline from
    // which progressed() tells whether the client takes this one.
    s.acknowledged = bytesAcknowledged(s.fd).value_or(0);
    s.pieceMade = false;
    ++requests;
}

// Drops all input read so far and closes after the reply: once a request is refused, where the
// next one would start is not known.
void HttpServer::Impl::refuse(Slot& s, int status, const char* message) {
    HttpResponse res;
    res.text(status, message);
    s.in.clear();
    queueReply(s, res, false, true);
}

// Runs the handler on a complete request and turns the outcome into one of three: a reply queued,
// a reply to come later, or the request left in place to be handled again. The request refers to
// the input buffer, so its bytes are consumed only after the handler has returned.
void HttpServer::Impl::dispatch(Slot& s, std::size_t bodyLength) {
    const wire::HttpHead& head = s.head;
    HttpRequest req;
    req.headOnly = head.method == "HEAD";
    req.method = req.headOnly ? std::string_view("GET") : head.method;
    std::size_t q = head.target.find('?');
    req.path = head.target.substr(0, q);
    req.query = q == std::string_view::npos ? std::string_view() : head.target.substr(q + 1);
    req.head = &head;
    req.body = s.in.view().substr(head.length, bodyLength);
    // False when the slot comes back from ADMISSION with its memory reserved. A handler that asked
    // to be called again because memory was tight is thus not told the same thing twice.
    req.memoryTight = s.reserved == 0 && memory->full();
    bool later = false;
    // Callable only while the handler runs, because it refers to this call's locals. It takes the
    // slot's mutex, which is why serve() runs without it. The new serial makes a LaterReply from
    // an earlier call worthless.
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
            // The reply may arrive from another thread even before the handler returns. Under the
            // mutex it is either taken here or left for settle() to find; raising the serial shuts
            // out a second answer.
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
    // Nothing is consumed, so takeRequest() parses the same bytes again once settle() or
    // wakeWaiters() has reserved ADMISSION bytes and serve() has put the phase back to READING.
    if (res.callAgain) {
        s.phase = Phase::ADMISSION; // the request stays where it is, read
        s.wanted = ADMISSION;
        return;
    }
    queueReply(s, res, req.headOnly, close);
    s.in.consume(used);
    s.continued = false;
}

// Runs when the first byte of a request is at hand, whether just read or left over from the read
// before.
void HttpServer::Impl::beginRequest(Slot& s) {
    s.phase = Phase::READING;
    s.headDone = false;
    s.firstByte = Clock::now();
    Clock::time_point due = s.firstByte + headTime;
    // On a fresh connection the deadline set by accept() also covers the handshake, and the
    // earlier time wins. With a headTime of 10 s and the first byte 4 s after accepting, the head
    // is due at 10 s, not at 14 s.
    s.deadline = s.fresh ? std::min(s.deadline, due) : due;
}

// False means more input is needed, with wanted as a hint for how much; true means the phase has
// moved on and serve() must look at it again. The head is parsed from the start on each call, so
// nothing has to be remembered between partial reads.
bool HttpServer::Impl::takeRequest(Slot& s, std::size_t& wanted) {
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
    // Both terms are bounded by now, length by MAX_REQUEST_BYTES, so the sum cannot wrap.
    std::size_t total = head.length + length;
    if (s.in.size() < total) {
        // Looked at only while part of the body is missing. A client that sent it all without
        // waiting gets its reply straight away.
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
                // This function runs again for each part of the body that arrives; the flag keeps
                // the interim reply to one per request.
                s.continued = true;
            }
        }
        // With the head complete, the body gets until timeout after the first byte, and arriving
        // parts do not extend that. The flag also takes the slot out of idle(), so a request under
        // way is not evicted to make room.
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

// Drives the slot through its phases until it has to wait, and returns for what. The caller has
// cleared armed, so this worker alone moves the slot on. Each wait leaves the phase such that the
// next call resumes at the same point.
Wait HttpServer::Impl::serve(Slot& s) {
    for (;;) {
        switch (s.phase) {
        case Phase::LATER:
            return Wait::LATER;
        case Phase::ADMISSION:
            // Zero means the memory has not been obtained yet; settle() then queues the slot for
            // s.wanted bytes.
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
            // Closing a socket with unread input can make the kernel send a reset, which may
            // destroy the reply before the client has read it. So only the sending side is shut,
            // and input is discarded for a while.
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
            // Input already in the buffer or inside OpenSSL raises no epoll event, so it has to be
            // handled now or it could lie there until the deadline.
            continue;
        }
        case Phase::LINGERING: {
            // Read straight from the socket even on TLS, as the bytes are only thrown away.
            // LINGER_BYTES and the deadline bound how long a client that keeps sending can hold
            // the slot.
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
                return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Wait::IN : Wait::CLOSE;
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
            // The buffer may offer more than was asked for; room() lets one read fill it all,
            // which can bring in the start of the next request.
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

} // namespace kordata::server
