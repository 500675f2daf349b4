// The parts master page's searches on the scale-100 sample catalogue (about a million master
// records): the description search "power cord" (value "$POWER$CORD*$" on the description
// index) and the wildcard search "12*" (value "$12*$" on the part-number index), each made as
// the page makes it (the page's cursor over the data manager's tables, the search, the count
// and the first page of rows read for the list), beside the in-memory limit: a linear scan of
// the same index texts held in a std::vector<std::string>. "12*" finds nothing in the sample
// (its part numbers start with other digits), so "*12*" (value "$*12*$", every number that
// holds "12") and "10*" (value "$10*$", a prefix the sample's numbers have) are measured
// beside it. Results are not memoised by the engine, so every search is evaluated. Target:
// 50 ms a search.
//
//   bench_partsmaster [--catalogue DIR] [--cache DIR] [benchmark options]
//
// Without --catalogue the catalogue is made once with tecora-sample --scale 100 in the cache
// directory ($XDG_CACHE_HOME/tecora/bench or ~/.cache/tecora/bench) and used again after.
#include "bench/common/catalogue.h"
#include "bench/engine/report.h"
#include "bench/engine/workload.h"
#include "data/cursors.h"
#include "data/database.h"
#include "data/datamgr.h"
#include "pages/parts/partsmaster.h"
#include "plat/paths.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rows the list reads after a search: its first visible page.
constexpr int VISIBLE_ROWS = 30;
constexpr double TARGET_US = 50000;

struct Search {
    const char* name;
    const char* index; // engine name
    std::string value;
    bool exact = false;
    std::vector<std::string>* texts = nullptr;
    std::uint32_t count = 0;
};

std::unique_ptr<TDataManagerApiLocal> g_manager;
std::vector<std::string> g_descriptionTerms; // one per own record, as the description index
std::vector<std::string> g_numberTerms;      // one per record, as the part-number index
std::vector<Search> g_searches;

// The disc directories of a catalogue: itself when it is a disc, else the discs inside it.
std::string discList(const std::string& catalogue) {
    if (fs::exists(catalogue + "/INFO.QZL"))
        return catalogue;
    std::vector<std::string> discs;
    for (const auto& entry : fs::directory_iterator(catalogue))
        if (entry.is_directory() && fs::exists(entry.path() / "INFO.QZL"))
            discs.push_back(entry.path().string());
    std::sort(discs.begin(), discs.end());
    std::string list;
    for (const std::string& d : discs)
        list += (list.empty() ? "" : ":") + d;
    return list;
}

// The texts the two indexes hold, read from the master through a cursor: the part number
// upper-cased without '-', blanks and '/' in '$'; the description of each own record (not a
// replacement's) with every blank . - , / made '$', upper-cased, in '$'.
void readTexts(TDatabase& database) {
    CursorPrtmstr parts(database.Prtmstr());
    parts.SelectAll();
    const std::uint32_t n = parts.Count();
    g_numberTerms.reserve(n);
    g_descriptionTerms.reserve(n);
    parts.SetPosition(0);
    for (std::uint32_t r = 0; r < n; ++r) {
        if (!parts.ReadAhead(199, 0))
            break;
        g_numberTerms.push_back(Pattern(parts.TextField(0), true, true));
        if (parts.Flag(0))
            continue;
        std::string term = "$";
        for (const char* p = parts.TextField(2); *p != '\0'; ++p) {
            char c = *p;
            bool gap = c == ' ' || c == '.' || c == '-' || c == ',' || c == '/';
            term += gap ? '$' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        g_descriptionTerms.push_back(term + "$");
    }
}

// '*' matches any run of characters; every other character stands for itself.
bool matches(const std::string& text, const std::string& pattern) {
    std::size_t t = 0, p = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::uint32_t scanCount(const Search& s) {
    std::uint32_t found = 0;
    for (const std::string& text : *s.texts)
        found += matches(text, s.value) ? 1 : 0;
    return found;
}

// The search as the page makes it, then the rows the list shows first.
std::uint32_t cursorSearch(CursorPrtmstr& parts, const Search& s) {
    if (!parts.SearchWildcard(s.index, s.value.c_str(), s.exact, false))
        return 0;
    parts.SetPosition(0);
    for (int row = 0; row < VISIBLE_ROWS && parts.ReadAhead(VISIBLE_ROWS - 1 - row, VISIBLE_ROWS);
         ++row)
        benchmark::DoNotOptimize(parts.TextField(0));
    return parts.Count();
}

void Cursor(benchmark::State& state, const Search* s) {
    CursorPrtmstr parts(g_manager->Database().Prtmstr());
    for (auto _ : state)
        benchmark::DoNotOptimize(cursorSearch(parts, *s));
}

void Scan(benchmark::State& state, const Search* s) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scanCount(*s));
}

} // namespace

