// The view as a user meets it, on the sample catalogue's service manual and on files drawn for
// the test: the display modes of the commands (the highlighted location, the fits), find with
// its highlighted hits, text selection and copying, named destinations, and the page images it
// keeps.
#include "viewer_fixture.h"

#include "docs/pdflink.h"
#include "docs/pluginmsg.h"
#include "docs/viewerplugin.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {

using namespace docs_test;
using docs::TExternWindow;
using docs::TPageArea;

// How far two rectangles' edges may differ, in pixels or points.
bool near(const QRectF& a, const QRectF& b, double tolerance) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance &&
           std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// The share of the pixels of r (viewport) whose colour is close to c.
double shareOf(const QImage& image, const QRect& r, const QColor& c) {
    int hits = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor p = image.pixelColor(x, y);
            ++all;
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++hits;
        }
    return all > 0 ? static_cast<double>(hits) / all : 0;
}

// The share of the pixels of r that are dark (text, lines).
double darkShare(const QImage& image, const QRect& r) {
    int dark = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y)) {
                ++all;
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
    return all > 0 ? static_cast<double>(dark) / all : 0;
}

class ViewerView : public ViewerHome {
protected:
    void SetUp() override {
        ViewerHome::SetUp();
        StartViewer();
        m_window = std::make_unique<TExternWindow>(nullptr, nullptr);
        m_window->resize(900, 700);
        m_window->show();
    }
    void TearDown() override {
        m_window.reset();
        ViewerHome::TearDown();
    }
    docs::TPdfView& view() { return *docs::TViewerPlugin::ViewOf(m_window.get()); }
    TPageArea& area() { return view().Area(); }
    QRectF viewportRect() { return QRectF(QPointF(0, 0), QSizeF(area().viewport()->size())); }

    std::unique_ptr<TExternWindow> m_window;
};

TEST_F(ViewerView, ALocationIsHighlightedWhereTheManualDrawsTheComponent) {
    const SampleManual& m = Manual();
    ASSERT_FALSE(m.location.empty()) << "the sample manual has no located component";
    ASSERT_EQ(m_window->ShowDocument(m.path.c_str(), m.cctPage - 1, docs::MODE_DESTINATION,
                                     m.location.c_str()),
              0);
    auto highlight = area().Highlight();
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlight->first, m.cctPage - 1);
    EXPECT_TRUE(near(highlight->second, m.box, 0.01));
    EXPECT_EQ(area().CurrentPage(), m.cctPage - 1);
    // The text inside the marked rectangle is the component's reference.
    const QRectF r = highlight->second;
    const QString text =
        view().Document().Pdf().getSelection(m.cctPage - 1, r.topLeft(), r.bottomRight()).text();
    EXPECT_TRUE(text.contains(QString::fromStdString(m.ref))) << text.toStdString();

    // On the screen: in view, framed in red, with the reference's dark pixels inside.
    const QRectF shown = area().ToViewport(highlight->first, r);
    EXPECT_TRUE(viewportRect().contains(shown));
    const QImage image = Snapshot(view());
    const QRect frame = shown.adjusted(-2, -2, 2, 2).toAlignedRect();
    EXPECT_GT(shareOf(image, QRect(frame.left(), frame.top(), frame.width(), 1), QColor(220, 0, 0)),
              0.5);
    EXPECT_GT(darkShare(image, shown.toAlignedRect()), 0.02);

    // A smaller window keeps the mark in view.
    m_window->resize(420, 330);
    EXPECT_TRUE(viewportRect().contains(area().ToViewport(highlight->first, r)));

    // A go-to with another location on the open document moves the mark.
    const QRectF other(100, 100, 50, 20);
    EXPECT_EQ(m_window->ShowDocument(nullptr, 0, docs::MODE_DESTINATION, "100,100,150,120,842,595"),
              0);
    highlight = area().Highlight();
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlight->first, 0);
    // Page 1 is portrait: the values, for a landscape page, are scaled to it.
    const QSizeF first = view().Document().PageSize(0);
    EXPECT_TRUE(near(highlight->second,
                     QRectF(100 * first.width() / 842, 100 * first.height() / 595,
                            50 * first.width() / 842, 20 * first.height() / 595),
                     0.01));
    EXPECT_EQ(m_window->ShowDocument(nullptr, 1, 0, nullptr), 0);
    EXPECT_FALSE(area().Highlight()) << "a plain go-to clears the mark";
}

