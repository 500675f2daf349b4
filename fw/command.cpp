/*
 * Commands travel along a chain of CommandTarget widgets, from a starting widget through its
 * parents to the application's target, and end at the first one that handles them.
 * dispatchCommand, hasCommandHandler and routeCommandEnable share that single walk and differ in
 * the question put to each target. Menus and registered buttons use it twice: enablers set their
 * state beforehand, and the chosen id is dispatched afterwards. The list of targets now being
 * visited, the application target, the popup responder and the button list are process-wide and
 * unlocked, so one thread must make the calls. Handlers may destroy widgets, so pointers needed
 * after a call are held in QPointer.
 */
#include "fw/command.h"

#include "fw/resmodule.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"
#include "resources/ids.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace fw {
namespace {

// The pointer is not owned: whoever sets it must reset it with setApplicationTarget before the
// target is destroyed, since each walk that gets this far dereferences it.
CommandTarget*& appTarget() {
    static CommandTarget* target = nullptr;
    return target;
}

// Targets that are handling a walk right now, innermost last.
std::vector<const CommandTarget*>& activeTargets() {
    static std::vector<const CommandTarget*> active;
    return active;
}

bool isActive(const CommandTarget* t) {
    auto& active = activeTargets();
    return std::find(active.begin(), active.end(), t) != active.end();
}

// Puts a target on the active list for the length of one visit. The destructor pops whatever is
// last, so guards must be destroyed in reverse order of creation, as locals are; a copy would pop
// twice.
struct ActiveGuard {
    explicit ActiveGuard(const CommandTarget* t) { activeTargets().push_back(t); }
    ~ActiveGuard() { activeTargets().pop_back(); }
    ActiveGuard(const ActiveGuard&) = delete;
    ActiveGuard& operator=(const ActiveGuard&) = delete;
};

// Calls visit on each target of the chain from w until it returns true.
template <class Visit> bool walkChain(QWidget* w, Visit visit) {
    QPointer<QWidget> guard = w;
    for (QWidget* cur = w; cur != nullptr;) {
        // The parent is read before the visit because a handler may destroy cur. If it destroys
        // the parent too, next turns null and the walk goes on to the application target.
        QPointer<QWidget> next = cur->parentWidget();
        // Widgets that are no command targets are passed over. If a frame's command() dispatches
        // to its page, the page's walk climbs back to the frame, finds it active and skips it,
        // which prevents endless recursion.
        if (auto* t = dynamic_cast<CommandTarget*>(cur); t && !isActive(t)) {
            ActiveGuard active(t);
            if (visit(*t))
                return true;
        }
        cur = next.data();
    }
    if (CommandTarget* t = appTarget(); t && !isActive(t)) {
        ActiveGuard active(t);
        return visit(*t);
    }
    return false;
}

PopupResponder& popupResponder() {
    static PopupResponder responder;
    return responder;
}

// The buttons that follow their enablers, and the idle trigger that updates them.
struct CommandButton {
    QPointer<QAbstractButton> button;
    int command = 0;
    QPointer<QWidget> routeFrom;
};

class IdleUpdater : public QObject {
public:
    // A zero-interval single-shot timer fires once the pending events are handled, so a burst of
    // input ends in one update. The event filter needs an existing QApplication when idle() is
    // first called.
    IdleUpdater() {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [] { updateCommandUi(); });
        if (qApp)
            qApp->installEventFilter(this);
    }
    void schedule() {
        if (!m_timer.isActive())
            m_timer.start();
    }
    std::vector<CommandButton> buttons;

protected:
    // Sees the application's events before their receivers do, so it just schedules the update and
    // returns false to let each event through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::Show:
            if (!buttons.empty())
                schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer m_timer;
};

// Allocated and never deleted, so its timer is not torn down during static destruction, when the
// application object may be gone.
IdleUpdater& idle() {
    static IdleUpdater* updater = new IdleUpdater();
    return *updater;
}

// Separators and items whose data is no number, or 0, keep their state. An item with a submenu is
// not asked about itself; its entries are.
void enableActions(QMenu& menu, QWidget* owner) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            enableActions(*sub, owner);
            continue;
        }
        bool ok = false;
        int id = action->data().toInt(&ok);
        if (!ok || id == 0)
            continue;
        MenuItemEnabler ce(action);
        routeCommandEnable(owner, ce);
    }
}

} // namespace

void TCommandEnabler::enable(bool enabled) {
    m_enabled = enabled;
    markHandled();
}

