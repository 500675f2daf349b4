// The virtual lists: the selection set, row count, keyboard, scrolling (with the 32767
// scaling), painting only what is visible, cell drawing, fitting columns and the context menu.
#include <gtest/gtest.h>

#include "uitest.h"

#include <cstdio>
#include <set>

#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "fw/colheader.h"
#include "fw/command.h"
#include "fw/muldiv.h"
#include "ui/celllist.h"
#include "ui/layoutdlg.h"
#include "ui/selset.h"

namespace {

using ui::TListViewer;
using ui::TSelectionSet;

TEST(SelectionSet, KeepsDisjointRanges) {
    TSelectionSet s;
    for (int row : {5, 7, 6, 1, 2, 10})
        EXPECT_TRUE(s.Add(row));
    EXPECT_FALSE(s.Add(6));
    std::vector<TSelectionSet::Range> expected = {{1, 2}, {5, 7}, {10, 10}};
    EXPECT_EQ(s.Ranges(), expected);
    EXPECT_EQ(s.Count(), 6);
    EXPECT_TRUE(s.Remove(6)); // splits
    EXPECT_FALSE(s.Remove(6));
    expected = {{1, 2}, {5, 5}, {7, 7}, {10, 10}};
    EXPECT_EQ(s.Ranges(), expected);
    EXPECT_EQ(s.Nth(0), 1);
    EXPECT_EQ(s.Nth(3), 7);
    EXPECT_EQ(s.Nth(5), -1);
    std::vector<int> rows;
    TSelectionSet::Iterator it(s);
    for (int r = it.First(); r >= 0; r = it.Next())
        rows.push_back(r);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 5, 7, 10}));
    s.SetSize(6); // drops 7 and 10
    expected = {{1, 2}, {5, 5}};
    EXPECT_EQ(s.Ranges(), expected);
    EXPECT_EQ(s.Count(), 3);
    s.Add(1000000);
    s.SetSize(2);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_FALSE(s.Contains(2));
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    TSelectionSet::Iterator none(s);
    EXPECT_EQ(none.First(), -1);
}

// A page list that tells which cells were asked for.
class CountingList : public ui::TCellListBox {
public:
    using TCellListBox::TCellListBox;
    void GetCellText(int row, int column, char* buffer, int size) override {
        ++requests;
        rows.insert(row);
        if (column == 3)
            std::snprintf(buffer, static_cast<std::size_t>(size) + 1, "%s", row % 2 ? "*0" : "*a");
        else
            std::snprintf(buffer, static_cast<std::size_t>(size) + 1, "r%d c%d", row, column);
    }
    bool IsRowGrayed(int row) override { return grayed.count(row) != 0; }
    int requests = 0;
    std::set<int> rows;
    std::set<int> grayed;
    void reset() {
        requests = 0;
        rows.clear();
    }
};

// The list page of the test templates, with the list's notifications counted.
class ListPage : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        page = new ui::TLayoutDialog(&frame, 200, uitest::resources());
        list = new CountingList(page, 2020);
        page->onNotify(2020, TListViewer::SelChange, [this](const fw::Command&) { ++selChanges; });
        page->onNotify(2020, TListViewer::DblClk, [this](const fw::Command&) { ++doubleClicks; });
        page->create();
        frame.resize(600, 500);
        page->resize(page->minimumLayoutSize() + QSize(20, 40));
        frame.show();
        QApplication::processEvents();
    }
    void TearDown() override { fw::setPopupResponder(nullptr); }
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void key(Qt::Key k) {
        QTest::keyClick(list, k);
        settle();
    }

    uitest::App app;
    QWidget frame;
    ui::TLayoutDialog* page = nullptr;
    CountingList* list = nullptr;
    int selChanges = 0;
    int doubleClicks = 0;
};

TEST_F(ListPage, ColumnsComeFromTheHiddenTitles) {
    ASSERT_EQ(list->ColumnCount(), 4);
    fw::TColumnHeader* header = list->Header();
    ASSERT_EQ(header, page->control(2200));
    EXPECT_EQ(header->ItemTitle(0), "Model");
    EXPECT_EQ(header->ItemTitle(3), "SP");
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetSelectedRow(), -1);
    // The list and its header have the dialog's control font, as every other control.
    EXPECT_EQ(list->font(), page->control(2201)->font());
    EXPECT_EQ(header->font(), page->control(2201)->font());
    EXPECT_EQ(list->font().weight(), 500);
}

