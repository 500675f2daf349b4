// The outline model's tree operations and the table-of-contents viewer's keys, mouse,
// scrolling, notifications and tool tips.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QTest>
#include <QTextDocument>

#include "fw/command.h"
#include "fw/winattr.h"
#include "ui/listviewer.h"
#include "ui/tocviewer.h"

namespace {

using uitest::VectorToc;

const char* const kTop = "Front Service Diagrams Index";

TEST(OutlineModel, OpensAndClosesBranches) {
    VectorToc t = uitest::manual();
    t.TopLevelOnly();
    EXPECT_EQ(t.shownTexts(), kTop);
    EXPECT_TRUE(t.HasChildren(1));
    EXPECT_TRUE(t.HasChildren(7));
    EXPECT_FALSE(t.HasChildren(0));
    EXPECT_FALSE(t.HasChildren(9)); // the last entry
    EXPECT_TRUE(t.ChildrenHidden(1));

    struct Step {
        const char* op;
        int entry;
        bool result;
        const char* shown;
    };
    const Step steps[] = {
        {"expand", 1, true, "Front Service Safety Adjust Parts Diagrams Index"}, // direct children
        {"expand", 1, false, "Front Service Safety Adjust Parts Diagrams Index"},
        {"expand", 3, true, "Front Service Safety Adjust Tape Drum Parts Diagrams Index"},
        {"collapse", 1, true, kTop}, // the whole subtree
        {"collapse", 1, false, kTop},
        {"expand", 1, true,
         "Front Service Safety Adjust Parts Diagrams Index"}, // Tape, Drum stay hidden
        {"toggle", 1, true, kTop},
        {"expand-all", 1, true, "Front Service Safety Adjust Tape Drum Parts Diagrams Index"},
        {"collapse", 0, false, "Front Service Safety Adjust Tape Drum Parts Diagrams Index"},
        {"expand", 9, false, "Front Service Safety Adjust Tape Drum Parts Diagrams Index"},
        {"toggle", 7, true,
         "Front Service Safety Adjust Tape Drum Parts Diagrams Main & power Index"},
    };
    for (const Step& s : steps) {
        std::string op = s.op;
        bool r = op == "expand"       ? t.Expand(s.entry, false)
                 : op == "expand-all" ? t.Expand(s.entry, true)
                 : op == "collapse"   ? t.Collapse(s.entry)
                                      : t.Toggle(s.entry, false);
        EXPECT_EQ(r, s.result) << s.op << " " << s.entry;
        EXPECT_EQ(t.shownTexts(), s.shown) << s.op << " " << s.entry;
    }

    // Children partly shown: opening one level does nothing, opening all shows every deeper entry.
    t.TopLevelOnly();
    t.Show(2);
    EXPECT_FALSE(t.Expand(1, false));
    EXPECT_TRUE(t.Expand(1, true));
    EXPECT_EQ(t.shownTexts(), "Front Service Safety Adjust Tape Drum Parts Diagrams Index");
    t.ShowAll();
    EXPECT_EQ(t.ShownCount(), t.Length());
}

TEST(OutlineModel, RevealsTheBranchesLeadingToAnEntry) {
    VectorToc t = uitest::manual();
    t.TopLevelOnly();
    EXPECT_TRUE(t.Reveal(5));
    EXPECT_EQ(t.shownTexts(), "Front Service Safety Adjust Tape Drum Parts Diagrams Index");
    EXPECT_FALSE(t.Reveal(5)); // shown already
    t.TopLevelOnly();
    EXPECT_TRUE(t.Reveal(8));
    EXPECT_EQ(t.shownTexts(), "Front Service Diagrams Main & power Index");

    // The sibling run may begin at the very first entry.
    VectorToc u({{1, "a"}, {1, "b"}, {2, "c"}, {0, "d"}});
    for (int i = 0; i < 3; ++i)
        u.Hide(i);
    u.Show(3);
    EXPECT_TRUE(u.Reveal(2));
    EXPECT_EQ(u.shownTexts(), "a b c d");
}

TEST(OutlineModel, StepsAndDistancesOverShownEntries) {
    VectorToc t = uitest::manual();
    t.TopLevelOnly(); // 0 1 7 9
    struct Case {
        int from, k, to;
    };
    for (Case c : {Case{0, 2, 7}, Case{7, -1, 1}, Case{2, 0, 7}, Case{1, 0, 1}, Case{9, 1, 9},
                   Case{0, -1, 0}, Case{0, 10, 9}})
        EXPECT_EQ(t.Step(c.from, c.k), c.to) << c.from << " " << c.k;
    EXPECT_EQ(t.Distance(0, 9), 3);
    EXPECT_EQ(t.Distance(9, 0), -3);
    EXPECT_EQ(t.Distance(2, 9), 1); // from the next shown entry
    EXPECT_EQ(t.Distance(0, 2), 0); // a hidden entry cannot be reached
    EXPECT_EQ(t.Distance(7, 7), 0);
}

// An outline of page entries only, all on the top level.
VectorToc pages(int count) {
    std::vector<VectorToc::Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({0x80, "Page " + std::to_string(i)});
    return VectorToc(entries);
}

// The viewer's parent, counting its notifications.
class Host : public QWidget, public fw::CommandTarget {
public:
    std::vector<int> codes;
    bool command(const fw::Command& c) override {
        if (c.id == 9930)
            codes.push_back(c.code);
        return true;
    }
};

class TocViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer = new ui::TTOCViewer(&host, &toc, QRect(0, 0, 240, 0));
        fw::setControlId(viewer, 9930);
        host.resize(300, 400);
        host.show();
        sizeToLines(6);
    }
    void sizeToLines(int lines) {
        int frame = viewer->height() - viewer->contentsRect().height();
        viewer->resize(240, lines * viewer->LineHeight() + frame);
        settle();
    }
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(viewer, static_cast<Qt::Key>(k), mods);
        settle();
    }
    std::vector<int> take() {
        settle();
        std::vector<int> c = host.codes;
        host.codes.clear();
        return c;
    }

    uitest::App app;
    VectorToc toc = uitest::manual();
    Host host;
    ui::TTOCViewer* viewer = nullptr;
};

