/*
 * Serves the routes of a DataService over HTTP/1.1 on a loopback port, with Boost.Beast doing the
 * network work. The server reports its port through a pipe, then several threads run one
 * io_context. Each accepted socket becomes a Session that alternates read and answer, while all
 * sessions share the one service. A session has one operation outstanding at a time, so its
 * members need no lock.
 */
#include "bench/remote-scale/prototypes.h"

#include "engine/localtransport.h"
#include "engine/server/routes.h"
#include "engine/server/service.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using kordata::server::DataService;

// One kept-alive connection: read a request, answer it from the routes, again.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, DataService& service)
        : m_stream(std::move(socket)), m_service(service) {}

    void start() { read(); }

private:
    void read() {
        m_request = {};
        // The handler's shared_ptr keeps the session alive during the read; on an error nothing
        // new is started, so the last reference goes and the socket closes. m_buffer stays between
        // requests because it may already hold bytes of the next one.
        http::async_read(m_stream, m_buffer, m_request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (!ec)
                                 self->answer();
                         });
    }

    void answer() {
        std::string target(m_request.target());
        std::size_t q = target.find('?');
        kordata::server::HttpRequest req;
        std::string method(m_request.method_string());
        req.method = method;
        req.path = std::string_view(target).substr(0, q);
        // "/a?b=1" gives q = 2, path "/a" and query "b=1"; without '?' the path is the whole
        // target.
        req.query =
            q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1);
        req.body = m_request.body();
        kordata::server::HttpResponse res;
        kordata::server::route(m_service, req, res);
        m_response = {};
        m_response.result(static_cast<unsigned>(res.status));
        m_response.version(11);
        m_response.set(http::field::content_type, res.contentType);
        m_response.body() = std::move(res.body);
        m_response.keep_alive(m_request.keep_alive());
        // Sets Content-Length from the body, so it must come after the body is filled.
        m_response.prepare_payload();
        // The write refers to m_response until it completes, which is why the response is a member
        // and not a local.
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec && self->m_response.keep_alive())
                                  self->read();
                          });
    }

    beast::tcp_stream m_stream;
    DataService& m_service;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    http::response<http::string_body> m_response;
};

void acceptNext(tcp::acceptor& acceptor, DataService& service) {
    acceptor.async_accept([&](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            socket.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(socket), service)->start();
        }
        // Accepts again even after an error, so io.run() always has work pending.
        acceptNext(acceptor, service);
    });
}

} // namespace

void runBeastServer(int threads, int portFd) {
    DataService service(std::make_unique<kordata::LocalTransport>("KORA"),
                        kordata::server::ServiceOptions{});
    asio::io_context io(threads);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    int port = acceptor.local_endpoint().port();
    [[maybe_unused]] ssize_t n = ::write(portFd, &port, sizeof port);
    ::close(portFd);
    acceptNext(acceptor, service);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread also runs the context: 4 threads means 3 here.
    for (int i = 1; i < threads; ++i)
        pool.emplace_back([&] { io.run(); });
    io.run();
    for (std::thread& t : pool)
        t.join();
    std::_Exit(0);
}

} // namespace bench
