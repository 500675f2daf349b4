/*
 * Gives Qt widgets the window attributes that dialog code asks for. Class, control id and template
 * style live in dynamic properties, so the widgets need no common base class and the values go
 * away with them. Text, check state and dialog code come from the control itself, whose kind is
 * found by a chain of casts; the order matters where one type derives from another. Labels are
 * passed on to the static helpers, which in turn read the style stored here.
 */
#include "fw/winattr.h"

#include "fw/combobox.h"
#include "fw/edits.h"
#include "fw/statics.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace fw {
namespace {

constexpr const char* kClassProperty = "fwWindowClass";
constexpr const char* kIdProperty = "fwControlId";
constexpr const char* kStyleProperty = "fwWindowStyle";

} // namespace

// w must not be null, here and in setControlId and setWindowStyle. The bytes are copied, so
// className need not outlive the call.
void setWindowClass(QWidget* w, std::string_view className) {
    w->setProperty(kClassProperty,
                   QByteArray(className.data(), static_cast<qsizetype>(className.size())));
}

std::string windowClass(const QWidget* w) {
    if (w == nullptr)
        return {};
    // A stored class wins over the widget's Qt type, even when it is empty; the casts below serve
    // widgets that were never given one.
    QVariant v = w->property(kClassProperty);
    if (v.isValid())
        return v.toByteArray().toStdString();
    if (qobject_cast<const QComboBox*>(w) || dynamic_cast<const TComboBox*>(w))
        return "ComboBox";
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return "Edit";
    if (qobject_cast<const QLabel*>(w))
        return "Static";
    // A group box has the class "Button" too, but QGroupBox does not derive from QAbstractButton
    // and needs its own cast.
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w))
        return "Button";
    if (qobject_cast<const QListWidget*>(w))
        return "ListBox";
    if (qobject_cast<const QScrollBar*>(w))
        return "ScrollBar";
    return {};
}

bool isWindowClass(const QWidget* w, std::string_view className) {
    return plat::equalsNoCase(windowClass(w), className);
}

bool hasWindowClass(const QWidget* w) {
    return w != nullptr && w->property(kClassProperty).isValid();
}

void setControlId(QWidget* w, int id) {
    w->setProperty(kIdProperty, id);
}

int controlId(const QWidget* w) {
    if (w == nullptr)
        return 0;
    QVariant v = w->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

// A null widget and one without a stored style both give 0, the same as a style with no bits set.
std::uint32_t windowStyle(const QWidget* w) {
    QVariant v = w ? w->property(kStyleProperty) : QVariant();
    return v.isValid() ? v.toUInt() : 0;
}

void setWindowStyle(QWidget* w, std::uint32_t style) {
    w->setProperty(kStyleProperty, style);
}

std::string windowText(const QWidget* w) {
    if (w == nullptr)
        return {};
    if (auto* combo = dynamic_cast<const TComboBox*>(w))
        return combo->editText();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return plat::fromQt(combo->currentText());
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return plat::fromQt(edit->text());
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return toWindowsLines(edit->toPlainText());
    // Goes through staticText because the label may be showing its text without the mnemonic
    // marks.
    if (auto* label = qobject_cast<const QLabel*>(w))
        return staticText(label);
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return plat::fromQt(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return plat::fromQt(group->title());
    return plat::fromQt(w->windowTitle());
}

void setWindowText(QWidget* w, std::string_view text) {
    if (w == nullptr)
        return;
    if (auto* combo = dynamic_cast<TComboBox*>(w))
        combo->setEditText(text);
    else if (auto* qcombo = qobject_cast<QComboBox*>(w))
        qcombo->setEditText(plat::toQt(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(plat::toQt(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(fromWindowsLines(text));
    else if (auto* label = qobject_cast<QLabel*>(w))
        setStaticText(label, text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(plat::toQt(text));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(plat::toQt(text));
    else
        w->setWindowTitle(plat::toQt(text));
}

int buttonCheck(const QWidget* w) {
    // Tried before QAbstractButton, whose isChecked() is also true for a partly checked box and
    // would turn 2 into 1.
    if (auto* box = qobject_cast<const QCheckBox*>(w))
        return box->checkState() == Qt::Checked            ? 1
               : box->checkState() == Qt::PartiallyChecked ? 2
                                                           : 0;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked() ? 1 : 0;
    return 0;
}

void setButtonCheck(QWidget* w, int state) {
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // A state other than 1 or 2 clears a check box, while for the other buttons below anything
        // but 0 checks.
        box->setCheckState(state == 1   ? Qt::Checked
                           : state == 2 ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button == nullptr)
        return;
    // Qt ignores setChecked() on a button that is not checkable, and a push button is not by
    // default.
    if (!button->isCheckable())
        button->setCheckable(true);
    // An exclusive group would refuse to clear its checked button.
    QButtonGroup* group = button->group();
    bool exclusive = group && group->exclusive();
    // Exclusivity is lifted for clearing only; when checking, it must stay on so that the group
    // unchecks the button checked before.
    if (exclusive && state == 0)
        group->setExclusive(false);
    button->setChecked(state != 0);
    if (exclusive && state == 0)
        group->setExclusive(true);
}

unsigned dialogCode(const QWidget* w) {
    // A control's own answer comes first, whatever its Qt type. The interface is not a QObject,
    // hence dynamic_cast.
    if (auto* query = dynamic_cast<const DialogCodeQuery*>(w))
        return query->dialogCode();
    // A default push button gives 0x2000 | 0x10 = 0x2010 and another one 0x2020; a check box
    // passes the next two tests and gives plain DLGC_BUTTON.
    if (auto* push = qobject_cast<const QPushButton*>(w))
        return DLGC_BUTTON | (push->isDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    if (qobject_cast<const QRadioButton*>(w))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (qobject_cast<const QAbstractButton*>(w))
        return DLGC_BUTTON;
    if (qobject_cast<const QLineEdit*>(w))
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (qobject_cast<const QLabel*>(w))
        return DLGC_STATIC;
    return 0;
}

} // namespace fw
