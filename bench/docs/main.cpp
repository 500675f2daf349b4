// The document viewer on two service manuals: the sample catalogue's largest (made with
// tecora-sample, or taken from --sample DIR) and one of 500 pages drawn here with the sample's
// own drawing code. What a technician does: open a manual and see its first page, turn one page
// (the next page already rendered, and one that is not), jump 100 pages, and find a word in the
// whole manual. Beside each, in the same run, poppler's command-line tools do the same work on
// the same file at the same resolution (96 dots per inch, a page at its size on the screen):
// pdftoppm for pages (one page including its start, and the cost per page over 20 pages) and
// pdftotext for the text. The closing table gives the medians, the ratios and the targets
// (a cached turn within a frame of 16 ms, an uncached one within 60 ms, open and first page
// within 100 ms, and never slower per page than poppler).
//
//   bench_docs [--sample DIR] [benchmark options]
#include "bench/engine/report.h"
#include "docs/docsource.h"
#include "docs/pageworker.h"
#include "docs/pdfdoc.h"
#include "docs/pdfview.h"
#include "plat/paths.h"
#include "plat/process.h"
#include "tools/sample/assets.h"
#include "tools/sample/catalogue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int GENERATED_PAGES = 500;
constexpr int POPPLER_PAGES = 20; // pages of the per-page figure
const char* const WORD = "KORA";  // in the running head of every page

struct Manual {
    std::string name; // "sample" or "500"
    std::string path;
    int pages = 0;
};

std::vector<Manual> g_manuals;
std::string g_scratch; // where poppler writes its pictures

std::unique_ptr<docs::TPdfDocument> open(const Manual& m) {
    return docs::TPdfDocument::Open(docs::OpenLocalFile(m.path));
}

// A page at its size on a screen of 96 dots per inch.
QSize screenSize(docs::TPdfDocument& doc, int page) {
    const QSizeF pts = doc.PageSize(page) * (96.0 / 72.0);
    return QSize(qRound(pts.width()), qRound(pts.height()));
}

void waitFor(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool poppler(const std::vector<std::string>& argv, std::string* output = nullptr) {
    const plat::ProcessResult r = plat::runProcess(argv, 120000, 64 << 20);
    if (output != nullptr)
        *output = r.output;
    return r.started && r.exitCode == 0;
}

int countWord(const QString& text) {
    return static_cast<int>(text.count(QString::fromLatin1(WORD), Qt::CaseInsensitive));
}

void OpenFirstPage(benchmark::State& state, const Manual& m) {
    for (auto _ : state) {
        auto doc = open(m);
        QImage page = doc->Pdf().render(0, screenSize(*doc, 0));
        benchmark::DoNotOptimize(page.constBits());
    }
}

void PopplerFirstPage(benchmark::State& state, const Manual& m) {
    for (auto _ : state)
        if (!poppler({"pdftoppm", "-r", "96", "-f", "1", "-l", "1", m.path, g_scratch + "/p"}))
            state.SkipWithError("pdftoppm failed");
}

// A page that is not in the cache: the worker keeps one image, and each turn goes on.
void TurnUncached(benchmark::State& state, const Manual& m) {
    auto doc = open(m);
    docs::TPageWorker worker(*doc, docs::TPageCacheLimits{1 << 30, 1});
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % doc->PageCount();
        QImage image = worker.RenderNow(page, screenSize(*doc, page));
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Poppler's cost of a page when it renders many: its run over 20 pages, divided by 20.
void PopplerPerPage(benchmark::State& state, const Manual& m) {
    const int last = std::min(m.pages, 1 + POPPLER_PAGES);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!poppler({"pdftoppm", "-r", "96", "-f", "2", "-l", std::to_string(last), m.path,
                      g_scratch + "/p"}))
            state.SkipWithError("pdftoppm failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() /
                               (last - 1));
    }
}

