// The words of a page and the marks a caller sets: the words and their places as the page's
// text gives them (also on the sample catalogue's exploded-view drawings, whose references
// must be text), read by the page worker off the interface thread, marks of several places
// drawn and scrolled into view, and a click on a word told with the word.
#include "viewer_fixture.h"

#include "docs/pagearea.h"
#include "docs/pdflink.h"
#include "docs/pluginmsg.h"
#include "docs/viewerplugin.h"
#include "tools/sample/assets.h"
#include "tools/sample/catalogue.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

using namespace docs_test;
using docs::TPageArea;
using docs::TPageWord;

std::unique_ptr<docs::TPdfDocument> openBytes(const std::string& path) {
    return docs::TPdfDocument::Open(docs::OpenLocalFile(path));
}

const TPageWord* find(const QList<TPageWord>& words, const char* text) {
    for (const TPageWord& w : words)
        if (w.text == QLatin1String(text))
            return &w;
    return nullptr;
}

int count(const QList<TPageWord>& words, const char* text) {
    return static_cast<int>(std::count_if(words.begin(), words.end(), [&](const TPageWord& w) {
        return w.text == QLatin1String(text);
    }));
}

// Two pages; page 1 holds references, one of them twice, and a longer word that begins with
// another reference.
const std::vector<Word> DRAWING = {
    {0, "Cover", {72, 72}, 12}, {1, "12", {100, 120}, 10}, {1, "1", {300, 120}, 10},
    {1, "1", {300, 600}, 10},   {1, "3A", {100, 400}, 10}, {1, "Exploded view", {72, 60}},
};

class PageWords : public ViewerHome {
protected:
    void SetUp() override {
        ViewerHome::SetUp();
        m_file = File("drawing.pdf");
        ASSERT_TRUE(WriteFile(m_file, DrawPdf(2, DRAWING)));
    }
    std::string m_file;
};

TEST_F(PageWords, AreTheRunsBetweenBlanksWithTheirPlaces) {
    auto document = openBytes(m_file);
    ASSERT_NE(document, nullptr);
    const QList<TPageWord> words = docs::ReadPageWords(document->Pdf(), 1);
    EXPECT_EQ(count(words, "1"), 2);
    EXPECT_EQ(count(words, "12"), 1);
    EXPECT_EQ(count(words, "Exploded"), 1);
    EXPECT_EQ(count(words, "view"), 1);
    EXPECT_EQ(count(words, "Cover"), 0); // page 0's
    // Each word stands where it was drawn (its top left, points).
    for (const Word& drawn : DRAWING) {
        if (drawn.page != 1 || drawn.text.find(' ') != std::string::npos)
            continue;
        bool placed = false;
        for (const TPageWord& w : words)
            if (w.text == QString::fromStdString(drawn.text) &&
                QRectF(drawn.at - QPointF(3, 3), QSizeF(30, drawn.size + 8)).contains(w.place))
                placed = true;
        EXPECT_TRUE(placed) << drawn.text;
    }
    EXPECT_TRUE(docs::ReadPageWords(document->Pdf(), 2).isEmpty()); // no such page
}

TEST_F(PageWords, TheSampleExplodedViewsCarryTheirReferencesAsText) {
    const sample::Catalogue c = sample::makeCatalogue(1, 0.05);
    const sample::Family* family = nullptr;
    const sample::Volume* volume = nullptr;
    for (const sample::Family& f : c.families)
        for (const sample::Volume& v : f.volumes)
            if (f.drawn && !v.views.empty() && volume == nullptr) {
                family = &f;
                volume = &v;
            }
    ASSERT_NE(volume, nullptr);
    const std::string path = File("manual.pdf");
    ASSERT_TRUE(WriteFile(path, sample::drawServiceManual(c, *family, *volume)));
    auto document = openBytes(path);
    ASSERT_NE(document, nullptr);
    for (const sample::ExplodedView& view : volume->views) {
        std::set<std::string> texts;
        for (const TPageWord& w : docs::ReadPageWords(document->Pdf(), view.page - 1))
            texts.insert(w.text.toStdString());
        for (const sample::ViewPart& part : view.parts)
            EXPECT_TRUE(texts.count(part.ref)) << view.title << ": " << part.ref;
    }
}

