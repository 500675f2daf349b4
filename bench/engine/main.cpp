// bench_engine: each engine operation, called through libkordata.so as the application calls
// it, beside the same query written against SQLite and the in-memory limit, on a large disc
// set. Prints the medians, their ratios and the targets; then the ratios of seek, window and
// exact search with the engine and SQLite taking turns in short rounds; then their first calls
// in fresh processes (started anew for each call, the files already in the system's cache)
// beside the same first call of SQLite; then the engine's resident memory measured in a
// process of its own.
//
//   bench_engine [--catalogue DIR] [--cache DIR] [--records N] [--table NAME] [--index NAME]
//                [Google Benchmark options]
//
// Without --catalogue the benchmark builds its own set (N records, default 1 000 000) with
// the data set builder into the cache directory, once.
#include "bench/engine/baselines.h"
#include "bench/engine/report.h"
#include "bench/engine/workload.h"
#include "engine/kordata.h"
#include "plat/dynlib.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Workload;

Workload* g_work = nullptr;
bench::EngineApi g_api;
int g_handle = 0;
std::unique_ptr<bench::SqliteBaseline> g_sqlite;
std::unique_ptr<bench::MemoryBaseline> g_memory;
std::vector<std::uint32_t> g_windows; // first records of windows
std::size_t g_next = 0;               // next sample, across runs, so that repeats are rare

void setEnvironment(const Workload& w) {
    std::string discs;
    for (const std::string& d : w.discs)
        discs += (discs.empty() ? "" : ":") + d;
    ::setenv("KORDATA_DISCS", discs.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
}

int engine() {
    if (g_handle == 0 && g_api.open(&g_handle, "", "", "", "KORA", "") < 0)
        std::abort();
    return g_handle;
}

bench::SqliteBaseline& sqlite() {
    if (!g_sqlite)
        g_sqlite = std::make_unique<bench::SqliteBaseline>(*g_work);
    return *g_sqlite;
}

bench::MemoryBaseline& memory() {
    if (!g_memory) {
        std::fprintf(stderr, "bench_engine: loading the in-memory baseline\n");
        g_memory = std::make_unique<bench::MemoryBaseline>(*g_work);
    }
    return *g_memory;
}

const std::string& nextKey() {
    return g_work->seekKeys[g_next++ % g_work->seekKeys.size()];
}
const std::string& nextTerm() {
    return g_work->exactTerms[g_next++ % g_work->exactTerms.size()];
}
std::uint32_t nextWindow() {
    return g_windows[g_next++ % g_windows.size()];
}

// --- open ---------------------------------------------------------------------------------

void Open_Engine(benchmark::State& state) {
    for (auto _ : state) {
        int h = 0;
        if (g_api.open(&h, "", "", "", "KORA", "") < 0)
            state.SkipWithError("open failed");
        g_api.close(&h);
    }
}
void Open_SQLite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::SqliteBaseline::openOnce(*g_work));
}

// --- seek ---------------------------------------------------------------------------------

void Seek_Engine(benchmark::State& state) {
    int h = engine();
    int16_t whole = g_api.newStep(h, -1, g_work->table.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_api.position(h, whole, nextKey().c_str()));
    g_api.deleteStep(h, whole);
}
void Seek_SQLite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sqlite().seek(nextKey()));
}
void Seek_Memory(benchmark::State& state) {
    const bench::MemoryBaseline& m = memory();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.seek(nextKey()));
}

// --- window of 200 ------------------------------------------------------------------------

void Window_Engine(benchmark::State& state) {
    int h = engine();
    int16_t whole = g_api.newStep(h, -1, g_work->table.c_str());
    std::vector<SA_FIELD> descs(bench::WINDOW);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * g_work->recordSize));
    for (auto _ : state) {
        std::uint32_t first = nextWindow();
        for (int i = 0; i < bench::WINDOW; ++i)
            descs[i] = SA_FIELD{g_work->tableId,
                                g_work->recordSize,
                                SA_TYPE_CHAR,
                                {},
                                static_cast<int32_t>(first + i)};
        benchmark::DoNotOptimize(g_api.getFieldEx(h, whole, descs.data(), bench::WINDOW, out.data(),
                                                  static_cast<int>(out.size())));
    }
    g_api.deleteStep(h, whole);
}
void Window_SQLite(benchmark::State& state) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * g_work->recordSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(sqlite().window(nextWindow(), out.data()));
}
void Window_Memory(benchmark::State& state) {
    const bench::MemoryBaseline& m = memory();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * g_work->recordSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.window(nextWindow(), out.data()));
}

