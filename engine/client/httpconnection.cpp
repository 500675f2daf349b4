/*
 * Carries HTTP/1.1 exchanges, one at a time, over a TCP connection that may be wrapped in TLS.
 * open looks the host up, connects and does any handshake; exchange then sends a request and reads
 * its reply through sendAll and receiveSome. These reach the socket through socketSend and
 * socketReceive, directly or by way of OpenSSL and TlsBio. Both socket calls obey m_deadline,
 * which must be set before any traffic, the handshake and the close notice included. m_reusable is
 * false during an exchange and stays so after a failure, which ends the connection's use.
 */
#include "engine/client/httpconnection.h"

#include "engine/wire.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kordata {
namespace {

using namespace std::chrono;

// How far a socket's own timeout may stray from the time left before it is set again: the
// deadline is kept to within this, and a call that goes quickly costs no extra system call.
constexpr milliseconds TIMEOUT_SLACK{5};
// The reply buffer's starting size; exchange enlarges it when a head or body needs more.
constexpr std::size_t FIRST_READ = 16384;
constexpr std::size_t KEPT_BUFFER = 1u << 20; // larger buffers are let go after a reply

// The parsed bytes are dropped, as only the yes or no matters. It decides whether the resolver is
// bypassed and how the certificate is matched. An IPv6 address in brackets does not count as a
// literal.
bool isAddressLiteral(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The addresses of host, looked up by deadline at the latest: a resolver that cannot be
// reached (the dial-up is down) must not hold the call for its own timeout of many seconds.
// A lookup given up on cannot always be cancelled; its few bytes are then left to it.
addrinfo* lookUp(const std::string& host, const std::string& service,
                 steady_clock::time_point deadline) {
    // The resolver works on these by pointer, perhaps after lookUp has returned, so names, hints
    // and control block live together in one heap object that can be left behind whole.
    struct Request {
        std::string name, service;
        addrinfo hints{};
        gaicb cb{};
    };
    auto request = std::make_unique<Request>();
    request->name = host;
    request->service = service;
    request->hints.ai_family = AF_UNSPEC;
    request->hints.ai_socktype = SOCK_STREAM;
    // The service is a decimal port, so no service name has to be looked up.
    request->hints.ai_flags = AI_NUMERICSERV;
    if (isAddressLiteral(host)) {
        request->hints.ai_flags |= AI_NUMERICHOST; // answered at once, without the resolver
        addrinfo* found = nullptr;
        return ::getaddrinfo(host.c_str(), service.c_str(), &request->hints, &found) == 0 ? found
                                                                                          : nullptr;
    }
    request->cb.ar_name = request->name.c_str();
    request->cb.ar_service = request->service.c_str();
    request->cb.ar_request = &request->hints;
    gaicb* list[] = {&request->cb};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return nullptr;
    // The state is read before the clock, so an answer that is ready when the deadline passes is
    // still used.
    for (;;) {
        int state = ::gai_error(&request->cb);
        if (state == 0)
            return request->cb.ar_result;
        if (state != EAI_INPROGRESS)
            return nullptr;
        auto left = duration_cast<nanoseconds>(deadline - steady_clock::now());
        if (left <= nanoseconds::zero())
            break;
        // Splits the time left into seconds and nanoseconds: 2.5 s becomes 2 and 500000000. The
        // wait may end early on a signal; its result is ignored because the loop reads the state
        // again.
        timespec wait{static_cast<time_t>(left.count() / 1000000000),
                      static_cast<long>(left.count() % 1000000000)};
        ::gai_suspend(list, 1, &wait);
    }
    // The lookup may have finished since the last look, so when it was not cancelled its state is
    // read once more: a late answer has a list to free, a late failure has none.
    if (::gai_cancel(&request->cb) != EAI_CANCELED) {
        int state = ::gai_error(&request->cb);
        if (state == EAI_INPROGRESS)
            (void)request.release(); // still in the resolver's hands
        else if (state == 0)
            ::freeaddrinfo(request->cb.ar_result);
    }
    return nullptr;
}

// A non-blocking connect to one address, waited for until deadline.
int connectTo(const addrinfo& ai, steady_clock::time_point deadline) {
    // Returns a connected, blocking socket that the caller must close, or -1 with nothing left
    // open. Non-blocking at first, so that poll and not the kernel's own connect timeout bounds
    // the wait.
    int fd = ::socket(ai.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        for (;;) {
            // The cast drops fractions, so with 0.7 ms left it gives up. Stopping at zero also
            // keeps a negative timeout, which means wait forever, from reaching poll.
            auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                ::close(fd);
                return -1;
            }
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, static_cast<int>(left.count()));
            if (n > 0)
                break;
            // A timeout or an interrupted poll goes round again with the time left worked out
            // afresh.
            if (n < 0 && errno != EINTR) {
                ::close(fd);
                return -1;
            }
        }
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded or,
        // for instance, was refused.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    // Back to blocking mode, because the send and receive timeouts that arm sets bound only
    // blocking calls. TCP_NODELAY lets a small request leave without waiting for earlier data to
    // be acknowledged.
    int flags = ::fcntl(fd, F_GETFL);
    int one = 1;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// ---- TLS ----

TlsContext::TlsContext(const std::string& caFile, const std::string& certFile,
                       const std::string& keyFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr)
        return;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER a client handshake fails when the server's chain does not verify.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    // No CA file means the system's default trust store.
    bool loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                 : SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) == 1;
    // One of the pair without the other is a setting gone wrong, not a wish to go without.
    if (loaded && (!certFile.empty() || !keyFile.empty()))
        loaded = !certFile.empty() && !keyFile.empty() &&
                 SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) == 1 &&
                 SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                 SSL_CTX_check_private_key(ctx) == 1;
    if (!loaded) {
        // The error queue belongs to the thread, and the application may use OpenSSL on it too, so
        // this failure must not be left there.
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return;
    }
    // Set only once everything has loaded, so a half-configured context is not handed out; open
    // checks valid() before it uses one.
    m_ctx = ctx;
}

