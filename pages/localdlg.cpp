/*
 * Gives a page's controls their colours once the layout dialog has set them up, and keeps the
 * transient flag of a page window. The colours go into each widget's own palette, while the flag
 * is a dynamic property, so a QWidget can carry it without its class knowing of it.
 */
#include "pages/localdlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

constexpr const char* kTransientProperty = "tecoraTransientPage";

// Edit fields: black text on the light grey, painted with it.
void colourEdit(QWidget* edit) {
    QPalette p = edit->palette();
    // The Disabled group is left out, so a disabled field keeps the framework's look.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, TLocalDialog::ControlColor());
        p.setColor(g, QPalette::Text, Qt::black);
    }
    edit->setPalette(p);
}

// Buttons: black text; the face stays the framework's.
void colourButton(QWidget* button) {
    QPalette p = button->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::ButtonText, Qt::black);
    button->setPalette(p);
}

} // namespace

TLocalDialog::TLocalDialog(TPageShell& shell, QWidget* parent, unsigned templateId,
                           const fw::ResourceModule& module)
    : ui::TLayoutDialog(parent, templateId, module), m_shell(shell) {}

TLocalDialog::~TLocalDialog() = default;

void TLocalDialog::setupWindow() {
    // This has to come first: findChildren sees only widgets that exist by now, and controls added
    // later keep the framework's colours.
    ui::TLayoutDialog::setupWindow();
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Read-only fields show as text on the page, as the system's statics do.
            if (!line->isReadOnly())
                colourEdit(line);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            if (!text->isReadOnly())
                colourEdit(text);
        } else if (qobject_cast<QAbstractButton*>(w) != nullptr) {
            colourButton(w);
        }
    }
}

void SetTransient(QWidget* page, bool transient) {
    if (page != nullptr)
        page->setProperty(kTransientProperty, transient);
}

bool IsTransient(const QWidget* page) {
    // A window that was never flagged has no such property, and the invalid value reads as false.
    return page != nullptr && page->property(kTransientProperty).toBool();
}
