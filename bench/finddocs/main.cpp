// Find in documents on the scale-100 sample catalogue: a word, a phrase and a prefix query
// through SA_FindText (libkordata.so loaded as the application loads it, local discs), each
// beside a linear scan of the same pages' texts held in memory (every page looked at, the
// query's words found in it without regard to case), and beside `pdftotext | grep` over the
// discs' PDF files, one run each (poppler-utils; the column is left out with a note when
// pdftotext is missing). Medians of the same run; the ratios are the scan's and pdftotext's
// time over the engine's. Targets: each query at most 20 ms and at least 100 times quicker
// than the scan.
//
//   bench_finddocs [--catalogue DIR] [--cache DIR] [--no-pdftotext] [benchmark options]
//
// Without --catalogue the catalogue of the cache ($XDG_CACHE_HOME/tecora/bench or
// ~/.cache/tecora/bench, sample-scale-100) is used; when it is missing or was made before its
// discs carried the text index, it is made anew with tecora-sample --scale 100, and the time
// that took is printed.
#include "bench/common/catalogue.h"
#include "bench/engine/report.h"
#include "bench/engine/workload.h"
#include "engine/kordata.h"
#include "engine/sqlite.h"
#include "plat/dynlib.h"
#include "plat/paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double TARGET_US = 20000;
constexpr double TARGET_RATIO = 100;
constexpr int MAX_HITS = 200;

struct Page {
    std::string text; // lower case (ASCII), as the scan compares it
};

std::vector<Page> g_pages;
std::vector<std::string> g_files; // every PDF file of the discs
decltype(&::SA_FindText) g_find = nullptr;
int g_h = 0;

bool hasTextIndex(const std::string& disc) {
    kordata::sql::Connection db;
    std::string error;
    if (!db.openReadOnly(disc + "/KORDATA.DB", error))
        return false;
    kordata::sql::Statement s(db.handle(),
                              "SELECT value FROM kordata_meta WHERE key = 'text_version'");
    return s.valid() && s.step();
}

std::vector<std::string> discsOf(const std::string& catalogue) {
    std::vector<std::string> discs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(catalogue, ec))
        if (fs::exists(entry.path() / "INFO.QZL"))
            discs.push_back(entry.path().string());
    std::sort(discs.begin(), discs.end());
    return discs;
}

// The pages' texts and the PDF files of the discs, read from their text indexes.
bool loadTexts(const std::vector<std::string>& discs) {
    for (const std::string& disc : discs) {
        kordata::sql::Connection db;
        std::string error;
        if (!db.openReadOnly(disc + "/KORDATA.DB", error))
            return false;
        kordata::sql::Statement pages(db.handle(), "SELECT body FROM kordata_text ORDER BY rowid");
        while (pages.step()) {
            std::string text(pages.blob(0));
            for (char& c : text)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            g_pages.push_back(Page{std::move(text)});
        }
        kordata::sql::Statement files(db.handle(),
                                      "SELECT file FROM kordata_text_docs ORDER BY doc");
        while (files.step())
            g_files.push_back(disc + "/" + std::string(files.blob(0)));
        if (!pages.done() || !files.done())
            return false;
    }
    return !g_pages.empty();
}

bool wordStart(const std::string& text, std::size_t at) {
    if (at == 0)
        return true;
    unsigned char c = static_cast<unsigned char>(text[at - 1]);
    return !(std::isalnum(c) || c >= 0x80);
}

bool wordEnd(const std::string& text, std::size_t end) {
    if (end >= text.size())
        return true;
    unsigned char c = static_cast<unsigned char>(text[end]);
    return !(std::isalnum(c) || c >= 0x80);
}

// Whether text holds needle as a whole word (or, with prefix, as the start of one).
bool holds(const std::string& text, const std::string& needle, bool prefix) {
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        if (wordStart(text, at) && (prefix || wordEnd(text, at + needle.size())))
            return true;
    return false;
}

struct Query {
    const char* name;
    const char* query;  // as a user types it
    const char* needle; // what the scan and grep look for (lower case)
    bool prefix;
    std::uint32_t engineFound = 0, scanFound = 0;
};

// The page's search (at most MAX_HITS hits, each with its document and snippet), or the best
// page alone (every match still ranked, one snippet made).
std::uint32_t engineSearch(const Query& q, int maxHits = MAX_HITS) {
    static std::vector<SA_TEXTHIT> hits(MAX_HITS);
    int count = 0;
    if (g_find(g_h, q.query, 0, "", hits.data(), maxHits, &count) < 0)
        return 0;
    return static_cast<std::uint32_t>(count);
}

std::uint32_t scan(const Query& q) {
    std::uint32_t found = 0;
    for (const Page& p : g_pages)
        found += holds(p.text, q.needle, q.prefix) ? 1 : 0;
    return found;
}

// pdftotext over every file, its output through grep; the time of one run, in microseconds,
// or -1 when it cannot run.
double pdftotextGrep(const Query& q) {
    const fs::path list =
        fs::temp_directory_path() / ("bench-finddocs-" + std::to_string(::getpid()));
    {
        std::FILE* out = std::fopen(list.c_str(), "w");
        if (out == nullptr)
            return -1;
        for (const std::string& f : g_files)
            std::fprintf(out, "%s\n", f.c_str());
        std::fclose(out);
    }
    std::string pattern =
        q.prefix ? std::string("\\b") + q.needle : std::string("\\b") + q.needle + "\\b";
    std::string command = "while IFS= read -r f; do pdftotext -q \"$f\" - ; done < '" +
                          list.string() + "' | grep -ci '" + pattern + "' > /dev/null";
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    fs::remove(list, ec);
    return rc == -1 ? -1 : us;
}

} // namespace

