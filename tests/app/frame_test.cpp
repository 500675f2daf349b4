// The main frame's bars: the control bar's buttons, their pictures and tool tips, the tool-tip
// pause, the title band, the popup menus and the splash.
#include "shell_fixture.h"

#include "app/ctrlbar.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "fw/command.h"
#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "fw/wintimer.h"
#include "pages/localdlg.h"
#include "plat/beep.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplashScreen>

namespace shell_test {
namespace {

// Loads a bitmap from the application's resources. It is put in the same pixel format as shown()
// uses, since QImage comparison treats images of different formats as unequal.
QImage picture(unsigned id) {
    return fw::ResourceModule::application().bitmap(id).convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
}

// Reads back what the button displays now. A pixmap's own format depends on the platform, hence
// the conversion.
QImage shown(const TBiButtonGadget& b) {
    return b.Glyph().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_F(ShellTest, TheControlBarHoldsItsButtonsInOrderWithTheirPicturesAndTips) {
    WriteUser();
    TestApp& app = StartApp();
    TTecoraControlBar& bar = app.Frame()->ControlBar();
    EXPECT_EQ(&bar, controlbar);
    EXPECT_EQ(app.Frame()->toolBarArea(&bar), Qt::BottomToolBarArea);
    // One row per button, in bar order. The enabled picture usually has the command's number, but
    // command 24337 shows 6005 or 6015, so the ids are listed separately.
    struct Button {
        int command;
        unsigned enabled;
        unsigned disabled;
        const char* tip;
    };
    const Button expected[] = {
        {24310, 24310, 6010, "Quits the Kora application"},
        {6001, 6001, 6011, "Go back"},
        {6002, 6002, 6012, "Product information"},
        {6004, 6004, 6014, "Parts information"},
        {6003, 6003, 6013, "Service information"},
        {24337, 6005, 6015, "Print the document"},
        {6006, 6006, 6016, "Various Info"},
        {5003, 5003, 5013, "Annotates the current element"},
        {5002, 5002, 5012, "Search notes"},
        {6007, 6007, 6017, "Local/remote"},
    };
    // Fatal on a mismatch, because the loop indexes the bar's buttons by the table's size.
    ASSERT_EQ(bar.Buttons().size(), std::size(expected));
    // Button states follow the program's state only through this update, so it comes before any
    // state or picture is read.
    fw::updateCommandUi();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Button& e = expected[i];
        TBiButtonGadget& b = *bar.Buttons()[i];
        SCOPED_TRACE(e.command);
        EXPECT_EQ(b.Command(), e.command);
        EXPECT_EQ(b.toolTip().toStdString(), e.tip);
        // Checks that picture and state agree, whichever state the button is in: 6002 is disabled
        // at this point and must show 6012. Which state is right is checked below.
        EXPECT_EQ(shown(b), picture(b.isEnabled() ? e.enabled : e.disabled));
    }
    // On the product search page with no highlighted row, of the shell's own commands: exit
    // and the menus only (print and annotate are the pages').
    auto enabled = [&](int command) { return bar.Button(command)->isEnabled(); };
    EXPECT_TRUE(enabled(24310));
    EXPECT_TRUE(enabled(6003));
    EXPECT_TRUE(enabled(6004));
    EXPECT_TRUE(enabled(6006));
    EXPECT_TRUE(enabled(6007));
    EXPECT_FALSE(enabled(6001));
    EXPECT_FALSE(enabled(6002));
    EXPECT_FALSE(enabled(5002));

    // A highlighted row makes product information available, but the button follows only at the
    // next update, when its picture goes from 6012 to 6002.
    app.Highlight("P-NONE");
    fw::updateCommandUi();
    EXPECT_TRUE(enabled(6002));
    EXPECT_EQ(shown(*bar.Button(6002)), picture(6002));
}

TEST_F(ShellTest, AButtonChangesItsPictureOnlyWhenItsStateChanges) {
    WriteUser();
    TestApp& app = StartApp();
    TBiButtonGadget& product = *app.Frame()->ControlBar().Button(6002);
    fw::updateCommandUi();
    // The count is taken after the first update, so picture changes made during startup don't
    // matter and later checks are relative to it.
    int changes = product.GlyphChanges();
    EXPECT_FALSE(product.ShowsEnabledGlyph());
    fw::updateCommandUi();
    EXPECT_EQ(product.GlyphChanges(), changes);
    app.Highlight("P-NONE");
    fw::updateCommandUi();
    // The second update finds the state unchanged. The total must therefore be changes + 1, where
    // a button that redrew on each update would give changes + 2.
    fw::updateCommandUi();
    EXPECT_TRUE(product.ShowsEnabledGlyph());
    EXPECT_EQ(product.GlyphChanges(), changes + 1);
}

TEST_F(ShellTest, ToolTipsPauseUntilTheProgramIsActiveAgain) {
    WriteUser();
    TestApp& app = StartApp();
    // The test moves time itself with advance(), so it needn't wait for real timers. The clock is
    // in place before the pause starts.
    fw::TestClock clock;
    TTecoraControlBar& bar = app.Frame()->ControlBar();
    QApplication::setActiveWindow(nullptr);
    bar.StartToolTipPause();
    EXPECT_FALSE(bar.ToolTipsOn());
    // Three full intervals pass with no active window. The tips must stay off and the pause must
    // keep running, so elapsed time alone doesn't end it.
    clock.advance(TTecoraControlBar::TOOLTIP_PAUSE_MS * 3);
    EXPECT_FALSE(bar.ToolTipsOn());
    EXPECT_TRUE(bar.PauseRunning());
    QApplication::setActiveWindow(app.Frame());
    // Some platforms refuse activation, and the remaining checks need an active window. The checks
    // above have already run by then.
    if (QApplication::activeWindow() == nullptr)
        GTEST_SKIP() << "the platform cannot activate a window";
    // One further interval is enough once the frame is active: the running pause notices the
    // activation when its interval next ends, then stops.
    clock.advance(TTecoraControlBar::TOOLTIP_PAUSE_MS);
    EXPECT_TRUE(bar.ToolTipsOn());
    EXPECT_FALSE(bar.PauseRunning());
}

TEST_F(ShellTest, TheTitleBandShowsItsGadgetsInBoldArialOf14Points) {
    WriteUser();
    TestApp& app = StartApp();
    TTitleBand& band = app.Frame()->TitleBand();
    // The band takes the main window's menu bar place, which puts it above the tool bar areas.
    EXPECT_EQ(app.Frame()->menuWidget(), &band);
    QFont font = band.TitleGadget()->font();
    EXPECT_TRUE(font.bold());
    // A point is 1/72 inch, so the pixel size scales with the screen: at 96 pixels per inch, 14 *
    // 96 / 72 is about 18.67 before it becomes a whole number.
    EXPECT_EQ(font.pixelSize(), fw::MulDiv(14, fw::screenLogPixelsY(), 72));
    // The expected name goes through the same substitution, so the check holds where another face
    // replaces Arial.
    EXPECT_EQ(font.family(), fw::substituteFace("Arial"));
    // Every gadget is recessed.
    for (QLabel* gadget :
         {band.DiscGadget(), band.AnnotationGadget(), band.TitleGadget(), band.ModelGadget()})
        EXPECT_EQ(gadget->frameShadow(), QFrame::Sunken);
    band.SetModel("KV-2100");
    EXPECT_EQ(band.Model(), "KV-2100");
    // The disc indicator shows image disc - 1 of its strip.
    QImage strip = fw::ResourceModule::application().bitmap(IDB_DISC_STRIP);
    // The strip holds its images side by side at equal width.
    int w = strip.width() / TTitleBand::DISC_IMAGES;
    // The argument counts from zero: 2 selects the third image, which starts at x = 2 * w.
    band.SetDiscImage(2);
    EXPECT_EQ(
        band.DiscGadget()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        strip.copy(2 * w, 0, w, strip.height())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // An index of 16 is not kept; the band reports -1 instead.
    band.SetDiscImage(16);
    EXPECT_EQ(band.DiscImage(), -1);

    // However narrow the frame is made, the gadgets stand side by side; a longer model name
    // widens what the frame needs.
    QMainWindow& frame = *app.Frame();
    // Asks for less width than the gadgets may need. Events are processed so that the layout can
    // impose its minimum before the geometry is read.
    frame.resize(200, 300);
    QApplication::processEvents();
    EXPECT_GE(frame.width(), band.minimumSizeHint().width());
    // right() is x + width - 1, so a gadget 100 wide at x = 0 ends at 99, and its neighbour may
    // start at 100.
    EXPECT_LE(band.TitleGadget()->geometry().right(), band.ModelGadget()->geometry().left());
    // Kept for comparison, since the longer name must raise this minimum once the layout has run
    // again.
    int narrowest = frame.minimumWidth();
    band.SetModel("KV-2100/LONGER-NAME");
    QApplication::processEvents();
    EXPECT_GT(frame.minimumWidth(), narrowest);
}

TEST_F(ShellTest, PopupMenusShowTheirItemsEnabledByTheRules) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-11");
    std::map<int, bool> items;
    // Takes the user's place: it records each item's state under its command id, then returns the
    // id to choose.
    fw::setPopupResponder([&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                items[a->data().toInt()] = a->isEnabled();
        return 4010; // Service Manual...
    });
    app.Send(6003); // service menu 104
    // Delivers posted events, so that the menu and the chosen command have been dealt with before
    // the results are read.
    QCoreApplication::sendPostedEvents();
    // Counted before the lookups below, because operator[] on a map inserts an id that isn't
    // there.
    EXPECT_EQ(items.size(), 8u);
    EXPECT_TRUE(items[4002]);
    EXPECT_TRUE(items[4010]);
    EXPECT_TRUE(items[4021]);
    EXPECT_FALSE(items[4012]);
    EXPECT_FALSE(items[4001]);
    EXPECT_TRUE(items[65535]);
    // The chosen command went to the table: the manual has no reference, so it beeped.
    EXPECT_EQ(plat::beepCount(), 1);

    // Drops the service menu's entries, so the checks below see only the parts menu.
    items.clear();
    fw::setPopupResponder([&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                items[a->data().toInt()] = a->isEnabled();
        // Returns no item's id, as this half looks only at the item states.
        return 0;
    });
    app.Send(6004); // parts menu 101: the page's own commands are off here
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(items[3010]);
    EXPECT_FALSE(items[3012]);
    EXPECT_TRUE(items[4004]);
    EXPECT_FALSE(items[4006]);
}

TEST_F(ShellTest, TheSplashShowsOnlyWhenAsked) {
    WriteUser();
    for (bool splash : {true, false}) {
        // Each pass builds its own application, which is destroyed before the next pass starts.
        vodidApp app(DATA_LOCAL, splash);
        ASSERT_TRUE(app.Start());
        if (splash) {
            // Fatal, because the splash is dereferenced next.
            ASSERT_NE(app.Splash(), nullptr);
            EXPECT_EQ(app.Splash()->pixmap().size(),
                      fw::ResourceModule::application().bitmap(2504).size());
        } else {
            EXPECT_EQ(app.Splash(), nullptr);
        }
    }
}

} // namespace shell_test
