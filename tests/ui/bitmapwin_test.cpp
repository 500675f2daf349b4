// The picture window: the fit arithmetic, zooming, the rubber band, panning, the context menu,
// and pictures that cannot be shown.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "fw/command.h"
#include "fw/dialog.h"
#include "ui/bitmapwin.h"

namespace {

using ui::BitmapWindow;

// Checks the picture window from its sizing arithmetic up to what it does with real input. The
// free functions are tested first on plain sizes, without a window. The other tests share a
// fixture that puts a window into a dialog page with a 1000 x 800 picture loaded, so they start
// fitted at 25 %. From there they send commands or mouse events and read the result back as zoom,
// visible picture area, scroll bar values or window size.
TEST(BitmapFit, ScalesTheControlToThePicture) {
    struct Case {
        QSize image, client;
        int scale;
        QSize fitted;
    };
    // The scale is the larger of the two picture-to-client ratios in percent, so both sides fit.
    // For 1000 x 800 in 500 x 200 the ratios are 200 and 400; 400 wins and gives 250 x 200. A
    // small picture is enlarged: 100 x 100 gets 50 and becomes 200 x 200.
    const Case cases[] = {
        {{1000, 800}, {500, 200}, 400, {250, 200}}, {{100, 100}, {500, 200}, 50, {200, 200}},
        {{600, 300}, {300, 300}, 200, {300, 150}},  {{500, 200}, {500, 200}, 100, {500, 200}},
        {{1, 1}, {500, 200}, 1, {100, 100}}, // a scale of 0 would divide by zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::FitScale(c.image, c.client), c.scale)
            << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(ui::FittedControlSize(c.image, c.client), c.fitted)
            << c.image.width() << "x" << c.image.height();
    }
    EXPECT_EQ(ui::FitScale({100, 100}, {0, 200}), 0); // no client area: no fit
    // Only the side that is too short grows, evenly about its middle. A height of 100 at 250:200
    // needs a width of 125; the extra 105 is halved to 52 in whole pixels, hence the left edge at
    // -52.
    EXPECT_EQ(ui::WidenToProportions(QRect(0, 0, 20, 100), {250, 200}), QRect(-52, 0, 125, 100));
    EXPECT_EQ(ui::WidenToProportions(QRect(0, 0, 100, 20), {250, 200}), QRect(0, -30, 100, 80));
}

class BitmapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new fw::TDialog(&frame, 300, uitest::resources());
        window = new BitmapWindow(page, 8, nullptr);
        page->create();
        frame.resize(800, 600);
        frame.show();
        window->resize(500, 200); // the control's place
        settle();
        // A fatal failure here makes the framework skip the test body, so the tests can rely on a
        // loaded picture.
        ASSERT_TRUE(window->Load(&picture));
        settle();
    }
    // The responder outlives a test, and the one set below captures a local vector by reference,
    // so it has to be removed before the next test.
    void TearDown() override { fw::setPopupResponder(nullptr); }
    // The second pass gives work that was queued during the first, such as follow-up layout, a
    // chance to run.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Asks along the command route, as a menu would, instead of reading the window's state
    // directly.
    bool enabled(int command) {
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(window, ce);
        return ce.isEnabled();
    }

    // The order of the members matters: the application must exist before any widget is
    // constructed, and the picture, declared before the frame, outlives the window that loaded it.
    uitest::App app;
    uitest::MemoryFile picture{uitest::pngBytes(1000, 800)};
    QWidget frame;
    fw::TDialog* page = nullptr;
    BitmapWindow* window = nullptr;
};

TEST_F(BitmapWindowTest, ThePictureIsFittedAndShownWhole) {
    EXPECT_EQ(window->size(), QSize(250, 200));
    EXPECT_DOUBLE_EQ(window->Zoom(), 25);
    EXPECT_EQ(window->DisplayRect(), QRectF(0, 0, 1000, 800));
    // Loading again fits into the control's place, not into the shrunk window.
    uitest::MemoryFile wide(uitest::pngBytes(1000, 200));
    // In the place of 500 x 200 the larger ratio is 200 %, which gives 500 x 100. Fitting into the
    // shrunk 250 x 200 would give 250 x 50.
    ASSERT_TRUE(window->Load(&wide));
    EXPECT_EQ(window->size(), QSize(500, 100));
    // Zoomed in, the scroll bars take part of the window; the next picture still gets the
    // whole place, every time.
    for (int i = 0; i < 3; ++i) {
        window->ZoomIn();
        window->ZoomIn();
        settle();
        ASSERT_TRUE(window->Load(i % 2 ? &wide : &picture));
        settle();
        EXPECT_EQ(window->size(), i % 2 ? QSize(500, 100) : QSize(250, 200)) << i;
    }
}