// --- exact search with count --------------------------------------------------------------

void Exact_Engine(benchmark::State& state) {
    int h = engine();
    for (auto _ : state) {
        int16_t s = g_api.indexStep(h, g_work->index, "USEEXACTWILDCARD", nextTerm());
        benchmark::DoNotOptimize(g_api.count(h, s));
        g_api.deleteStep(h, s);
    }
}
void Exact_SQLite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sqlite().exactCount(nextTerm()));
}
void Exact_Memory(benchmark::State& state) {
    const bench::MemoryBaseline& m = memory();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.exactCount(nextTerm()));
}

// --- wildcards ----------------------------------------------------------------------------

const std::string& pattern(bool infix) {
    return infix ? g_work->infixPattern : g_work->prefixPattern;
}

template <bool INFIX> void Wildcard_Engine(benchmark::State& state) {
    int h = engine();
    int n = 0;
    for (auto _ : state) {
        int16_t s = g_api.indexStep(h, g_work->index, "USEWILDCARD", pattern(INFIX));
        n = g_api.count(h, s);
        g_api.deleteStep(h, s);
    }
    state.counters["records"] = n;
}
template <bool INFIX> void Wildcard_SQLite(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        n = sqlite().wildcard(pattern(INFIX));
    state.counters["records"] = n;
}
template <bool INFIX> void Wildcard_Memory(benchmark::State& state) {
    const bench::MemoryBaseline& m = memory();
    int n = 0;
    for (auto _ : state)
        n = m.wildcard(pattern(INFIX));
    state.counters["records"] = n;
}

// --- intersection -------------------------------------------------------------------------

void And_Engine(benchmark::State& state) {
    int h = engine();
    int16_t parts[2];
    for (int k = 0; k < 2; ++k)
        parts[k] = g_api.indexStep(h, g_work->andIndex[k], "USEEXACTWILDCARD", g_work->andTerm[k]);
    int32_t result[2] = {0, 0};
    for (auto _ : state) {
        int16_t both = g_api.executeAnd(h, -1, parts, result, 2);
        g_api.deleteStep(h, both);
    }
    state.counters["records"] = result[1];
    for (int16_t p : parts)
        g_api.deleteStep(h, p);
}
void And_SQLite(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        n = sqlite().intersection();
    state.counters["records"] = n;
}
void And_Memory(benchmark::State& state) {
    const bench::MemoryBaseline& m = memory();
    int n = 0;
    for (auto _ : state)
        n = m.intersection();
    state.counters["records"] = n;
}

// --- engine and SQLite in turns ------------------------------------------------------------

// Engine and SQLite take turns on the same values, in rounds of a few hundred calls each
// (who goes first alternates); the median of the rounds' ratios. Timings seconds apart can
// differ by a third on a busy machine; rounds a millisecond apart see the same machine.
constexpr std::size_t ROUNDS = 101, ROUND_CALLS = 200;
int16_t g_whole = -1; // the table's whole step, for the engine's turns

const std::string& sampleKey(std::size_t i) {
    return g_work->seekKeys[(i * 7 + 3) % g_work->seekKeys.size()];
}
const std::string& sampleTerm(std::size_t i) {
    return g_work->exactTerms[(i * 7 + 3) % g_work->exactTerms.size()];
}
std::uint32_t sampleWindow(std::size_t i) {
    return g_windows[(i * 7 + 3) % g_windows.size()];
}
std::vector<std::uint8_t>& windowBuffer() {
    static std::vector<std::uint8_t> out;
    out.resize(static_cast<std::size_t>(bench::WINDOW * g_work->recordSize));
    return out;
}

