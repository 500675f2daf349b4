// The window attributes of a dialog's controls, kept on the widgets: class, control id, template
// style and window text (CP-1252), the check state of buttons, the answer to the dialog
// manager's code query. A widget not made from a template answers as its standard control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace fw {

void setWindowClass(QWidget* w, std::string_view className);
// The class a widget was made as; for a widget not made from a template, the class of the
// standard control it is ("Edit", "Button", "Static", "ListBox", "ComboBox"), else "".
std::string windowClass(const QWidget* w);
// Without regard to case, as the templates' window manager compares class names.
bool isWindowClass(const QWidget* w, std::string_view className);
// Whether a class was given to the widget (by the factory or by the widget's own class).
bool hasWindowClass(const QWidget* w);
void setControlId(QWidget* w, int id);
int controlId(const QWidget* w);             // 0 when the widget has none
std::uint32_t windowStyle(const QWidget* w); // the template style it was made with
void setWindowStyle(QWidget* w, std::uint32_t style);
std::string windowText(const QWidget* w);
void setWindowText(QWidget* w, std::string_view text);

// Buttons: the check state (0, 1, 2) of check boxes and radio buttons.
int buttonCheck(const QWidget* w);
void setButtonCheck(QWidget* w, int state);

// What a control answers to the dialog manager's code query.
enum DialogCode : unsigned {
    DLGC_WANTARROWS = 0x1,
    DLGC_WANTTAB = 0x2,
    DLGC_WANTALLKEYS = 0x4,
    DLGC_HASSETSEL = 0x8,
    DLGC_DEFPUSHBUTTON = 0x10,
    DLGC_UNDEFPUSHBUTTON = 0x20,
    DLGC_RADIOBUTTON = 0x40,
    DLGC_WANTCHARS = 0x80,
    DLGC_STATIC = 0x100,
    DLGC_BUTTON = 0x2000,
};
class DialogCodeQuery {
public:
    virtual ~DialogCodeQuery() = default;
    virtual unsigned dialogCode() const = 0;
};
// The code of any widget (the standard push buttons answer as push buttons).
unsigned dialogCode(const QWidget* w);

} // namespace fw
