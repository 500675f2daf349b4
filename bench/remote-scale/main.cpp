// bench_remote_scale: requests per second and per-call latency (median, p99) of many clients
// seeking keys (a position request that brings its record), in one run:
//   1. one kordatad replica direct, two replicas behind nginx (deploy/run-local, its cache
//      off), and two replicas with nginx's cache warm (every key asked once before);
//   2. HTTP libraries against today's server and client on the same route and core: Boost.Beast
//      serving kordatad's routes, libcurl asking with one kept easy handle, each beside ours,
//      with one client and with many.
//
//   bench_remote_scale [--catalogue DIR] [--cache DIR] [--records N] [--clients N]
//                      [--seconds S] [--rounds N] [--server-cores N] [--keys N]
//
// Each setup is measured --rounds times (default 5) for --seconds in all (default 5), the
// setups taking turns, and the medians are printed. The servers (replicas and nginx alike) run
// on the first --server-cores cores (default 6), the clients on the others; evaluation is not
// memoised. The disc set is the engine
// benchmark's (bench/engine/workload.h). Needs nginx for part 1 (skipped without it).
#include "bench/engine/workload.h"
#include "engine/client/remotetransport.h"
#include "engine/stepspec.h"
#include "engine/wire.h"
#include "plat/paths.h"
#include "plat/profile.h"

