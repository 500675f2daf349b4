// The service page's searches on the scale-100 sample catalogue (100 000 bulletins), each
// beside the same work done directly in SQLite in the same run:
// - the four-criteria data-set search (model, reference, text and symptom, values taken from
//   one bulletin's terms so that it finds something) made by SearchDataSet, beside the
//   intersection of the four terms' positions in a plain terms table;
// - the text search with a wildcard (a word prefix and '*') on the text index, beside an FTS5
//   prefix query over a table of the same words per bulletin;
// - the local word test over 10 000 local tips: the tips are stored in a temporary
//   KORATIP.DAT, their summaries read back as the page reads them, and SearchLocal run with the
//   text criterion "supply" over records held in memory (so that the word test, not the file,
//   is measured), beside a plain loop that looks for the same word in the same texts;
// - opening the troubleshooting guide on its largest chart (the most steps): the chart read,
//   Start and the first step shown with its options and the first option's document, beside
//   reading the same rows from plain tables.
// The baseline tables are built from the first disc's store in a temporary database at start.
// Targets: every search 50 ms and not slower than its baseline (opening the guide 50 ms); the
// local test 20 ms.
//
//   bench_repair [--catalogue DIR] [--cache DIR] [benchmark options]
//
// Without --catalogue the catalogue is made once with tecora-sample --scale 100 in the cache
// directory ($XDG_CACHE_HOME/tecora/bench or ~/.cache/tecora/bench) and used again after.
#include "bench/common/catalogue.h"
#include "bench/engine/report.h"
#include "bench/engine/workload.h"
#include "data/cursors.h"
#include "data/database.h"
#include "data/datamgr.h"
#include "engine/discstore.h"
#include "engine/sqlite.h"
#include "engine/termchunk.h"
#include "notes/tiptree.h"
#include "pages/repair/flows.h"
#include "pages/repair/service.h"
#include "plat/paths.h"
#include "plat/util.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t TIPS = 10000;
constexpr double LOCAL_TARGET_US = 20000;
constexpr double SEARCH_TARGET_US = 50000;
// The bulletin whose terms make the data-set search's values.
constexpr std::uint32_t PROBE = 12345;
constexpr const char* WORD = "supply";

std::vector<TTipRef> g_tips;
std::map<std::string, std::string> g_records; // reference -> record text
std::vector<std::string> g_texts;             // subject and text of each tip, in tip order
service::Criteria g_criteria;

// A deterministic tip: every seventh mentions the word, the others a near miss ("supplying").
TTipRecord makeTip(std::size_t i) {
    TTipRecord r;
    r.subject = "Tip " + std::to_string(i) + (i % 7 == 0 ? " power supply" : " no picture");
    r.iris = std::to_string(100 + i % 90);
    r.date = "20260101";
    r.userName = "Workshop";
    r.models = "TV-" + std::to_string(i % 300) + "\nTV-" + std::to_string(i % 301);
    r.text = "Symptom: set dead after " + std::to_string(i % 50) +
             " minutes.\r\nDiagnosis: the supplying line " + std::to_string(i) +
             " is open.\r\nRemedy: replace the fuse.";
    return r;
}

bool makeTips(const std::string& path) {
    TTipTree tree(path, false);
    if (!tree.IsOpen())
        return false;
    for (std::size_t i = 0; i < TIPS; ++i) {
        char reference[TIP_KEY_LENGTH + 1];
        std::snprintf(reference, sizeof reference, "L%07zu", i);
        if (!tree.Store(reference, makeTip(i).Join()))
            return false;
    }
    return true;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The plain loop: the word, in capitals, between non-letters of the capitalised text.
std::size_t loopCount() {
    const std::string word = upper(WORD);
    std::size_t found = 0;
    for (const std::string& text : g_texts) {
        const std::string t = upper(text);
        for (std::size_t at = t.find(word); at != std::string::npos; at = t.find(word, at + 1)) {
            bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(t[at - 1]));
            std::size_t end = at + word.size();
            bool after = end == t.size() || !std::isalnum(static_cast<unsigned char>(t[end]));
            if (before && after) {
                ++found;
                break;
            }
        }
    }
    return found;
}

