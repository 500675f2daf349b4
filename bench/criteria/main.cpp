// The parts-by-criteria description scan: the word "cap" searched anywhere in the descriptions
// of the largest product parts list of the scale-100 sample catalogue, through the page's
// rules (parts1::TPartsCriteria: the real cursor with read-ahead 100), beside the in-memory
// limit (the same descriptions in a std::vector<std::string>, scanned with the same match rule),
// in one run. Two scans through the rules: the first of a product (a cursor that has read
// nothing yet, so every record comes from the engine) and a repeated one (the user typing on,
// the scope's records read before).
//
//   bench_criteria [--catalogue DIR] [benchmark options]
//
// Without --catalogue the catalogue is made with tecora-sample --scale 100 into the benchmark
// cache directory ($XDG_CACHE_HOME/tecora/bench, else ~/.cache/tecora/bench), once.
#include "bench/engine/report.h"
#include "data/cursors.h"
#include "data/datamgr.h"
#include "pages/parts/parts1.h"
#include "plat/paths.h"
#include "plat/process.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* WORD = "cap";

std::unique_ptr<TDataManagerApiLocal> g_manager;
std::string g_listKey; // the first characters of the largest list's key
std::vector<std::string> g_descriptions;
int g_hits = 0;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_criteria: %s\n", why.c_str());
    std::exit(1);
}

std::string cacheDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tecora/bench";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/tecora/bench";
    return "/tmp/tecora-bench";
}

// The catalogue in the cache, made into a scratch directory and renamed when complete, so that
// a run cut short never leaves a half-made catalogue for the next.
std::string cachedCatalogue() {
    namespace fs = std::filesystem;
    const std::string dir = cacheDirectory() + "/sample-scale-100";
    if (plat::fileExists(dir + "/disc1/INFO.QZL"))
        return dir;
    const std::string scratch = dir + ".making";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    std::printf("making the scale-100 sample catalogue in %s ...\n", dir.c_str());
    std::fflush(stdout);
    plat::ProcessResult r = plat::runProcess(
        {plat::programDirectory() + "tecora-sample", "--out", scratch, "--scale", "100"},
        3600 * 1000);
    if (!r.started || r.exitCode != 0)
        die("tecora-sample failed; give --catalogue DIR");
    fs::remove_all(dir, ec);
    fs::rename(scratch, dir, ec);
    if (ec)
        die("cannot move the catalogue into " + dir);
    return dir;
}

// The largest parts list on the current disc: the lists are runs of records whose keys share
// their first characters, so one jump per list finds them all.
void findLargestList(TDatabase& database) {
    CursorModplst whole(database.Modplst());
    whole.SelectAll();
    const std::uint32_t count = whole.Count();
    std::uint32_t best = 0;
    for (std::uint32_t at = 0; at < count;) {
        if (!whole.SetPosition(at) || !whole.Next())
            die("cannot read the parts lists");
        std::string key = std::string(whole.TextField(0)).substr(0, parts1::MANUAL_KEY_LENGTH);
        std::uint32_t end = whole.PositionOf((key + "\x7F").c_str());
        if (end <= at)
            end = at + 1;
        if (end - at > best && key.size() == parts1::MANUAL_KEY_LENGTH) {
            best = end - at;
            g_listKey = key;
        }
        at = end;
    }
    if (best == 0)
        die("the catalogue has no parts lists");
}

void readDescriptions(TDatabase& database) {
    CursorModplst list(database.Modplst());
    if (!list.Select(g_listKey.c_str()))
        die("cannot select the list " + g_listKey);
    list.SetPosition(0);
    while (list.ReadAhead(parts1::READ_AHEAD_FULL, 0))
        g_descriptions.emplace_back(list.TextField(5));
}

void ScanFirst(benchmark::State& state) {
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rules = std::make_unique<parts1::TPartsCriteria>(g_manager->Database());
        rules->SelectProduct(g_listKey, "");
        rules->SetScope(parts1::Scope::Full);
        state.ResumeTiming();
        rules->Search(parts1::Criterion::Description, WORD);
        hits = rules->RowCount();
        state.PauseTiming();
        rules.reset();
        state.ResumeTiming();
    }
    if (hits != g_hits)
        state.SkipWithError("the scan and the in-memory limit disagree");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_descriptions.size()));
}