void seekEngine(std::size_t i) {
    benchmark::DoNotOptimize(g_api.position(engine(), g_whole, sampleKey(i).c_str()));
}
void seekSqlite(std::size_t i) {
    benchmark::DoNotOptimize(sqlite().seek(sampleKey(i)));
}
void windowEngine(std::size_t i) {
    static std::vector<SA_FIELD> descs(bench::WINDOW);
    std::uint32_t first = sampleWindow(i);
    for (int k = 0; k < bench::WINDOW; ++k)
        descs[k] = SA_FIELD{
            g_work->tableId, g_work->recordSize, SA_TYPE_CHAR, {}, static_cast<int32_t>(first + k)};
    std::vector<std::uint8_t>& out = windowBuffer();
    benchmark::DoNotOptimize(g_api.getFieldEx(engine(), g_whole, descs.data(), bench::WINDOW,
                                              out.data(), static_cast<int>(out.size())));
}
void windowSqlite(std::size_t i) {
    benchmark::DoNotOptimize(sqlite().window(sampleWindow(i), windowBuffer().data()));
}
void exactEngine(std::size_t i) {
    int h = engine();
    int16_t s = g_api.indexStep(h, g_work->index, "USEEXACTWILDCARD", sampleTerm(i));
    benchmark::DoNotOptimize(g_api.count(h, s));
    g_api.deleteStep(h, s);
}
void exactSqlite(std::size_t i) {
    benchmark::DoNotOptimize(sqlite().exactCount(sampleTerm(i)));
}

struct Turns {
    double ratio = -1;  // engine / SQLite, median of the rounds
    double engine = -1; // microseconds a call, median of the rounds
    double sqlite = -1;
};

Turns inTurns(void (*engineCall)(std::size_t), void (*sqliteCall)(std::size_t)) {
    using Clock = std::chrono::steady_clock;
    void (*calls[2])(std::size_t) = {engineCall, sqliteCall};
    std::vector<double> ratios, times[2];
    for (std::size_t round = 0; round <= ROUNDS; ++round) {
        double seconds[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            int side = round % 2 == 0 ? turn : 1 - turn;
            Clock::time_point begin = Clock::now();
            for (std::size_t i = round * ROUND_CALLS; i < (round + 1) * ROUND_CALLS; ++i)
                calls[side](i);
            seconds[side] = std::chrono::duration<double>(Clock::now() - begin).count();
        }
        if (round == 0)
            continue; // a round to start both from the same state
        ratios.push_back(seconds[0] / seconds[1]);
        for (int side = 0; side < 2; ++side)
            times[side].push_back(seconds[side] * 1e6 / ROUND_CALLS);
    }
    return Turns{bench::medianOf(ratios), bench::medianOf(times[0]), bench::medianOf(times[1])};
}

void measureTurns() {
    g_whole = g_api.newStep(engine(), -1, g_work->table.c_str());
    struct Operation {
        const char* name;
        void (*engine)(std::size_t);
        void (*sqlite)(std::size_t);
    } operations[] = {{"Seek", seekEngine, seekSqlite},
                      {"Window200", windowEngine, windowSqlite},
                      {"ExactCount", exactEngine, exactSqlite}};
    std::printf("Engine and SQLite in turns (%zu rounds of %zu calls each on the same values; "
                "medians of the rounds):\n",
                ROUNDS, ROUND_CALLS);
    std::printf("%-16s %12s %12s %10s\n", "operation", "engine", "sqlite", "vs sqlite");
    for (const Operation& op : operations) {
        Turns t = inTurns(op.engine, op.sqlite);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2fx", t.ratio);
        std::printf("%-16s %12s %12s %10s\n", op.name, bench::figure(t.engine).c_str(),
                    bench::figure(t.sqlite).c_str(), ratio);
    }
    std::printf("\n");
    g_api.deleteStep(engine(), g_whole);
}

// --- child processes ----------------------------------------------------------------------

// What a child process needs of the workload: passed on its command line after its mode and
// its own arguments, so that it starts without preparing the workload again.
std::vector<std::string> workloadArguments(const Workload& w) {
    return {w.table,
            std::to_string(w.tableId),
            std::to_string(w.recordSize),
            std::to_string(w.records),
            w.index,
            w.baselineDb,
            w.andIndex[0],
            w.andTerm[0],
            w.andIndex[1],
            w.andTerm[1],
            w.prefixPattern,
            w.infixPattern};
}
constexpr int WORKLOAD_ARGUMENTS = 12;

Workload workloadFrom(char** argv) {
    Workload w;
    w.table = argv[0];
    w.tableId = std::atoi(argv[1]);
    w.recordSize = std::atoi(argv[2]);
    w.records = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    w.index = argv[4];
    w.baselineDb = argv[5];
    for (int k = 0; k < 2; ++k) {
        w.andIndex[k] = argv[6 + 2 * k];
        w.andTerm[k] = argv[7 + 2 * k];
    }
    w.prefixPattern = argv[10];
    w.infixPattern = argv[11];
    return w;
}