std::size_t localCount() {
    service::TipBits bits =
        service::SearchLocal(g_tips, g_criteria, [](const char* ref) -> std::optional<std::string> {
            auto it = g_records.find(ref);
            if (it == g_records.end())
                return std::nullopt;
            return it->second;
        });
    return bits.Count();
}

// The disc directories of a catalogue, sorted: itself when it is a disc, else the discs in it.
std::vector<std::string> discsOf(const std::string& catalogue) {
    if (fs::exists(catalogue + "/INFO.QZL"))
        return {catalogue};
    std::vector<std::string> discs;
    for (const auto& entry : fs::directory_iterator(catalogue))
        if (entry.is_directory() && fs::exists(entry.path() / "INFO.QZL"))
            discs.push_back(entry.path().string());
    std::sort(discs.begin(), discs.end());
    return discs;
}

std::unique_ptr<TDataManagerApiLocal> g_manager;
kordata::sql::Connection g_baseline;
service::Criteria g_dataSet, g_textSearch;
std::string g_ftsQuery;
// The baseline of the data-set search: the positions of the four criteria's terms, intersected.
constexpr const char* DATA_SET_SQL =
    "SELECT count(*) FROM (SELECT pos FROM terms WHERE idx=?1 AND term GLOB ?2"
    " INTERSECT SELECT pos FROM terms WHERE idx=?3 AND term GLOB ?4"
    " INTERSECT SELECT pos FROM terms WHERE idx=?5 AND term GLOB ?6"
    " INTERSECT SELECT pos FROM terms WHERE idx=?7 AND term GLOB ?8)";
std::unique_ptr<kordata::sql::Statement> g_dataSetQuery, g_textQuery;

// The terms of an index as the store holds them, each with the positions it selects.
bool scanTerms(
    kordata::DiscStore& store, const kordata::StoredTable& index,
    const std::function<bool(std::string_view, const std::vector<std::uint32_t>&)>& visit) {
    std::vector<std::uint32_t> positions;
    return store.scanChunks(index, std::nullopt, [&](std::string_view bytes) {
        auto chunk = kordata::TermChunkView::open(bytes);
        for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
            positions.clear();
            if (!chunk->appendPositions(i, 0xFFFFFFFF, positions) ||
                !visit(chunk->term(i), positions))
                return false;
        }
        return chunk.has_value();
    });
}

bool prepareFlows(kordata::DiscStore& store);

// A term "$TEXT$" as the criterion's typed text.
std::string typedOf(std::string_view term) {
    if (term.size() >= 2 && term.front() == '$' && term.back() == '$')
        term = term.substr(1, term.size() - 2);
    return std::string(term);
}

