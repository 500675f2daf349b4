/*
 * Turns a dialog template item into a widget: a registered factory gets the first try,
 * makeStandard the second, and a plain QWidget takes the place when both give null. Registration
 * and lookup share one map, keyed through classKey so that case does not matter. Whichever step
 * made the widget, createControl then sets its id and style.
 */
#include "fw/ctlfactory.h"

#include "fw/buttons.h"
#include "fw/combobox.h"
#include "fw/edits.h"
#include "fw/listbox.h"
#include "fw/statics.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <map>
#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>

namespace fw {
namespace {

// Built on the first call, so a registration made during static initialization finds the map
// ready.
std::map<std::string, ControlFactory>& factories() {
    static std::map<std::string, ControlFactory> map;
    return map;
}

std::string classKey(std::string_view name) {
    return plat::upperAscii(name);
}

QWidget* makeStandard(QWidget* parent, const DlgItemTemplate& item) {
    const std::string& cls = item.className;
    if (sameClassName(cls, "Button"))
        return makeButton(parent, item);
    if (sameClassName(cls, "Edit")) {
        if (item.style & ES_MULTILINE)
            return new TMultiLineEdit(parent, item.id);
        return new TEdit(parent, item.id);
    }
    if (sameClassName(cls, "Static")) {
        auto* label = new QLabel(parent);
        configureStatic(label, item);
        return label;
    }
    if (sameClassName(cls, "ListBox"))
        return new TListBox(parent, item.id);
    if (sameClassName(cls, "ComboBox"))
        return new TComboBox(parent, item.id, TComboBox::kindOf(item.style));
    if (sameClassName(cls, "ScrollBar"))
        return new QScrollBar((item.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    return nullptr;
}

} // namespace

void registerControlClass(std::string_view className, ControlFactory factory) {
    // A later registration replaces the earlier one: after "Grid" and then "GRID", one entry
    // remains, with the second factory.
    factories()[classKey(className)] = std::move(factory);
}

bool isControlClassRegistered(std::string_view className) {
    return factories().count(classKey(className)) != 0;
}

QWidget* createControl(QWidget* parent, const DlgItemTemplate& item) {
    QWidget* w = nullptr;
    auto f = factories().find(classKey(item.className));
    if (f != factories().end())
        w = f->second(parent, item);
    // A factory may return null to decline an item, which then goes on to the standard classes
    // under the same name.
    if (w == nullptr)
        w = makeStandard(parent, item);
    if (w == nullptr) {
        // Unknown classes still take their place among the items.
        w = new QWidget(parent);
        w->setWindowTitle(plat::toQt(item.title));
        w->setFocusPolicy(Qt::NoFocus);
    }
    // A class name that the maker has already set is kept; id and style below are set regardless.
    if (!hasWindowClass(w))
        setWindowClass(w, item.className);
    setControlId(w, item.id);
    setWindowStyle(w, item.style);
    return w;
}

void applyStandardStyle(QWidget* w, const DlgItemTemplate& item) {
    setWindowStyle(w, item.style);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        configureStatic(label, item);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(plat::toQt(item.title));
        return;
    }
    // A title already set is kept, and a TemplateControl is passed over because it reads the item
    // itself in applyTemplate.
    if (w->windowTitle().isEmpty() && !item.title.empty() &&
        dynamic_cast<TemplateControl*>(w) == nullptr)
        w->setWindowTitle(plat::toQt(item.title));
}

} // namespace fw
