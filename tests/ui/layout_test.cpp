// The layout dialog: constraint texts, the layout size and scroll ranges, the arithmetic of the
// layout pass, and a page made from a template that grows, shrinks and scrolls.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QFontInfo>
#include <QResizeEvent>

#include "fw/muldiv.h"
#include "ui/layoutdlg.h"

namespace {

using fw::MulDiv;
using ui::LayoutConstraint;

TEST(LayoutConstraint, ParsesTheTemplateTexts) {
    struct Case {
        const char* text;
        LayoutConstraint expected; // left, top, right, bottom
    };
    const Case cases[] = {
        {"T0L0R100B0", {0, 0, 100, 0}},
        {"T0L0R100B100", {0, 0, 100, 100}},
        {"T100L100R100B100", {100, 100, 100, 100}},
        {"T0L50R50B0", {50, 0, 50, 0}},
        {"T100L25R25B100", {25, 100, 25, 100}},
        {"t50l0r100b50", {0, 50, 100, 50}}, // lower case works like capitals
        {"T0L0R0B0", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"L50L25", {50 | 25, 0, 0, 0}},  // a letter given twice combines
        {"R300", {0, 0, 300 & 0xFF, 0}}, // 8 bits per edge
        {"TL50", {0, 0, 0, 0}},          // the character after a letter goes with it
        {"x T50 ?", {0, 50, 0, 0}},      // anything else is skipped
        {"T 50", {0, 50, 0, 0}},         // the number is read as strtol reads it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ParseConstraint(c.text), c.expected) << c.text;
    EXPECT_TRUE(ui::ParseConstraint("T0L0R0B0").isZero());
}

TEST(LayoutSize, ScrollsOnlyWhereTheWindowIsTooSmall) {
    const QSize minimum(400, 300);
    const int bar = 16;
    struct Case {
        QSize full;
        QSize layout;
        int rangeX, rangeY;
    };
    const Case cases[] = {
        {{400, 300}, {400, 300}, 0, 0},   // exactly the template
        {{600, 450}, {600, 450}, 0, 0},   // larger: all of it
        {{500, 250}, {484, 300}, 0, 50},  // too low: vertical bar, the width less the bar
        {{350, 250}, {400, 300}, 66, 66}, // too small both ways: both bars
        {{350, 400}, {400, 384}, 50, 0},  // too narrow: horizontal bar only
        {{410, 290}, {400, 300}, 6, 26},  // too low, and the bar makes it too narrow
    };
    for (const Case& c : cases) {
        ui::LayoutSize r = ui::ComputeLayoutSize(c.full, c.full - QSize(bar, bar), minimum);
        EXPECT_EQ(r.layout, c.layout) << c.full.width() << "x" << c.full.height();
        EXPECT_EQ(r.rangeX, c.rangeX) << c.full.width() << "x" << c.full.height();
        EXPECT_EQ(r.rangeY, c.rangeY) << c.full.width() << "x" << c.full.height();
    }
}

TEST(LayoutPass, MovesAndStretchesByTheShares) {
    const fw::BaseUnits units{6, 13};
    // Item at (10, 10) 80 x 12 dialog units: (15, 16) 120 x 20 pixels.
    struct Case {
        const char* constraint;
        int dx, dy;
        QRect expected;
    };
    const Case cases[] = {
        {"T0L0R0B0", 200, 100, {15, 16, 120, 20}},
        {"T0L0R100B0", 200, 0, {15, 16, 320, 20}},    // 200 pixels wider
        {"T0L100R100B0", 200, 0, {215, 16, 120, 20}}, // 200 pixels right
        {"T0L50R50B0", 200, 0, {115, 16, 120, 20}},   // 100 pixels right
        {"T50L0R100B50", 0, 100, {15, 66, 120, 20}},  // the upper block of two ...
        {"T50L0R100B100", 0, 100, {15, 66, 120, 70}}, // ... and the lower
        {"T100L100R100B100", 30, 40, {45, 56, 120, 20}},
        {"T0L50R50B0", 3, 0, {17, 16, 120, 20}}, // MulDiv rounds 1.5 up
        {"T0L0R100B0", 0, 0, {15, 16, 120, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ConstrainedRect(10, 10, 80, 12, units, c.dx, c.dy,
                                      ui::ParseConstraint(c.constraint)),
                  c.expected)
            << c.constraint << " " << c.dx << "," << c.dy;
}

TEST(MulDiv, RoundsToNearestWithA64BitIntermediate) {
    EXPECT_EQ(MulDiv(3, 50, 100), 2);
    EXPECT_EQ(MulDiv(-3, 50, 100), -2);
    EXPECT_EQ(MulDiv(1, 1, 3), 0);
    EXPECT_EQ(MulDiv(2, 1, 3), 1);
    EXPECT_EQ(MulDiv(1000000, 1000000, 1000000), 1000000);
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 2, 1), -1);
}

// The page of template 100 of the test resources.
class LayoutPage : public ui::TLayoutDialog {
public:
    explicit LayoutPage(QWidget* parent) : TLayoutDialog(parent, 100, uitest::resources()) {}
    int resized = 0;

protected:
    void resizeEvent(QResizeEvent* e) override {
        TLayoutDialog::resizeEvent(e); // the layout first, as pages do
        ++resized;
    }
};

class LayoutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        page = new LayoutPage(&frame);
        page->create();
        frame.resize(1200, 900);
        frame.show();
        u = page->baseUnits();
    }
    // The template rectangle of an item in pixels.
    QRect at(int x, int y, int cx, int cy) const { return page->mapDialogRect(x, y, cx, cy); }
    void sizeTo(QSize size) {
        page->resize(size);
        QApplication::processEvents();
    }

