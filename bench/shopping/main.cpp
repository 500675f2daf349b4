// Loading the shopping list: shopfile::Load on a file of 10 000 lines, sorted by part number and
// by date, beside the in-memory limit of the same work (the lines already split into a vector of
// strings, then keyed, collated and sorted), in the same run. The lines are what a busy workshop
// writes: a few thousand part numbers, many ordered more than once, over a year of dates, some
// with long comments.
#include "bench/engine/report.h"
#include "pages/parts/shopfile.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int LINES = 10000;

std::string g_path;
std::vector<std::string> g_lines;

void makeLines() {
    std::mt19937 random(4711);
    for (int i = 0; i < LINES; ++i) {
        char part[16], date[16];
        std::snprintf(part, sizeof part, "%d%03d%03d%02d", 1 + int(random() % 9),
                      int(random() % 1000), int(random() % 3 * 100), int(random() % 100));
        std::snprintf(date, sizeof date, "2024/%02d/%02d", 1 + int(random() % 12),
                      1 + int(random() % 28));
        std::string comment = random() % 4 == 0 ? std::string(20 + random() % 200, 'c') : "";
        g_lines.push_back(std::string(part) + "\t" + std::to_string(1 + random() % 9) +
                          "\tFUSE 2A T 250V\t" + comment + "\t" + date + "\tTechnician " +
                          std::to_string(random() % 8));
    }
}

template <shopfile::SortBy BY> void LoadFile(benchmark::State& state) {
    long total = 0;
    for (auto _ : state)
        total += shopfile::Load(g_path, BY).total;
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * LINES);
}

template <shopfile::SortBy BY> void SortInMemory(benchmark::State& state) {
    long total = 0;
    for (auto _ : state) {
        std::vector<std::string> lines = g_lines;
        total += shopfile::SortLines(std::move(lines), BY).total;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * LINES);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    char dir[] = "/tmp/bench-shopping-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        std::perror("bench_shopping: mkdtemp");
        return 1;
    }
    g_path = std::string(dir) + "/SHOPPING.TXT";
    makeLines();
    for (const std::string& line : g_lines)
        if (!shopfile::Append(g_path, line)) {
            std::fprintf(stderr, "bench_shopping: cannot write %s\n", g_path.c_str());
            return 1;
        }
    // Both ways must give the same list before their times mean anything.
    if (shopfile::Load(g_path, shopfile::SortBy::Date).entries.size() != g_lines.size() ||
        shopfile::Load(g_path, shopfile::SortBy::Date).total !=
            shopfile::SortLines(g_lines, shopfile::SortBy::Date).total) {
        std::fprintf(stderr, "bench_shopping: the file does not hold the lines\n");
        return 1;
    }
    std::printf("shopping list: %d lines, %ju bytes\n\n", LINES,
                static_cast<std::uintmax_t>(std::filesystem::file_size(g_path)));

    struct Way {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Way ways[] = {
        {"Memory_by_part", SortInMemory<shopfile::SortBy::PartNumber>},
        {"Load_by_part", LoadFile<shopfile::SortBy::PartNumber>},
        {"Memory_by_date", SortInMemory<shopfile::SortBy::Date>},
        {"Load_by_date", LoadFile<shopfile::SortBy::Date>},
    };
    for (const Way& way : ways)
        benchmark::RegisterBenchmark(way.name, way.run)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedians of one load of %d lines (target: 50 ms):\n", LINES);
    std::printf("%-16s %12s %16s\n", "sort", "file load", "load / in-memory");
    for (std::size_t i = 0; i < std::size(ways); i += 2) {
        double memory = reporter.median(ways[i].name);
        double load = reporter.median(ways[i + 1].name);
        std::printf("%-16s %12s %16s\n", i == 0 ? "by part number" : "by date",
                    bench::figure(load).c_str(), bench::ratio(load, memory).c_str());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