// Builds the baseline tables from the first disc's store in a temporary database: terms of
// the four criteria's indexes, and one row of text-index words per bulletin for FTS5. Sets the
// criteria from the terms of bulletin PROBE: the model, reference and symptom exactly, the text
// as the first letters of its word and '*'.
bool prepareBaseline(const std::string& disc, const std::string& path) {
    std::string error;
    auto store = kordata::DiscStore::open(disc + "/KORDATA.DB", error);
    if (!store) {
        std::fprintf(stderr, "bench_repair: %s\n", error.c_str());
        return false;
    }
    TDatabase& database = g_manager->Database();
    if (!g_baseline.create(path, error) ||
        !g_baseline.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                         "CREATE TABLE terms(idx TEXT NOT NULL, term TEXT NOT NULL, pos INTEGER);"
                         "CREATE VIRTUAL TABLE words USING fts5(body);"))
        return false;
    kordata::sql::Statement insert(g_baseline.handle(), "INSERT INTO terms VALUES(?,?,?)");
    std::vector<std::string> bodies;
    std::array<std::string, service::CRITERION_COUNT> probe;
    for (int c = 0; c < service::CRITERION_COUNT; ++c) {
        auto criterion = static_cast<service::Criterion>(c);
        const std::string name = service::IndexName(database, criterion);
        const kordata::StoredTable* index = store->find(name);
        if (!index) {
            std::fprintf(stderr, "bench_repair: no index %s in %s\n", name.c_str(), disc.c_str());
            return false;
        }
        bool ok = scanTerms(*store, *index, [&](std::string_view term, const auto& positions) {
            for (std::uint32_t p : positions) {
                if (!insert.bindText(1, name).bindText(2, term).bind(3, std::int64_t{p}).run())
                    return false;
                if (p == PROBE && probe[c].empty())
                    probe[c] = std::string(term);
                if (criterion == service::TEXT) {
                    if (bodies.size() <= p)
                        bodies.resize(p + 1);
                    bodies[p] += typedOf(term) + " ";
                }
            }
            return true;
        });
        if (!ok || probe[c].empty()) {
            std::fprintf(stderr, "bench_repair: cannot read index %s\n", name.c_str());
            return false;
        }
    }
    kordata::sql::Statement body(g_baseline.handle(), "INSERT INTO words(rowid, body) VALUES(?,?)");
    for (std::size_t p = 0; p < bodies.size(); ++p)
        if (!bodies[p].empty() &&
            !body.bind(1, static_cast<std::int64_t>(p)).bindText(2, bodies[p]).run())
            return false;
    if (!prepareFlows(*store) ||
        !g_baseline.exec("CREATE INDEX terms_term ON terms(idx, term, pos); COMMIT; ANALYZE"))
        return false;

    // The text criterion: the probe's word cut to three letters, with the wildcard.
    std::string word = typedOf(probe[service::TEXT]);
    std::string prefix = word.substr(0, std::min<std::size_t>(3, word.size()));
    for (int c = 0; c < service::CRITERION_COUNT; ++c) {
        auto criterion = static_cast<service::Criterion>(c);
        std::string typed = criterion == service::TEXT ? prefix + "*" : typedOf(probe[c]);
        g_dataSet.checked[c] = true;
        g_dataSet.Set(criterion, typed);
    }
    g_textSearch.checked[service::TEXT] = true;
    g_textSearch.Set(service::TEXT, prefix + "*");
    g_ftsQuery = "\"" + prefix + "\"*";

    g_dataSetQuery = std::make_unique<kordata::sql::Statement>(g_baseline.handle(), DATA_SET_SQL);
    g_textQuery = std::make_unique<kordata::sql::Statement>(
        g_baseline.handle(), "SELECT count(*) FROM words WHERE words MATCH ?1");
    return g_dataSetQuery->valid() && g_textQuery->valid();
}

// The troubleshooting guide's rows: the chart table and, keyed by chart and step (and option),
// the steps, options and documents. Every value is the record's text as the store holds it.
constexpr const char* FLOW_SCHEMA =
    "CREATE TABLE charts(pos INTEGER PRIMARY KEY, id TEXT, body BLOB);"
    "CREATE TABLE steps(chart TEXT, step TEXT, body BLOB, PRIMARY KEY(chart, step));"
    "CREATE TABLE options(chart TEXT, step TEXT, opt TEXT, body BLOB);"
    "CREATE TABLE docs(chart TEXT, step TEXT, opt TEXT, body BLOB);";
std::uint32_t g_chartPosition = 0;
std::string g_chartId;
std::unique_ptr<kordata::sql::Statement> g_chartRow, g_stepRow, g_optionRows, g_documentRow;