    uitest::App app;
    QWidget frame;
    LayoutPage* page = nullptr;
    fw::BaseUnits u;
};

TEST_F(LayoutDialogTest, AtTheTemplateSizeEveryControlStaysInPlace) {
    QSize minimum = page->minimumLayoutSize();
    EXPECT_EQ(minimum, QSize(MulDiv(200, u.x, 4), MulDiv(120, u.y, 8)));
    sizeTo(minimum);
    EXPECT_EQ(page->layoutSize(), minimum);
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12));
    EXPECT_EQ(page->control(11)->geometry(), at(100, 10, 40, 14));
    EXPECT_EQ(page->control(13)->geometry(), at(10, 30, 180, 40));
    EXPECT_EQ(page->control(15)->geometry(), at(150, 100, 40, 14));
    EXPECT_EQ(page->scrollRange(), QPoint(0, 0));
    EXPECT_GT(page->resized, 0);
}

TEST_F(LayoutDialogTest, GrowthGoesToTheGovernedControls) {
    sizeTo(page->minimumLayoutSize() + QSize(200, 100));
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12).adjusted(0, 0, 200, 0));
    EXPECT_EQ(page->control(11)->geometry(), at(100, 10, 40, 14).translated(200, 0));
    EXPECT_EQ(page->control(12)->geometry(), at(150, 10, 40, 8).translated(100, 0));
    // The two lists share the extra height.
    EXPECT_EQ(page->control(13)->geometry(), at(10, 30, 180, 40).adjusted(0, 50, 200, 50));
    EXPECT_EQ(page->control(14)->geometry(), at(10, 72, 180, 40).adjusted(0, 50, 200, 100));
    // "T0L0R0B0" leaves its control where it was.
    EXPECT_EQ(page->control(15)->geometry(), at(150, 100, 40, 14));
    // Hidden controls move like visible ones.
    EXPECT_TRUE(page->control(16)->isHidden());
    EXPECT_EQ(page->control(16)->geometry(), at(10, 100, 30, 8).translated(200, 100));

    // Back to the template size: back to the template places.
    sizeTo(page->minimumLayoutSize());
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12));
    EXPECT_EQ(page->control(14)->geometry(), at(10, 72, 180, 40));
}

TEST_F(LayoutDialogTest, ASmallerPageScrollsInsteadOfShrinking) {
    sizeTo(page->minimumLayoutSize() - QSize(100, 60));
    QPoint range = page->scrollRange();
    EXPECT_GT(range.x(), 100);
    EXPECT_GT(range.y(), 60);
    EXPECT_EQ(page->layoutSize(), page->minimumLayoutSize()); // no growth
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12));

    page->ScrollTo(QPoint(30, 20));
    EXPECT_EQ(page->scrollPosition(), QPoint(30, 20));
    // Everything moves with the scroll position, governed or not.
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12).translated(-30, -20));
    EXPECT_EQ(page->control(15)->geometry(), at(150, 100, 40, 14).translated(-30, -20));
    page->ScrollTo(QPoint(100000, -5)); // clamped to the ranges
    EXPECT_EQ(page->scrollPosition(), QPoint(range.x(), 0));

    // Growing again removes the scrolling and puts the controls back.
    sizeTo(page->minimumLayoutSize() + QSize(10, 10));
    EXPECT_EQ(page->scrollPosition(), QPoint(0, 0));
    EXPECT_EQ(page->control(10)->geometry(), at(10, 10, 80, 12).adjusted(0, 0, 10, 0));
    EXPECT_EQ(page->control(15)->geometry(), at(150, 100, 40, 14));
}

TEST_F(LayoutDialogTest, ControlsGetTheEightPointFont) {
    QFont font = page->control(10)->font();
    EXPECT_EQ(font.pixelSize(), MulDiv(8, fw::screenLogPixelsY(), 72));
    EXPECT_EQ(font.weight(), 500);
    EXPECT_EQ(QFontInfo(font).family(), fw::substituteFace("MS Sans Serif"));
}

} // namespace
