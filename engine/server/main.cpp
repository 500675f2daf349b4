// kordatad: the data server of remote mode (see usageText in options.cpp, or kordatad --help).
// The routes of the HTTP server (httpserver.h), its limits and the signals that stop it. What
// a request means is the service's (service.h) and the documents' (documents.h) business.
#include "engine/core.h"
#include "engine/discovery.h"
#include "engine/infofile.h"
#include "engine/server/documents.h"
#include "engine/server/httpserver.h"
#include "engine/server/options.h"
#include "engine/server/service.h"
#include "engine/wire.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <functional>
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

void setBinary(HttpResponse& res, Reply reply) {
    res.status = reply.status;
    res.contentType = reply.status == 200 ? wire::CONTENT_TYPE : "text/plain";
    res.body = std::move(reply.body);
}

// A Range field's byte ranges: (first, last) with -1 for none, as "bytes=0-9", "bytes=5-" and
// "bytes=-3" write them; false when it is not of that form.
bool parseRanges(std::string_view text, std::vector<std::pair<long long, long long>>& out) {
    out.clear();
    if (text.size() < 6 || !plat::equalsNoCase(text.substr(0, 6), "bytes="))
        return false;
    text.remove_prefix(6);
    auto number = [](std::string_view s, long long& v) {
        if (s.empty() || s.size() > 18)
            return false;
        v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t'))
            part.remove_suffix(1);
        std::size_t dash = part.find('-');
        if (dash == std::string_view::npos)
            return false;
        long long first = -1, last = -1;
        if (dash > 0 && !number(part.substr(0, dash), first))
            return false;
        if (dash + 1 < part.size() && !number(part.substr(dash + 1), last))
            return false;
        if ((first < 0 && last < 0) || (first >= 0 && last >= 0 && last < first))
            return false;
        out.emplace_back(first, last);
    }
    return !out.empty();
}

// The bytes a range asks for of a file of size bytes; false when it cannot be served.
bool byteRange(std::pair<long long, long long> range, std::uint64_t size, std::uint64_t& offset,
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
    if (static_cast<std::uint64_t>(first) >= size)
        return false;
    offset = static_cast<std::uint64_t>(first);
    std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(last, size - 1);
    length = end - offset + 1;
    return true;
}

void serveDocument(DataService& service, const HttpRequest& req, HttpResponse& res) {
    service.counted();
    std::vector<std::pair<std::string, std::string>> params;
    std::string name;
    int names = 0;
    if (parseQuery(req.query, params))
        for (auto& [key, value] : params)
            if (key == "name") {
                ++names;
                name = std::move(value);
            }
    if (names != 1) {
        res.text(400, "one document name is needed\n");
        return;
    }
    // One range at most: a list of ranges could ask for the same bytes many times over.
    std::vector<std::pair<long long, long long>> ranges;
    std::string_view rangeField = req.field("Range");
    if (!rangeField.empty() && !parseRanges(rangeField, ranges)) {
        res.text(416, "range not satisfiable\n");
        return;
    }
    if (ranges.size() > 1) {
        res.text(416, "one range at most\n");
        return;
    }
    DocumentFile file = openDocument(service.discs(), name);
    switch (file.status()) {
    case DocumentFile::Status::OPENED:
        break;
    case DocumentFile::Status::BAD_NAME:
        res.text(400, "not a document name\n");
        return;
    case DocumentFile::Status::OUTSIDE:
        res.text(403, "outside the disc\n");
        return;
    case DocumentFile::Status::MISSING:
        res.text(404, "no such document\n");
        return;
    }
    std::uint64_t size = file.size(), offset = 0, length = size;
    if (!ranges.empty()) {
        if (!byteRange(ranges.front(), size, offset, length)) {
            res.fields.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            res.text(416, "range not satisfiable\n");
            return;
        }
        res.status = 206;
        res.fields.emplace_back("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                     std::to_string(offset + length - 1) + "/" +
                                                     std::to_string(size));
    }
    res.fields.emplace_back("Accept-Ranges", "bytes");
    res.contentType = documentContentType(file.path());
    res.body.clear();
    res.file = file.release();
    res.fileOffset = offset;
    res.fileLength = length;
}

// count, position and read: the body of a POST, or the parameter q of a GET.
void serveQuery(const HttpRequest& req, HttpResponse& res,
                const std::function<Reply(std::string_view)>& answer) {
    if (req.method == "POST") {
        setBinary(res, answer(req.body));
        return;
    }
    std::vector<std::pair<std::string, std::string>> params;
    const std::string* q = nullptr;
    int count = 0;
    if (parseQuery(req.query, params))
        for (const auto& [key, value] : params)
            if (key == "q") {
                ++count;
                q = &value;
            }
    if (count != 1) {
        res.text(400, "one query is needed\n");
        return;
    }
    setBinary(res, answer(*q));
}

void route(DataService& service, const HttpRequest& req, HttpResponse& res) {
    using Method = std::string_view;
    auto allow = [&](std::initializer_list<Method> methods) {
        for (Method m : methods)
            if (req.method == m)
                return true;
        std::string list;
        for (Method m : methods)
            list += (list.empty() ? "" : ", ") + std::string(m == "GET" ? "GET, HEAD" : m);
        res.fields.emplace_back("Allow", list);
        res.text(405, "method not allowed\n");
        return false;
    };
    std::string_view path = req.path;
    if (path == wire::PATH_HEALTH) {
        if (allow({"GET"})) {
            res.contentType = "application/json";
            res.body = service.health();
        }
    } else if (path == wire::PATH_CATALOGUE) {
        if (allow({"GET"}))
            setBinary(res, service.catalogue());
    } else if (path == wire::PATH_COUNT) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.count(b); });
    } else if (path == wire::PATH_POSITION) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.position(b); });
    } else if (path == wire::PATH_READ) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.read(b); });
    } else if (path == wire::PATH_RESCAN) {
        if (allow({"POST"}))
            setBinary(res, service.rescan());
    } else if (path == wire::PATH_DOCUMENT) {
        if (allow({"GET"}))
            serveDocument(service, req, res);
    } else {
        res.text(404, "not found\n");
    }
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
    // heap rather than mapped and unmapped each time, they cost no page faults on the next.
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
    httpOptions.threads = static_cast<std::size_t>(options.threads);
    httpOptions.connections = static_cast<std::size_t>(options.threads + options.queue);
    httpOptions.timeout = std::chrono::seconds(options.timeout);
    httpOptions.tlsCert = options.tlsCert;
    httpOptions.tlsKey = options.tlsKey;
    HttpServer http(httpOptions, [&service](const HttpRequest& req, HttpResponse& res) {
        route(service, req, res);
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