TEST_F(ViewerView, WholePageAndWidthFitAsTheModesSay) {
    const SampleManual& m = Manual();
    const int page = m.cctPage - 1; // a landscape drawing
    ASSERT_EQ(m_window->ShowDocument(m.path.c_str(), 3, docs::MODE_PAGE, nullptr), 0);
    EXPECT_DOUBLE_EQ(area().Zoom(), 1.0) << "a new view shows the page at its size";
    const double unit = area().logicalDpiY() / 72.0;
    EXPECT_NEAR(area().PageRect(3).width(), view().Document().PageSize(3).width() * unit, 1);

    for (int p : {3, page}) {
        SCOPED_TRACE(p);
        ASSERT_EQ(m_window->ShowDocument(nullptr, p, docs::MODE_FIT_PAGE, nullptr), 0);
        QRectF r = area().PageRect(p);
        const QRectF view = viewportRect();
        EXPECT_TRUE(view.contains(r)) << "the whole page is in view";
        const bool widthFits = std::abs(r.width() - (view.width() - 2 * TPageArea::MARGIN)) <= 1;
        const bool heightFits = std::abs(r.height() - (view.height() - 2 * TPageArea::MARGIN)) <= 1;
        EXPECT_TRUE(widthFits || heightFits) << r.width() << "x" << r.height();
        EXPECT_NEAR(r.top(), TPageArea::MARGIN, 1);

        ASSERT_EQ(m_window->ShowDocument(nullptr, p, docs::MODE_FIT_WIDTH, nullptr), 0);
        r = area().PageRect(p);
        EXPECT_NEAR(r.width(), view.width() - 2 * TPageArea::MARGIN, 1);
        EXPECT_NEAR(r.left(), TPageArea::MARGIN, 1);
        EXPECT_NEAR(r.top(), TPageArea::MARGIN, 1);
        EXPECT_EQ(area().CurrentPage(), p);
    }
    // A fit holds when the window changes size.
    m_window->resize(700, 900);
    const QRectF r = area().PageRect(page);
    EXPECT_NEAR(r.width(), viewportRect().width() - 2 * TPageArea::MARGIN, 1);
    EXPECT_EQ(area().CurrentPage(), page);
}

TEST_F(ViewerView, FindFindsEveryHitInPageOrderAndMarksTheCurrentOne) {
    const std::string file = File("words.pdf");
    ASSERT_TRUE(WriteFile(file, DrawPdf(4, {{0, "Alpha beta", {72, 100}},
                                            {1, "gamma", {72, 100}},
                                            {2, "beta", {300, 400}},
                                            {2, "Beta again", {72, 420}},
                                            {3, "delta", {72, 100}}})));
    ASSERT_EQ(m_window->ShowDocument(file.c_str(), 1, docs::MODE_FIT_WIDTH, nullptr), 0);
    QTest::keyClick(area().viewport(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view().FindOpen());
    view().SetFindText(QStringLiteral("BETA"));
    WaitIdle(view());
    EXPECT_EQ(area().HitCount(), 3);
    // The search began at the page shown: its first hit after it is current.
    auto hit = area().CurrentHit();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, 2);
    EXPECT_TRUE(hit->second.contains(QPointF(310, 407))) << "where 'beta' is drawn";
    EXPECT_EQ(view().FindStatus().toStdString(), "2 of 3");
    EXPECT_EQ(area().CurrentPage(), 2);

    const QImage image = Snapshot(view());
    const QRectF current = area().ToViewport(2, hit->second);
    EXPECT_GT(shareOf(image, current.adjusted(1, 1, -1, -1).toAlignedRect(), QColor(255, 180, 110)),
              0.3)
        << "the current hit is orange";
    const QRectF other = area().ToViewport(2, QRectF(73, 423, 20, 6));
    EXPECT_GT(shareOf(image, other.toAlignedRect(), QColor(255, 240, 150)), 0.3)
        << "the other hits are yellow";

    struct Step {
        bool backwards;
        int page;
        int number;
    } steps[] = {{false, 2, 3}, {false, 0, 1}, {true, 2, 3}, {true, 2, 2}};
    for (const Step& s : steps) {
        view().FindNext(s.backwards);
        ASSERT_TRUE(area().CurrentHit());
        EXPECT_EQ(area().CurrentHit()->first, s.page);
        EXPECT_EQ(area().CurrentHitIndex() + 1, s.number);
        EXPECT_EQ(area().CurrentPage(), s.page);
    }
    view().SetFindText(QStringLiteral("epsilon"));
    WaitIdle(view());
    EXPECT_EQ(area().HitCount(), 0);
    EXPECT_EQ(view().FindStatus().toStdString(), "Not found");
    QTest::keyClick(view().findChild<QLineEdit*>(QStringLiteral("find")), Qt::Key_Escape);
    EXPECT_FALSE(view().FindOpen());
}