class PageWordsInView : public PageWords {
protected:
    void SetUp() override {
        PageWords::SetUp();
        StartViewer();
        m_window = std::make_unique<docs::TExternWindow>(nullptr, nullptr);
        m_window->resize(700, 400);
        m_window->show();
        ASSERT_EQ(m_window->ShowDocument(m_file.c_str(), 1, docs::MODE_FIT_WIDTH, nullptr), 0);
        WaitIdle(view());
    }
    void TearDown() override {
        m_window.reset();
        PageWords::TearDown();
    }
    docs::TPdfView& view() { return *docs::TViewerPlugin::ViewOf(m_window.get()); }
    TPageArea& area() { return view().Area(); }
    // Asks for the words of page and waits until the area holds them.
    const QList<TPageWord>& readWords(int page) {
        QSignalSpy known(&area(), &TPageArea::WordsKnown);
        area().ReadWords(page);
        EXPECT_TRUE(known.wait(5000));
        EXPECT_EQ(known.value(0).value(0).toInt(), page);
        static const QList<TPageWord> none;
        const QList<TPageWord>* words = area().Words(page);
        return words != nullptr ? *words : none;
    }
    QPoint centreOf(int page, const QRectF& place) {
        return area().ToViewport(page, place).center().toPoint();
    }

    std::unique_ptr<docs::TExternWindow> m_window;
};

TEST_F(PageWordsInView, TheWorkerReadsThemAndTheAreaHoldsThem) {
    EXPECT_EQ(area().Words(1), nullptr);
    const QList<TPageWord>& words = readWords(1);
    auto direct = docs::ReadPageWords(view().Document().Pdf(), 1);
    ASSERT_EQ(words.size(), direct.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, direct[i].text);
        EXPECT_EQ(words[i].place, direct[i].place);
    }
    EXPECT_EQ(area().Words(0), nullptr); // only the page asked for
}

TEST_F(PageWordsInView, MarksAreDrawnAndTheFirstIsBroughtIntoView) {
    const QList<TPageWord> words = readWords(1);
    QList<QRectF> ones;
    for (const TPageWord& w : words)
        if (w.text == QLatin1String("1"))
            ones.append(w.place);
    ASSERT_EQ(ones.size(), 2);
    // Scroll the lower one out of view, with the upper one in it.
    area().ShowPoint(1, QPointF(0, 100));
    WaitIdle(view());
    const QRectF viewport(QPointF(0, 0), QSizeF(area().viewport()->size()));
    ASSERT_TRUE(viewport.intersects(area().ToViewport(1, ones[0])));
    const int before = area().verticalScrollBar()->value();
    area().SetMarks(1, ones);
    EXPECT_EQ(area().MarksPage(), 1);
    EXPECT_EQ(area().Marks(), ones);
    EXPECT_EQ(area().verticalScrollBar()->value(), before); // one is in view: nothing moves

    // Both marks drawn: the mark's colour around each word, where the page was white.
    const QImage image = Snapshot(view());
    const QRect first = area().ToViewport(1, ones[0]).adjusted(-3, -3, 3, 3).toRect();
    const QColor ink = image.pixelColor(first.topLeft() + QPoint(1, 1));
    EXPECT_LT(ink.red(), 200) << "no mark around the first reference";

    // With only the lower one, it is scrolled into the middle.
    area().SetMarks(1, {ones[1]});
    EXPECT_TRUE(viewport.contains(area().ToViewport(1, ones[1])));
    area().ClearMarks();
    EXPECT_EQ(area().MarksPage(), -1);
    EXPECT_TRUE(area().Marks().isEmpty());
}

TEST_F(PageWordsInView, AClickOnAWordTellsTheWordAndADragDoesNot) {
    QSignalSpy clicks(&area(), &TPageArea::WordClicked);
    const TPageWord* early = nullptr;
    {
        // Before the words are read a click tells nothing.
        auto direct = docs::ReadPageWords(view().Document().Pdf(), 1);
        const TPageWord* w = find(direct, "12");
        ASSERT_NE(w, nullptr);
        area().SetMarks(1, {w->place}); // brings it into view
        QTest::mouseClick(area().viewport(), Qt::LeftButton, {}, centreOf(1, w->place));
        EXPECT_EQ(clicks.count(), 0);
    }
    const QList<TPageWord>& words = readWords(1);
    early = find(words, "12");
    ASSERT_NE(early, nullptr);
    const QPoint at = centreOf(1, early->place);
    QTest::mouseClick(area().viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(clicks[0][1].toString(), QStringLiteral("12"));

    // A drag selects text and tells no word; a click beside the words tells none either.
    QTest::mousePress(area().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(area().viewport(), at + QPoint(60, 0));
    QTest::mouseRelease(area().viewport(), Qt::LeftButton, {}, at + QPoint(60, 0));
    QTest::mouseClick(area().viewport(), Qt::LeftButton, {}, at + QPoint(0, 60));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(area().WordAt(1, early->place.center()), QStringLiteral("12"));
    EXPECT_TRUE(area().WordAt(0, early->place.center()).isEmpty()); // page 0 not read
}

} // namespace
