// kordatad's HTTP/1.1 server: kept-alive connections (TLS when a certificate is given) served
// by a fixed set of worker threads that share one epoll set. A worker reads a request, calls
// the handler on its own thread and writes the reply, so a request costs one read and one
// write on the socket and no hand-off between threads; idle connections hold no worker.
//
// What it holds to: at most `connections` connections are open, at most `peerConnections` of
// them from one peer. A connection that waits for a request holds its place only while no
// other needs it: when every one is taken, the one that has waited longest for a request is
// closed for a new one (a peer at its bound makes room with its own only), and only when all
// are busy do new ones wait in the kernel's backlog. A request's head must arrive within
// `headTimeout` of its first byte (a new connection's first head, TLS handshake included,
// within that of its opening), all of it within `timeout`; an idle connection is closed after
// `timeout`, and a client that takes none of its reply for `timeout` is cut off (what it
// acknowledges counts, however slowly it reads). Large replies are sent as they are made, a
// piece at a time, within `replyMemory` for all connections (a handler told that the memory is
// taken may have its request handled later). Heads are parsed strictly within the limits of
// wire.h, bodies need a Content-Length of at most MAX_REQUEST_BYTES; a malformed request is
// answered with its error status and the connection closed. Nothing about requests is logged.
// run() and stop() may be called from different threads; the handler is called from many at
// once.
#pragma once

#include "engine/server/bodysource.h"
#include "engine/wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kordata::server {

struct HttpResponse;

// The reply to a request that waits on work of its own (a rescan), given after the handler has
// returned, from any thread: meanwhile the connection holds no worker. Only the first answer
// counts. One not given within the time the handler stated, or dropped unanswered, is answered
// 503 by the server.
class LaterReply {
public:
    virtual ~LaterReply() = default;
    virtual void answer(HttpResponse res) = 0;
};

struct HttpRequest {
    std::string_view method; // "GET", "POST"; a HEAD request comes as "GET"
    std::string_view path;   // the target up to '?'
    std::string_view query;  // after '?', still percent-encoded
    const wire::HttpHead* head = nullptr;
    std::string_view body;
    bool headOnly = false; // HEAD: the reply's body is not sent
    // The replies' memory is all taken: a handler whose reply would be large should ask to
    // be called again (HttpResponse::callAgain) rather than make it now.
    bool memoryTight = false;
    // Makes the reply a later one, given within `limit`; the handler's response is then not
    // used. The views above are valid only until the handler returns.
    std::function<std::shared_ptr<LaterReply>(std::chrono::milliseconds limit)> later;

    std::string_view field(std::string_view name) const { return head->field(name); }
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> fields; // further header fields
    // The rest of the body, made as it is sent (a document, a large read).
    std::unique_ptr<BodySource> source;
    bool close = false; // close the connection after this reply
    // Nothing is answered now: the request is handled again once replies' memory frees.
    bool callAgain = false;
    // The reply depends only on the request and on what is served, never on time or load, so
    // a cache may keep it (caching.h gives it its validator and lifetime). A reply without a
    // Cache-Control field of its own goes out as "no-store".
    bool cacheable = false;
    // What tells this reply's content apart beyond the request and the disc set (a document
    // file's size and time): part of its validator.
    std::string version;

    void text(int code, std::string message) {
        status = code;
        contentType = "text/plain";
        body = std::move(message);
    }
};

// The decoded parameters of a query ("a=1&b=%20"); false when an escape is malformed.
bool parseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out);

struct HttpServerOptions {
    std::size_t threads = 0;          // requests handled at once; 0: the cores it may run on
    std::size_t connections = 1024;   // connections open at once
    std::size_t peerConnections = 64; // of them from one peer (peerKey, host.h); 0: no bound
    std::chrono::milliseconds timeout{5000};
    std::chrono::milliseconds headTimeout{3000};
    std::size_t replyMemory = 64u << 20; // replies' bytes held at once (replymemory.h)
    std::string tlsCert, tlsKey;         // PEM files: HTTPS when set
    // Called (on the server's own thread) once the server is quiet after a busy spell: a
    // second without a request.
    std::function<void()> quiet;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and key when TLS is asked for; false with a message.
    bool prepareTls(std::string& error);
    // Binds and listens on host:port (0: any free port); the port, or -1.
    int listen(const std::string& host, int port);
    // Serves until stop(); false when it could not start.
    bool run();
    // Ends run(): requests being handled are answered, then every connection is closed.
    void stop();

    struct Impl; // in httpserver.cpp

private:
    std::unique_ptr<Impl> m;
};

} // namespace kordata::server