TEST_F(ViewerView, FindOnTheSampleManualCountsWhatItsTextHolds) {
    const SampleManual& m = Manual();
    ASSERT_GT(m.wordCount, 0) << "poppler's pdftotext is needed to count " << m.word;
    ASSERT_EQ(m_window->ShowDocument(m.path.c_str(), 0, docs::MODE_FIT_WIDTH, nullptr), 0);
    // While the user reads, the view reads the manual's text ahead for a search.
    QElapsedTimer clock;
    clock.start();
    while (view().Worker().TextsRead() < m.pages && clock.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_EQ(view().Worker().TextsRead(), m.pages);
    view().OpenFind();
    view().SetFindText(QString::fromStdString(m.word));
    WaitIdle(view());
    EXPECT_EQ(area().HitCount(), m.wordCount);
    // The hit on the circuit diagram is where the location table puts the reference.
    bool onDiagram = false;
    for (int i = 0; i < area().HitCount(); ++i) {
        view().FindNext();
        WaitIdle(view()); // hits are placed once they are shown
        auto hit = area().CurrentHit();
        if (hit && hit->first == m.cctPage - 1 &&
            m.box.adjusted(-2, -2, 2, 2).contains(hit->second))
            onDiagram = true;
    }
    EXPECT_TRUE(onDiagram);
}

TEST_F(ViewerView, TextIsSelectedWithTheMouseAndCopied) {
    const std::string file = File("select.pdf");
    ASSERT_TRUE(WriteFile(file, DrawPdf(1, {{0, "Replace the fuse F601", {72, 100}, 14},
                                            {0, "Elsewhere", {72, 300}, 14}})));
    ASSERT_EQ(m_window->ShowDocument(file.c_str(), 0, docs::MODE_FIT_WIDTH, nullptr), 0);
    WaitIdle(view());
    const QRectF line = area().ToViewport(0, QRectF(70, 100, 200, 16));
    QWidget* viewport = area().viewport();
    const QPoint from(static_cast<int>(line.left()), static_cast<int>(line.center().y()));
    const QPoint to(static_cast<int>(line.right()), static_cast<int>(line.center().y()));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_TRUE(area().SelectedText().contains(QStringLiteral("Replace the fuse F601")))
        << area().SelectedText().toStdString();
    EXPECT_FALSE(area().SelectedText().contains(QStringLiteral("Elsewhere")));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(viewport, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), area().SelectedText());
    QTest::keyClick(viewport, Qt::Key_Escape);
    EXPECT_TRUE(area().SelectedText().isEmpty());
}

TEST_F(ViewerView, ANamedDestinationDecidesThePageWhenTheDocumentHasIt) {
    const std::string file = File("named.pdf");
    ASSERT_TRUE(WriteFile(file, QByteArray::fromStdString(PdfWithDestinations(true))));
    struct Step {
        const char* file; // "-" for a go-to
        int page;
        char mode;
        const char* destination;
        int shown;
    } steps[] = {
        {"", 0, 0, "alpha", 1},  // "file:alpha"
        {"-", 0, 0, "gamma", 2}, // go-to ":gamma"
        {"-", 2, docs::MODE_DESTINATION, "beta", 0},
        {"-", 1, 0, "no such name", 1}, // the page given
        {"-", 5, 0, "gamma", 2},        // the destination's page, whatever page was given
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.destination);
        const bool open = std::string(s.file) != "-";
        EXPECT_EQ(
            m_window->ShowDocument(open ? file.c_str() : nullptr, s.page, s.mode, s.destination),
            0);
        EXPECT_EQ(area().CurrentPage(), s.shown);
    }
    // "alpha" names the place 700 points up page 2: it is at the top of the view.
    ASSERT_EQ(m_window->ShowDocument(nullptr, 0, docs::MODE_FIT_WIDTH, "alpha"), 0);
    const double unit = area().logicalDpiY() / 72.0 * area().Zoom();
    EXPECT_NEAR(area().PageRect(1).top() + (842 - 700) * unit, TPageArea::MARGIN, 2);
}