// Copies the four flow tables into the baseline and picks the chart with the most steps.
bool prepareFlows(kordata::DiscStore& store) {
    struct Copy {
        const char* table;
        const char* sql;
        int keys; // key fields bound before the body
    };
    const Copy copies[] = {{"20", "INSERT INTO charts VALUES(?,?,?)", 0},
                           {"21", "INSERT OR REPLACE INTO steps VALUES(?,?,?)", 2},
                           {"22", "INSERT INTO options VALUES(?,?,?,?)", 3},
                           {"23", "INSERT INTO docs VALUES(?,?,?,?)", 3}};
    if (!g_baseline.exec(FLOW_SCHEMA))
        return false;
    std::map<std::string, std::uint32_t> steps;
    for (const Copy& copy : copies) {
        const kordata::StoredTable* table = store.find(copy.table);
        if (!table) {
            std::fprintf(stderr, "bench_repair: no table %s\n", copy.table);
            return false;
        }
        kordata::sql::Statement insert(g_baseline.handle(), copy.sql);
        bool ok = store.scanRecords(
            *table, 0, static_cast<std::uint32_t>(table->count),
            [&](std::uint32_t pos, std::string_view stored) {
                std::string_view text = stored.substr(static_cast<std::size_t>(table->headSize));
                if (copy.keys == 0)
                    return insert.bind(1, std::int64_t{pos})
                        .bindText(2, plat::nthField(text, '\t', 2))
                        .bind(3, stored)
                        .run();
                for (int k = 0; k < copy.keys; ++k)
                    insert.bindText(k + 1, plat::nthField(text, '\t', static_cast<std::size_t>(k)));
                if (copy.keys == 2)
                    ++steps[std::string(plat::nthField(text, '\t', 0))];
                return insert.bind(copy.keys + 1, stored).run();
            });
        if (!ok) {
            std::fprintf(stderr, "bench_repair: cannot copy table %s\n", copy.table);
            return false;
        }
    }
    if (!g_baseline.exec("CREATE INDEX charts_id ON charts(id);"
                         "CREATE INDEX options_key ON options(chart, step, opt);"
                         "CREATE INDEX docs_key ON docs(chart, step, opt);"))
        return false;
    for (const auto& [chart, count] : steps)
        if (g_chartId.empty() || count > steps[g_chartId])
            g_chartId = chart;
    kordata::sql::Statement position(g_baseline.handle(),
                                     "SELECT min(pos) FROM charts WHERE id=?1");
    position.bindText(1, g_chartId);
    if (g_chartId.empty() || !position.step() || position.isNull(0)) {
        std::fprintf(stderr, "bench_repair: no chart %s in the chart table\n", g_chartId.c_str());
        return false;
    }
    g_chartPosition = static_cast<std::uint32_t>(position.integer(0));
    std::printf("largest chart: %s, %u steps\n", g_chartId.c_str(), steps[g_chartId]);
    g_chartRow = std::make_unique<kordata::sql::Statement>(g_baseline.handle(),
                                                           "SELECT body FROM charts WHERE pos=?1");
    g_stepRow = std::make_unique<kordata::sql::Statement>(
        g_baseline.handle(), "SELECT body FROM steps WHERE chart=?1 AND step='0001'");
    g_optionRows = std::make_unique<kordata::sql::Statement>(
        g_baseline.handle(),
        "SELECT body FROM options WHERE chart=?1 AND step='0001' AND opt BETWEEN '001' AND '006'"
        " ORDER BY opt");
    g_documentRow = std::make_unique<kordata::sql::Statement>(
        g_baseline.handle(), "SELECT body FROM docs WHERE chart=?1 AND step='0001' AND opt='001'");
    return g_chartRow->valid() && g_stepRow->valid() && g_optionRows->valid() &&
           g_documentRow->valid();
}

