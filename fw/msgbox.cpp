/*
 * Shows message boxes and runs modal dialogs, with a hook in front of each that can answer in the
 * user's place. messageBox fills in the owner, offers the request to the responder and only
 * without one builds a QMessageBox from the bits of type. The responders and the main window are
 * shared by the whole process and are looked up at each call, so they must be set before the call
 * they are meant to affect.
 */
#include "fw/msgbox.h"

#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

namespace fw {
namespace {

MessageBoxResponder& messageResponder() {
    static MessageBoxResponder r;
    return r;
}
ModalResponder& modalResponder() {
    static ModalResponder r;
    return r;
}
// A QPointer turns null when the window is destroyed, so mainWindow() never returns a dangling
// pointer.
QPointer<QWidget>& mainWindowRef() {
    static QPointer<QWidget> w;
    return w;
}

struct ButtonSpec {
    const char* text;
    int result;
    QMessageBox::ButtonRole role;
};

// The low four bits choose the set, and an unknown value gives a lone OK. The order matters:
// messageBox matches buttons to results by index and takes the first or second as the default. So
// do the roles: without a Cancel button Qt gives Esc to the only button with a reject or no role,
// which is Abort or No here.
std::vector<ButtonSpec> buttonsFor(unsigned type) {
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        return {{"OK", IDOK, QMessageBox::AcceptRole},
                {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{"&Abort", IDABORT, QMessageBox::RejectRole},
                {"&Retry", IDRETRY, QMessageBox::AcceptRole},
                {"&Ignore", IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{"&Yes", IDYES, QMessageBox::YesRole},
                {"&No", IDNO, QMessageBox::NoRole},
                {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{"&Retry", IDRETRY, QMessageBox::AcceptRole},
                {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    default:
        return {{"OK", IDOK, QMessageBox::AcceptRole}};
    }
}

// Qt sizes a box for its text and allows the caption only 50 pixels more, which a window's
// title bar spends on its icon and buttons: a short text cut the caption ("Tecora... -ROM").
// The box is made wide enough for the caption beside the icon and three buttons, each about a
// title bar high and wide, with half of one on either side of the caption; never wider than
// the screen.
void fitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // One bar for the icon, three for the buttons and two halves at the sides make five: a caption
    // of 200 pixels with a bar of 24 needs 320.
    int width = title.horizontalAdvance(box.windowTitle()) + 5 * bar;
    if (QScreen* screen = box.screen()) {
        QMargins margins = grid->contentsMargins();
        width =
            std::min(width, screen->availableGeometry().width() - margins.left() - margins.right());
    }
    // QMessageBox takes its size from its layout, so the width is forced by an empty row of no
    // height under all columns. The title must be set beforehand, as it is measured above.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void setMessageBoxResponder(MessageBoxResponder responder) {
    messageResponder() = std::move(responder);
}
void setModalResponder(ModalResponder responder) {
    modalResponder() = std::move(responder);
}
void setMainWindow(QWidget* window) {
    mainWindowRef() = window;
}
QWidget* mainWindow() {
    return mainWindowRef().data();
}

int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned type) {
    // Done before the responder is asked, so the request carries the owner a real box would have.
    if (owner == nullptr)
        owner = mainWindow();
    if (messageResponder()) {
        MessageBoxRequest request{owner, std::string(text), std::string(caption), type};
        return messageResponder()(request);
    }
    QMessageBox box(owner);
    box.setWindowTitle(plat::toQt(caption));
    box.setText(plat::toQt(text));
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    if (type & MB_TASKMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    std::vector<ButtonSpec> specs = buttonsFor(type);
    std::vector<QPushButton*> buttons;
    for (const ButtonSpec& spec : specs)
        buttons.push_back(box.addButton(QString::fromLatin1(spec.text), spec.role));
    // With a single button MB_DEFBUTTON2 has nothing to point at, and the first button stays the
    // default.
    std::size_t def = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def]);
    // Esc (or closing the box) answers Cancel where there is one, else the only button.
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].result == IDCANCEL || specs.size() == 1)
            box.setEscapeButton(buttons[i]);
    fitCaption(box);
    box.exec();
    // With custom buttons the return value of exec does not identify the choice, so the clicked
    // button is compared by pointer.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return specs[i].result;
    // Reached when the box ended without a click on one of its buttons. The result is then
    // IDCANCEL even for sets that have no Cancel button, except for a plain OK box.
    return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

int messageBoxId(QWidget* owner, unsigned id, std::string_view caption, unsigned type) {
    return messageBox(owner, loadString(id), caption, type);
}

// The responder may decline by returning no value, and the dialog then runs normally. When it
// answers, exec is not called here. Message boxes do not pass through this hook; they have their
// own.
int execModal(QDialog& dialog) {
    if (modalResponder()) {
        if (std::optional<int> result = modalResponder()(dialog))
            return *result;
    }
    return dialog.exec();
}

} // namespace fw