// Runs this program again as `self mode arguments... workload`, and gives what it printed
// on its standard output.
std::string runChild(const Workload& w, const char* mode, std::vector<std::string> arguments,
                     bool applicationMemo = false) {
    arguments.insert(arguments.begin(), mode);
    for (std::string& a : workloadArguments(w))
        arguments.push_back(std::move(a));
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (applicationMemo)
            ::unsetenv("KORDATA_MEMO_BYTES");
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        std::vector<char*> argv = {const_cast<char*>("/proc/self/exe")};
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string output;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return output;
}

// --- first call in a fresh process --------------------------------------------------------

// The operations whose first call is measured, as a child process times it.
struct FirstCall {
    const char* name;
    const char* warm; // the warm benchmark of the same work
};
const FirstCall FIRST_CALLS[] = {
    {"Seek", "Seek"}, {"Window200", "Window200"}, {"ExactCount", "ExactCount"}};
constexpr int FRESH_PROCESSES = 21;

// Page faults of this process so far that needed no reading: a first touch of memory, or of
// a file page already in the system's cache. In a fresh process they weigh on a first call.
long minorFaults() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// `--first-call KIND OP VALUE workload`: opens the engine (KIND "engine") or the SQLite
// baseline ("sqlite") as a process starting up would, then prints the microseconds of one
// call of OP on VALUE (a key, a window's first record, a term) and the page faults it took.
int firstCallProbe(char** argv) {
    std::string kind = argv[2], op = argv[3], value = argv[4];
    Workload w = workloadFrom(argv + 5);
    using Clock = std::chrono::steady_clock;
    Clock::time_point begin, end;
    long faults = 0;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * w.recordSize));
    auto first = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (kind == "engine") {
        if (!g_api.load("bench_engine"))
            return 1;
        int h = 0;
        if (g_api.open(&h, "", "", "", "KORA", "") < 0)
            return 1;
        int16_t whole = g_api.newStep(h, -1, w.table.c_str());
        std::vector<SA_FIELD> descs(bench::WINDOW);
        for (int i = 0; i < bench::WINDOW; ++i)
            descs[i] = SA_FIELD{
                w.tableId, w.recordSize, SA_TYPE_CHAR, {}, static_cast<int32_t>(first + i)};
        faults = minorFaults();
        begin = Clock::now();
        if (op == "Seek") {
            benchmark::DoNotOptimize(g_api.position(h, whole, value.c_str()));
        } else if (op == "Window200") {
            benchmark::DoNotOptimize(g_api.getFieldEx(h, whole, descs.data(), bench::WINDOW,
                                                      out.data(), static_cast<int>(out.size())));
        } else {
            int16_t s = g_api.indexStep(h, w.index, "USEEXACTWILDCARD", value);
            benchmark::DoNotOptimize(g_api.count(h, s));
            g_api.deleteStep(h, s);
        }
        end = Clock::now();
        faults = minorFaults() - faults;
        g_api.close(&h);
    } else {
        bench::SqliteBaseline baseline(w);
        faults = minorFaults();
        begin = Clock::now();
        if (op == "Seek")
            benchmark::DoNotOptimize(baseline.seek(value));
        else if (op == "Window200")
            benchmark::DoNotOptimize(baseline.window(first, out.data()));
        else
            benchmark::DoNotOptimize(baseline.exactCount(value));
        end = Clock::now();
        faults = minorFaults() - faults;
    }
    std::printf("%.3f %ld\n", std::chrono::duration<double, std::micro>(end - begin).count(),
                faults);
    return 0;
}

