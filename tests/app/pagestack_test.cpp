// The page stack on its own, with plain widgets for pages: cutting back to a page shown
// again, transient pages deleted once they leave, the stale-level rule, and the 50 levels.
#include "app/pagestack.h"
#include "pages/localdlg.h"
#include "support/qtapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// The Qt application comes before the fixture's widgets.
struct WithQt {
    WithQt() { testing_support::qtApp(); }
};

class PageStack : private WithQt, public ::testing::Test {
protected:
    static void DeliverDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<QWidget*> Levels() const {
        std::vector<QWidget*> out;
        for (int i = 0; i < m_stack.Levels(); ++i)
            out.push_back(m_stack.At(i));
        return out;
    }

    QWidget a, b, c;
    TPageStack m_stack;
};

TEST_F(PageStack, ShowingALowerPageAgainCutsTheLevelsAboveIt) {
    m_stack.Push(&a);
    m_stack.Push(&b);
    m_stack.Push(&c);
    EXPECT_EQ(m_stack.Below(), &b);
    m_stack.Push(&b);
    EXPECT_EQ(Levels(), (std::vector<QWidget*>{&a, &b}));
    m_stack.Push(&a);
    EXPECT_EQ(Levels(), (std::vector<QWidget*>{&a}));
    EXPECT_EQ(m_stack.Below(), nullptr);
    EXPECT_EQ(m_stack.Top(), &a);
}

TEST_F(PageStack, TransientPagesAreDeletedOnceTheyLeave) {
    QPointer<QWidget> viewer = m_stack.Adopt(std::make_unique<QWidget>());
    QPointer<QWidget> other = m_stack.Adopt(std::make_unique<QWidget>());
    EXPECT_TRUE(IsTransient(viewer));
    m_stack.Push(&a);
    m_stack.Push(viewer);
    m_stack.Push(&b);
    m_stack.Push(other);

    // Back to the viewer: the fixed page above it stays alive, the other viewer goes, but only
    // once control is back in the event loop (it may be the one that raised the command).
    m_stack.Push(viewer);
    EXPECT_EQ(Levels(), (std::vector<QWidget*>{&a, viewer.data()}));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isHidden());
    DeliverDeletes();
    EXPECT_FALSE(other);
    EXPECT_TRUE(viewer);

    m_stack.Push(&a);
    DeliverDeletes();
    EXPECT_FALSE(viewer);
    EXPECT_EQ(Levels(), (std::vector<QWidget*>{&a}));
}

TEST_F(PageStack, ClearDeletesTransientPagesAtOnce) {
    QPointer<QWidget> kept = m_stack.Adopt(std::make_unique<QWidget>());
    QPointer<QWidget> leaving = m_stack.Adopt(std::make_unique<QWidget>());
    m_stack.Push(&a);
    m_stack.Push(leaving);
    m_stack.Push(&a); // leaving now waits for the event loop
    m_stack.Push(kept);
    m_stack.Clear();
    EXPECT_FALSE(kept);
    EXPECT_FALSE(leaving);
    EXPECT_EQ(m_stack.Levels(), 0);
}

TEST_F(PageStack, AForgottenPageIsNeverShownByGoingBack) {
    m_stack.Push(&a);
    m_stack.Push(&b); // the page the shell is about to replace
    m_stack.Push(&c);
    m_stack.Forget(&b);
    EXPECT_EQ(Levels(), (std::vector<QWidget*>{&a, &c}));
    EXPECT_EQ(m_stack.Below(), &a);
    EXPECT_FALSE(m_stack.Contains(&b));
}

TEST_F(PageStack, HoldsFiftyLevels) {
    std::vector<std::unique_ptr<QWidget>> pages;
    for (int i = 0; i < TPageStack::MAXLEVELS; ++i) {
        pages.push_back(std::make_unique<QWidget>());
        m_stack.Push(pages.back().get());
    }
    EXPECT_EQ(m_stack.Levels(), 50);
    QWidget more;
    EXPECT_DEATH(m_stack.Push(&more), "clientLevel < MAXLEVELS");
    // A page already on the stack can always be shown again.
    m_stack.Push(pages[10].get());
    EXPECT_EQ(m_stack.Levels(), 11);
}

} // namespace
