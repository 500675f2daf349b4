// bench_remote: each engine operation through libkordata.so in remote mode, against kordatad
// over loopback, beside the same operation in local mode, and the key seek and 200-row window
// beside PostgreSQL holding the same parts master; then requests per second with concurrent
// clients. Prints medians, the per-call overhead of the remote mode and the ratios.
//
//   bench_remote [--catalogue DIR] [--cache DIR] [--records N] [--clients N] [--seconds S]
//                [--server-cores N] [--page-cache-mb N] [--no-postgres]
//                [Google Benchmark options]
//
// The disc set is the engine benchmark's (bench/engine/workload.h), built once into the cache.
// The servers (kordatad and PostgreSQL) run on the first --server-cores cores (default 2),
// the clients on the others where there are more; kordatad has its default workers, one for
// each core it may run on. kordatad and local mode have a page cache of
// --page-cache-mb per disc connection (default 256, the shared buffers PostgreSQL is given).
// Evaluation is not memoised on either side, as in bench_engine.
#include "bench/engine/report.h"
#include "bench/engine/workload.h"
#include "engine/kordata.h"
#include "plat/dynlib.h"
#include "plat/paths.h"
#include "plat/profile.h"

#ifdef BENCH_HAVE_LIBPQ
#include "bench/remote/peer.h"
#endif

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Workload;