TEST_F(ListPage, SettingTheRowCount) {
    struct Case {
        int count, select, newCount;
        int caret, selected;
    };
    const Case cases[] = {
        {10, 7, 5, 4, 4},  // the caret stays on the new last row and is selected
        {10, 2, 5, 2, 2},  // a selection inside stays
        {10, 2, 0, 0, -1}, // empty
        {0, -1, 3, 0, 0},  // the first rows select the caret row
        {100, 60, 100, 60, 60},
    };
    for (const Case& c : cases) {
        list->SetRowCount(c.count);
        list->SetSelectedRow(c.select);
        list->SetRowCount(c.newCount);
        EXPECT_EQ(list->GetCaretRow(), c.caret) << c.count << "->" << c.newCount;
        EXPECT_EQ(list->GetSelectedRow(), c.selected) << c.count << "->" << c.newCount;
        EXPECT_EQ(list->GetTopRow(), 0);
    }
    settle();
    EXPECT_EQ(selChanges, 0); // none of that notifies
    EXPECT_EQ(list->SetSelectedRow(100), -1);
    EXPECT_EQ(list->SetSelectedRow(-1), -1);
    EXPECT_EQ(list->GetSelectedRow(), 60);
}

TEST_F(ListPage, KeyboardMovesTheCaretAndTheSelection) {
    list->SetRowCount(100);
    const int v = list->GetVisibleRows();
    ASSERT_GT(v, 2);
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {0, Qt::Key_Down, 1},         {0, Qt::Key_Right, 1},      {5, Qt::Key_Up, 4},
        {5, Qt::Key_Left, 4},         {0, Qt::Key_Up, 0}, // nothing at row 0
        {99, Qt::Key_Down, 99},                           // nothing at the last row
        {0, Qt::Key_PageDown, v - 1}, {98, Qt::Key_PageDown, 99}, {50, Qt::Key_PageUp, 50 - v + 1},
        {v - 1, Qt::Key_PageUp, 0},   {40, Qt::Key_Home, 0},      {3, Qt::Key_End, 99},
        {7, Qt::Key_Space, 7},
    };
    for (const Case& c : cases) {
        list->SetSelectedRow(c.from);
        settle();
        int before = selChanges;
        key(c.key);
        EXPECT_EQ(list->GetCaretRow(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(list->GetSelectedRow(), c.to) << c.from << " key " << c.key;
        EXPECT_GE(c.to, list->GetTopRow());
        EXPECT_LT(c.to, list->GetTopRow() + v); // scrolled into view
        EXPECT_EQ(selChanges - before, c.to != c.from ? 1 : 0) << c.from << " key " << c.key;
    }

    // The caret row scrolled away by the scroll bar: the key that lands on it brings it back.
    const Case away[] = {{0, Qt::Key_Home, 0}, {99, Qt::Key_End, 99}, {0, Qt::Key_PageUp, 0}};
    for (const Case& c : away) {
        list->SetSelectedRow(c.from);
        settle();
        list->verticalScrollBar()->triggerAction(c.from == 0 ? QAbstractSlider::SliderToMaximum
                                                             : QAbstractSlider::SliderToMinimum);
        settle();
        ASSERT_FALSE(c.to >= list->GetTopRow() && c.to < list->GetTopRow() + v);
        key(c.key);
        EXPECT_EQ(list->GetCaretRow(), c.to) << "key " << c.key;
        EXPECT_GE(c.to, list->GetTopRow()) << "key " << c.key;
        EXPECT_LT(c.to, list->GetTopRow() + v) << "key " << c.key;
    }
}

TEST_F(ListPage, AnEmptyListDrawsNothingAndIgnoresKeys) {
    list->SetRowCount(0);
    settle();
    list->reset();
    list->repaint();
    for (Qt::Key k :
         {Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Space})
        key(k);
    list->repaint();
    EXPECT_EQ(list->requests, 0);
    EXPECT_EQ(list->GetCaretRow(), 0);
    EXPECT_EQ(list->GetSelectedRow(), -1);
    EXPECT_EQ(list->ScrollRangeMax(), 0);
    EXPECT_EQ(selChanges, 0);
}

TEST_F(ListPage, AMillionRowsCostOnlyTheVisibleCells) {
    list->SetRowCount(1000000);
    list->SetSelectedRow(0);
    list->setFocus();
    settle();
    list->reset();
    list->viewport()->repaint();
    const int v = list->GetVisibleRows();
    EXPECT_LE(static_cast<int>(list->rows.size()), v + 2);
    EXPECT_EQ(list->requests, 4 * static_cast<int>(list->rows.size()));
    EXPECT_LE(*list->rows.rbegin(), v + 1);

    // Moving the caret repaints the two rows involved.
    list->reset();
    key(Qt::Key_Down);
    EXPECT_EQ(list->rows, (std::set<int>{0, 1}));

    // The end of the list: still only what shows.
    list->reset();
    key(Qt::Key_End);
    list->viewport()->repaint();
    EXPECT_EQ(list->GetTopRow(), 1000000 - v);
    EXPECT_GE(*list->rows.begin(), 1000000 - v);
    EXPECT_LE(static_cast<int>(list->rows.size()), v + 2);
}

TEST_F(ListPage, ScrollingALineRepaintsTheUncoveredRow) {
    list->SetRowCount(1000);
    settle();
    list->repaint();
    list->reset();
    list->VScroll(TListViewer::SB_LINEDOWN);
    settle();
    EXPECT_EQ(list->GetTopRow(), 1);
    const int v = list->GetVisibleRows();
    // The rows that were on screen move; only the newly shown ones are asked for.
    for (int row : list->rows)
        EXPECT_GE(row, v) << row;
    EXPECT_FALSE(list->rows.empty());
}

TEST_F(ListPage, CellsShowCheckMarksAndGreyRows) {
    QImage mark = fw::ResourceModule::application().bitmap(ui::TCellListBox::kCheckMarkBitmap);
    ASSERT_FALSE(mark.isNull());
    list->SetRowCount(4);
    list->grayed = {2};
    list->SetSelectedRow(3);
    settle();
    QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int h = list->GetRowHeight();
    int left = list->ColumnWidth(0) + list->ColumnWidth(1) + list->ColumnWidth(2);
    auto markShown = [&](int row) {
        // White AND the bitmap is the bitmap.
        for (int y = 0; y < std::min(mark.height(), h); ++y)
            for (int x = 0; x < std::min(mark.width(), list->ColumnWidth(3)); ++x)
                if (shot.pixel(left + x, row * h + y) != mark.pixelColor(x, y).rgb())
                    return false;
        return true;
    };
    EXPECT_TRUE(markShown(1));  // "*0"
    EXPECT_FALSE(markShown(0)); // "*a" is text
    EXPECT_TRUE(
        markShown(3)); // also in the selected row: the cell is filled with the window colour

    // The darkest pixel of a row's first cell: black text, grey for the greyed row.
    auto darkest = [&](int row) {
        int best = 255;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 1; x < list->ColumnWidth(0) - 2; ++x)
                best = std::min(best, qGray(shot.pixel(x, y)));
        return best;
    };
    EXPECT_LT(darkest(0), 60);
    EXPECT_GT(darkest(2), darkest(0) + 40);
}