// Medians of the first calls of fresh processes, engine and SQLite taking turns on the same
// values, and their ratios beside the warm ones.
void measureFirstCalls(const Workload& w, const bench::SummaryReporter& reporter) {
    std::printf("First call in a fresh process (median of %d processes each; the files in the "
                "system's cache):\n",
                FRESH_PROCESSES);
    std::printf("%-16s %12s %12s %10s %14s %8s %8s\n", "operation", "engine", "sqlite", "vs sqlite",
                "warm vs sqlite", "faults", "(sqlite)");
    for (const FirstCall& op : FIRST_CALLS) {
        std::vector<double> times[2], faults[2];
        for (int i = 0; i < FRESH_PROCESSES; ++i) {
            std::size_t pick = static_cast<std::size_t>(i) * 7919;
            std::string value = op.name[0] == 'S' ? w.seekKeys[pick % w.seekKeys.size()]
                                : op.name[0] == 'W'
                                    ? std::to_string(g_windows[pick % g_windows.size()])
                                    : w.exactTerms[pick % w.exactTerms.size()];
            const char* kinds[2] = {"engine", "sqlite"};
            for (int k = 0; k < 2; ++k) {
                std::string printed = runChild(w, "--first-call", {kinds[k], op.name, value});
                char* end = nullptr;
                double us = std::strtod(printed.c_str(), &end);
                if (end == printed.c_str())
                    continue;
                times[k].push_back(us);
                faults[k].push_back(std::strtod(end, nullptr));
            }
        }
        double e = bench::medianOf(times[0]), s = bench::medianOf(times[1]);
        std::string warm = bench::ratio(reporter.median(std::string(op.warm) + "_engine"),
                                        reporter.median(std::string(op.warm) + "_sqlite"));
        std::printf("%-16s %12s %12s %10s %14s %8.0f %8.0f\n", op.name, bench::figure(e).c_str(),
                    bench::figure(s).c_str(), bench::ratio(e, s).c_str(), warm.c_str(),
                    bench::medianOf(faults[0]), bench::medianOf(faults[1]));
    }
    std::printf("\n");
}

// --- memory -------------------------------------------------------------------------------