TEST_F(TocViewerTest, StartsAtTheTopLevel) {
    EXPECT_EQ(toc.shownTexts(), kTop);
    EXPECT_EQ(viewer->GetCurrent(), 0);
    EXPECT_EQ(viewer->FullLines(), 6);
}

TEST_F(TocViewerTest, KeysOpenCloseAndMove) {
    viewer->SetCurrent(1, true);
    take();
    key(Qt::Key_Return); // a closed chapter opens its direct children
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Parts Diagrams Index");
    key(Qt::Key_Down);
    EXPECT_EQ(viewer->GetCurrent(), 2);
    EXPECT_EQ(take(), std::vector<int>{100}); // onto a page entry
    key(Qt::Key_Down);
    EXPECT_EQ(viewer->GetCurrent(), 3);
    EXPECT_TRUE(take().empty()); // a chapter: no notification
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Tape Drum Parts Diagrams Index");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(viewer->GetCurrent(), 1);
    key(Qt::Key_Minus, Qt::KeypadModifier); // the whole subtree goes; the chapter stays current
    EXPECT_EQ(toc.shownTexts(), kTop);
    EXPECT_EQ(viewer->GetCurrent(), 1);
    take();
    key(Qt::Key_End);
    EXPECT_EQ(viewer->GetCurrent(), 9);
    key(Qt::Key_Home);
    EXPECT_EQ(viewer->GetCurrent(), 0);
    EXPECT_EQ(take(), std::vector<int>{100}); // "Front" is a page
    key(Qt::Key_Space);                       // a page without children: chosen
    EXPECT_EQ(take(), std::vector<int>{100});
    key(Qt::Key_Minus); // the minus of the main keyboard does not close
    key(Qt::Key_PageDown);
    EXPECT_EQ(viewer->GetCurrent(), 9);
    // Right and left open and close a branch, as in any tree.
    viewer->SetCurrent(1, true);
    key(Qt::Key_Right);
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Parts Diagrams Index");
    key(Qt::Key_Right); // open already: nothing more
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Parts Diagrams Index");
    key(Qt::Key_Left);
    EXPECT_EQ(toc.shownTexts(), kTop);
    EXPECT_EQ(viewer->GetCurrent(), 1);
}

TEST_F(TocViewerTest, CtrlClickOnTheGlyphOpensAllDescendants) {
    int line = viewer->LineHeight();
    QRect glyph = viewer->GlyphRect(1, 1);
    ASSERT_FALSE(glyph.isEmpty()); // the bitmaps are there
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::ControlModifier, glyph.center());
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Tape Drum Parts Diagrams Index");
    EXPECT_EQ(viewer->GetCurrent(), 1);
    EXPECT_TRUE(take().empty());
    // A click on a page entry's text chooses it when the button is released.
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, QPoint(200, 2 * line + line / 2));
    EXPECT_EQ(viewer->GetCurrent(), 2);
    EXPECT_EQ(take(), std::vector<int>{100});
    // The left margin reports its own clicks.
    viewer->SetLeftMargin(30);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, QPoint(5, line / 2));
    EXPECT_EQ(take(), (std::vector<int>{101, 100}));
}