TlsContext::~TlsContext() {
    SSL_CTX_free(m_ctx);
}

// The TLS layer's reads and writes go through the connection's own socket calls, so that they
// keep to its deadline and never raise SIGPIPE in the application.
struct HttpConnection::TlsBio {
    // The pointer is set in open. It holds for the BIO's whole life because the connection's
    // destructor frees the SSL object, and the BIO with it.
    static HttpConnection* of(BIO* b) { return static_cast<HttpConnection*>(BIO_get_data(b)); }
    static int write(BIO* b, const char* data, int n) {
        // With no retry flag set, OpenSSL takes a -1 as final, so a passed deadline ends the
        // operation instead of asking for another try.
        BIO_clear_retry_flags(b);
        long r = of(b)->socketSend(data, static_cast<std::size_t>(n));
        return r < 0 ? -1 : static_cast<int>(r);
    }
    static int read(BIO* b, char* buf, int n) {
        BIO_clear_retry_flags(b);
        long r = of(b)->socketReceive(buf, static_cast<std::size_t>(n));
        return r < 0 ? -1 : static_cast<int>(r);
    }
    static long control(BIO*, int command, long, void*) {
        // OpenSSL flushes its handshake messages and treats a refusal as an error. Nothing is
        // buffered here, so a flush simply succeeds; other commands get 0.
        return command == BIO_CTRL_FLUSH ? 1 : 0;
    }
    static int create(BIO* b) {
        // A BIO not marked as initialised refuses reads and writes.
        BIO_set_init(b, 1);
        return 1;
    }
    static const BIO_METHOD* method() {
        // Made once, on first use, and shared by the connections; null when it could not be made,
        // which open checks.
        static BIO_METHOD* m = [] {
            BIO_METHOD* made =
                BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kordata socket");
            if (made != nullptr) {
                BIO_meth_set_write(made, write);
                BIO_meth_set_read(made, read);
                BIO_meth_set_ctrl(made, control);
                BIO_meth_set_create(made, create);
            }
            return made;
        }();
        return m;
    }
};

// ---- the connection ----

HttpConnection::HttpConnection(int fd, std::string hostField)
    : m_fd(fd), m_hostField(std::move(hostField)) {}

