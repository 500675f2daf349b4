/*
 * Maps the class names found in dialog templates to functions that create the matching widget
 * under the given parent. It has to run before a dialog creates its controls; TLayoutDialog calls
 * it in its constructor.
 */
#include "ui/controlreg.h"

#include "fw/colheader.h"
#include "fw/ctlfactory.h"
#include "plat/qt/cp1252.h"
#include "ui/bitmapwin.h"
#include "ui/btnctl.h"
#include "ui/celllist.h"
#include "ui/listviewer.h"
#include "ui/tocviewer.h"

namespace ui {

void registerControlClasses() {
    // A plain flag without locking, so calls must come from one thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    fw::registerControlClass("Layout", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        // Never seen: it only carries its constraint text for the layout pass.
        auto* w = new QWidget(parent);
        // TLayoutDialog::LayoutPass parses the constraint from this widget's window text.
        w->setWindowTitle(plat::toQt(item.title));
        w->setFocusPolicy(Qt::NoFocus);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        return w;
    });
    fw::registerControlClass("TLISTVIEWER", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        return new TListViewer(parent, item.id, item.style);
    });
    fw::registerControlClass("TCELLLISTBOX", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        // TCellListBox is abstract, so the variant with a text function is created.
        return new TCellFunctionList(parent, item.id, item.style);
    });
    fw::registerControlClass("OWL_ColumnHeader",
                             [](QWidget* parent, const fw::DlgItemTemplate& item) {
                                 return new fw::TColumnHeader(parent, item.id);
                             });
    fw::registerControlClass("TTocViewer", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        return new TTOCViewer(parent, item.id);
    });
    fw::registerControlClass("QZLBtnCtl", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        // The widget overload starts as PushButton; applyTemplate sets the real kind from the
        // item's style.
        return new TButtonControl(parent, item.id);
    });
    fw::registerControlClass("accubmp", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        return new BitmapWindow(parent, item.id);
    });
}

} // namespace ui