// kordatad as a child process on a free loopback port, on the server cores.
class Server {
public:
    // Starts kordatad and waits for it to write its port. Nothing is thrown on failure: m_port
    // then stays 0, which main tests through port() before it goes on.
    Server(const Workload& w, int cores, int pageCacheMb) {
        std::string portFile = "/tmp/bench-remote-port-" + std::to_string(::getpid());
        // A file left by an earlier process with the same pid would otherwise be read at once as
        // this server's port.
        std::remove(portFile.c_str());
        std::vector<std::string> args = {plat::programDirectory() + "kordatad",
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--port-file",
                                         portFile,
                                         "--memo-bytes",
                                         "0",
                                         "--page-cache-mb",
                                         std::to_string(pageCacheMb)};
        for (const std::string& d : w.discs) {
            args.push_back("--disc");
            args.push_back(d);
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // The affinity is set in the child, before execv, because it is kept across the exec.
            // The benchmark's own process is not touched here; pinClients moves it later.
            if (cores > 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int c = 0; c < cores; ++c)
                    CPU_SET(c, &set);
                ::sched_setaffinity(0, sizeof set, &set);
            }
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            // execv needs the closing null pointer, and returns only when it fails. The child then
            // leaves by _exit, so it runs none of the exit handlers and flushes none of the output
            // buffers it copied from the parent.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // At most 5000 tries 2 ms apart, so at least 10 seconds before giving up. A missing file
        // and an empty one both mean that the port is not written yet.
        for (int i = 0; i < 5000 && m_port == 0; ++i) {
            if (auto text = plat::readWholeFile(portFile); text && !text->empty())
                m_port = std::atoi(text->c_str());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::remove(portFile.c_str());
    }
    // The test matters after a failed fork: m_pid is then -1, and kill(-1, ...) would signal every
    // process this user may signal. waitpid reaps the child, so the destructor returns only once
    // the server has ended.
    ~Server() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Points at main's local workload, so it is valid from its setting there until main returns. The
// operations below use it without a test.
Workload* g_work = nullptr;
bench::EngineApi g_api;
std::string g_port;
// 0 marks a mode not opened yet; handle() fills the slot at its first use and main closes both at
// the end.
int g_handle[2] = {0, 0}; // local, remote
std::vector<std::uint32_t> g_windows;
// One counter for keys, terms and windows alike, shared by all client threads. It is atomic so
// that clients running at once draw different numbers.
std::atomic<std::size_t> g_next{0};
#ifdef BENCH_HAVE_LIBPQ
std::unique_ptr<bench::PostgresPeer> g_postgres;
std::unique_ptr<bench::PostgresPeer::Client> g_pgClient;
#endif

// The PostgreSQL statement behind Client::window has the same 200 written out as its LIMIT, and
// callers size their buffers from this constant, so the two must change together.
constexpr int WINDOW = 200;

// The remote switch is on only around the open call and is put back whatever the result. The
// remote operations therefore rely on a handle keeping the mode it was opened in. A negative
// result means failure.
int openHandle(bool remote, int* h) {
    g_api.setRemote(remote ? 1 : 0);
    int rc = remote ? g_api.open(h, "ncacn_ip_tcp", "127.0.0.1", g_port.c_str(), "KORA", "")
                    : g_api.open(h, "", "", "", "KORA", "");
    g_api.setRemote(0);
    return rc;
}

// Opens the mode's handle on first use and gives the same one to every later operation, so the
// cost of opening is paid once and does not recur in each benchmark. A failed open ends the
// program, since no figure could be measured.
int handle(bool remote) {
    int& h = g_handle[remote ? 1 : 0];
    if (h == 0 && openHandle(remote, &h) < 0) {
        std::fprintf(stderr, "bench_remote: the engine cannot be opened\n");
        std::exit(1);
    }
    return h;
}

// Walks the list round and round: with 3 keys, a counter of 7 gives index 1. The list must not be
// empty, as the remainder would then divide by zero.
const std::string& nextKey() {
    return g_work->seekKeys[g_next++ % g_work->seekKeys.size()];
}
const std::string& nextTerm() {
    return g_work->exactTerms[g_next++ % g_work->exactTerms.size()];
}
std::uint32_t nextWindow() {
    return g_windows[g_next++ % g_windows.size()];
}

// Describes a whole record as one character field of recordSize bytes, so a single descriptor
// fetches the complete block.
SA_FIELD block(std::int32_t recNo) {
    return SA_FIELD{g_work->tableId, g_work->recordSize, SA_TYPE_CHAR, {}, recNo};
}

// --- the engine's operations, locally (R = false) and remotely (R = true) -------------------

template <bool R> void Open(benchmark::State& state) {
    // Opening and closing are both inside the timed loop, so the figure is for the pair; in remote
    // mode it covers making the connection anew each time.
    for (auto _ : state) {
        int h = 0;
        if (openHandle(R, &h) < 0)
            state.SkipWithError("open failed");
        g_api.close(&h);
    }
}

template <bool R> void Seek(benchmark::State& state) {
    int h = handle(R);
    // The step is made before the timed loop and deleted after it, so only the position call and
    // the choice of the key are timed.
    int16_t whole = g_api.newStep(h, -1, g_work->table.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_api.position(h, whole, nextKey().c_str()));
    g_api.deleteStep(h, whole);
}

// A seek and the read of the record found, as a cursor's SeekExact does it.
template <bool R> void SeekRead(benchmark::State& state) {
    int h = handle(R);
    int16_t whole = g_api.newStep(h, -1, g_work->table.c_str());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(g_work->recordSize));
    for (auto _ : state) {
        int at = g_api.position(h, whole, nextKey().c_str());
        SA_FIELD f = block(0);
        // Position can give a number that is no record, so the read is done only for 0 up to
        // records - 1. With 1000 records, a result of 1000 or of -1 is a seek without a read.
        if (at >= 0 && static_cast<std::uint32_t>(at) < g_work->records)
            benchmark::DoNotOptimize(
                g_api.getField(h, -1, at, &f, 1, out.data(), g_work->recordSize));
    }
    g_api.deleteStep(h, whole);
}

template <bool R> void Window200(benchmark::State& state) {
    int h = handle(R);
    int16_t whole = g_api.newStep(h, -1, g_work->table.c_str());
    std::vector<SA_FIELD> descs(WINDOW);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(WINDOW * g_work->recordSize));
    for (auto _ : state) {
        std::uint32_t first = nextWindow();
        // One descriptor for each record of the window: a start of 5000 asks for records 5000 to
        // 5199. They are filled anew in each pass because the start changes, and then all go to
        // the engine in one call.
        for (int i = 0; i < WINDOW; ++i)
            descs[i] = block(static_cast<std::int32_t>(first + i));
        benchmark::DoNotOptimize(g_api.getFieldEx(h, whole, descs.data(), WINDOW, out.data(),
                                                  static_cast<int>(out.size())));
    }
    g_api.deleteStep(h, whole);
}

template <bool R> void ExactCount(benchmark::State& state) {
    int h = handle(R);
    for (auto _ : state) {
        // Making the step, counting and deleting it are all timed, as the evaluation is what is
        // being measured. Deleting inside the loop also keeps steps from piling up on the shared
        // handle over many iterations.
        int16_t s = g_api.indexStep(h, g_work->index, "USEEXACTWILDCARD", nextTerm());
        benchmark::DoNotOptimize(g_api.count(h, s));
        g_api.deleteStep(h, s);
    }
}