// The viewer's view of a manual in a window of a screen's size, at 100 %, at its first page,
// and a frame of its pages to paint into.
struct ScreenView {
    explicit ScreenView(const Manual& m) {
        window.resize(1300, 1200);
        view = new docs::TPdfView(open(m), &window);
        view->resize(window.size());
        window.show();
        view->Go(0, 0, {});
        frame = QImage(view->Area().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    QWidget window;
    docs::TPdfView* view = nullptr; // owned by the window
    QImage frame;
};

// The view on the screen at 100 %: a turn to the next page, which the view rendered ahead, and
// the frame painted.
void TurnCached(benchmark::State& state, const Manual& m) {
    ScreenView screen(m);
    docs::TPdfView* view = screen.view;
    docs::TPageArea& area = view->Area();
    docs::TPageWorker& worker = view->Worker();
    QImage& frame = screen.frame;
    int misses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (area.CurrentPage() + 1 >= view->Document().PageCount())
            area.GoToPage(0);
        area.viewport()->render(&frame);
        waitFor([&] { return !worker.Busy(); });
        const int next = area.CurrentPage() + 1;
        misses += worker.Image(next, screenSize(view->Document(), next)).isNull();
        state.ResumeTiming();
        area.NextPage();
        area.viewport()->render(&frame);
    }
    state.counters["misses"] = misses;
}

// The view jumps 100 pages on (round the end of a shorter manual) and paints the page
// rendered.
void Jump100(benchmark::State& state, const Manual& m) {
    ScreenView screen(m);
    docs::TPdfView* view = screen.view;
    docs::TPageArea& area = view->Area();
    docs::TPageWorker& worker = view->Worker();
    QImage& frame = screen.frame;
    const int pages = view->Document().PageCount();
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        area.GoToPage(from);
        area.viewport()->render(&frame);
        waitFor([&] { return !worker.Busy(); });
        const int target = (from + 100) % pages;
        const QSize size = screenSize(view->Document(), target);
        state.ResumeTiming();
        const auto start = Clock::now();
        area.GoToPage(target);
        area.viewport()->render(&frame); // asks for the page
        waitFor([&] { return !worker.Image(target, size).isNull(); });
        area.viewport()->render(&frame);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        from = (from + 37) % pages;
    }
}

// Every hit of a word in the whole manual, found by the worker on a freshly opened document:
// cold, the text read by the search; or after the worker has read the text ahead.
void findWord(benchmark::State& state, const Manual& m, bool readFirst) {
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = open(m);
        docs::TPageWorker worker(*doc, docs::TPageCacheLimits(), readFirst);
        if (readFirst)
            while (worker.TextsRead() < doc->PageCount()) // reading ahead posts nothing
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        bool finished = false;
        QObject::connect(&worker, &docs::TPageWorker::SearchFinished,
                         [&](int, int total) { finished = true, hits = total; });
        state.ResumeTiming();
        const auto start = Clock::now();
        worker.StartSearch(QString::fromLatin1(WORD), 0);
        waitFor([&] { return finished; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["hits"] = hits;
}

void Find(benchmark::State& state, const Manual& m) {
    findWord(state, m, false);
}

void FindRead(benchmark::State& state, const Manual& m) {
    findWord(state, m, true);
}

// The first hit of a search from the first page: what the user sees while the rest is found.
void FindFirstHit(benchmark::State& state, const Manual& m) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = open(m);
        docs::TPageWorker worker(*doc, docs::TPageCacheLimits(), false);
        bool found = false;
        QObject::connect(&worker, &docs::TPageWorker::Found, [&] { found = true; });
        state.ResumeTiming();
        const auto start = Clock::now();
        worker.StartSearch(QString::fromLatin1(WORD), 0);
        waitFor([&] { return found; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        worker.StopSearch();
    }
}

void PopplerFind(benchmark::State& state, const Manual& m) {
    int hits = 0;
    for (auto _ : state) {
        std::string text;
        if (!poppler({"pdftotext", m.path, "-"}, &text))
            state.SkipWithError("pdftotext failed");
        hits = countWord(QString::fromUtf8(text.c_str()));
    }
    state.counters["hits"] = hits;
}

// The sample's largest manual: the largest file of the PAGES folders of its discs.
std::string largestManual(const std::string& sample) {
    std::string best;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& disc : std::filesystem::directory_iterator(sample, ec))
        for (const auto& folder : std::filesystem::directory_iterator(disc.path(), ec)) {
            if (folder.path().filename().string().rfind("PAGES", 0) != 0)
                continue;
            for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec))
                if (file.is_regular_file() && file.file_size() > size) {
                    size = file.file_size();
                    best = file.path().string();
                }
        }
    return best;
}

// A manual of 500 pages: the sample's largest volume, its pages drawn over and over.
QByteArray drawGenerated() {
    const sample::Catalogue c = sample::makeCatalogue(1, 1.0);
    const sample::Family* family = nullptr;
    const sample::Volume* volume = nullptr;
    for (const sample::Family& f : c.families)
        for (const sample::Volume& v : f.volumes)
            if (f.drawn && (volume == nullptr || v.pages.size() > volume->pages.size())) {
                family = &f;
                volume = &v;
            }
    sample::Volume big = *volume;
    big.pages.clear();
    while (big.pages.size() < GENERATED_PAGES)
        big.pages.push_back(volume->pages[big.pages.size() % volume->pages.size()]);
    return sample::drawServiceManual(c, *family, big);
}

} // namespace

