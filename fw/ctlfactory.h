// Makes the widget of a dialog template item: the standard classes by their style bits, custom
// classes by registered factories (looked up first, without regard to case), an unknown class as
// an empty hidden window. Register before the first dialog is made; user-interface thread only.
#pragma once

#include <functional>
#include <string_view>

#include "fw/dlgtemplate.h"

class QWidget;

namespace fw {

// A control of the system's own that takes its settings from its template item. applyTemplate
// runs once, when the dialog makes or attaches the control, after id, class and geometry are
// set; setupWindow runs when all controls of the dialog exist, before the dialog's own set-up
// code (or at once for a control attached later).
class TemplateControl {
public:
    virtual ~TemplateControl() = default;
    virtual void applyTemplate(const DlgItemTemplate& item) = 0;
    virtual void setupWindow() {}
};

// The factory of a custom window class: makes the widget for a template item.
using ControlFactory = std::function<QWidget*(QWidget* parent, const DlgItemTemplate& item)>;
void registerControlClass(std::string_view className, ControlFactory factory);
bool isControlClassRegistered(std::string_view className);

// The widget for a template item, with class, id and style bits applied (fw/winattr.h);
// geometry is the dialog's business. An unknown class still gets its place among the items, so
// that the widgets match the template items one for one.
QWidget* createControl(QWidget* parent, const DlgItemTemplate& item);
// Applies the style bits and text of a standard class's item to a widget that a page made for
// the item (an edit of its own kind, say). Widgets of other kinds are left as they are.
void applyStandardStyle(QWidget* w, const DlgItemTemplate& item);

} // namespace fw