TEST_F(ViewerView, ALongDocumentIsLaidOutWithItsPagesRealSizes) {
    // The open reads the first pages' sizes; the others follow from the worker.
    const std::string file = File("mixed.pdf");
    std::vector<int> landscape;
    for (int p = 20; p < 40; ++p)
        landscape.push_back(p);
    ASSERT_TRUE(WriteFile(file, DrawPdf(40, {{30, "thirty-one", {72, 72}}}, landscape)));
    ASSERT_EQ(m_window->ShowDocument(file.c_str(), 30, docs::MODE_FIT_PAGE, nullptr), 0);
    QRectF r = area().PageRect(30);
    EXPECT_GT(r.width(), r.height()) << "the page gone to is laid out at its own size";
    EXPECT_TRUE(viewportRect().contains(r));
    WaitIdle(view());
    EXPECT_TRUE(view().Document().AllSizesKnown());
    EXPECT_EQ(area().CurrentPage(), 30);
    EXPECT_NEAR(area().PageRect(30).top(), TPageArea::MARGIN, 1) << "the page stayed in place";
    for (int p : {19, 20, 39}) {
        const QRectF page = area().PageRect(p);
        EXPECT_EQ(page.width() > page.height(), p >= 20) << p;
    }

    // A marked place stays where it is shown when the sizes of pages before it change (in a
    // window lower than the page, so that the place is not in view with the page's top).
    m_window->resize(900, 400);
    ASSERT_EQ(
        m_window->ShowDocument(file.c_str(), 30, docs::MODE_DESTINATION, "700,500,760,520,842,595"),
        0);
    WaitIdle(view());
    ASSERT_TRUE(area().Highlight());
    const QRectF shown = area().ToViewport(30, area().Highlight()->second);
    EXPECT_TRUE(viewportRect().contains(shown));
    view().Document().SetPageSize(5, QSizeF(1200, 1600));
    area().UpdateSizes();
    EXPECT_TRUE(near(area().ToViewport(30, area().Highlight()->second), shown, 1));
    EXPECT_EQ(area().CurrentPage(), 30);
}

TEST_F(ViewerView, PageTurnsComeFromABoundedCacheOfImages) {
    const std::string file = File("long.pdf");
    std::vector<Word> words;
    for (int p = 0; p < 60; ++p)
        words.push_back({p, "page " + std::to_string(p + 1), {72, 72}});
    ASSERT_TRUE(WriteFile(file, DrawPdf(60, words)));
    ASSERT_EQ(m_window->ShowDocument(file.c_str(), 0, docs::MODE_FIT_PAGE, nullptr), 0);
    WaitIdle(view());
    docs::TPageWorker& worker = view().Worker();
    // The next page was rendered before the turn, and the turn shows that image.
    const QImage ahead = worker.Image(1, area().PageRect(1).size().toSize());
    ASSERT_FALSE(ahead.isNull());
    QTest::keyClick(area().viewport(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(area().CurrentPage(), 1);
    area().viewport()->repaint();
    EXPECT_EQ(worker.Image(1, area().PageRect(1).size().toSize()).cacheKey(), ahead.cacheKey());

    for (int p = 0; p < 60; ++p) {
        area().GoToPage(p);
        WaitIdle(view());
    }
    EXPECT_LE(worker.CachedImages(), docs::TPageCacheLimits{}.images);
    EXPECT_LE(worker.CachedBytes(), docs::TPageCacheLimits{}.bytes);
    EXPECT_EQ(area().CurrentPage(), 59);
    EXPECT_FALSE(worker.Image(59, area().PageRect(59).size().toSize()).isNull());
    EXPECT_TRUE(worker.Image(0, area().PageRect(0).size().toSize()).isNull())
        << "the least recently used page went first";
}

} // namespace