// The workload's patterns, which it takes from the index's own terms so that they match.
template <bool R, std::string bench::Workload::*PATTERN> void Wildcard(benchmark::State& state) {
    // PATTERN is a pointer to a Workload member, so one template serves both the prefix and the
    // infix pattern. The pattern is the same in each iteration.
    int h = handle(R);
    int n = 0;
    const std::string pattern = g_work->*PATTERN;
    for (auto _ : state) {
        int16_t s = g_api.indexStep(h, g_work->index, "USEWILDCARD", pattern.c_str());
        n = g_api.count(h, s);
        g_api.deleteStep(h, s);
    }
    // The count of the last iteration stands for the run, because the pattern does not change. It
    // shows how large the result behind the timing is.
    state.counters["records"] = n;
}

template <bool R> void Intersection(benchmark::State& state) {
    int h = handle(R);
    int16_t parts[2];
    // The two operands are built once, outside the timed loop, so the figure covers only the
    // combining of existing steps and the deletion of the result.
    for (int k = 0; k < 2; ++k)
        parts[k] = g_api.indexStep(h, g_work->andIndex[k], "USEEXACTWILDCARD", g_work->andTerm[k]);
    int32_t result[2] = {0, 0};
    for (auto _ : state) {
        int16_t both = g_api.executeAnd(h, -1, parts, result, 2);
        g_api.deleteStep(h, both);
    }
    // The second element of what executeAnd last wrote is reported as the record count; it stays 0
    // if no iteration ran.
    state.counters["records"] = result[1];
    for (int16_t p : parts)
        g_api.deleteStep(h, p);
}

#ifdef BENCH_HAVE_LIBPQ
// Registered only when g_pgClient is set, so the pointer needs no test here or in the window
// below.
void Seek_Postgres(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pgClient->seek(nextKey()));
}
void Window200_Postgres(benchmark::State& state) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(WINDOW * g_work->recordSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pgClient->window(nextWindow(), out.data(), g_work->recordSize));
}
#endif

// --- reporting ----------------------------------------------------------------------------

// Requests per second of `clients` threads, each with a connection of its own, doing `work`
// for `seconds`.
template <typename Make> double throughput(int clients, double seconds, Make make) {
    // The threads connect first, report ready and then wait for go, so that connecting is left out
    // of the measured time. Each one repeats its work until stop is set.
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> done{0}, ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            // make runs inside the thread, so each client builds its own connection there, and
            // drops it there when work goes out of scope.
            auto work = make(c);
            ++ready;
            while (!go)
                std::this_thread::yield();
            // Counted in a local variable and added to the shared total once, so the threads do
            // not contend for one atomic on each request.
            long n = 0;
            while (!stop) {
                work();
                ++n;
            }
            done += n;
        });
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    // The real elapsed time is used because sleep_for may last longer than asked: 15 000 requests
    // in 3.0 s give 5000 a second.
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each thread adds its count just before it ends, so done is complete only after all joins.
    for (std::thread& t : threads)
        t.join();
    return static_cast<double>(done) / elapsed;
}

// Moves the calling thread to the cores after the servers' ones; threads started later inherit
// this, so main calls it before the throughput clients exist. At least two cores must remain: with
// 2 server cores, a 3-core machine is left unpinned, while on 4 cores the clients get cores 2 and
// 3.
void pinClients(int serverCores) {
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (serverCores <= 0 || cpus <= serverCores + 1)
        return; // too few cores to keep clients and servers apart
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = serverCores; c < cpus; ++c)
        CPU_SET(c, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

} // namespace