TEST_F(TocViewerTest, ShowLevelOpensTheWayToAnEntryQuietly) {
    take();
    viewer->ShowLevel(5, 0, true);
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Tape Drum Parts Diagrams Index");
    EXPECT_EQ(viewer->GetCurrent(), 5);
    EXPECT_TRUE(take().empty());
    viewer->ShowLevel(8, 1, false);
    EXPECT_EQ(toc.shownTexts(), "Front Service Safety Adjust Parts Diagrams Main & power Index");
    EXPECT_EQ(take(), std::vector<int>{100});
}

TEST_F(TocViewerTest, AFlatOutlineNeverScrollsPastItsEnd) {
    VectorToc flat = pages(30);
    viewer->SetModel(&flat);
    settle();
    for (int i = 0; i < flat.Length(); ++i)
        EXPECT_FALSE(flat.HasChildren(i));
    int lines = viewer->FullLines();
    viewer->VScroll(ui::TListViewer::SB_BOTTOM);
    EXPECT_EQ(viewer->GetTop(), 30 - lines);
    viewer->VScroll(ui::TListViewer::SB_LINEDOWN);
    viewer->VScroll(ui::TListViewer::SB_PAGEDOWN);
    viewer->VScroll(ui::TListViewer::SB_THUMBTRACK, 1000);
    EXPECT_EQ(viewer->GetTop(), 30 - lines);
    viewer->VScroll(ui::TListViewer::SB_TOP);
    EXPECT_EQ(viewer->GetTop(), 0);
    viewer->SetCurrent(20, false);
    EXPECT_EQ(viewer->GetTop(), 20 + 1 - lines); // scrolled just far enough
    viewer->SetModel(&toc);
}

// A drag moves the current entry with the mouse, one entry at a time while the mouse is held
// below or above the viewer, and chooses the page entry it ends on only at the release.
TEST_F(TocViewerTest, DraggingMovesTheCurrentEntryAndChoosesAtTheRelease) {
    using uitest::leftMouse;
    VectorToc flat = pages(30);
    viewer->SetModel(&flat);
    settle();
    take();
    QWidget* view = viewer->viewport();
    int line = viewer->LineHeight();
    auto linePoint = [line](int row) { return QPoint(200, row * line + line / 2); };

    leftMouse(view, QEvent::MouseButtonPress, linePoint(1));
    EXPECT_EQ(viewer->GetCurrent(), 1);
    leftMouse(view, QEvent::MouseMove, linePoint(3));
    EXPECT_EQ(viewer->GetCurrent(), 3);
    leftMouse(view, QEvent::MouseMove, QPoint(200, view->height() + 5));
    int lines = viewer->FullLines();
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->GetCurrent() >= lines + 3; }, 10000));
    EXPECT_GT(viewer->GetTop(), 0);
    leftMouse(view, QEvent::MouseMove, linePoint(0));
    int top = viewer->GetTop();
    EXPECT_EQ(viewer->GetCurrent(), top);
    QTest::qWait(300);
    EXPECT_EQ(viewer->GetCurrent(), top); // inside again: no more steps
    leftMouse(view, QEvent::MouseMove, QPoint(200, -5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->GetCurrent() <= top - 2; }, 10000));
    EXPECT_TRUE(take().empty()); // nothing chosen while dragging
    int current = viewer->GetCurrent();
    leftMouse(view, QEvent::MouseButtonRelease, QPoint(200, -5), Qt::NoButton);
    EXPECT_EQ(take(), std::vector<int>{100});
    QTest::qWait(300);
    EXPECT_EQ(viewer->GetCurrent(), current);
    viewer->SetModel(&toc);
}

TEST_F(TocViewerTest, ToolTipsShowTheAmpersand) {
    QTextDocument shown;
    shown.setHtml(viewer->ToolTipText(8));
    EXPECT_EQ(shown.toPlainText(), "Main & power");
    std::vector<VectorToc::Entry> entries = {{0x80, "<b>" + std::string(200, 'x')}};
    VectorToc odd(entries);
    viewer->SetModel(&odd);
    shown.setHtml(viewer->ToolTipText(0));
    EXPECT_EQ(shown.toPlainText().toStdString(), "<b>" + std::string(124, 'x')); // 127 characters
    viewer->SetModel(&toc);
}

} // namespace
