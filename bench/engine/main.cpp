// bench_engine: each engine operation, called through libkordata.so as the application calls
// it, beside the same query written against SQLite and the in-memory limit, on a large disc
// set. Prints the medians, their ratios and the targets, then the engine's resident memory
// measured in a process of its own.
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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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

const char PREFIX_PATTERN[] = "$12*$";
const char INFIX_PATTERN[] = "*12*$";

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
    for (auto _ : state)
        benchmark::DoNotOptimize(memory().seek(nextKey()));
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
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * g_work->recordSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(memory().window(nextWindow(), out.data()));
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
    for (auto _ : state)
        benchmark::DoNotOptimize(memory().exactCount(nextTerm()));
}

// --- wildcards ----------------------------------------------------------------------------

template <const char* PATTERN> void Wildcard_Engine(benchmark::State& state) {
    int h = engine();
    int n = 0;
    for (auto _ : state) {
        int16_t s = g_api.indexStep(h, g_work->index, "USEWILDCARD", PATTERN);
        n = g_api.count(h, s);
        g_api.deleteStep(h, s);
    }
    state.counters["records"] = n;
}
template <const char* PATTERN> void Wildcard_SQLite(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        n = sqlite().wildcard(PATTERN);
    state.counters["records"] = n;
}
template <const char* PATTERN> void Wildcard_Memory(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        n = memory().wildcard(PATTERN);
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
    int n = 0;
    for (auto _ : state)
        n = memory().intersection();
    state.counters["records"] = n;
}

// --- reporting ----------------------------------------------------------------------------

// Resident memory of a process that only opens the engine and does each operation once: the
// figure the application adds to its own.
void measureMemory(const char* self, const Workload& w) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("KORDATA_MEMO_BYTES"); // the engine as the application runs it
        ::dup2(fds[1], 1);
        ::execl(self, self, "--memory-probe", w.table.c_str(), w.index.c_str(),
                w.seekKeys.front().c_str(), w.exactTerms.front().c_str(), w.andIndex[0].c_str(),
                w.andTerm[0].c_str(), w.andIndex[1].c_str(), w.andTerm[1].c_str(),
                std::to_string(w.tableId).c_str(), std::to_string(w.recordSize).c_str(),
                std::to_string(w.records).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[512] = {};
    ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    if (n > 0)
        std::printf("%s", buffer);
}

int memoryProbe(char** argv) {
    std::string table = argv[2], index = argv[3], key = argv[4], term = argv[5];
    std::string andIndex[2] = {argv[6], argv[8]}, andTerm[2] = {argv[7], argv[9]};
    int tableId = std::atoi(argv[10]), size = std::atoi(argv[11]);
    auto records = static_cast<std::uint32_t>(std::atol(argv[12]));
    long start = bench::residentKb();
    if (!g_api.load("bench_engine"))
        return 1;
    int h = 0;
    if (g_api.open(&h, "", "", "", "KORA", "") < 0)
        return 1;
    long opened = bench::residentKb();
    int16_t whole = g_api.newStep(h, -1, table.c_str());
    g_api.position(h, whole, key.c_str());
    std::vector<SA_FIELD> descs(bench::WINDOW);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bench::WINDOW * size));
    // Windows spread over the whole table, as a user scrolling through it would read.
    for (std::uint32_t first = 0; first + bench::WINDOW <= records; first += records / 50) {
        for (int i = 0; i < bench::WINDOW; ++i)
            descs[i] = SA_FIELD{tableId, size, SA_TYPE_CHAR, {}, static_cast<int32_t>(first + i)};
        g_api.getFieldEx(h, whole, descs.data(), bench::WINDOW, out.data(),
                         static_cast<int>(out.size()));
        if (records / 50 == 0)
            break;
    }
    g_api.count(h, g_api.indexStep(h, index, "USEEXACTWILDCARD", term));
    g_api.count(h, g_api.indexStep(h, index, "USEWILDCARD", PREFIX_PATTERN));
    g_api.count(h, g_api.indexStep(h, index, "USEWILDCARD", INFIX_PATTERN));
    int16_t parts[2];
    for (int k = 0; k < 2; ++k)
        parts[k] = g_api.indexStep(h, andIndex[k], "USEEXACTWILDCARD", andTerm[k]);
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
    if (argc == 13 && std::strcmp(argv[1], "--memory-probe") == 0)
        return memoryProbe(argv);

    bench::WorkloadOptions options;
    options.cache = bench::defaultCache();
    std::vector<char*> rest = {argv[0]};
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
                "intersection: %s %s (%u) and %s %s (%u)\n\n",
                work.discs.front().c_str(), work.discs.size() > 1 ? " ..." : "", work.table.c_str(),
                work.records, work.recordSize, work.index.c_str(),
                static_cast<unsigned long long>(work.terms), work.andIndex[0].c_str(),
                work.andTerm[0].c_str(), work.andCount[0], work.andIndex[1].c_str(),
                work.andTerm[1].c_str(), work.andCount[1]);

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
        {"WildcardPrefix", Wildcard_Engine<PREFIX_PATTERN>, Wildcard_SQLite<PREFIX_PATTERN>,
         Wildcard_Memory<PREFIX_PATTERN>, 0},
        {"WildcardInfix", Wildcard_Engine<INFIX_PATTERN>, Wildcard_SQLite<INFIX_PATTERN>,
         Wildcard_Memory<INFIX_PATTERN>, 50000},
        {"Intersection", And_Engine, And_SQLite, And_Memory, 0},
    };
    bench::SummaryReporter reporter;
    // Engine figures first, then the baselines; the in-memory one loads the whole table
    // before its run, outside the measurements.
    for (const char* kind : {"engine", "sqlite", "memory"}) {
        if (kind[0] == 'm')
            memory();
        benchmark::ClearRegisteredBenchmarks();
        for (const Operation& op : operations) {
            auto fn = kind[0] == 'e' ? op.engine : kind[0] == 's' ? op.sqlite : op.memory;
            if (fn == nullptr || (op.engine == And_Engine && work.andTerm[1].empty()))
                continue;
            benchmark::RegisterBenchmark((std::string(op.name) + "_" + kind).c_str(), fn)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }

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
    if (g_handle != 0)
        g_api.close(&g_handle);
    g_memory.reset();
    measureMemory("/proc/self/exe", work);
    return 0;
}