void TCommandEnabler::setCheck(int state) {
    m_check = state;
    markHandled();
}

// The base class keeps no text; overrides write it to their widget and call this to mark the
// command handled.
void TCommandEnabler::setText(std::string_view) {
    markHandled();
}

void CommandTarget::onCommand(int id, std::function<void()> handler) {
    m_commands[id] = std::move(handler);
}

void CommandTarget::onNotify(int id, int code, std::function<void(const Command&)> handler) {
    m_notifications[{id, code}] = std::move(handler);
}

void CommandTarget::onEnable(int id, std::function<void(TCommandEnabler&)> handler) {
    m_enablers[id] = std::move(handler);
}

// Notification handlers come first, keyed by id and code; plain command handlers see code 0 alone.
// A click with id 7, code 0 and a source tries {7, 0} and then command 7, while id 7 with code 5
// stops after {7, 5}.
bool CommandTarget::command(const Command& c) {
    if (c.source != nullptr || c.code != 0) {
        auto n = m_notifications.find({c.id, c.code});
        if (n != m_notifications.end()) {
            auto handler = n->second; // the handler may replace its own entry
            handler(c);
            return true;
        }
    }
    if (c.code == 0) {
        auto h = m_commands.find(c.id);
        if (h != m_commands.end()) {
            auto handler = h->second;
            handler();
            return true;
        }
    }
    return false;
}

// An enabler takes precedence over the command table. If it runs without deciding anything, the
// result is false and the walk continues, even when this target has a handler for the id.
bool CommandTarget::commandEnable(TCommandEnabler& ce) {
    auto e = m_enablers.find(ce.id());
    if (e != m_enablers.end()) {
        e->second(ce);
        return ce.isHandled();
    }
    if (m_commands.count(ce.id()) != 0) {
        ce.enable(true);
        return true;
    }
    return false;
}

// Notification entries do not count, because command() ignores them when the code is 0 and there
// is no source.
bool CommandTarget::handlesCommand(int id) const {
    return m_commands.count(id) != 0;
}

void setApplicationTarget(CommandTarget* target) {
    appTarget() = target;
}
CommandTarget* applicationTarget() {
    return appTarget();
}

bool dispatchCommand(QWidget* target, const Command& c) {
    return walkChain(target, [&c](CommandTarget& t) { return t.command(c); });
}

bool hasCommandHandler(QWidget* target, int id) {
    return walkChain(target, [id](CommandTarget& t) { return t.handlesCommand(id); });
}

void postCommand(QWidget* target, const Command& c) {
    QPointer<QWidget> to = target;
    QPointer<QWidget> source = c.source;
    bool hadSource = c.source != nullptr;
    Command copy = c;
    // Qt drops a queued call when its context object is destroyed. Without a target the
    // application object serves as context.
    QObject* context = target ? static_cast<QObject*>(target) : static_cast<QObject*>(qApp);
    QMetaObject::invokeMethod(
        context,
        [to, source, hadSource, copy, targetless = target == nullptr]() mutable {
            // A null pointer here can mean "no target given" or "target destroyed"; the flag tells
            // them apart, so that a command for a dead window does not land at the application
            // target.
            if (!targetless && to.isNull())
                return;
            // The command still goes out when its sender is gone, but without the dangling
            // pointer.
            if (hadSource && source.isNull())
                copy.source = nullptr;
            dispatchCommand(to.data(), copy);
        },
        Qt::QueuedConnection);
}

void sendNotify(QWidget* control, int code, std::intptr_t param) {
    if (control == nullptr)
        return;
    dispatchCommand(control->parentWidget(), Command{controlId(control), code, control, param});
}

// The parent is required here because postCommand would take a null target to mean the
// application's table.
void postNotify(QWidget* control, int code, std::intptr_t param) {
    if (control == nullptr || control->parentWidget() == nullptr)
        return;
    postCommand(control->parentWidget(), Command{controlId(control), code, control, param});
}

void routeCommandEnable(QWidget* target, TCommandEnabler& ce) {
    if (ce.id() == CM_MENU_CANCEL) {
        ce.enable(true);
        return;
    }
    bool decided = walkChain(target, [&ce](CommandTarget& t) { return t.commandEnable(ce); });
    if (!decided)
        ce.enable(false);
}

MenuItemEnabler::MenuItemEnabler(QAction* action)
    : TCommandEnabler(action->data().toInt()), m_action(action) {}