void ScanAgain(benchmark::State& state) {
    parts1::TPartsCriteria rules(g_manager->Database());
    rules.SelectProduct(g_listKey, "");
    rules.SetScope(parts1::Scope::Full);
    rules.Search(parts1::Criterion::Description, WORD);
    for (auto _ : state) {
        rules.Search(parts1::Criterion::Description, WORD);
        benchmark::DoNotOptimize(rules.RowCount());
    }
    if (rules.RowCount() != g_hits)
        state.SkipWithError("the scan and the in-memory limit disagree");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_descriptions.size()));
}

void InMemory(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint32_t> rows;
        for (std::size_t i = 0; i < g_descriptions.size(); ++i)
            if (parts1::Matches(g_descriptions[i], WORD, false))
                rows.push_back(static_cast<std::uint32_t>(i));
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_descriptions.size()));
}

} // namespace

int main(int argc, char** argv) {
    std::string catalogue;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--catalogue" && i + 1 < argc)
            catalogue = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (catalogue.empty())
        catalogue = cachedCatalogue();
    ::setenv("KORDATA_CONFIG", "", 1);

    // The largest list over the discs; the disc that holds it is the one the scans read.
    std::string bestDisc;
    std::size_t bestSize = 0;
    std::string bestKey;
    for (int d = 1; plat::fileExists(catalogue + "/disc" + std::to_string(d) + "/INFO.QZL"); ++d) {
        const std::string disc = catalogue + "/disc" + std::to_string(d);
        ::setenv("KORDATA_DISCS", disc.c_str(), 1);
        g_manager = std::make_unique<TDataManagerApiLocal>(0);
        g_manager->Start();
        g_listKey.clear();
        g_descriptions.clear();
        findLargestList(g_manager->Database());
        readDescriptions(g_manager->Database());
        if (g_descriptions.size() > bestSize) {
            bestSize = g_descriptions.size();
            bestDisc = disc;
            bestKey = g_listKey;
        }
        g_manager.reset();
    }
    if (bestDisc.empty())
        die("no disc with an INFO.QZL in " + catalogue);
    ::setenv("KORDATA_DISCS", bestDisc.c_str(), 1);
    g_manager = std::make_unique<TDataManagerApiLocal>(0);
    g_manager->Start();
    g_listKey = bestKey;
    g_descriptions.clear();
    readDescriptions(g_manager->Database());
    for (const std::string& d : g_descriptions)
        g_hits += parts1::Matches(d, WORD, false) ? 1 : 0;
    std::printf("largest parts list: %s on %s, %zu parts, %d with \"%s\"\n", g_listKey.c_str(),
                bestDisc.c_str(), g_descriptions.size(), g_hits, WORD);

    for (auto* b : {benchmark::RegisterBenchmark("InMemory", InMemory),
                    benchmark::RegisterBenchmark("ScanFirst", ScanFirst),
                    benchmark::RegisterBenchmark("ScanAgain", ScanAgain)})
        b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double memory = reporter.median("InMemory");
    std::printf("\n%-34s %12s %10s\n", "scan of \"cap\"", "median", "vs memory");
    std::printf("%-34s %12s %10s\n", "in-memory limit (vector)", bench::figure(memory).c_str(),
                "1.00x");
    std::printf("%-34s %12s %10s\n", "first scan of the product",
                bench::figure(reporter.median("ScanFirst")).c_str(),
                bench::ratio(reporter.median("ScanFirst"), memory).c_str());
    std::printf("%-34s %12s %10s   (target <= 2x)\n", "scan again (typing on)",
                bench::figure(reporter.median("ScanAgain")).c_str(),
                bench::ratio(reporter.median("ScanAgain"), memory).c_str());
    g_manager.reset();
    return 0;
}
