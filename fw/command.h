// Commands and command enablers. A command is an integer id, with the notification code and
// the control that sent it when it comes from a control. It goes to the window it is sent to,
// then to that window's owner, and so on up, and last to the application's command table; the
// first target that handles it ends the walk. Enablers ask the same chain whether a command
// is available (and checked) before a menu opens and when the interface is idle; a command that
// nobody handles is shown disabled.
// User-interface thread only. Targets are looked up while the walk runs; a target that is
// already handling the same walk is skipped, so a frame that hands commands to its page first
// does not see them twice.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QAbstractButton;
class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace fw {

class ResourceModule;

struct Command {
    int id = 0;
    int code = 0;              // 0 for menus, accelerators and buttons
    QWidget* source = nullptr; // the control that sent it; none for menus and keys
    std::intptr_t param = 0;   // an extra value of some notifications (the column of a drag)
};

// The state a target decides for a command. Enable, SetCheck and SetText mark it handled.
class TCommandEnabler {
public:
    explicit TCommandEnabler(int id) : m_id(id) {}
    virtual ~TCommandEnabler() = default;

    int id() const { return m_id; }
    virtual void enable(bool enabled);
    virtual void setCheck(int state); // 0 unchecked, 1 checked, 2 indeterminate
    virtual void setText(std::string_view text);

    bool isHandled() const { return m_handled; }
    bool isEnabled() const { return m_enabled; }
    int check() const { return m_check; }

protected:
    void markHandled() { m_handled = true; }

private:
    int m_id;
    bool m_handled = false;
    bool m_enabled = true;
    int m_check = 0;
};

// A window (or the application) that handles commands: through its response table, filled
// with onCommand/onNotify/onEnable, or by overriding command() and commandEnable().
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // The handler of command id (code 0: menus, keys, buttons).
    void onCommand(int id, std::function<void()> handler);
    // The handler of notification code of control id.
    void onNotify(int id, int code, std::function<void(const Command&)> handler);
    // The enabler of command id.
    void onEnable(int id, std::function<void(TCommandEnabler&)> handler);

    // True when the command was handled. The default looks the command up in the table.
    virtual bool command(const Command& c);
    // True when this target decided the state. The default runs the table's enabler, or enables
    // a command that the table handles.
    virtual bool commandEnable(TCommandEnabler& ce);
    // Whether command() would carry out command id (code 0), without running it. The default
    // looks in the table; a target that overrides command() answers for what it adds there.
    virtual bool handlesCommand(int id) const;

private:
    std::map<int, std::function<void()>> m_commands;
    std::map<std::pair<int, int>, std::function<void(const Command&)>> m_notifications;
    std::map<int, std::function<void(TCommandEnabler&)>> m_enablers;
};

// The shell's command table, reached after the owner chain; none at first.
void setApplicationTarget(CommandTarget* target);
CommandTarget* applicationTarget();

// Sends the command to target and up its owner chain at once; true when someone handled it.
// With no target it goes to the application's table alone: the way to raise a command at the
// shell, so that a shell that hands it to its page first is not asked twice.
bool dispatchCommand(QWidget* target, const Command& c);
// Whether the command would find a handler on the chain from target, walked as dispatchCommand
// walks it, without running one: what tells an enabled command from one that nobody carries out.
bool hasCommandHandler(QWidget* target, int id);
// Posts it: it is dispatched when the event loop next runs, unless target is gone by then.
void postCommand(QWidget* target, const Command& c);
// The control's notification to its parent window, sent at once (standard controls) or posted.
void sendNotify(QWidget* control, int code, std::intptr_t param = 0);
void postNotify(QWidget* control, int code, std::intptr_t param = 0);

// Asks the chain from target; when nobody decides, the command is disabled. The "Cancel" item
// of the popup menus (CM_MENU_CANCEL) is always available.
void routeCommandEnable(QWidget* target, TCommandEnabler& ce);

// Enablers for a menu item and for a button.
class MenuItemEnabler : public TCommandEnabler {
public:
    explicit MenuItemEnabler(QAction* action);
    void enable(bool enabled) override;
    void setCheck(int state) override;
    void setText(std::string_view text) override;

private:
    QAction* m_action;
};

class ButtonEnabler : public TCommandEnabler {
public:
    ButtonEnabler(QAbstractButton* button, int id);
    void enable(bool enabled) override;
    void setCheck(int state) override;
    void setText(std::string_view text) override;

private:
    QAbstractButton* m_button;
};

// Runs the enablers of every item of menu (and its submenus) on the chain from owner.
void enableMenu(QMenu& menu, QWidget* owner);
// For a menu that opens by itself (a button's menu, a menu bar's): runs the enablers each time it
// is about to show, and dispatches its commands to owner.
void attachMenuCommands(QMenu& menu, QWidget* owner);

// Shows the first popup of menu resource menuId at globalPos, its items enabled from owner's
// chain; the chosen command is dispatched to owner. Returns the command, 0 when none.
int trackPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner);
int trackPopupMenu(unsigned menuId, const QPoint& globalPos, QWidget* owner,
                   const ResourceModule& module);
int trackPopupMenu(QMenu& menu, const QPoint& globalPos, QWidget* owner);

// Answers popup menus instead of showing them (tests): returns the chosen command or 0. The
// menu's items have been enabled when it is called.
using PopupResponder = std::function<int(QMenu& menu)>;
void setPopupResponder(PopupResponder responder);

// Buttons whose enabled and checked state follow the enablers of command on the chain from
// routeFrom. They are updated when the interface is idle (after input has been handled) and on
// updateCommandUi(). A button that is destroyed leaves the list by itself.
void registerCommandButton(QAbstractButton* button, int command, QWidget* routeFrom);
void updateCommandUi();

} // namespace fw