int main(int argc, char** argv) {
    std::string sampleDir;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sample") == 0) {
            sampleDir = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);

    QTemporaryDir work(QDir::tempPath() + "/bench-docs-XXXXXX");
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_docs: no temporary directory\n");
        return 1;
    }
    const std::string dir = work.path().toStdString();
    g_scratch = dir;
    if (sampleDir.empty()) {
        sampleDir = dir + "/sample";
        std::printf("making the sample catalogue with tecora-sample...\n");
        if (!poppler({plat::programDirectory() + "tecora-sample", "--out", sampleDir})) {
            std::fprintf(stderr, "bench_docs: tecora-sample failed; give --sample DIR\n");
            return 1;
        }
    }
    Manual sampleManual{"sample", largestManual(sampleDir)};
    Manual generated{"500", dir + "/generated.pdf"};
    {
        QFile f(QString::fromStdString(generated.path));
        const QByteArray bytes = drawGenerated();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_docs: cannot write %s\n", generated.path.c_str());
            return 1;
        }
    }
    for (Manual* m : {&sampleManual, &generated}) {
        auto doc = open(*m);
        if (doc == nullptr) {
            std::fprintf(stderr, "bench_docs: cannot open %s\n", m->path.c_str());
            return 1;
        }
        m->pages = doc->PageCount();
        std::printf("%-6s %s: %d pages, %lld bytes\n", m->name.c_str(), m->path.c_str(), m->pages,
                    static_cast<long long>(std::filesystem::file_size(m->path)));
        g_manuals.push_back(*m);
    }
    std::printf("\n");

    struct Work {
        const char* name;
        void (*run)(benchmark::State&, const Manual&);
        bool manualTime;
        int iterations; // 0: as many as the library finds right
    };
    // A cached turn and a search in text read ahead take microseconds to milliseconds, their
    // set-up (the next page rendered, the whole text read) far longer: they run a fixed number
    // of times.
    const Work works[] = {
        {"Open_first_page", OpenFirstPage, false, 0},
        {"Poppler_first_page", PopplerFirstPage, false, 0},
        {"Turn_uncached", TurnUncached, false, 0},
        {"Poppler_per_page", PopplerPerPage, true, 0},
        {"Turn_cached", TurnCached, false, 300},
        {"Jump_100", Jump100, true, 0},
        {"Find", Find, true, 0},
        {"Find_text_read", FindRead, true, 10},
        {"Find_first_hit", FindFirstHit, true, 0},
        {"Poppler_find", PopplerFind, false, 0},
    };
    for (const Manual& m : g_manuals)
        for (const Work& w : works) {
            auto* b = benchmark::RegisterBenchmark((std::string(w.name) + "/" + m.name).c_str(),
                                                   [w, m](benchmark::State& s) { w.run(s, m); });
            b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
            if (w.manualTime)
                b->UseManualTime();
            if (w.iterations > 0)
                b->Iterations(w.iterations);
        }
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto median = [&](const char* work, const Manual& m) {
        return reporter.median(std::string(work) + "/" + m.name);
    };
    std::printf("\nMedians (poppler / ours: how many times the viewer is faster)\n");
    std::printf("%-7s %-24s %11s %11s %9s  %s\n", "manual", "work", "ours", "poppler", "ratio",
                "target");
    for (const Manual& m : g_manuals) {
        struct Row {
            const char* what;
            const char* ours;
            const char* baseline;
            double target; // ms, 0 for none
        } rows[] = {
            {"open + first page", "Open_first_page", "Poppler_first_page", 100},
            {"turn a page, rendered", "Turn_cached", "Poppler_per_page", 16},
            {"turn a page, uncached", "Turn_uncached", "Poppler_per_page", 60},
            {"jump 100 pages", "Jump_100", "Poppler_per_page", 60},
            {"find a word, every hit", "Find", "Poppler_find", 0},
            {"  its first hit shown", "Find_first_hit", "Poppler_find", 0},
            {"  text read ahead", "Find_text_read", "Poppler_find", 0},
        };
        for (const Row& r : rows) {
            const double ours = median(r.ours, m), base = median(r.baseline, m);
            std::string verdict = "-";
            if (ours >= 0) {
                const bool inTime = r.target <= 0 || ours <= r.target * 1000;
                const bool notSlower = base < 0 || ours <= base;
                if (r.target > 0)
                    verdict = std::string(inTime && notSlower ? "met" : "MISSED") + " (" +
                              std::to_string(static_cast<int>(r.target)) + " ms)";
                else
                    verdict = notSlower ? "(faster)" : "(slower)";
            }
            std::printf("%-7s %-24s %11s %11s %9s  %s\n", m.name.c_str(), r.what,
                        bench::figure(ours).c_str(), bench::figure(base).c_str(),
                        bench::ratio(base, ours).c_str(), verdict.c_str());
        }
    }
    return 0;
}