// The guide opened on the largest chart: the chart read, Start, the first step shown (its
// options read and the first selected); the number of options it shows.
std::uint32_t openGuide(flows::TFlowGuide& guide, CursorFlowchrt& charts) {
    std::optional<flows::Chart> chart =
        flows::ReadChart(charts, g_chartPosition, g_manager->Database().Language());
    if (!chart)
        return 0;
    guide.SetChart(std::move(*chart));
    if (!guide.Start() || !guide.CurrentStep())
        return 0;
    std::uint32_t shown = 1;
    for (const auto& option : guide.Options())
        shown += option ? 1 : 0;
    return shown;
}

// The same rows read from SQLite: the chart, step 1, its options and the first one's document.
std::uint32_t sqlGuide() {
    std::uint32_t rows = 0;
    g_chartRow->reset();
    g_chartRow->bind(1, std::int64_t{g_chartPosition});
    if (!g_chartRow->step())
        return 0;
    benchmark::DoNotOptimize(g_chartRow->blob(0).size());
    for (kordata::sql::Statement* q : {g_stepRow.get(), g_optionRows.get(), g_documentRow.get()}) {
        q->reset();
        q->bindText(1, g_chartId);
        while (q->step()) {
            benchmark::DoNotOptimize(q->blob(0).size());
            rows += q == g_documentRow.get() ? 0 : 1;
        }
    }
    return rows;
}