TEST_F(BitmapWindowTest, ZoomsInStepsAndNeverBelowAQuarter) {
    struct Step {
        int command;
        double zoom;
    };
    // Each step is 25 points. The second zoom out in a row at 25 leaves the zoom there, yet the
    // command still counts as handled.
    const Step steps[] = {{CM_PICTURE_ZOOM_IN, 50},  {CM_PICTURE_ZOOM_IN, 75},
                          {CM_PICTURE_ZOOM_OUT, 50}, {CM_PICTURE_ZOOM_OUT, 25},
                          {CM_PICTURE_ZOOM_OUT, 25}, {CM_PICTURE_ZOOM_IN, 50},
                          {CM_PICTURE_RESET, 25}};
    for (const Step& s : steps) {
        EXPECT_TRUE(fw::dispatchCommand(window, {s.command}));
        EXPECT_DOUBLE_EQ(window->Zoom(), s.zoom) << s.command;
    }
    // Zoomed in, the window shows the middle of the picture.
    window->ZoomIn();
    // The area is in picture pixels: at 50 % a window 250 wide covers at most 500 of the 1000, and
    // less where a scroll bar takes room.
    QRectF shown = window->DisplayRect();
    EXPECT_NEAR(shown.center().x(), 500, 2);
    EXPECT_NEAR(shown.center().y(), 400, 2);
    EXPECT_LT(shown.width(), 1000);
}

TEST_F(BitmapWindowTest, TheRubberBandZoomsOnlyOnRealRectangles) {
    QWidget* v = window->viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(v, QPoint(30, 110));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(30, 110));
    EXPECT_DOUBLE_EQ(window->Zoom(), 25); // 20 x 100: too narrow

    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(v, QPoint(150, 120));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(150, 120));
    // 100 x 80 has the window's proportions: it fills the window.
    EXPECT_NEAR(window->Zoom(), 25.0 * 250 / 100, 0.01);
    QRectF shown = window->DisplayRect();
    EXPECT_NEAR(shown.left(), 200, 2);
    EXPECT_NEAR(shown.top(), 160, 2);
    EXPECT_NEAR(shown.width(), 400, 2);
}

TEST_F(BitmapWindowTest, ShiftDragPansTwiceAsFastAcross) {
    window->ZoomIn();
    window->ZoomIn(); // 75 %: 750 x 600 in 250 x 200
    settle();
    QScrollBar* h = window->horizontalScrollBar();
    QScrollBar* v = window->verticalScrollBar();
    // Zooming in has left the view near the middle of the picture, so there is room to scroll both
    // ways and the drag below is not cut off at an end.
    int x = h->value(), y = v->value();
    ASSERT_GT(h->maximum(), 0);
    QWidget* view = window->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(90, 92));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(90, 92));
    // The pointer went 10 left and 8 up. The scroll values rise as it moves back, by twice the
    // distance across and by the plain distance down.
    EXPECT_EQ(h->value(), x + 20);
    EXPECT_EQ(v->value(), y + 8);
    EXPECT_DOUBLE_EQ(window->Zoom(), 75); // panning does not zoom
}

TEST_F(BitmapWindowTest, ContextMenuCommandsGoToTheWindow) {
    std::vector<std::pair<int, bool>> items;
    // The responder stands in for the user: it sees the finished menu, and the command it returns
    // is taken as the choice.
    fw::setPopupResponder([&items](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                items.emplace_back(a->data().toInt(), a->isEnabled());
        return CM_PICTURE_ZOOM_OUT;
    });
    // Going up to 50 first makes the menu's zoom out visible; from 25 it would change nothing.
    window->ZoomIn();
    QTest::mouseClick(window->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_DOUBLE_EQ(window->Zoom(), 25);
    ASSERT_GE(items.size(), 3u);
    for (int command : {CM_PICTURE_ZOOM_OUT, CM_PICTURE_RESET, CM_PICTURE_PRINT}) {
        auto it = std::find_if(items.begin(), items.end(),
                               [command](auto& i) { return i.first == command; });
        ASSERT_NE(it, items.end()) << command;
        EXPECT_TRUE(it->second) << command;
    }
}

TEST_F(BitmapWindowTest, APictureThatCannotBeShownDisablesZoomAndPrint) {
    // Establishes that the command is enabled beforehand, so that the refusals below come from the
    // failed load.
    EXPECT_TRUE(enabled(CM_PICTURE_ZOOM_IN));
    uitest::MemoryFile empty(std::vector<char>{});
    EXPECT_FALSE(window->Load(&empty));
    EXPECT_FALSE(window->HasImage());
    for (int command :
         {CM_PICTURE_RESET, CM_PICTURE_ZOOM_IN, CM_PICTURE_ZOOM_OUT, CM_PICTURE_PRINT})
        EXPECT_FALSE(enabled(command)) << command;
    // Called directly, this gets past the disabled command, so the window itself has to cope with
    // zooming no picture.
    window->ZoomIn();
    EXPECT_TRUE(window->DisplayRect().isEmpty());
    // Unlike the empty file, this one has bytes to read, but they form no picture.
    uitest::MemoryFile junk(std::vector<char>(5000, 'x'));
    EXPECT_FALSE(window->Load(&junk));
    EXPECT_FALSE(window->Load(nullptr));
    EXPECT_FALSE(window->grab().isNull()); // paints the background
}

} // namespace
