// kordatad: the data server of remote mode (see usageText in options.cpp, or kordatad --help).
// The HTTP layer: routes, limits, the worker pool, TLS, the signals that stop it. What a
// request means is the service's (service.h) and the documents' (documents.h) business.
#include "engine/core.h"
#include "engine/discovery.h"
#include "engine/infofile.h"
#include "engine/server/documents.h"
#include "engine/server/options.h"
#include "engine/server/service.h"
#include "engine/wire.h"
#include "plat/profile.h"

#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kordata;
using namespace kordata::server;

// Runs the server's connections on a fixed set of workers; once `limit` accepted connections
// wait, the accepting thread waits too, and new connections stay in the kernel's backlog.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(std::size_t threads, std::size_t limit) : m_limit(std::max<std::size_t>(limit, 1)) {
        for (std::size_t i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_jobs.size() < m_limit || m_shutdown; });
        m_jobs.push_back(std::move(fn));
        m_ready.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_ready.notify_all();
        m_space.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_jobs.empty() || m_shutdown; });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            m_space.notify_one();
            job();
        }
    }

    const std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_workers;
    bool m_shutdown = false;
};

std::string absolute(const std::string& dir) {
    std::string d = dir;
    if (d.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            d = std::string(cwd) + "/" + d;
    }
    if (d.back() != '/')
        d += '/';
    return d;
}

// The --disc directories that hold a disc of the application, each with its description.
std::vector<FoundDirectory> givenDiscs(const std::vector<std::string>& dirs, const std::string& app,
                                       bool report) {
    std::vector<FoundDirectory> found;
    for (const std::string& dir : dirs) {
        std::string root = absolute(dir);
        std::optional<InfoFile> info = readInfoFile(root);
        if (!info || !sameApplication(info->name, app)) {
            if (report)
                std::fprintf(stderr, "kordatad: %s holds no INFO.QZL of application %s\n",
                             dir.c_str(), app.c_str());
            continue;
        }
        found.push_back(FoundDirectory{root, *info});
    }
    return found;
}

void setBinary(httplib::Response& res, Reply reply) {
    res.status = reply.status;
    if (reply.status == 200)
        res.set_content(std::move(reply.body), wire::CONTENT_TYPE);
    else
        res.set_content(std::move(reply.body), "text/plain");
}

// The bytes a Range header asks for, as httplib parsed it ((first, last), -1 for none); false
// when the range cannot be served.
bool byteRange(const httplib::Range& range, std::uint64_t size, std::uint64_t& offset,
               std::uint64_t& length) {
    auto [first, last] = range;
    if (size == 0)
        return false;
    if (first < 0) { // the last `last` bytes
        if (last <= 0)
            return false;
        length = std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size);
        offset = size - length;
        return true;
    }
    if (static_cast<std::uint64_t>(first) >= size || (last >= 0 && last < first))
        return false;
    offset = static_cast<std::uint64_t>(first);
    std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(last, size - 1);
    length = end - offset + 1;
    return true;
}

void serveDocument(DataService& service, const httplib::Request& req, httplib::Response& res) {
    service.counted();
    // The range is served here; httplib would otherwise cut this handler's answer again,
    // error texts included. The request object is the server's own, not a constant.
    httplib::Ranges ranges = req.ranges;
    const_cast<httplib::Request&>(req).ranges.clear();
    if (req.get_param_value_count("name") != 1) {
        res.status = 400;
        res.set_content("one document name is needed\n", "text/plain");
        return;
    }
    // One range at most: a list of ranges could ask for the same bytes many times over.
    if (ranges.size() > 1) {
        res.status = 416;
        res.set_content("one range at most\n", "text/plain");
        return;
    }
    DocumentFile file = openDocument(service.discs(), req.get_param_value("name"));
    switch (file.status()) {
    case DocumentFile::Status::OPENED:
        break;
    case DocumentFile::Status::BAD_NAME:
        res.status = 400;
        res.set_content("not a document name\n", "text/plain");
        return;
    case DocumentFile::Status::OUTSIDE:
        res.status = 403;
        res.set_content("outside the disc\n", "text/plain");
        return;
    case DocumentFile::Status::MISSING:
        res.status = 404;
        res.set_content("no such document\n", "text/plain");
        return;
    }
    std::uint64_t size = file.size(), offset = 0, length = size;
    if (!ranges.empty()) {
        if (!byteRange(ranges.front(), size, offset, length)) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("range not satisfiable\n", "text/plain");
            return;
        }
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                            std::to_string(offset + length - 1) + "/" +
                                            std::to_string(size));
    }
    res.set_header("Accept-Ranges", "bytes");
    const char* type = documentContentType(file.path());
    int fd = file.release();
    res.set_content_provider(
        static_cast<std::size_t>(length), type,
        [fd, offset](std::size_t at, std::size_t wanted, httplib::DataSink& sink) {
            char buffer[65536];
            std::uint64_t from = offset + at;
            while (wanted > 0) {
                ssize_t n =
                    ::pread(fd, buffer, std::min(wanted, sizeof buffer), static_cast<off_t>(from));
                if (n <= 0)
                    return false;
                if (!sink.write(buffer, static_cast<std::size_t>(n)))
                    return false;
                from += static_cast<std::uint64_t>(n);
                wanted -= static_cast<std::size_t>(n);
            }
            return true;
        },
        [fd](bool) { ::close(fd); });
}