TEST_F(ListPage, FittingColumnsSpreadsTheRestInProportion) {
    list->SetRowCount(3);
    settle();
    const int client = list->viewport()->width();
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += list->ColumnWidth(i);
    EXPECT_NEAR(sum, client, 4); // the size message fitted all columns
    fw::TColumnHeader* header = list->Header();
    header->SetItemWidth(0, 50);
    header->SetItemWidth(1, 100);
    header->SetItemWidth(2, 30);
    header->SetItemWidth(3, 90);
    // The divider of column 1 dragged: 2 and 3 share the rest as 1 : 3.
    header->SetItemWidth(1, 140);
    list->FitColumns(1);
    int rest = client - 50 - 140;
    EXPECT_EQ(list->ColumnWidth(0), 50);
    EXPECT_EQ(list->ColumnWidth(1), 140);
    EXPECT_EQ(list->ColumnWidth(2), fw::MulDiv(30, rest, 120));
    EXPECT_EQ(list->ColumnWidth(3), fw::MulDiv(90, rest, 120));
    // Nothing to the right of the last column.
    list->FitColumns(3);
    EXPECT_EQ(list->ColumnWidth(3), fw::MulDiv(90, rest, 120));
    // All columns of width 0: nothing to spread by.
    for (int i = 0; i < 4; ++i)
        header->SetItemWidth(i, 0);
    list->FitColumns(-1);
    EXPECT_EQ(list->ColumnWidth(2), 0);
}