void MenuItemEnabler::enable(bool enabled) {
    TCommandEnabler::enable(enabled);
    m_action->setEnabled(enabled);
}

// QAction has no third state, so 2 shows as checked while check() still returns 2. An item once
// made checkable stays so when the state returns to 0.
void MenuItemEnabler::setCheck(int state) {
    TCommandEnabler::setCheck(state);
    m_action->setCheckable(state != 0 || m_action->isCheckable());
    m_action->setChecked(state != 0);
}

void MenuItemEnabler::setText(std::string_view text) {
    TCommandEnabler::setText(text);
    m_action->setText(plat::toQt(text));
}

ButtonEnabler::ButtonEnabler(QAbstractButton* button, int id)
    : TCommandEnabler(id), m_button(button) {}

void ButtonEnabler::enable(bool enabled) {
    TCommandEnabler::enable(enabled);
    if (m_button->isEnabled() != enabled)
        m_button->setEnabled(enabled);
}

void ButtonEnabler::setCheck(int state) {
    TCommandEnabler::setCheck(state);
    if (m_button->isCheckable())
        m_button->setChecked(state != 0);
}

void ButtonEnabler::setText(std::string_view text) {
    TCommandEnabler::setText(text);
    m_button->setText(plat::toQt(text));
}

void enableMenu(QMenu& menu, QWidget* owner) {
    enableActions(menu, owner);
}

// The menu is the context of both connections, so they end with it. Once the owner is gone,
// choosing an item dispatches nothing.
void attachMenuCommands(QMenu& menu, QWidget* owner) {
    QPointer<QWidget> guard = owner;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu,
                     [&menu, guard] { enableMenu(menu, guard.data()); });
    QObject::connect(&menu, &QMenu::triggered, &menu, [guard](QAction* action) {
        int id = action->data().toInt();
        if (id != 0 && id != CM_MENU_CANCEL && !guard.isNull())
            dispatchCommand(guard.data(), Command{id, 0, nullptr, 0});
    });
}

int trackPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner) {
    return trackPopupMenu(menuId, globalPos, owner, ResourceModule::application());
}

int trackPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner,
                   const ResourceModule& module) {
    auto items = module.menu(menuId);
    if (!items)
        return 0;
    std::unique_ptr<QMenu> menu(buildPopupMenu(*items, nullptr));
    return trackPopupMenu(*menu, globalPos, owner);
}

// Enables the items, obtains a choice from the responder or the shown menu, then dispatches it. An
// owner destroyed while the menu was open gets no dispatch, yet the id is returned; a null owner
// sends it to the application target. Cancel counts as 0.
int trackPopupMenu(QMenu& menu, const QPoint& globalPos, QWidget* owner) {
    QPointer<QWidget> guard = owner;
    enableMenu(menu, owner);
    int chosen = 0;
    if (popupResponder()) {
        chosen = popupResponder()(menu);
        // A responder may only choose what a user could click.
        bool available = false;
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->data().toInt() == chosen && a->isEnabled() && !a->isSeparator())
                available = true;
        if (!available)
            chosen = 0;
    } else if (QAction* action = menu.exec(globalPos)) {
        chosen = action->data().toInt();
    }
    if (chosen != 0 && chosen != CM_MENU_CANCEL && (owner == nullptr || !guard.isNull()))
        dispatchCommand(guard.data(), Command{chosen, 0, nullptr, 0});
    return chosen == CM_MENU_CANCEL ? 0 : chosen;
}

void setPopupResponder(PopupResponder responder) {
    popupResponder() = std::move(responder);
}

void registerCommandButton(QAbstractButton* button, int command, QWidget* routeFrom) {
    IdleUpdater& updater = idle();
    updater.buttons.push_back(CommandButton{button, command, routeFrom});
    updater.schedule();
}

void updateCommandUi() {
    auto& buttons = idle().buttons;
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const CommandButton& b) { return b.button.isNull(); }),
                  buttons.end());
    // Enablers may register further buttons and so reallocate the list; the loop runs over a copy.
    // Its QPointers still show when a button dies midway.
    auto copy = buttons;
    for (const CommandButton& b : copy) {
        if (b.button.isNull())
            continue;
        ButtonEnabler ce(b.button.data(), b.command);
        // Without a living routeFrom the question starts at the button's parent.
        routeCommandEnable(b.routeFrom ? b.routeFrom.data() : b.button->parentWidget(), ce);
    }
}

} // namespace fw