// The order matters: options are checked first, then the workload is built, the environment set
// and the library loaded, and only then are the servers started. The client and window globals
// must be ready before the operations are registered and run.
int main(int argc, char** argv) {
    bench::WorkloadOptions options;
    options.cache = bench::defaultCache();
    int clients = 32, serverCores = 2, pageCacheMb = 256;
    double seconds = 3;
    bool postgres = true;
    // The benchmark library expects the program name at index 0, as in argv; arguments not matched
    // below are added after it.
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that takes a value matches only when another argument follows. As the last
        // word it falls through to the benchmark library's list.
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
            serverCores = std::atoi(argv[++i]);
        else if (arg == "--page-cache-mb" && value)
            pageCacheMb = std::atoi(argv[++i]);
        else if (arg == "--no-postgres")
            postgres = false;
        else
            rest.push_back(argv[i]);
    }
    // Text that is no number is read as 0 by strtoul, atoi and atof, so for these options it is
    // refused here too. The upper limit on the cache keeps its conversion to KB, at most 4 194
    // 304, within an int.
    if (options.records == 0 || options.records > 10000000 || clients < 1 || clients > 256 ||
        seconds <= 0 || pageCacheMb < 1 || pageCacheMb > 4096) {
        std::fprintf(stderr, "bench_remote: --records 1 to 10 000 000, --clients 1 to 256, "
                             "--seconds above 0, --page-cache-mb 1 to 4096\n");
        return 2;
    }
    // The benchmark library's own options (--help among them, which exits) are read before
    // any server is started, so that nothing is left running.
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    Workload work = bench::prepareWorkload(options);
    g_work = &work;
    // The directories are joined by colons, so /a and /b give /a:/b. The variables are set before
    // the library is loaded, to be in place whenever it reads them, and kordatad inherits them as
    // a child process.
    std::string discs;
    for (const std::string& d : work.discs)
        discs += (discs.empty() ? "" : ":") + d;
    ::setenv("KORDATA_DISCS", discs.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_MEMO_BYTES", "0", 1);
    // Local mode reads its pages with the same cache as the server (the overhead is transport).
    ::setenv("KORDATA_PAGE_CACHE_KB", std::to_string(pageCacheMb * 1024).c_str(), 1);
    if (!g_api.load("bench_remote"))
        return 1;
    // A local object, so each return from main below also stops kordatad through the destructor.
    Server server(work, serverCores, pageCacheMb);
    if (server.port() <= 0) {
        std::fprintf(stderr, "bench_remote: kordatad did not start\n");
        return 1;
    }
    g_port = std::to_string(server.port());
    // Holds the reason why PostgreSQL is not measured; empty means that it is.
    std::string pgNote;
#ifdef BENCH_HAVE_LIBPQ
    if (postgres) {
        g_postgres = bench::PostgresPeer::start(work, options.cache, serverCores, pgNote);
        if (g_postgres) {
            g_pgClient = std::make_unique<bench::PostgresPeer::Client>(*g_postgres);
            // A server that cannot be reached is treated like one that was not started: both
            // pointers are cleared, so the table of operations and the throughput part leave it
            // out.
            if (!g_pgClient->ok()) {
                pgNote = "cannot connect to PostgreSQL";
                g_pgClient.reset();
                g_postgres.reset();
            }
        }
    } else {
        pgNote = "--no-postgres";
    }
#else
    pgNote = "built without libpq (install libpq-dev and build again)";
#endif
    pinClients(serverCores);
    // Multiplying by a large constant scatters the starts over the table, and the remainder keeps
    // a window inside it. With 1000 records, i = 1 gives 561, so records 561 to 760. The product
    // needs 64 bits, and the 1 avoids a remainder by zero when there are exactly 200 records.
    for (std::uint32_t i = 0; i < 4096; ++i)
        g_windows.push_back(static_cast<std::uint32_t>(
            (std::uint64_t(i) * 2654435761u) % std::max<std::uint32_t>(1, work.records - WINDOW)));

    std::printf("disc set: %s%s\ntable %s: %u records of %d bytes; index %s: %llu terms\n"
                "kordatad on 127.0.0.1:%s, servers on %d core%s; page cache %d MB\n\n",
                work.discs.front().c_str(), work.discs.size() > 1 ? " ..." : "", work.table.c_str(),
                work.records, work.recordSize, work.index.c_str(),
                static_cast<unsigned long long>(work.terms), g_port.c_str(), serverCores,
                serverCores == 1 ? "" : "s", pageCacheMb);

    // A null function means that the operation has no counterpart there and is not registered. The
    // name is the first half of the benchmark's name, so the table below can find its median
    // again.
    struct Operation {
        const char* name;
        void (*local)(benchmark::State&);
        void (*remote)(benchmark::State&);
        void (*postgres)(benchmark::State&);
    };
    const Operation operations[] = {
        {"Open", Open<false>, Open<true>, nullptr},
#ifdef BENCH_HAVE_LIBPQ
        {"Seek", Seek<false>, Seek<true>, g_pgClient ? Seek_Postgres : nullptr},
#else
        {"Seek", Seek<false>, Seek<true>, nullptr},
#endif
        {"SeekRead", SeekRead<false>, SeekRead<true>, nullptr},
#ifdef BENCH_HAVE_LIBPQ
        {"Window200", Window200<false>, Window200<true>, g_pgClient ? Window200_Postgres : nullptr},
#else
        {"Window200", Window200<false>, Window200<true>, nullptr},
#endif
        {"ExactCount", ExactCount<false>, ExactCount<true>, nullptr},
        {"WildcardPrefix", Wildcard<false, &Workload::prefixPattern>,
         Wildcard<true, &Workload::prefixPattern>, nullptr},
        {"WildcardInfix", Wildcard<false, &Workload::infixPattern>,
         Wildcard<true, &Workload::infixPattern>, nullptr},
        {"Intersection", Intersection<false>, Intersection<true>, nullptr},
    };
    bench::SummaryReporter reporter;
    for (const Operation& op : operations) {
        // Without a second term there is nothing to combine. The row is still printed below, but
        // without measurements.
        if (std::strcmp(op.name, "Intersection") == 0 && work.andTerm[1].empty())
            continue;
        for (auto [kind, fn] : {std::pair{"local", op.local}, std::pair{"remote", op.remote},
                                std::pair{"postgres", op.postgres}}) {
            if (fn == nullptr)
                continue;
            // The name, such as Seek_remote, must match the one passed to median() below. Five
            // repetitions are run and only their aggregates reported, so one disturbed run does
            // not set the median.
            benchmark::RegisterBenchmark((std::string(op.name) + "_" + kind).c_str(), fn)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedians (libkordata.so local and remote over loopback; evaluation not "
                "memoised):\n");
    std::printf("%-15s %10s %10s %10s %9s %10s %10s\n", "operation", "local", "remote", "overhead",
                "ratio", "postgres", "vs pg");
    // Overhead is the remote median less the local one, so 45 and 5 give 40. A negative median
    // stands for one not measured, and the overhead is then passed on as -1.
    for (const Operation& op : operations) {
        double l = reporter.median(std::string(op.name) + "_local");
        double r = reporter.median(std::string(op.name) + "_remote");
        double p = reporter.median(std::string(op.name) + "_postgres");
        std::printf("%-15s %10s %10s %10s %9s %10s %10s\n", op.name, bench::figure(l).c_str(),
                    bench::figure(r).c_str(), bench::figure(l >= 0 && r >= 0 ? r - l : -1).c_str(),
                    bench::ratio(r, l).c_str(), bench::figure(p).c_str(),
                    bench::ratio(r, p).c_str());
    }
    std::printf("targets: overhead per call <= 150 us; remote no slower than PostgreSQL for the "
                "seek and the window\n");
    if (!pgNote.empty())
        std::printf("PostgreSQL: not measured: %s\n", pgNote.c_str());

    // Requests per second: every client seeks a key, one request each.
    std::printf("\nRequests per second, %d clients for %.0f s each (one key seek a request):\n",
                clients, seconds);
    // A handle and step for one client thread, unlike the shared handle of the single-client
    // operations, so that each client has its own connection.
    struct RemoteClient {
        int h = 0;
        int16_t whole = -1;
        RemoteClient() {
            openHandle(true, &h);
            whole = g_api.newStep(h, -1, g_work->table.c_str());
        }
        ~RemoteClient() { g_api.close(&h); }
    };
    // The client is held by a shared_ptr because the returned function may be copied; copies of
    // the client itself would each close the same handle.
    double remote = throughput(clients, seconds, [](int) {
        auto c = std::make_shared<RemoteClient>();
        return [c] { g_api.position(c->h, c->whole, nextKey().c_str()); };
    });
    std::printf("  kordatad    %10.0f /s   target >= 5000 /s\n", remote);
#ifdef BENCH_HAVE_LIBPQ
    if (g_postgres) {
        double pg = throughput(clients, seconds, [](int) {
            auto c = std::make_shared<bench::PostgresPeer::Client>(*g_postgres);
            return [c] { c->seek(nextKey()); };
        });
        std::printf("  PostgreSQL  %10.0f /s   kordatad %.2fx\n", pg, pg > 0 ? remote / pg : 0.0);
    }
#endif
    // The shared handles are closed while kordatad is still running; it is stopped when main
    // returns.
    for (int& h : g_handle)
        if (h != 0)
            g_api.close(&h);
#ifdef BENCH_HAVE_LIBPQ
    // The connection is ended before its server is stopped.
    g_pgClient.reset();
    g_postgres.reset();
#endif
    return 0;
}
