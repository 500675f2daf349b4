// The control factory: the widget each template item becomes, a registered class before the
// standard ones and without regard to case, and the placeholder of an unknown class.
#include "fw/buttons.h"
#include "fw/combobox.h"
#include "fw/ctlfactory.h"
#include "fw/edits.h"
#include "fw/listbox.h"
#include "fw/styles.h"
#include "fw/winattr.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

// Fills the fields that the cases vary and leaves the rest at their defaults. The default id is
// not zero, so the TestGauge factory accepts an item unless the case passes 0.
fw::DlgItemTemplate item(const char* className, std::uint32_t style, int id = 7,
                         const char* title = "Text") {
    fw::DlgItemTemplate it;
    it.className = className;
    it.style = style;
    it.id = id;
    it.title = title;
    return it;
}

TEST(ControlFactory, EachItemBecomesItsControl) {
    testing_support::qtApp();
    // A custom class that declines items without an id: those fall through to the standard
    // classes, and being no standard class, to the placeholder.
    fw::registerControlClass("TestGauge", [](QWidget* parent, const fw::DlgItemTemplate& it) {
        return it.id != 0 ? new QProgressBar(parent) : nullptr;
    });
    // Registered as "TestGauge" and found as "TESTGAUGE". TestMeter stays unregistered, for the
    // placeholder case below.
    EXPECT_TRUE(fw::isControlClassRegistered("TESTGAUGE"));
    EXPECT_FALSE(fw::isControlClassRegistered("TestMeter"));

    using Is = std::function<bool(QWidget*)>;
    // Makes the check for one kind of combo box. The kind is captured by value because the
    // returned function outlives this call.
    auto combo = [](fw::TComboBox::Kind kind) -> Is {
        return [kind](QWidget* w) {
            // dynamic_cast works for any polymorphic class, while qobject_cast would need the
            // class to carry the Q_OBJECT macro.
            auto* box = dynamic_cast<fw::TComboBox*>(w);
            return box && box->kind() == kind;
        };
    };
    struct Case {
        fw::DlgItemTemplate item;
        Is is;
    };
    const Case cases[] = {
        {item("Button", fw::BS_PUSHBUTTON),
         [](QWidget* w) { return qobject_cast<QPushButton*>(w) != nullptr; }},
        {item("button", fw::BS_AUTOCHECKBOX),
         [](QWidget* w) { return dynamic_cast<fw::TCheckBox*>(w) != nullptr; }},
        {item("Button", fw::BS_AUTORADIOBUTTON),
         [](QWidget* w) { return dynamic_cast<fw::TRadioButton*>(w) != nullptr; }},
        {item("Button", fw::BS_GROUPBOX),
         [](QWidget* w) { return qobject_cast<QGroupBox*>(w) != nullptr; }},
        {item("Edit", 0), [](QWidget* w) { return dynamic_cast<fw::TEdit*>(w) != nullptr; }},
        {item("EDIT", fw::ES_MULTILINE),
         [](QWidget* w) { return dynamic_cast<fw::TMultiLineEdit*>(w) != nullptr; }},
        {item("Static", fw::SS_LEFT),
         [](QWidget* w) {
             auto* label = qobject_cast<QLabel*>(w);
             return label && label->text() == "Text";
         }},
        {item("ListBox", 0), [](QWidget* w) { return dynamic_cast<fw::TListBox*>(w) != nullptr; }},
        {item("ComboBox", 0), combo(fw::TComboBox::DropDown)}, // no kind: drop-down
        {item("ComboBox", 1), combo(fw::TComboBox::Simple)},
        {item("ComboBox", 3 | fw::CBS_SORT), combo(fw::TComboBox::DropDownList)},
        {item("ScrollBar", fw::SBS_VERT),
         [](QWidget* w) {
             auto* bar = qobject_cast<QScrollBar*>(w);
             return bar && bar->orientation() == Qt::Vertical;
         }},
        {item("testgauge", 0x5), [](QWidget* w) { return qobject_cast<QProgressBar*>(w); }},
        // Declined by its factory, unknown otherwise: an empty window with the item's text.
        {item("TestGauge", 0, 0),
         [](QWidget* w) {
             // Compares the meta-object itself, since a cast to QWidget would succeed for a real
             // control as well.
             return w->metaObject() == &QWidget::staticMetaObject &&
                    w->focusPolicy() == Qt::NoFocus && w->windowTitle() == "Text";
         }},
        {item("TestMeter", 0x10),
         [](QWidget* w) { return w->metaObject() == &QWidget::staticMetaObject; }},
    };
    // Owns the controls made below and deletes them when the test ends.
    QWidget parent;
    for (const Case& c : cases) {
        // Class and style together, as in "ComboBox/1", tell apart the cases that share a class.
        std::string name = c.item.className + "/" + std::to_string(c.item.style);
        QWidget* w = fw::createControl(&parent, c.item);
        // Stops here on null, because the checks that follow dereference the widget.
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->parentWidget(), &parent) << name;
        EXPECT_TRUE(c.is(w)) << name << " made a " << w->metaObject()->className();
        // The id, style and class name of the template must be readable from the widget
        // afterwards, also from a placeholder: the TestMeter item is a bare QWidget, yet it still
        // answers to its class name and keeps its style 0x10.
        EXPECT_EQ(fw::controlId(w), c.item.id) << name;
        EXPECT_EQ(fw::windowStyle(w), c.item.style) << name;
        EXPECT_TRUE(fw::isWindowClass(w, c.item.className)) << name;
    }
}

} // namespace
