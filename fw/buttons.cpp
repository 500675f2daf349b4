/*
 * Builds the Qt widget for a button item by its style bits and wires its notifications. makeButton
 * creates the widget; clicks, and on request focus changes, then go through sendNotify with the
 * widget as sender. The two subclasses hook Qt's nextCheckState, so a style that is not automatic
 * reports the click but keeps its state.
 */
#include "fw/buttons.h"

#include "fw/command.h"
#include "fw/styles.h"
#include "plat/qt/cp1252.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>

namespace fw {
namespace {

// Reports focus changes of a control as its class's notifications.
class FocusNotifier : public QObject {
public:
    // Made a child of the control, so it is deleted together with the control whose pointer it
    // holds.
    FocusNotifier(QWidget* control, int setCode, int killCode)
        : QObject(control), m_control(control), m_set(setCode), m_kill(killCode) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            sendNotify(m_control, m_set);
        else if (event->type() == QEvent::FocusOut)
            sendNotify(m_control, m_kill);
        // Returning false lets the event go on to the control, which still needs it for its own
        // focus handling.
        return false;
    }

private:
    QWidget* m_control;
    int m_set;
    int m_kill;
};

} // namespace

QWidget* makeButton(QWidget* parent, const DlgItemTemplate& item) {
    std::uint32_t type = item.style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new TCheckBox(parent);
        box->setAutomatic(type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = box;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new TRadioButton(parent);
        radio->setAutomatic(type == BS_AUTORADIOBUTTON);
        radio->setAutoExclusive(false); // the dialog groups the automatic ones
        button = radio;
        break;
    }
    case BS_GROUPBOX: {
        auto* group = new QGroupBox(parent);
        group->setTitle(plat::toQt(item.title));
        group->setFocusPolicy(Qt::NoFocus);
        // Returns before the shared wiring below, so a group box sends no clicks and no focus
        // changes, even with BS_NOTIFY.
        return group;
    }
    default: // push, default push, owner-drawn and user buttons
    {
        auto* push = new QPushButton(parent);
        // In a dialog Qt makes push buttons auto-default, and the focused one would then take over
        // Enter from the template's default button.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        button = push;
        break;
    }
    }
    button->setText(plat::toQt(item.title));
    if ((item.style & BS_LEFTTEXT) && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
        button->setLayoutDirection(Qt::RightToLeft);
    // clicked comes from a click, not from setChecked, so setting the state from the program sends
    // nothing.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button] { sendNotify(button, BN_CLICKED); });
    if (item.style & BS_NOTIFY)
        button->installEventFilter(new FocusNotifier(button, BN_SETFOCUS, BN_KILLFOCUS));
    return button;
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {}

// Qt calls this on a click to advance the state. When not automatic the state stays, and whoever
// receives BN_CLICKED has to set it.
void TCheckBox::nextCheckState() {
    if (m_automatic)
        QCheckBox::nextCheckState();
}

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {}

void TRadioButton::nextCheckState() {
    // The exclusive group also calls this to clear the button that was checked before.
    if (m_automatic)
        QRadioButton::nextCheckState();
}

} // namespace fw
