// The annotation check of a keystroke in the product search: each change of the current item
// asks whether the item has notes. Three ways on one notes file of a few thousand notes, in one
// run: the baseline as the check was made before (a store opened for each check, then one
// lookup per note number, each statement prepared again), a store opened for each check with
// the one range query, and the kept check (TNoteCheck). The items are what typing model
// numbers publishes: every prefix of a model, most of them without notes.
#include "bench/engine/report.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/profile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int MODELS = 2000;
constexpr int NOTES_PER_MODEL = 2;

std::string g_path;
std::vector<std::string> g_items;

std::string model(int i) {
    return "KV-" + std::to_string(1000 + i);
}

// The check as it was: open the store, look up item#0 to item#99 one by one.
bool checkBefore(const std::string& item) {
    TNoteTree store(g_path, true, true);
    if (!store.IsOpen())
        return false;
    notes::SetCurrentKey(item);
    notes::MarkChecked();
    for (int n = 0; n < MAX_NOTES; ++n) {
        if (store.Contains(NoteKey(item, n))) {
            notes::ShowIndicator(1);
            if (plat::ProfileFile(plat::koraIniPath()).readInt("Settings", "BEEP", 1) != 0)
                plat::beep();
            return true;
        }
    }
    notes::ShowIndicator(0);
    return false;
}

bool checkOpening(const std::string& item) {
    notes::SetCurrentKey(item);
    return TNoteTree(g_path, true, true).Check();
}

TNoteCheck g_kept;

bool checkKept(const std::string& item) {
    notes::SetCurrentKey(item);
    return g_kept.Check(g_path).value_or(false);
}

template <bool (*check)(const std::string&)> void Check(benchmark::State& state) {
    std::size_t next = 0;
    int annotated = 0;
    for (auto _ : state) {
        annotated += check(g_items[next]) ? 1 : 0;
        next = (next + 1) % g_items.size();
    }
    benchmark::DoNotOptimize(annotated);
    state.SetItemsProcessed(state.iterations());
}

// The notes file: the schema as a store makes it, the notes written in one transaction.
bool makeNotesFile() {
    if (!TNoteTree(g_path, false, false).IsOpen())
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(g_path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO notes (key, value) VALUES (?1, ?2)", -1, &put, nullptr);
    const std::string text = "Powerless set\tJo Smith\t01.02.2024\t8\t" + std::string(160, 'n');
    bool ok = put != nullptr;
    for (int i = 0; ok && i < MODELS; ++i) {
        for (int n = 0; ok && n < NOTES_PER_MODEL; ++n) {
            std::string key = NoteKey(model(i), n * 7);
            sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_blob(put, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            ok = sqlite3_step(put) == SQLITE_DONE;
            sqlite3_reset(put);
        }
    }
    sqlite3_finalize(put);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);

    char dir[] = "/tmp/bench-notes-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        std::perror("bench_notes: mkdtemp");
        return 1;
    }
    ::setenv("TECORA_INI_DIR", dir, 1); // KORA.INI of its own: BEEP as by default
    g_path = std::string(dir) + "/KORANOTE.DAT";
    if (!makeNotesFile()) {
        std::fprintf(stderr, "bench_notes: cannot make %s\n", g_path.c_str());
        return 1;
    }
    for (int i = 0; i < MODELS; i += 97) {
        std::string m = model(i);
        for (std::size_t length = 1; length <= m.size(); ++length)
            g_items.push_back(m.substr(0, length));
    }
    // The ways must agree before their times mean anything.
    for (const std::string& item : g_items) {
        bool before = checkBefore(item);
        if (checkOpening(item) != before || checkKept(item) != before) {
            std::fprintf(stderr, "bench_notes: the checks disagree on %s\n", item.c_str());
            return 1;
        }
    }
    std::printf("notes file: %d notes of %d models; %zu items checked in turn\n\n",
                MODELS * NOTES_PER_MODEL, MODELS, g_items.size());

    struct Way {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Way ways[] = {
        {"Check_before", Check<checkBefore>},
        {"Check_open_range", Check<checkOpening>},
        {"Check_kept", Check<checkKept>},
    };
    for (const Way& way : ways)
        benchmark::RegisterBenchmark(way.name, way.run)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double before = reporter.median("Check_before");
    std::printf("\nMedians of one check (the baseline: a store opened, 100 lookups at most):\n");
    std::printf("%-18s %12s %14s\n", "way", "median", "baseline / way");
    for (const Way& way : ways) {
        double us = reporter.median(way.name);
        std::printf("%-18s %12s %14s\n", way.name, bench::figure(us).c_str(),
                    bench::ratio(before, us).c_str());
    }
    g_kept.Close();
    std::filesystem::remove_all(dir);
    return 0;
}
