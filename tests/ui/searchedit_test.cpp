// The incremental-search edit (typing delay on a test clock, Enter, keys sent to the result
// list) and the bitmap buttons.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QPainter>
#include <QTest>

#include "fw/command.h"
#include "fw/wintimer.h"
#include "ui/abcedit.h"
#include "ui/btnctl.h"
#include "ui/celllist.h"
#include "ui/layoutdlg.h"

namespace {

// Drives the edit and its list inside one dialog on a test clock, so a one-second pause takes no
// real time. The raw pointers are set in SetUp and the fixture never deletes them itself.
class SearchEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new ui::TLayoutDialog(&frame, 200, uitest::resources());
        edit = new ui::TABCEdit(page, 2039, 32);
        page->onNotify(2039, ui::TABCEdit::kSearchNow, [this](const fw::Command&) { ++searches; });
        page->create();
        list = page->control<ui::TCellListBox>(2020);
        edit->SetTarget(list);
        // Fifty rows make row 49 the last, which the End key test relies on.
        list->SetRowCount(50);
        frame.resize(600, 500);
        frame.show();
        // Qt reports a focus widget only within the active window, so the window is activated
        // before the edit takes the focus.
        QApplication::setActiveWindow(&frame);
        edit->setFocus();
        settle();
    }
    // A test may end with its pause still running, as NavigationKeysMoveTheList does after typing
    // without moving the clock.
    void TearDown() override { edit->StopTimer(); }
    // The second pass handles what the first one's handlers have posted.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Settling after the clock moves lets a posted search notification arrive before the test
    // reads the count.
    void advance(int ms) {
        clock.advance(ms);
        settle();
    }

    // Members are built in order and destroyed in reverse, so the application must stay ahead of
    // the frame.
    uitest::App app;
    fw::TestClock clock;
    QWidget frame;
    ui::TLayoutDialog* page = nullptr;
    ui::TABCEdit* edit = nullptr;
    ui::TCellListBox* list = nullptr;
    int searches = 0;
};

// The second key restarts the whole delay: B comes at 300 ms, so nothing has been sent at 1299 ms
// and the search comes at 1300 ms. The timer then ends, and five more seconds add no search.
TEST_F(SearchEditTest, OneSearchASecondAfterTheLastKey) {
    QTest::keyClick(edit, Qt::Key_A);
    advance(300);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->TimerId(), ui::TABCEdit::kTimerId);
    advance(999);
    EXPECT_EQ(searches, 0);
    advance(1);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(edit->TimerId(), 0);
    advance(5000);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(edit->text8(), "ab");
}

// Enter sends its search without stopping the timer, so the same text is searched twice: count 1
// at once, 2 when the second is over.
TEST_F(SearchEditTest, EnterSearchesAtOnceAndThePauseStillEnds) {
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(searches, 1);
    advance(1000);
    EXPECT_EQ(searches, 2);
}

TEST_F(SearchEditTest, LeavingTheEditCancelsThePause) {
    // Without the focus here to begin with, the Tab below would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_X);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    advance(2000);
    EXPECT_EQ(searches, 0);
}

TEST_F(SearchEditTest, NavigationKeysMoveTheList) {
    list->SetSelectedRow(3);
    QTest::keyClicks(edit, "12");
    // Between the two characters the caret would show a stray key: End would take it to 2, Home to
    // 0.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(list->GetSelectedRow(), 4);
    QTest::keyClick(edit, Qt::Key_End);
    EXPECT_EQ(list->GetSelectedRow(), 49);
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    // The caret stays in the edit, where it was; Left and Right move it there.
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->cursorPosition(), 1);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    // Without a target the keys are the edit's own.
    edit->SetTarget(nullptr);
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(list->GetSelectedRow(), 0);
}

// A strip of two images: red above (enabled), blue below (disabled).
QImage strip() {
    QImage image(20, 40, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(0, 20, 20, 20, Qt::blue);
    return image;
}

// Records the id of each command with code 0, the clicks, and reports every command as handled.
class Parent : public QWidget, public fw::CommandTarget {
public:
    std::vector<int> clicks;
    bool command(const fw::Command& c) override {
        if (c.code == 0)
            clicks.push_back(c.id);
        return true;
    }
};

TEST(BitmapButton, ShowsItsHalvesAndClicksOnlyWhenEnabled) {
    uitest::App app;
    Parent parent;
    auto* button = new ui::TBmpButton(&parent, 2024, 2024);
    button->SetBitmap(strip());
    button->resize(20, 20);
    parent.show();
    QApplication::processEvents();
    EXPECT_EQ(button->toolTip(), "Launch a wildcard search");
    // The button is as large as one half of the strip, so its centre pixel tells which half is
    // drawn.
    EXPECT_EQ(button->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(parent.clicks, std::vector<int>{2024}); // sent at once, not posted

    button->setEnabled(false);
    // The first check covers the choice of the half, the second what is really painted.
    EXPECT_EQ(button->CurrentImage().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(button->grab().toImage().pixelColor(10, 10), QColor(Qt::blue));
    // Neither mouse nor keyboard may add to the one click recorded so far.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(parent.clicks.size(), 1u);

    // The space bar pushes it while held and clicks on release.
    button->setEnabled(true);
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->IsPushed());
    EXPECT_EQ(parent.clicks.size(), 1u);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(parent.clicks.size(), 2u);
}

TEST(BitmapButton, WithoutABitmapOrStringItStillWorks) {
    uitest::App app;
    Parent parent;
    auto* button = new ui::TBmpButton(&parent, 9999, 9999); // neither a bitmap nor a string
    button->setText("Go");
    button->resize(40, 20);
    EXPECT_FALSE(button->HasBitmap());
    EXPECT_TRUE(button->toolTip().isEmpty());
    // Grabbing forces a paint, which has to work with no image to draw.
    EXPECT_FALSE(button->grab().toImage().isNull());
    button->click();
    EXPECT_EQ(parent.clicks, std::vector<int>{9999});
    // Masked, because the dialog code may carry other bits too.
    EXPECT_EQ(button->dialogCode() & fw::DLGC_UNDEFPUSHBUTTON, fw::DLGC_UNDEFPUSHBUTTON);
}

} // namespace