int main(int argc, char** argv) {
    std::string catalogue, cache = bench::defaultCache();
    bool withPdftotext = true;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--catalogue" && i + 1 < argc)
            catalogue = argv[++i];
        else if (arg == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (arg == "--no-pdftotext")
            withPdftotext = false;
        else
            rest.push_back(argv[i]);
    }
    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());

    if (catalogue.empty())
        catalogue = bench::ScaleCatalogue(cache, "bench_finddocs", [](const std::string& done) {
            std::vector<std::string> discs = discsOf(done);
            return !discs.empty() && hasTextIndex(discs.front());
        });
    std::vector<std::string> discs = discsOf(catalogue);
    if (discs.empty() || !loadTexts(discs)) {
        std::fprintf(stderr, "bench_finddocs: no disc with a text index in %s\n",
                     catalogue.c_str());
        return 1;
    }
    std::string discList;
    for (const std::string& d : discs)
        discList += (discList.empty() ? "" : ":") + d;
    ::setenv("KORDATA_DISCS", discList.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);

    std::string error;
    auto library = plat::DynamicLibrary::load("kordata.dll", error);
    if (!library) {
        std::fprintf(stderr, "bench_finddocs: %s\n", error.c_str());
        return 1;
    }
    auto open = library->resolveAs<decltype(&::SA_OpenApplication)>("SA_OpenApplication");
    auto close = library->resolveAs<decltype(&::SA_CloseApplication)>("SA_CloseApplication");
    g_find = library->resolveAs<decltype(&::SA_FindText)>("SA_FindText");
    if (open == nullptr || close == nullptr || g_find == nullptr ||
        open(&g_h, "", "", "", "KORA", "") < 0) {
        std::fprintf(stderr, "bench_finddocs: the engine cannot be opened or has no SA_FindText\n");
        return 1;
    }

    std::vector<Query> queries = {
        {"Word", "capacitor", "capacitor", false},
        {"Phrase", "\"loses capacity\"", "loses capacity", false},
        {"Prefix", "adjust*", "adjust", true},
    };
    for (Query& q : queries) {
        q.engineFound = engineSearch(q);
        q.scanFound = scan(q);
        if (q.engineFound == 0 || q.scanFound == 0) {
            std::fprintf(stderr, "bench_finddocs: %s finds nothing (engine %u, scan %u)\n", q.name,
                         q.engineFound, q.scanFound);
            close(&g_h);
            return 1;
        }
    }
    std::printf("%zu discs, %zu pages with text, %zu PDF files; %s\n\n", discs.size(),
                g_pages.size(), g_files.size(), catalogue.c_str());

    for (const Query& q : queries)
        for (const char* way : {"_engine", "_best", "_scan"})
            benchmark::RegisterBenchmark((std::string(q.name) + way).c_str(),
                                         [&q, way](benchmark::State& state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(
                                                     way[1] == 'e'   ? engineSearch(q)
                                                     : way[1] == 'b' ? engineSearch(q, 1)
                                                                     : scan(q));
                                         })
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const bool pdftotext = withPdftotext && std::system("command -v pdftotext > /dev/null") == 0;
    std::vector<double> grep;
    for (const Query& q : queries)
        grep.push_back(pdftotext ? pdftotextGrep(q) : -1);

    std::printf("\n%-7s %6s %7s %12s %12s %12s %9s %14s %9s  %s\n", "query", "hits", "pages",
                "engine", "best page", "scan", "ratio", "pdftotext|grep", "ratio", "target");
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        double engine = reporter.median(std::string(q.name) + "_engine");
        double best = reporter.median(std::string(q.name) + "_best");
        double base = reporter.median(std::string(q.name) + "_scan");
        bool met = engine >= 0 && engine <= TARGET_US && base >= engine * TARGET_RATIO;
        std::printf("%-7s %6u %7u %12s %12s %12s %9s %14s %9s  %s\n", q.name, q.engineFound,
                    q.scanFound, bench::figure(engine).c_str(), bench::figure(best).c_str(),
                    bench::figure(base).c_str(), bench::ratio(base, engine).c_str(),
                    bench::figure(grep[i]).c_str(), bench::ratio(grep[i], engine).c_str(),
                    met ? "met (20 ms, 100x)" : "missed (20 ms, 100x)");
    }
    if (!pdftotext)
        std::printf("\npdftotext|grep: %s\n", withPdftotext ? "pdftotext is missing (poppler-utils)"
                                                            : "left out (--no-pdftotext)");
    std::printf("\nhits: what the engine gives (at most %d); pages: the pages the scan finds; "
                "best page: the engine asked for one hit. The ratios: the scan's and "
                "pdftotext's time over the engine's.\n",
                MAX_HITS);
    std::uint64_t bytes = 0;
    for (const Page& p : g_pages)
        bytes += p.text.size();
    std::printf("text scanned: %.1f MB\n", static_cast<double>(bytes) / 1e6);
    close(&g_h);
    return 0;
}