int main(int argc, char** argv) {
    std::string catalogue, cache = bench::defaultCache();
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--catalogue" && i + 1 < argc)
            catalogue = argv[++i];
        else if (arg == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());

    if (catalogue.empty())
        catalogue = bench::ScaleCatalogue(cache, "bench_partsmaster");
    const std::string discs = discList(catalogue);
    if (discs.empty()) {
        std::fprintf(stderr, "bench_partsmaster: no disc in %s\n", catalogue.c_str());
        return 1;
    }
    ::setenv("KORDATA_DISCS", discs.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_MEMO_BYTES", "0", 1);
    g_manager = std::make_unique<TDataManagerApiLocal>(0);
    g_manager->Start();
    TDatabase& database = g_manager->Database();
    readTexts(database);
    if (g_numberTerms.empty()) {
        std::fprintf(stderr, "bench_partsmaster: the parts master of %s is empty\n",
                     catalogue.c_str());
        g_manager.reset();
        return 1;
    }

    partsmaster::DescriptionQuery words = partsmaster::DescriptionValue("power cord", false, false);
    g_searches = {
        {"Description", "38", words.value, words.exact, &g_descriptionTerms},
        {"Wildcard", "36", partsmaster::WildcardValue("12*"), false, &g_numberTerms},
        // The sample's part numbers start with other digits, so "12*" finds none there (the
        // page says so): "*12*", every number holding "12", is the wildcard search that finds.
        {"WildcardAny", "36", partsmaster::WildcardValue("*12*"), false, &g_numberTerms},
        // The same prefix search on a prefix the sample's numbers have (its resistors).
        {"WildcardPre", "36", partsmaster::WildcardValue("10*"), false, &g_numberTerms},
    };
    // The two ways must agree before their times mean anything.
    for (Search& s : g_searches) {
        CursorPrtmstr parts(database.Prtmstr());
        s.count = cursorSearch(parts, s);
        std::uint32_t scanned = scanCount(s);
        if (s.count != scanned) {
            std::fprintf(stderr, "bench_partsmaster: %s %s: the cursor finds %u, the scan %u\n",
                         s.name, s.value.c_str(), s.count, scanned);
            g_manager.reset();
            return 1;
        }
    }
    std::printf("parts master: %zu records (%zu described); %s\n\n", g_numberTerms.size(),
                g_descriptionTerms.size(), catalogue.c_str());

    for (const Search& s : g_searches) {
        for (bool cursor : {true, false})
            benchmark::RegisterBenchmark(
                (std::string(s.name) + (cursor ? "_cursor" : "_scan")).c_str(),
                [&s, cursor](benchmark::State& state) {
                    cursor ? Cursor(state, &s) : Scan(state, &s);
                })
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
    }
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-12s %-16s %9s %12s %12s %8s  %s\n", "search", "value", "found", "cursor",
                "scan", "ratio", "target 50 ms");
    for (const Search& s : g_searches) {
        double cursor = reporter.median(std::string(s.name) + "_cursor");
        double scan = reporter.median(std::string(s.name) + "_scan");
        std::printf("%-12s %-16s %9u %12s %12s %8s  %s\n", s.name, s.value.c_str(), s.count,
                    bench::figure(cursor).c_str(), bench::figure(scan).c_str(),
                    bench::ratio(cursor, scan).c_str(),
                    cursor < 0            ? "-"
                    : cursor <= TARGET_US ? "met"
                                          : "missed");
    }
    g_manager.reset();
    return 0;
}
