// The drag tracker of the list controls: the side of the view a point lies on, which points
// reach the control, and the repetition while the pointer is outside the view.
#include <gtest/gtest.h>

#include "uitest.h"

#include <vector>

#include <QTest>
#include <QWidget>

#include "ui/dragtrack.h"

namespace {

using ui::TDragTracker;
using Side = TDragTracker::Side;

struct Call {
    QPoint point;
    Side side;
};

class DragTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { view.resize(100, 50); }
    uitest::App app;
    QWidget view;
    std::vector<Call> calls;
    bool answer = true;
    TDragTracker drag{&view,
                      [this](QPoint p, Side side) {
                          calls.push_back({p, side});
                          return answer;
                      },
                      5};
};

TEST_F(DragTrackerTest, TheSideIsTheViewsRowsAboveInsideOrBelow) {
    struct Case {
        int y;
        Side side;
    };
    for (Case c : {Case{-1, Side::Above}, Case{0, Side::Inside}, Case{49, Side::Inside},
                   Case{50, Side::Below}, Case{-500, Side::Above}, Case{900, Side::Below}})
        EXPECT_EQ(drag.SideOf(QPoint(-30, c.y)), c.side) << c.y; // x plays no part
}

TEST_F(DragTrackerTest, OnlyTheMovesOfADragAreTracked) {
    drag.MoveTo(QPoint(5, 5)); // no drag yet
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(drag.End());
    drag.Begin(QPoint(5, 5)); // the press itself is not tracked
    EXPECT_TRUE(drag.IsTracking());
    EXPECT_TRUE(calls.empty());
    drag.MoveTo(QPoint(6, 20));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].point, QPoint(6, 20));
    EXPECT_EQ(calls[0].side, Side::Inside);
    EXPECT_FALSE(drag.IsRepeating());
    EXPECT_TRUE(drag.End());
    EXPECT_FALSE(drag.End());
    drag.MoveTo(QPoint(6, 30));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DragTrackerTest, OutsideTheViewTheLastPointRepeatsUntilThePointerIsBack) {
    drag.Begin(QPoint(5, 5));
    drag.MoveTo(QPoint(7, 60));
    EXPECT_TRUE(drag.IsRepeating());
    ASSERT_TRUE(QTest::qWaitFor([this] { return calls.size() >= 4; }, 5000));
    for (const Call& c : calls) {
        EXPECT_EQ(c.point, QPoint(7, 60));
        EXPECT_EQ(c.side, Side::Below);
    }
    drag.MoveTo(QPoint(7, 10)); // back inside: no more repeats
    EXPECT_FALSE(drag.IsRepeating());
    std::size_t seen = calls.size();
    QTest::qWait(50);
    EXPECT_EQ(calls.size(), seen);

    drag.MoveTo(QPoint(7, -3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() >= seen + 3; }, 5000));
    EXPECT_EQ(calls.back().side, Side::Above);
    drag.End(); // the release ends the repeats
    seen = calls.size();
    QTest::qWait(50);
    EXPECT_EQ(calls.size(), seen);
}

TEST_F(DragTrackerTest, NothingToTrackLeavesTheRepetitionAsItWas) {
    answer = false; // an empty list
    drag.Begin(QPoint(5, 5));
    drag.MoveTo(QPoint(5, 80));
    EXPECT_FALSE(drag.IsRepeating());
    answer = true;
    drag.MoveTo(QPoint(5, 80));
    EXPECT_TRUE(drag.IsRepeating());
    answer = false;
    drag.MoveTo(QPoint(5, 10)); // inside, but nothing tracked: the repeats go on
    EXPECT_TRUE(drag.IsRepeating());
    drag.End();
    EXPECT_FALSE(drag.IsRepeating());
}

} // namespace