// `--memory-probe KEY TERM workload`: resident memory of a process that only opens the
// engine and does each operation once: the figure the application adds to its own.
int memoryProbe(char** argv) {
    std::string key = argv[2], term = argv[3];
    Workload w = workloadFrom(argv + 4);
    long start = bench::residentKb();
    if (!g_api.load("bench_engine"))
        return 1;
    int h = 0;
    if (g_api.open(&h, "", "", "", "KORA", "") < 0)
        return 1;
    long opened = bench::residentKb();
    int16_t whole = g_api.newStep(h, -1, w.table.c_str());
    g_api.position(h, whole, key.c_str());
    std::vector<SA_FIELD> descs(bench::WINDOW);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * w.recordSize));
    // Windows spread over the whole table, as a user scrolling through it would read.
    for (std::uint32_t first = 0; first + bench::WINDOW <= w.records; first += w.records / 50) {
        for (int i = 0; i < bench::WINDOW; ++i)
            descs[i] = SA_FIELD{
                w.tableId, w.recordSize, SA_TYPE_CHAR, {}, static_cast<int32_t>(first + i)};
        g_api.getFieldEx(h, whole, descs.data(), bench::WINDOW, out.data(),
                         static_cast<int>(out.size()));
        if (w.records / 50 == 0)
            break;
    }
    g_api.count(h, g_api.indexStep(h, w.index, "USEEXACTWILDCARD", term));
    g_api.count(h, g_api.indexStep(h, w.index, "USEWILDCARD", w.prefixPattern));
    g_api.count(h, g_api.indexStep(h, w.index, "USEWILDCARD", w.infixPattern));
    int16_t parts[2];
    for (int k = 0; k < 2; ++k)
        parts[k] = g_api.indexStep(h, w.andIndex[k], "USEEXACTWILDCARD", w.andTerm[k]);
    int32_t result[2];
    g_api.executeAnd(h, -1, parts, result, 2);
    long used = bench::residentKb();
    std::printf("Resident memory of a process with the engine open (VmRSS):\n"
                "  before loading the library %6.1f MB\n"
                "  with the discs open        %6.1f MB\n"
                "  after every operation      %6.1f MB (peak %.1f MB)   target <= 64 MB\n",
                start / 1024.0, opened / 1024.0, used / 1024.0, bench::peakResidentKb() / 1024.0);
    g_api.close(&h);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 + WORKLOAD_ARGUMENTS && std::strcmp(argv[1], "--memory-probe") == 0)
        return memoryProbe(argv);
    if (argc == 5 + WORKLOAD_ARGUMENTS && std::strcmp(argv[1], "--first-call") == 0)
        return firstCallProbe(argv);

    bench::WorkloadOptions options;
    options.cache = bench::defaultCache();
    // Repetitions of the operations are interleaved at random, so that a busy moment of the
    // machine weighs on the engine and on a baseline alike (--benchmark_enable_random_
    // interleaving=false runs each operation's repetitions one after the other).
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> rest = {argv[0], interleaved};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool value = i + 1 < argc;
        if (arg == "--catalogue" && value)
            options.catalogue = argv[++i];
        else if (arg == "--cache" && value)
            options.cache = argv[++i];
        else if (arg == "--records" && value)
            options.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--table" && value)
            options.table = argv[++i];
        else if (arg == "--index" && value)
            options.index = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (options.records == 0 || options.records > 10000000) {
        std::fprintf(stderr, "bench_engine: --records must be 1 to 10 000 000\n");
        return 2;
    }
    // The benchmark library's own options (--help exits) come before the data set is built.
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    Workload work = bench::prepareWorkload(options);
    g_work = &work;
    setEnvironment(work);
    // Every engine call evaluates afresh: repeated queries would otherwise be answered from
    // the engine's memo and measure only the lookup.
    ::setenv("KORDATA_MEMO_BYTES", "0", 1);
    if (!g_api.load("bench_engine"))
        return 1;
    for (std::uint32_t i = 0; i < 4096; ++i)
        g_windows.push_back(
            static_cast<std::uint32_t>((std::uint64_t(i) * 2654435761u) %
                                       std::max<std::uint32_t>(1, work.records - bench::WINDOW)));

    std::printf("disc set: %s%s\ntable %s: %u records of %d bytes; index %s: %llu terms\n"
                "patterns: %s and %s\nintersection: %s %s (%u) and %s %s (%u)\n\n",
                work.discs.front().c_str(), work.discs.size() > 1 ? " ..." : "", work.table.c_str(),
                work.records, work.recordSize, work.index.c_str(),
                static_cast<unsigned long long>(work.terms), work.prefixPattern.c_str(),
                work.infixPattern.c_str(), work.andIndex[0].c_str(), work.andTerm[0].c_str(),
                work.andCount[0], work.andIndex[1].c_str(), work.andTerm[1].c_str(),
                work.andCount[1]);

    struct Operation {
        const char* name;
        void (*engine)(benchmark::State&);
        void (*sqlite)(benchmark::State&);
        void (*memory)(benchmark::State&);
        double target; // microseconds; 0: none
    };
    const Operation operations[] = {
        {"Open", Open_Engine, Open_SQLite, nullptr, 50000},
        {"Seek", Seek_Engine, Seek_SQLite, Seek_Memory, 5},
        {"Window200", Window_Engine, Window_SQLite, Window_Memory, 150},
        {"ExactCount", Exact_Engine, Exact_SQLite, Exact_Memory, 50},
        {"WildcardPrefix", Wildcard_Engine<false>, Wildcard_SQLite<false>, Wildcard_Memory<false>,
         0},
        {"WildcardInfix", Wildcard_Engine<true>, Wildcard_SQLite<true>, Wildcard_Memory<true>,
         50000},
        {"Intersection", And_Engine, And_SQLite, And_Memory, 0},
    };
    bench::SummaryReporter reporter;
    // The in-memory baseline loads the whole table before its first run, outside the
    // measurements.
    for (const Operation& op : operations) {
        if (op.engine == And_Engine && work.andTerm[1].empty())
            continue;
        for (const char* kind : {"engine", "sqlite", "memory"}) {
            auto fn = kind[0] == 'e' ? op.engine : kind[0] == 's' ? op.sqlite : op.memory;
            if (fn == nullptr)
                continue;
            benchmark::RegisterBenchmark((std::string(op.name) + "_" + kind).c_str(), fn)
                ->Repetitions(9)
                ->MinTime(0.2)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedians (engine through libkordata.so, evaluation not memoised):\n");
    std::printf("%-16s %12s %12s %12s %10s %10s %10s\n", "operation", "engine", "sqlite", "memory",
                "vs sqlite", "vs memory", "target");
    for (const Operation& op : operations) {
        double e = reporter.median(std::string(op.name) + "_engine");
        double s = reporter.median(std::string(op.name) + "_sqlite");
        double m = reporter.median(std::string(op.name) + "_memory");
        std::printf("%-16s %12s %12s %12s %10s %10s %10s\n", op.name, bench::figure(e).c_str(),
                    bench::figure(s).c_str(), bench::figure(m).c_str(), bench::ratio(e, s).c_str(),
                    bench::ratio(e, m).c_str(),
                    op.target > 0 ? ("<= " + bench::figure(op.target)).c_str() : "");
    }
    std::printf("\n");
    g_memory.reset();
    measureTurns();
    if (g_handle != 0)
        g_api.close(&g_handle);
    g_sqlite.reset();
    measureFirstCalls(work, reporter);
    std::printf("%s", runChild(work, "--memory-probe",
                               {work.seekKeys.front(), work.exactTerms.front()}, true)
                          .c_str());
    return 0;
}