// The list follows the drag by itself: its page need not handle the header's notification.
TEST_F(ListPage, DraggingAHeaderDividerGivesTheListTheNewColumnWidth) {
    fw::TColumnHeader* header = list->Header();
    const int before = list->ColumnWidth(1);
    QWidget* viewport = header->viewport();
    int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    QPoint start(edge, header->height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(-20, 0)),
                     QPointF(viewport->mapToGlobal(start + QPoint(-20, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(-20, 0));
    settle();
    EXPECT_LT(list->ColumnWidth(1), before);
    // The columns after it share what the drag gave up, so the row still fills the list.
    int total = 0;
    for (int i = 0; i < list->ColumnCount(); ++i)
        total += list->ColumnWidth(i);
    EXPECT_NEAR(total, list->viewport()->width(), 2);
}

TEST_F(ListPage, MouseSelectsAndRightClickOpensTheMenu) {
    list->SetRowCount(3);
    settle();
    selChanges = 0;
    int h = list->GetRowHeight();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, h + h / 2));
    settle();
    EXPECT_EQ(list->GetSelectedRow(), 1);
    EXPECT_EQ(selChanges, 1);
    list->SetContextMenu(111);
    int selectedWhenShown = -2;
    int menus = 0;
    fw::setPopupResponder([&](QMenu&) {
        ++menus;
        selectedWhenShown = list->GetSelectedRow();
        return 0;
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 2 * h + h / 2));
    settle();
    EXPECT_EQ(selectedWhenShown, 2);
    selChanges = 0;
    // Below the last row: the selection is cleared, silently, before the menu opens.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 3 * h + h / 2));
    settle();
    EXPECT_EQ(selectedWhenShown, -1);
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(selChanges, 0);

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, h + h / 2));
    settle();
    EXPECT_EQ(doubleClicks, 1);
}

// A drag follows the rows under the mouse, scrolls one row at a time while the mouse is held
// below or above the list, and tells the selection once, when the button is released.
TEST_F(ListPage, DraggingTracksRowsAndScrollsOutsideTheList) {
    using uitest::leftMouse;
    list->SetRowCount(100);
    settle();
    selChanges = 0;
    QWidget* view = list->viewport();
    int h = list->GetRowHeight();
    int visible = list->GetVisibleRows();
    ASSERT_GE(visible, 3);
    auto rowPoint = [h](int viewRow) { return QPoint(10, viewRow * h + h / 2); };

    leftMouse(view, QEvent::MouseButtonPress, rowPoint(1));
    EXPECT_EQ(list->GetSelectedRow(), 1);
    leftMouse(view, QEvent::MouseMove, rowPoint(2));
    EXPECT_EQ(list->GetSelectedRow(), 2);
    EXPECT_EQ(list->GetCaretRow(), 2);

    leftMouse(view, QEvent::MouseMove, QPoint(10, view->height() + 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->GetCaretRow() >= visible + 3; }, 10000));
    EXPECT_GT(list->GetTopRow(), 0); // the list scrolled along
    EXPECT_EQ(list->GetSelectedRow(), list->GetCaretRow());

    // Back inside: the row under the mouse, and no more scrolling.
    leftMouse(view, QEvent::MouseMove, rowPoint(0));
    int top = list->GetTopRow();
    EXPECT_EQ(list->GetCaretRow(), top);
    QTest::qWait(300);
    EXPECT_EQ(list->GetTopRow(), top);
    EXPECT_EQ(list->GetCaretRow(), top);

    // Above the list: up one row at a time.
    leftMouse(view, QEvent::MouseMove, QPoint(10, -5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->GetCaretRow() <= top - 2; }, 10000));
    int last = list->GetCaretRow();
    settle();
    EXPECT_EQ(selChanges, 0);
    leftMouse(view, QEvent::MouseButtonRelease, QPoint(10, -5), Qt::NoButton);
    settle();
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(list->GetSelectedRow(), last);
    QTest::qWait(300);
    EXPECT_EQ(list->GetCaretRow(), last); // the release ended the scrolling
}

