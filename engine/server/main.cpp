// kordatad: the data server of remote mode (see usageText in options.cpp, or kordatad --help).
// The discs it serves, the HTTP server's limits and the signals that stop it. What each path
// answers is the routes' (routes.h) business.
#include "engine/core.h"
#include "engine/discovery.h"
#include "engine/infofile.h"
#include "engine/server/caching.h"
#include "engine/server/host.h"
#include "engine/server/httpserver.h"
#include "engine/server/options.h"
#include "engine/server/routes.h"
#include "engine/server/service.h"
#include "plat/profile.h"

#include <algorithm>
#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kordata;
using namespace kordata::server;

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

// The connections that fit the files this process may open (raised to the most it may):
// each may hold its socket and a document, and the discs' databases want some of their own
// for each worker. Said on standard error when fewer than were asked for.
std::size_t connectionsWithinFileLimit(std::size_t wanted, std::size_t threads, std::size_t discs,
                                       bool asked) {
    std::size_t files = raiseOpenFileLimit();
    std::size_t reserved = 64 + std::max<std::size_t>(discs, 1) * std::max<std::size_t>(threads, 8);
    std::size_t fit = files > reserved + 32 ? (files - reserved) / 2 : 16;
    if (wanted <= fit)
        return wanted;
    if (asked)
        std::fprintf(stderr, "kordatad: %zu open files allow %zu connections, not %zu\n", files,
                     fit, wanted);
    return fit;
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
#ifdef __GLIBC__
    // Evaluations allocate and free sets of several hundred kilobytes per request. Kept in the
    // heap rather than mapped and unmapped each time, they cost no page faults on the next
    // (the heap gives its free memory back when the server is quiet, and replies' large
    // buffers are mapped apart: iobuffer.h).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif

    if (options.memoBytes >= 0)
        ::setenv("KORDATA_MEMO_BYTES", std::to_string(options.memoBytes).c_str(), 1);
    if (options.pageCacheMb > 0)
        ::setenv("KORDATA_PAGE_CACHE_KB", std::to_string(options.pageCacheMb * 1024LL).c_str(), 1);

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

    HttpServerOptions httpOptions;
    httpOptions.threads =
        options.threads > 0 ? static_cast<std::size_t>(options.threads) : usableCores();
    httpOptions.connections = static_cast<std::size_t>(options.connections);
    if (options.queue >= 0)
        httpOptions.connections = httpOptions.threads + static_cast<std::size_t>(options.queue);
    httpOptions.connections = connectionsWithinFileLimit(
        httpOptions.connections, httpOptions.threads, discCount, options.connectionsGiven);
    httpOptions.peerConnections = static_cast<std::size_t>(options.peerConnections);
    httpOptions.timeout = std::chrono::seconds(options.timeout);
    httpOptions.headTimeout = std::chrono::seconds(options.headTimeout);
    httpOptions.replyMemory = static_cast<std::size_t>(options.replyMemoryMb) << 20;
#ifdef __GLIBC__
    // What the heap kept free during a busy spell goes back once it is over.
    httpOptions.quiet = [] { malloc_trim(0); };
#endif
    httpOptions.tlsCert = options.tlsCert;
    httpOptions.tlsKey = options.tlsKey;
    CachingRoutes routes(service, CachePolicy{std::chrono::seconds(options.cacheMaxAge)});
    HttpServer http(httpOptions, [&routes](const HttpRequest& req, HttpResponse& res) {
        routes.handle(req, res);
    });
    if (!http.prepareTls(error)) {
        std::fprintf(stderr, "kordatad: %s\n", error.c_str());
        return 1;
    }
    if (options.tlsCert.empty() && !isLoopback(options.host))
        std::fprintf(stderr, "kordatad: serving %s without TLS\n", options.host.c_str());

    int port = http.listen(options.host, options.port);
    if (port <= 0) {
        if (options.port == 0)
            std::fprintf(stderr, "kordatad: cannot listen on %s\n", options.host.c_str());
        else
            std::fprintf(stderr, "kordatad: cannot listen on %s:%d\n", options.host.c_str(),
                         options.port);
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
        http.stop();
    });
    bool ok = http.run();
    // The server may end without a signal; the stopper is woken so that it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