std::uint32_t sqlDataSet() {
    kordata::sql::Statement& q = *g_dataSetQuery;
    q.reset();
    TDatabase& database = g_manager->Database();
    // The statement binds without copying: the texts live until it has run.
    std::array<std::string, 2 * service::CRITERION_COUNT> values;
    for (int c = 0; c < service::CRITERION_COUNT; ++c) {
        auto criterion = static_cast<service::Criterion>(c);
        values[2 * c] = service::IndexName(database, criterion);
        values[2 * c + 1] = service::MakeSearchValue(criterion, g_dataSet.text[c]).pattern;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        q.bindText(static_cast<int>(i) + 1, values[i]);
    return q.step() ? static_cast<std::uint32_t>(q.integer(0)) : 0;
}

std::uint32_t sqlText() {
    kordata::sql::Statement& q = *g_textQuery;
    q.reset();
    q.bindText(1, g_ftsQuery);
    return q.step() ? static_cast<std::uint32_t>(q.integer(0)) : 0;
}

std::uint32_t pageSearch(CursorSvrep& bulletins, const service::Criteria& criteria) {
    service::DataSetResult result =
        service::SearchDataSet(g_manager->Database(), bulletins, criteria);
    return result.failed ? 0 : result.count;
}

struct Measured {
    const char* name;
    std::uint32_t found;
    std::function<std::uint32_t()> page, baseline;
};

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

    std::error_code ec;
    const fs::path dir = fs::temp_directory_path() / ("bench-repair-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    const std::string path = (dir / "KORATIP.DAT").string();
    bool made = makeTips(path);
    if (made) {
        TTipTree tree(path, true);
        made = tree.ForEach([](const TTipRef& tip) { g_tips.push_back(tip); });
        for (const TTipRef& tip : g_tips) {
            std::optional<std::string> record = tree.Fetch(tip.reference);
            if (!record)
                made = false;
            else
                g_records[tip.reference] = *record;
        }
    }
    if (!made || g_tips.size() != TIPS) {
        std::fprintf(stderr, "bench_repair: cannot make %zu tips in %s\n", TIPS, path.c_str());
        fs::remove_all(dir, ec);
        return 1;
    }
    g_tips = service::SortBySubject(g_tips);
    for (const TTipRef& tip : g_tips) {
        TTipRecord r = TTipRecord::Split(g_records[tip.reference]);
        g_texts.push_back(r.subject + " " + r.text.substr(0, service::TIP_TEXT_SEARCHED));
    }
    g_criteria.checked[service::TEXT] = true;
    g_criteria.Set(service::TEXT, WORD);

    if (catalogue.empty())
        catalogue = bench::ScaleCatalogue(cache, "bench_repair");
    const std::vector<std::string> discs = discsOf(catalogue);
    if (discs.empty()) {
        std::fprintf(stderr, "bench_repair: no disc in %s\n", catalogue.c_str());
        fs::remove_all(dir, ec);
        return 1;
    }
    std::string discList;
    for (const std::string& d : discs)
        discList += (discList.empty() ? "" : ":") + d;
    ::setenv("KORDATA_DISCS", discList.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_MEMO_BYTES", "0", 1);
    g_manager = std::make_unique<TDataManagerApiLocal>(0);
    g_manager->Start();
    const bool prepared = prepareBaseline(discs.front(), (dir / "baseline.db").string());
    if (!prepared) {
        std::fprintf(stderr, "bench_repair: cannot build the SQLite baseline\n");
        g_manager.reset();
        fs::remove_all(dir, ec);
        return 1;
    }

    CursorSvrep bulletins(g_manager->Database().Svrep());
    CursorFlowchrt charts(g_manager->Database().Flowchrt());
    flows::TFlowGuide guide(g_manager->Database());
    std::vector<Measured> measured = {
        {"DataSet", 0, [&] { return pageSearch(bulletins, g_dataSet); }, sqlDataSet},
        {"Text", 0, [&] { return pageSearch(bulletins, g_textSearch); }, sqlText},
        {"Guide", 0, [&] { return openGuide(guide, charts); }, sqlGuide},
        {"Local", 0, [] { return static_cast<std::uint32_t>(localCount()); },
         [] { return static_cast<std::uint32_t>(loopCount()); }},
    };
    // The two ways must agree, and find something, before their times mean anything.
    for (Measured& m : measured) {
        m.found = m.page();
        std::uint32_t baseline = m.baseline();
        if (m.found != baseline || m.found == 0) {
            std::fprintf(stderr, "bench_repair: %s: the page finds %u, the baseline %u\n", m.name,
                         m.found, baseline);
            g_manager.reset();
            fs::remove_all(dir, ec);
            return 1;
        }
    }
    bulletins.SelectAll();
    std::printf("bulletins: %u; data set ", bulletins.Count());
    for (int c = 0; c < service::CRITERION_COUNT; ++c)
        std::printf("%s\"%s\"", c ? ", " : "", g_dataSet.text[c].c_str());
    std::printf("; local tips %zu, \"%s\"; %s\n\n", g_tips.size(), WORD, catalogue.c_str());

    for (const Measured& m : measured)
        for (bool page : {true, false})
            benchmark::RegisterBenchmark(
                (std::string(m.name) + (page ? "_page" : "_baseline")).c_str(),
                [&m, page](benchmark::State& state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(page ? m.page() : m.baseline());
                })
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-10s %9s %12s %12s %8s  %s\n", "search", "found", "page", "baseline", "ratio",
                "target");
    for (const Measured& m : measured) {
        double page = reporter.median(std::string(m.name) + "_page");
        double base = reporter.median(std::string(m.name) + "_baseline");
        bool local = std::string(m.name) == "Local";
        bool search = std::string(m.name) == "DataSet" || std::string(m.name) == "Text";
        double target = local ? LOCAL_TARGET_US : SEARCH_TARGET_US;
        // A search must also be no slower than its baseline; the local test has its own limit,
        // and opening the guide is held to the searches' time.
        bool met = page >= 0 && page <= target && (!search || page <= base);
        std::printf("%-10s %9u %12s %12s %8s  %s %s\n", m.name, m.found,
                    bench::figure(page).c_str(), bench::figure(base).c_str(),
                    bench::ratio(page, base).c_str(),
                    local    ? "20 ms"
                    : search ? "50 ms, <= baseline"
                             : "50 ms",
                    page < 0 ? "-"
                    : met    ? "met"
                             : "missed");
    }
    g_dataSetQuery.reset();
    g_textQuery.reset();
    g_baseline = kordata::sql::Connection();
    g_manager.reset();
    fs::remove_all(dir, ec);
    return 0;
}