// A list of its own, sized to show exactly five rows.
class FiveRows : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        list = new CountingList(&host, 1, TListViewer::LBS_NOTIFY | fw::WS_VSCROLL);
        host.resize(300, 400);
        host.show();
        QApplication::processEvents();
        int frame = list->height() - list->viewport()->height();
        list->resize(200, 5 * list->GetRowHeight() + frame);
        QApplication::processEvents();
    }
    uitest::App app;
    QWidget host;
    CountingList* list = nullptr;
};

TEST_F(FiveRows, ScrollCommands) {
    ASSERT_EQ(list->GetVisibleRows(), 5);
    struct Case {
        int count, top;
        TListViewer::ScrollCode code;
        int thumb;
        int expected;
    };
    using L = TListViewer;
    const Case cases[] = {
        {10, 0, L::SB_LINEDOWN, 0, 1},      {10, 5, L::SB_LINEDOWN, 0, 5},
        {10, 0, L::SB_LINEUP, 0, 0},        {10, 3, L::SB_LINEUP, 0, 2},
        {10, 0, L::SB_PAGEDOWN, 0, 5},                                    // shows rows 5 to 9
        {10, 3, L::SB_PAGEDOWN, 0, 5},      {3, 0, L::SB_PAGEDOWN, 0, 0}, // fewer rows than fit
        {10, 5, L::SB_PAGEUP, 0, 0},        {20, 12, L::SB_PAGEUP, 0, 7},
        {10, 0, L::SB_BOTTOM, 0, 5}, // rows 5 to 9 as well
        {10, 4, L::SB_TOP, 0, 0},           {10, 0, L::SB_THUMBTRACK, 3, 3},
        {10, 0, L::SB_THUMBTRACK, 8, 5}, // at most count - visible
        {10, 2, L::SB_THUMBPOSITION, 4, 2}, {10, 2, L::SB_ENDSCROLL, 4, 2},
    };
    for (const Case& c : cases) {
        list->SetRowCount(c.count);
        list->VScroll(L::SB_THUMBTRACK, c.top);
        ASSERT_EQ(list->GetTopRow(), c.top);
        list->VScroll(c.code, c.thumb);
        EXPECT_EQ(list->GetTopRow(), c.expected) << c.count << " " << c.top << " code " << c.code;
    }
}

TEST_F(FiveRows, LongListsScaleTheScrollBar) {
    list->SetRowCount(10);
    EXPECT_EQ(list->ScrollRangeMax(), 5);
    list->SetRowCount(3);
    EXPECT_EQ(list->ScrollRangeMax(), 0); // no bar when everything shows
    list->SetRowCount(1000000);
    EXPECT_EQ(list->ScrollRangeMax(), 32767);
    list->VScroll(TListViewer::SB_BOTTOM);
    EXPECT_EQ(list->GetTopRow(), 1000000 - 5);
    EXPECT_EQ(list->ScrollPos(), 32767);
    list->VScroll(TListViewer::SB_THUMBTRACK, 16384);
    EXPECT_NEAR(list->GetTopRow(), 500000, 50);
    EXPECT_NEAR(list->ScrollPos(), 16384, 1);
    list->VScroll(TListViewer::SB_TOP);
    EXPECT_EQ(list->ScrollPos(), 0);
}

} // namespace
