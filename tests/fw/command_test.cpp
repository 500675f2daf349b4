/*
 * Checks how a command travels: from the widget it is raised on, up through those parents that are
 * command targets, and last to the application target. The same walk serves running a handler,
 * asking whether one exists, and enabling menu items and buttons. Target and Shell log a command
 * before passing it on, so the order of the log is the order of the walk. The application target
 * and the popup responder are global, so the fixture clears them after each test. The last test is
 * apart from this and runs window timers on a clock that it moves by hand.
 */
#include "fw/command.h"
#include "fw/resmodule.h"
#include "fw/wintimer.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>

namespace {

// A window with a response table that records what reached it.
class Target : public QWidget, public fw::CommandTarget {
public:
    Target(QWidget* parent, std::string name, std::vector<std::string>& log)
        : QWidget(parent), m_name(std::move(name)), m_log(log) {}
    // Logs before the table is searched, so a target without a handler still leaves an entry:
    // "page:4006" followed by "frame:4006" means the page was asked and declined.
    bool command(const fw::Command& c) override {
        m_log.push_back(m_name + ":" + std::to_string(c.id));
        return fw::CommandTarget::command(c);
    }

private:
    std::string m_name;
    // A reference to the test's own vector, which must therefore be declared before the target and
    // outlive it.
    std::vector<std::string>& m_log;
};

// The shell's table, which hands a command to its page first, as the frame does.
class Shell : public fw::CommandTarget {
public:
    explicit Shell(std::vector<std::string>& log) : m_log(log) {}
    bool command(const fw::Command& c) override {
        m_log.push_back("shell:" + std::to_string(c.id));
        // The walk started here must not come back to the application target, or command() would
        // call itself without end.
        if (page && fw::dispatchCommand(page, c))
            return true;
        return fw::CommandTarget::command(c);
    }
    // Not owned. While it is null, command() goes straight to the shell's own table.
    QWidget* page = nullptr;

private:
    std::vector<std::string>& m_log;
};

// A frame, its page, a control on the page and the shell's table, as a command walks them.
struct Chain {
    // The initialisers rely on the order of the members: page takes the address of the built
    // frame, and control takes page as its parent.
    explicit Chain(std::vector<std::string>& log)
        : frame(nullptr, "frame", log), page(new Target(&frame, "page", log)),
          control(new QWidget(page)), shell(log) {
        // Registers the address of a member, so the Chain has to stay alive and in place while
        // commands are dispatched.
        fw::setApplicationTarget(&shell);
    }
    Target frame;
    // A raw pointer because Qt's parent owns it: destroying frame deletes page, and page deletes
    // control.
    Target* page;
    QWidget* control;
    Shell shell;
};

class CommandTest : public ::testing::Test {
protected:
    // A QWidget needs a QApplication, and the test bodies build theirs only after SetUp() has run.
    void SetUp() override { testing_support::qtApp(); }
    void TearDown() override {
        fw::setApplicationTarget(nullptr);
        fw::setPopupResponder(nullptr);
    }
};

TEST_F(CommandTest, GoesUpTheOwnerChainThenToTheShell) {
    std::vector<std::string> log;
    Chain chain(log);
    // The names bind by position, so they must follow the order in which Chain declares its
    // members.
    auto& [frame, page, control, shell] = chain;
    page->onCommand(3010, [&log] { log.push_back("page handled"); });
    frame.onCommand(4006, [&log] { log.push_back("frame handled"); });
    shell.onCommand(4001, [&log] { log.push_back("shell handled"); });

    // The control is a plain QWidget without a table. It is stepped over and logs nothing, so the
    // entries for 3010 begin with the page.
    EXPECT_TRUE(fw::dispatchCommand(control, {3010}));
    EXPECT_TRUE(fw::dispatchCommand(control, {4006}));
    EXPECT_TRUE(fw::dispatchCommand(control, {4001}));
    EXPECT_FALSE(fw::dispatchCommand(control, {9999}));
    std::vector<std::string> expected = {"page:3010",     "page handled",                  //
                                         "page:4006",     "frame:4006",   "frame handled", //
                                         "page:4001",     "frame:4001",   "shell:4001",
                                         "shell handled", //
                                         "page:9999",     "frame:9999",   "shell:9999"};
    EXPECT_EQ(log, expected);

    // A command raised at the shell (no window) reaches the page first; the page's chain does
    // not hand it back to the shell.
    log.clear();
    shell.page = page;
    EXPECT_TRUE(fw::dispatchCommand(nullptr, {3010}));
    EXPECT_FALSE(fw::dispatchCommand(nullptr, {9998}));
    expected = {"shell:3010", "page:3010", "page handled", "shell:9998", "page:9998", "frame:9998"};
    EXPECT_EQ(log, expected);
}

TEST_F(CommandTest, NotificationsCarryTheirCodeAndControl) {
    std::vector<std::string> log;
    Target page(nullptr, "page", log);
    auto* list = new QWidget(&page);
    fw::Command seen;
    // Bound to id 2020 with code 2 only. The whole command is copied out so that its source and
    // param can be checked after the dispatch.
    page.onNotify(2020, 2, [&seen](const fw::Command& c) { seen = c; });
    page.onCommand(2020, [&log] { log.push_back("as a command"); });
    EXPECT_TRUE(fw::dispatchCommand(&page, {2020, 2, list, 7}));
    EXPECT_EQ(seen.source, list);
    EXPECT_EQ(seen.param, 7);
    EXPECT_FALSE(fw::dispatchCommand(&page, {2020, 1, list})); // no handler for that code
    EXPECT_TRUE(fw::dispatchCommand(&page, {2020, 0, list}));  // a click is the command
    // Target::command() logs "page:2020" first and the handler adds its text after it, so the last
    // entry proves that the handler ran.
    EXPECT_EQ(log.back(), "as a command");
}

TEST_F(CommandTest, PostedCommandsArriveLaterAndOnlyWhileTheTargetLives) {
    std::vector<std::string> log;
    auto page = std::make_unique<Target>(nullptr, "page", log);
    int got = 0;
    page->onCommand(5, [&got] { ++got; });
    fw::postCommand(page.get(), {5});
    // Posting only queues the command; the handler runs when events are processed.
    EXPECT_EQ(got, 0);
    QApplication::processEvents();
    EXPECT_EQ(got, 1);
    fw::postCommand(page.get(), {5});
    page.reset();
    QApplication::processEvents(); // must not touch the destroyed target
    EXPECT_EQ(got, 1);
}

TEST_F(CommandTest, EnablersDecideOrDisable) {
    std::vector<std::string> log;
    Target page(nullptr, "page", log);
    Shell shell(log);
    fw::setApplicationTarget(&shell);
    page.onEnable(4001, [](fw::TCommandEnabler& ce) { ce.enable(false); });
    page.onEnable(6008, [](fw::TCommandEnabler& ce) {
        ce.enable(true);
        ce.setCheck(1);
    });
    // An empty handler is enough: a command without an enabler is enabled because a handler is
    // registered, whatever that handler does.
    shell.onCommand(4002, [] {});
    struct Case {
        int id;
        bool enabled;
        int check;
    };
    // 4001 is refused by its enabler, and 6008 is enabled and checked by its own without a
    // handler. 4002 has no enabler but the shell handles it; 3010 has neither and is disabled.
    // 65535 has neither too, yet stays enabled: it is the "Cancel" item of the popup menus.
    for (Case c : {Case{4001, false, 0}, Case{6008, true, 1}, Case{4002, true, 0},
                   Case{3010, false, 0}, Case{65535, true, 0}}) {
        fw::TCommandEnabler ce(c.id);
        fw::routeCommandEnable(&page, ce);
        EXPECT_EQ(ce.isEnabled(), c.enabled) << c.id;
        EXPECT_EQ(ce.check(), c.check) << c.id;
    }
}

TEST_F(CommandTest, AskingForAHandlerWalksTheChainAndRunsNothing) {
    std::vector<std::string> log;
    Chain chain(log);
    auto& [frame, page, control, shell] = chain;
    int ran = 0;
    page->onCommand(3010, [&ran] { ++ran; });
    frame.onCommand(4006, [&ran] { ++ran; });
    shell.onCommand(4001, [&ran] { ++ran; });
    // Enabled by its enabler, carried out by nobody.
    page->onEnable(6008, [](fw::TCommandEnabler& ce) { ce.enable(true); });

    // One id for each level, page, frame and shell, all asked from the control at the bottom.
    for (int id : {3010, 4006, 4001})
        EXPECT_TRUE(fw::hasCommandHandler(control, id)) << id;
    EXPECT_FALSE(fw::hasCommandHandler(control, 6008));
    EXPECT_FALSE(fw::hasCommandHandler(control, 9999));
    // Only what lies above the target: the page's handler is not the frame's.
    EXPECT_FALSE(fw::hasCommandHandler(&frame, 3010));
    EXPECT_TRUE(fw::hasCommandHandler(nullptr, 4001)); // the shell's table alone
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(log.empty()); // no target's command() was called
}

TEST_F(CommandTest, PopupMenusAreEnabledAndOnlyOfferWhatIsAvailable) {
    std::vector<std::string> log;
    Target page(nullptr, "page", log);
    int local = 0;
    page.onCommand(6008, [&local] { ++local; });
    std::vector<std::pair<int, bool>> states;
    // Takes the place of the user: it receives the filled menu and returns the chosen id. The
    // items have been enabled by then, so it records what a user would see.
    fw::setPopupResponder([&states](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                states.emplace_back(a->data().toInt(), a->isEnabled());
        return 6009; // not handled by anyone: disabled, so not chosen
    });
    EXPECT_EQ(fw::trackPopupMenu(111, QPoint(), &page), 0);
    std::vector<std::pair<int, bool>> expected = {{6008, true}, {6009, false}, {65535, true}};
    EXPECT_EQ(states, expected);
    fw::setPopupResponder([](QMenu&) { return 6008; });
    // An enabled choice is both returned and dispatched to the page, which raises local to 1.
    EXPECT_EQ(fw::trackPopupMenu(111, QPoint(), &page), 6008);
    EXPECT_EQ(local, 1);
    fw::setPopupResponder([](QMenu&) { return 65535; }); // "Cancel" does nothing
    EXPECT_EQ(fw::trackPopupMenu(111, QPoint(), &page), 0);
    EXPECT_EQ(fw::trackPopupMenu(99999, QPoint(), &page), 0); // no such menu
}

TEST_F(CommandTest, MenusThatOpenByThemselvesAreEnabledAndRouted) {
    std::vector<std::string> log;
    Target page(nullptr, "page", log);
    int local = 0;
    page.onCommand(6008, [&local] { ++local; });
    auto items = fw::ResourceModule::application().menu(111);
    ASSERT_TRUE(items);
    std::unique_ptr<QMenu> menu(fw::buildPopupMenu(*items, nullptr));
    fw::attachMenuCommands(*menu, &page);
    // Emitted by hand, so the items are updated without a menu on the screen.
    emit menu->aboutToShow();
    QList<QAction*> actions = menu->actions();
    EXPECT_TRUE(actions[0]->isEnabled());  // 6008: handled
    EXPECT_FALSE(actions[1]->isEnabled()); // 6009: nobody
    actions[0]->trigger();
    EXPECT_EQ(local, 1);
}

TEST_F(CommandTest, RegisteredButtonsFollowTheirEnablers) {
    std::vector<std::string> log;
    Target page(nullptr, "page", log);
    bool available = false;
    page.onEnable(6001, [&available](fw::TCommandEnabler& ce) { ce.enable(available); });
    auto* back = new QPushButton(&page);
    auto* gone = new QPushButton(&page);
    fw::registerCommandButton(back, 6001, &page);
    fw::registerCommandButton(gone, 6001, &page);
    // The registration is still there when its button goes, and the next update has to pass over
    // it.
    delete gone;
    fw::updateCommandUi();
    EXPECT_FALSE(back->isEnabled());
    // The enabler reads this variable by reference, but the button changes only when the next
    // update asks the enabler.
    available = true;
    QApplication::processEvents(); // the idle update
    fw::updateCommandUi();
    EXPECT_TRUE(back->isEnabled());
}

TEST(WindowTimer, RunsOnTheTestClock) {
    testing_support::qtApp();
    fw::TestClock clock;
    std::vector<std::string> fired;
    fw::WindowTimer a([&] { fired.push_back("a@" + std::to_string(clock.now())); });
    fw::WindowTimer b([&] { fired.push_back("b@" + std::to_string(clock.now())); });
    ASSERT_TRUE(a.start(300));
    ASSERT_TRUE(b.start(1000));
    // Reaches 650, so a has fired at 300 and 600. The restart drops the shot due at 900 and makes
    // the next one 650 + 300 = 950. Callbacks see the time at which they were due, not the end of
    // the advance.
    clock.advance(650);
    a.start(300); // a restart counts from now
    clock.advance(1000);
    b.stop();
    clock.advance(1000);
    a.stop();
    EXPECT_FALSE(a.isActive());
    clock.advance(1000);
    std::vector<std::string> expected = {"a@300",  "a@600",  "a@950",  "b@1000", "a@1250",
                                         "a@1550", "a@1850", "a@2150", "a@2450"};
    EXPECT_EQ(fired, expected);
}

} // namespace