void route(httplib::Server& http, DataService& service) {
    http.Get(wire::PATH_HEALTH, [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(service.health(), "application/json");
    });
    http.Get(wire::PATH_CATALOGUE, [&](const httplib::Request&, httplib::Response& res) {
        setBinary(res, service.catalogue());
    });
    // Bodies are read here, within MAX_REQUEST_BYTES whatever their transfer coding (the
    // library bounds only bodies that state their length).
    auto post = [&](const char* path, Reply (DataService::*answer)(std::string_view)) {
        http.Post(path, [&service, answer](const httplib::Request&, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
            std::string body;
            bool within = reader([&body](const char* data, std::size_t n) {
                if (body.size() + n > wire::MAX_REQUEST_BYTES)
                    return false;
                body.append(data, n);
                return true;
            });
            if (!within) {
                res.status = 413;
                res.set_header("Connection", "close");
                res.set_content("request too large\n", "text/plain");
                return;
            }
            setBinary(res, (service.*answer)(body));
        });
        http.Get(path, [&service, answer](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value_count("q") != 1) {
                res.status = 400;
                res.set_content("one query is needed\n", "text/plain");
                return;
            }
            setBinary(res, (service.*answer)(req.get_param_value("q")));
        });
    };
    http.Post(wire::PATH_RESCAN, [&](const httplib::Request&, httplib::Response& res) {
        setBinary(res, service.rescan());
    });
    post(wire::PATH_COUNT, &DataService::count);
    post(wire::PATH_POSITION, &DataService::position);
    post(wire::PATH_READ, &DataService::read);
    http.Get(wire::PATH_DOCUMENT, [&](const httplib::Request& req, httplib::Response& res) {
        serveDocument(service, req, res);
    });
    // Only documents have ranges; on any other request a Range header is ignored rather
    // than let cut a binary reply.
    // Clients of this service state their bodies' length; a body in chunks is refused before
    // it is read.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content("a request body needs its length\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path != wire::PATH_DOCUMENT)
            const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(std::to_string(res.status) + "\n", "text/plain");
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content("internal error\n", "text/plain");
        });
}

bool isLoopback(const std::string& host) {
    return host.rfind("127.", 0) == 0 || host == "::1" || host == "localhost";
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kordatad: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kordatad 2.2\n");
        return 0;
    }

    // SIGTERM and SIGINT are taken by one thread that stops the server; every other thread
    // (the workers are made later) inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (options.memoBytes >= 0)
        ::setenv("KORDATA_MEMO_BYTES", std::to_string(options.memoBytes).c_str(), 1);

    std::unique_ptr<LocalTransport> transport;
    if (options.discs.empty()) {
        transport = std::make_unique<LocalTransport>(options.app);
    } else {
        givenDiscs(options.discs, options.app, true);
        transport = std::make_unique<LocalTransport>([dirs = options.discs, app = options.app] {
            return std::make_shared<EngineCore>(givenDiscs(dirs, app, false));
        });
    }
    std::size_t discCount = transport->core()->summary().entries.size();
    if (discCount == 0)
        std::fprintf(stderr, "kordatad: no disc of application %s found; serving none\n",
                     options.app.c_str());

    ServiceOptions serviceOptions;
    serviceOptions.requestTime = std::chrono::seconds(options.requestTime);
    serviceOptions.rescanInterval = std::chrono::seconds(options.rescanInterval);
    DataService service(std::move(transport), serviceOptions);

    std::unique_ptr<httplib::Server> http;
    if (!options.tlsCert.empty()) {
        auto tls =
            std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
        if (!tls->is_valid()) {
            std::fprintf(stderr, "kordatad: cannot use the certificate %s with the key %s\n",
                         options.tlsCert.c_str(), options.tlsKey.c_str());
            return 1;
        }
        http = std::move(tls);
    } else {
        http = std::make_unique<httplib::Server>();
        if (!isLoopback(options.host))
            std::fprintf(stderr, "kordatad: serving %s without TLS\n", options.host.c_str());
    }
    std::size_t threads = static_cast<std::size_t>(options.threads);
    std::size_t queue = static_cast<std::size_t>(options.queue);
    http->new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
    http->set_payload_max_length(wire::MAX_REQUEST_BYTES);
    http->set_read_timeout(options.timeout, 0);
    http->set_write_timeout(options.timeout, 0);
    http->set_keep_alive_timeout(options.timeout);
    http->set_keep_alive_max_count(100000);
    http->set_tcp_nodelay(true);
    route(*http, service);

    int port = options.port;
    if (port == 0) {
        port = http->bind_to_any_port(options.host);
        if (port <= 0) {
            std::fprintf(stderr, "kordatad: cannot listen on %s\n", options.host.c_str());
            return 1;
        }
    } else if (!http->bind_to_port(options.host, port)) {
        std::fprintf(stderr, "kordatad: cannot listen on %s:%d\n", options.host.c_str(), port);
        return 1;
    }
    if (!options.portFile.empty() &&
        !plat::writeFileAtomically(options.portFile, std::to_string(port) + "\n")) {
        std::fprintf(stderr, "kordatad: cannot write %s\n", options.portFile.c_str());
        return 1;
    }
    std::printf("kordatad: serving %zu disc%s on %s:%d%s\n", discCount, discCount == 1 ? "" : "s",
                options.host.c_str(), port, options.tlsCert.empty() ? "" : " (TLS)");
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        http->stop();
    });
    bool ok = http->listen_after_bind();
    // The server may end without a signal; the stopper is woken so that it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