HttpConnection::~HttpConnection() {
    if (m_ssl != nullptr) {
        // No close notice after a failed or unfinished exchange: SSL_shutdown must not follow a
        // fatal TLS error. The notice goes through socketSend, so it needs a fresh deadline, and
        // the socket must still be open.
        if (m_reusable) {
            // The close notice, if it goes at once.
            m_deadline = Clock::now() + milliseconds(50);
            SSL_shutdown(m_ssl);
        }
        SSL_free(m_ssl);
        ERR_clear_error();
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<HttpConnection> HttpConnection::open(const std::string& host, int port,
                                                     TlsContext* tls, milliseconds connectTimeout,
                                                     milliseconds ioTimeout) {
    // An unusable TLS context fails the open; it does not fall back to plain text.
    if (tls != nullptr && !tls->valid())
        return nullptr;
    // One deadline for the lookup and all the addresses together, so an address that does not
    // answer can use up the time of those after it.
    auto deadline = Clock::now() + connectTimeout;
    std::string service = std::to_string(port);
    addrinfo* found = lookUp(host, service, deadline);
    if (found == nullptr)
        return nullptr;
    int fd = -1;
    for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next)
        fd = connectTo(*ai, deadline);
    ::freeaddrinfo(found);
    if (fd < 0)
        return nullptr;

    // An IPv6 address needs brackets in the Host field to set its colons apart from the port's:
    // host X with port 80 gives [X]:80.
    std::string hostField = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    hostField += ":" + service;
    // From here the object owns the socket, and each early return closes it.
    std::unique_ptr<HttpConnection> c(new HttpConnection(fd, std::move(hostField)));
    if (tls == nullptr)
        return c;

    const BIO_METHOD* method = TlsBio::method();
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    c->m_ssl = SSL_new(tls->get());
    // The BIO is not yet attached, so it is freed by hand; the SSL object, if made, goes with the
    // connection. Both free calls accept null.
    if (bio == nullptr || c->m_ssl == nullptr) {
        BIO_free(bio);
        c->m_reusable = false;
        return nullptr;
    }
    BIO_set_data(bio, c.get());
    // The SSL object now owns the BIO, and passing it for both directions uses up just one
    // reference.
    SSL_set_bio(c->m_ssl, bio, bio);
    // The certificate must name the server as it was asked for: its address or its name.
    X509_VERIFY_PARAM* param = SSL_get0_param(c->m_ssl);
    bool named;
    // An address is matched against the certificate's IP entries, a name against its host names.
    // The name is also sent as SNI, which does not allow addresses. The flag refuses wildcards
    // within a label, such as www*, while a whole-label * still matches.
    if (isAddressLiteral(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
                SSL_set_tlsext_host_name(c->m_ssl, host.c_str()) == 1;
    }
    // The handshake gets its own time, so open may take up to connectTimeout plus ioTimeout.
    c->m_deadline = Clock::now() + ioTimeout;
    if (!named || SSL_connect(c->m_ssl) != 1 || SSL_get_verify_result(c->m_ssl) != X509_V_OK) {
        c->m_reusable = false;
        return nullptr;
    }
    return c;
}

// Brings the socket's timeout in line with the time left; armed is the value last set. With 1000
// ms armed, 995 wanted is left alone and 994 is set anew. False means the deadline has passed or
// the option could not be set.
bool HttpConnection::arm(int option, milliseconds& armed) {
    auto left = m_deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return false;
    // The extra millisecond makes up for the cast's rounding down: 0.4 ms left would give 0, which
    // to the socket means no timeout at all.
    auto wanted = duration_cast<milliseconds>(left) + milliseconds(1);
    if (wanted > armed + TIMEOUT_SLACK || armed > wanted + TIMEOUT_SLACK) {
        timeval t{};
        t.tv_sec = static_cast<time_t>(wanted.count() / 1000);
        t.tv_usec = static_cast<suseconds_t>(wanted.count() % 1000 * 1000);
        if (::setsockopt(m_fd, SOL_SOCKET, option, &t, sizeof t) != 0)
            return false;
        armed = wanted;
    }
    return true;
}

long HttpConnection::socketSend(const char* data, std::size_t n) {
    for (;;) {
        if (!arm(SO_SNDTIMEO, m_armedSend)) {
            // A definite errno keeps exchange from reading an older ECONNRESET as a closed
            // connection.
            errno = ETIMEDOUT;
            return -1;
        }
        ssize_t r = ::send(m_fd, data, n, MSG_NOSIGNAL);
        if (r >= 0)
            return static_cast<long>(r);
        // An interrupted call is repeated with the timeout adjusted; a timeout of the socket
        // itself comes as EAGAIN and ends the call.
        if (errno != EINTR)
            return -1;
    }
}

long HttpConnection::socketReceive(char* buf, std::size_t n) {
    for (;;) {
        if (!arm(SO_RCVTIMEO, m_armedReceive)) {
            errno = ETIMEDOUT;
            return -1;
        }
        ssize_t r = ::recv(m_fd, buf, n, 0);
        // Zero means the peer has closed its side.
        if (r >= 0)
            return static_cast<long>(r);
        if (errno != EINTR)
            return -1;
    }
}

bool HttpConnection::sendAll(const char* data, std::size_t n) {
    if (m_ssl != nullptr) {
        ERR_clear_error();
        // Partial writes are not enabled, so SSL_write succeeds only when everything has gone and
        // needs no loop as the plain socket does.
        return n == 0 || SSL_write(m_ssl, data, static_cast<int>(n)) == static_cast<int>(n);
    }
    while (n > 0) {
        long r = socketSend(data, n);
        if (r <= 0)
            return false;
        data += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

long HttpConnection::receiveSome(char* buf, std::size_t n) {
    if (m_ssl == nullptr)
        return socketReceive(buf, n);
    // SSL_get_error consults the thread's error queue, and the errno test below needs a clean
    // start, so leftovers of earlier calls are removed from both.
    ERR_clear_error();
    errno = 0;
    int r = SSL_read(m_ssl, buf, static_cast<int>(std::min<std::size_t>(n, 1u << 30)));
    if (r > 0)
        return r;
    int error = SSL_get_error(m_ssl, r);
    // Even without the close notice a cut-off reply is not taken for a whole one, since exchange
    // counts the bytes against Content-Length.
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0))
        return 0; // closed, with or without the close notice
    return -1;
}

// status and replyBody are written only for OK. CLOSED means the connection was found closed or
// reset before any byte of the reply came, as when the server dropped an idle connection; once a
// byte has arrived, a loss is FAILED.
HttpConnection::Outcome HttpConnection::exchange(const char* path, const std::string* body,
                                                 Clock::time_point deadline, int& status,
                                                 std::string& replyBody) {
    if (!m_reusable)
        return Outcome::FAILED;
    m_deadline = deadline;
    m_reusable = false; // until the reply has all come

    // The head and body in one write: one packet for a small request.
    m_out.clear();
    // The pointer decides the method, not the content: an empty body is still a POST, with
    // Content-Length 0.
    m_out += body != nullptr ? "POST " : "GET ";
    m_out += path;
    m_out += " HTTP/1.1\r\nHost: ";
    m_out += m_hostField;
    if (body != nullptr) {
        m_out += "\r\nContent-Type: ";
        m_out += wire::CONTENT_TYPE;
        m_out += "\r\nContent-Length: ";
        // The largest 64-bit size has 20 digits, so the conversion cannot run out of room and ec
        // needs no check.
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, body->size());
        m_out.append(digits, end);
    }
    m_out += "\r\n\r\n";
    if (body != nullptr)
        m_out += *body;
    auto stale = [] { return errno == ECONNRESET || errno == EPIPE; };
    if (!sendAll(m_out.data(), m_out.size()))
        return stale() ? Outcome::CLOSED : Outcome::FAILED;

    // The string's size is the room available; have counts the bytes of this reply. What lies
    // beyond have may be left from an earlier one.
    if (m_in.size() < FIRST_READ)
        m_in.resize(FIRST_READ);
    std::size_t have = 0;
    wire::HttpHead head;
    for (;;) {
        // A full buffer grows straight to the largest head allowed; a head still incomplete in a
        // buffer of that size is refused.
        if (have == m_in.size()) {
            if (m_in.size() >= wire::MAX_HEAD_BYTES)
                return Outcome::FAILED;
            m_in.resize(wire::MAX_HEAD_BYTES);
        }
        errno = 0;
        long r = receiveSome(m_in.data() + have, m_in.size() - have);
        if (r <= 0)
            return have == 0 && (r == 0 || stale()) ? Outcome::CLOSED : Outcome::FAILED;
        have += static_cast<std::size_t>(r);
        wire::HeadParse p = wire::parseResponseHead(std::string_view(m_in.data(), have), head);
        if (p == wire::HeadParse::COMPLETE)
            break;
        if (p != wire::HeadParse::INCOMPLETE)
            return Outcome::BAD_REPLY;
    }
    // Only bodies of a stated length, and no interim replies: kordatad sends neither.
    std::size_t length = 0;
    // Exactly one Content-Length is required, so a missing or repeated one is refused, and its
    // limit is checked before the buffer grows to fit it.
    if (head.status < 200 || head.fieldCount("Transfer-Encoding") != 0 ||
        head.fieldCount("Content-Length") != 1 ||
        !wire::parseContentLength(head.field("Content-Length"), wire::MAX_REPLY_BYTES, length))
        return Outcome::BAD_REPLY;
    bool keepAlive = head.keepAlive();
    // Reading the head may have brought part of the body along: with a head of 120 and a length of
    // 500 the total is 620, so 400 bytes in hand leave 220 to read, and 700 are too many.
    std::size_t headLength = head.length, total = headLength + length;
    if (have > total)
        return Outcome::BAD_REPLY; // more than one reply: the exchange is out of step
    if (m_in.size() < total)
        m_in.resize(total);
    while (have < total) {
        long r = receiveSome(m_in.data() + have, total - have);
        if (r <= 0)
            return Outcome::FAILED;
        have += static_cast<std::size_t>(r);
    }
    status = head.status;
    replyBody.assign(m_in.data() + headLength, length);
    // Swapping with an empty string gives the memory back, where clear would keep the capacity;
    // the body has been copied out by now.
    if (m_in.size() > KEPT_BUFFER)
        std::string().swap(m_in);
    // Set last, so each earlier return leaves the connection unusable and the next exchange fails
    // before it sends anything.
    m_reusable = keepAlive;
    return Outcome::OK;
}

} // namespace kordata