#include "bench/remote-scale/prototypes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void pin(int first, int last) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = first; c < last; ++c)
        CPU_SET(c, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

int g_cpus = 1, g_serverCores = 6;

// A child process on the server cores, ended with SIGTERM when it goes.
class Child {
public:
    explicit Child(std::vector<std::string> args, const std::string& log = "/dev/null") {
        std::fflush(stdout);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            pin(0, g_serverCores);
            FILE* out = std::freopen(log.c_str(), "w", stdout);
            (void)out;
            ::dup2(1, 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Waits for a file a child writes; its text, or empty after 60 s or when the child ended.
std::string awaitFile(const std::string& path, const Child& child) {
    for (int i = 0; i < 6000 && child.running(); ++i) {
        if (auto text = plat::readWholeFile(path); text && !text->empty())
            return *text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

std::string tempName(const char* what) {
    return "/tmp/bench-remote-scale-" + std::to_string(::getpid()) + "-" + what;
}

int freePort() {
    // A port the kernel hands out and takes back: free for the moment after.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// deploy/run-local with two replicas; the ports of replica 1 and of nginx's plain listener.
// Its directory goes with it.
struct Deployment {
    std::unique_ptr<Child> script;
    std::string dir;
    int replica = 0, proxy = 0;

    Deployment() = default;
    Deployment(Deployment&& other) noexcept
        : script(std::move(other.script)), dir(std::exchange(other.dir, {})),
          replica(other.replica), proxy(other.proxy) {}
    ~Deployment() {
        script.reset();
        if (!dir.empty() && std::system(("rm -rf " + dir + " " + dir + ".log").c_str()) != 0)
            std::fprintf(stderr, "bench_remote_scale: cannot remove %s\n", dir.c_str());
    }
};

Deployment deploy(const bench::Workload& w, bool cache) {
    Deployment d;
    std::string dir = tempName(cache ? "cached" : "uncached");
    d.dir = dir;
    std::vector<std::string> args = {
        "bash",         std::string(TECORA_SOURCE_DIR) + "/deploy/run-local",
        "--kordatad",   plat::programDirectory() + "kordatad",
        "--dir",        dir,
        "--port",       std::to_string(freePort()),
        "--plain-port", std::to_string(freePort())};
    if (!cache)
        args.push_back("--no-cache");
    // All clients are one address here: no rate limit to speak of.
    args.push_back("--rate");
    args.push_back("100000000r/s");
    for (const std::string& disc : w.discs) {
        args.push_back("--disc");
        args.push_back(disc);
    }
    d.script = std::make_unique<Child>(args, dir + ".log");
    std::istringstream ready(awaitFile(dir + "/ready", *d.script));
    std::string name;
    while (ready >> name) {
        std::string value, rest;
        ready >> value;
        if (name == "plain-port")
            d.proxy = std::stoi(value);
        else if (name == "replica1")
            d.replica = std::stoi(value);
        if (name.rfind("replica", 0) == 0)
            ready >> rest;
    }
    if (d.proxy == 0)
        std::fprintf(stderr, "bench_remote_scale: run-local did not start: %s\n",
                     plat::readWholeFile(dir + ".log").value_or("").c_str());
    return d;
}

// kordatad alone on the server cores; its port, or 0.
int startKordatad(std::unique_ptr<Child>& child) {
    std::string portFile = tempName("port");
    std::remove(portFile.c_str());
    child = std::make_unique<Child>(
        std::vector<std::string>{plat::programDirectory() + "kordatad", "--listen", "127.0.0.1:0",
                                 "--port-file", portFile, "--peer-connections", "0"});
    std::string text = awaitFile(portFile, *child);
    std::remove(portFile.c_str());
    return text.empty() ? 0 : std::atoi(text.c_str());
}

struct Figures {
    double perSecond = 0, median = 0, p99 = 0; // calls/s; microseconds
    long failed = 0;
};

// `clients` threads, each with a call of its own made by make(c), for `seconds`.
Figures load(int clients, double seconds,
             const std::function<std::function<bool(const std::string&)>(int)>& make,
             const std::vector<std::string>& keys) {
    std::atomic<bool> go{false}, stop{false};
    std::atomic<int> ready{0};
    std::atomic<long> failed{0};
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            std::function<bool(const std::string&)> call = make(c);
            std::vector<float>& mine = latencies[static_cast<std::size_t>(c)];
            mine.reserve(1 << 20);
            std::size_t k = static_cast<std::size_t>(c) * keys.size() / clients;
            ++ready;
            while (!go)
                std::this_thread::yield();
            while (!stop) {
                auto start = Clock::now();
                bool ok = call(keys[k]);
                auto took = std::chrono::duration<float, std::micro>(Clock::now() - start);
                mine.push_back(took.count());
                if (!ok)
                    ++failed;
                k = (k + 1) % keys.size();
            }
        });
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& t : threads)
        t.join();
    std::vector<float> all;
    for (const auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    Figures f;
    f.failed = failed;
    if (all.empty())
        return f;
    f.perSecond = static_cast<double>(all.size()) / elapsed;
    auto at = [&](double q) {
        std::size_t i = std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()));
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
        return static_cast<double>(all[i]);
    };
    f.median = at(0.5);
    f.p99 = at(0.99);
    return f;
}

std::string g_table;

// Our client: a transport of its own (a kept connection) per thread.
std::function<bool(const std::string&)> ourClient(int port) {
    kordata::RemoteAddress address;
    address.host = "127.0.0.1";
    address.port = port;
    auto transport = std::make_shared<kordata::RemoteTransport>(address, kordata::RemoteOptions{});
    kordata::StepSpec all;
    all.table = g_table;
    return [transport, all](const std::string& key) { return transport->position(all, key) >= 0; };
}

#ifdef BENCH_HAVE_CURL
std::function<bool(const std::string&)> curlClient(int port) {
    auto client = std::make_shared<bench::CurlClient>(port);
    kordata::StepSpec all;
    all.table = g_table;
    std::string step = kordata::encodeStep(all);
    return [client, step](const std::string& key) {
        kordata::wire::PositionRequest request{step, key, true};
        return client->post(kordata::wire::PATH_POSITION,
                            kordata::wire::encodePositionRequest(request));
    };
}
#endif

void row(const char* name, const Figures& f, const Figures* base) {
    std::printf("  %-34s %9.0f /s %9.1f us %9.1f us", name, f.perSecond, f.median, f.p99);
    if (base != nullptr && base->median > 0)
        std::printf("   x%.2f /s  x%.2f median", f.perSecond / base->perSecond,
                    f.median / base->median);
    if (f.failed > 0)
        std::printf("   %ld FAILED", f.failed);
    std::printf("\n");
}

using Maker = std::function<std::function<bool(const std::string&)>(int)>;
struct Setup {
    const char* name;
    Maker make;
};

// Each setup measured `rounds` times, taking turns so that the machine's other work weighs on
// all alike; the medians of the rounds' figures.
void compare(const std::vector<Setup>& setups, int clients, double seconds, int rounds,
             const std::vector<std::string>& keys) {
    std::vector<std::vector<Figures>> got(setups.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < setups.size(); ++i)
            got[i].push_back(load(clients, seconds / rounds, setups[i].make, keys));
    std::vector<Figures> medians;
    for (std::vector<Figures>& runs : got) {
        auto median = [&](double Figures::*field) {
            std::vector<double> v;
            for (const Figures& f : runs)
                v.push_back(f.*field);
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2),
                             v.end());
            return v[v.size() / 2];
        };
        Figures m;
        m.perSecond = median(&Figures::perSecond);
        m.median = median(&Figures::median);
        m.p99 = median(&Figures::p99);
        for (const Figures& f : runs)
            m.failed += f.failed;
        medians.push_back(m);
    }
    for (std::size_t i = 0; i < setups.size(); ++i)
        row(setups[i].name, medians[i], i == 0 ? nullptr : &medians[0]);
}

bool haveNginx() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (::access(p, X_OK) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    bench::WorkloadOptions options;
    options.cache = bench::defaultCache();
    int clients = 32;
    std::size_t keyCount = 2000;
    double seconds = 5;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool value = i + 1 < argc;
        if (arg == "--catalogue" && value)
            options.catalogue = argv[++i];
        else if (arg == "--cache" && value)
            options.cache = argv[++i];
        else if (arg == "--records" && value)
            options.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--clients" && value)
            clients = std::atoi(argv[++i]);
        else if (arg == "--seconds" && value)
            seconds = std::atof(argv[++i]);
        else if (arg == "--server-cores" && value)
            g_serverCores = std::atoi(argv[++i]);
        else if (arg == "--rounds" && value)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--keys" && value)
            keyCount = std::strtoul(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: bench_remote_scale [--catalogue DIR] [--cache DIR] "
                                 "[--records N] [--clients N] [--seconds S] "
                                 "[--server-cores N] [--rounds N] [--keys N]\n");
            return 2;
        }
    }
    g_cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (clients < 1 || clients > 256 || seconds <= 0 || keyCount < 1 || rounds < 1 ||
        g_serverCores < 1 || g_serverCores >= g_cpus) {
        std::fprintf(stderr,
                     "bench_remote_scale: --clients 1 to 256, --seconds above 0, "
                     "--keys above 0, --server-cores 1 to %d\n",
                     g_cpus - 1);
        return 2;
    }
    bench::Workload work = bench::prepareWorkload(options);
    g_table = work.table;
    std::vector<std::string> keys(work.seekKeys.begin(),
                                  work.seekKeys.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                              keyCount, work.seekKeys.size())));
    std::string discs;
    for (const std::string& d : work.discs)
        discs += (discs.empty() ? "" : ":") + d;
    ::setenv("KORDATA_DISCS", discs.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_MEMO_BYTES", "0", 1);
    std::printf("disc set: %s%s; table %s: %u records; %zu keys\n"
                "servers on %d cores, %d clients on the other %d; %.0f s a setup\n",
                work.discs.front().c_str(), work.discs.size() > 1 ? " ..." : "", work.table.c_str(),
                work.records, keys.size(), g_serverCores, clients, g_cpus - g_serverCores, seconds);

    // Children are forked before the client threads exist; the clients keep off their cores.
    std::unique_ptr<Child> kordatad;
    int direct = startKordatad(kordatad);
#ifdef BENCH_HAVE_BEAST
    int pipeFds[2];
    int beastPort = 0;
    std::unique_ptr<Child> beast;
    if (::pipe(pipeFds) == 0) {
        std::fflush(stdout);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipeFds[0]);
            pin(0, g_serverCores);
            bench::runBeastServer(g_serverCores, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        beast = std::make_unique<Child>(pid);
        if (::read(pipeFds[0], &beastPort, sizeof beastPort) != sizeof beastPort)
            beastPort = 0;
        ::close(pipeFds[0]);
    }
#endif
    pin(g_serverCores, g_cpus);
    if (direct == 0) {
        std::fprintf(stderr, "bench_remote_scale: kordatad did not start\n");
        return 1;
    }

    auto ours = [](int port) { return [port](int) { return ourClient(port); }; };
    auto curl = [](int port) {
        return [port](int) -> std::function<bool(const std::string&)> {
#ifdef BENCH_HAVE_CURL
            return curlClient(port);
#else
            (void)port;
            return nullptr;
#endif
        };
    };
    std::printf("Medians of %d rounds, the setups taking turns in each.\n\n", rounds);

    std::printf("1. At scale: %d clients, one key seek a call\n", clients);
    std::printf("  %-34s %12s %12s %12s\n", "", "calls", "median", "p99");
    if (!haveNginx()) {
        std::printf("  (nginx is not installed: apt-get install nginx)\n");
    } else {
        Deployment plain = deploy(work, false), cached = deploy(work, true);
        if (plain.proxy == 0 || cached.proxy == 0)
            return 1;
        // Every key once through the cache, then what the clients ask is all in it.
        auto warmUp = ourClient(cached.proxy);
        for (const std::string& key : keys)
            warmUp(key);
        std::vector<Setup> setups = {
            {"one replica direct", ours(plain.replica)},
            {"two replicas through nginx", ours(plain.proxy)},
            {"two replicas, nginx cache warm", ours(cached.proxy)},
        };
        compare(setups, clients, seconds, rounds, keys);
    }

    std::printf("\n2. HTTP libraries on the same route and core (one server direct)\n");
    for (int n : {1, clients}) {
        std::printf("  %d client%s:\n", n, n == 1 ? "" : "s");
        std::vector<Setup> setups = {{"kordatad + our client", ours(direct)}};
#ifdef BENCH_HAVE_BEAST
        if (beastPort > 0)
            setups.push_back({"Boost.Beast server + our client", ours(beastPort)});
#endif
#ifdef BENCH_HAVE_CURL
        setups.push_back({"kordatad + libcurl", curl(direct)});
#ifdef BENCH_HAVE_BEAST
        if (beastPort > 0)
            setups.push_back({"Boost.Beast server + libcurl", curl(beastPort)});
#endif
#endif
        (void)curl;
        compare(setups, n, seconds, rounds, keys);
    }
    std::printf("x: against the first row of its part (calls per second, median latency)\n");
    return 0;
}
