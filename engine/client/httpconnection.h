// One kept-alive HTTP/1.1 connection of the remote client to kordatad, plain or TLS: a request
// goes out in one write and its reply is read with as few system calls as the data allow.
// Every exchange ends by its deadline: each wait on the socket is bounded by the time left,
// so a server that stops or trickles bytes fails the call rather than hold it. Replies are
// checked against the framing and size limits of wire.h. A connection is used by one thread
// at a time; a TlsContext is shared by all connections of a transport and any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

using SSL_CTX = struct ssl_ctx_st;
using SSL = struct ssl_st;

namespace kordata {

// The certificates a TLS client trusts: the system's store, or those of one file. Server
// names and addresses are checked against the certificate. With a certificate file (PEM, the
// chain after it) and its key file, the client presents them to a server that asks for one.
class TlsContext {
public:
    explicit TlsContext(const std::string& caFile, const std::string& certFile = {},
                        const std::string& keyFile = {});
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // False when the trusted certificates, or the client's certificate and key (both are
    // needed, and must belong together), could not be loaded: no connection is made then.
    bool valid() const { return m_ctx != nullptr; }
    SSL_CTX* get() const { return m_ctx; }

private:
    SSL_CTX* m_ctx = nullptr;
};

class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        OK,        // a complete reply (any status)
        CLOSED,    // the server closed the connection before a byte of the reply came
        BAD_REPLY, // what came is not a reply within the framing and limits
        FAILED,    // the connection failed or the deadline passed
    };

    // Connects to host:port within connectTimeout and, with tls, makes the TLS handshake and
    // checks the server's certificate within ioTimeout; nullptr when any of it fails.
    static std::unique_ptr<HttpConnection> open(const std::string& host, int port, TlsContext* tls,
                                                std::chrono::milliseconds connectTimeout,
                                                std::chrono::milliseconds ioTimeout);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Sends a POST of body to path (a GET when body is null) and reads the reply into
    // status and replyBody, all before deadline.
    Outcome exchange(const char* path, const std::string* body, Clock::time_point deadline,
                     int& status, std::string& replyBody);

    // Whether another request may follow on this connection.
    bool reusable() const { return m_reusable; }

private:
    HttpConnection(int fd, std::string hostField);

    bool sendAll(const char* data, std::size_t n);
    // Some bytes into buf: their count, 0 at the end of the stream, -1 on failure or timeout.
    long receiveSome(char* buf, std::size_t n);
    // The raw socket calls, each bounded by the time left (the TLS layer calls them too).
    long socketSend(const char* data, std::size_t n);
    long socketReceive(char* buf, std::size_t n);
    bool arm(int option, std::chrono::milliseconds& armed);

    struct TlsBio;

    int m_fd = -1;
    SSL* m_ssl = nullptr;
    std::string m_hostField; // the Host field's value
    std::chrono::milliseconds m_armedSend{0}, m_armedReceive{0};
    Clock::time_point m_deadline;
    bool m_reusable = true;
    std::string m_out; // the request being sent
    std::string m_in;  // what has been read of the reply
};

} // namespace kordata
