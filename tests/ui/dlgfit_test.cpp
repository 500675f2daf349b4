// The program's dialogs as a user sees them, each made as the program makes it (a layout
// dialog when its template has constraint items, a plain dialog otherwise) at its template
// size: every text holds a whole line of its font, descenders included, and every control
// lies inside the window.
#include <gtest/gtest.h>

#include "uitest.h"

#include <memory>
#include <string>

#include <QFontMetrics>
#include <QLabel>

#include "fw/dialog.h"
#include "fw/winattr.h"
#include "ui/layoutdlg.h"

namespace {

bool hasConstraints(unsigned id) {
    auto tmpl = fw::TDlgTemplateResource::Load(id, fw::ResourceModule::application());
    fw::DlgItemTemplate item;
    while (tmpl && tmpl->NextItem(item))
        if (fw::sameClassName(item.className, "Layout"))
            return true;
    return false;
}

std::unique_ptr<fw::TDialog> makeDialog(unsigned id) {
    if (hasConstraints(id))
        return std::make_unique<ui::TLayoutDialog>(nullptr, id);
    return std::make_unique<fw::TDialog>(nullptr, id);
}

TEST(ProgramDialogs, TextsAreWholeAndControlsInsideTheWindow) {
    testing_support::qtApp();
    const fw::ResourceModule& module = fw::ResourceModule::application();
    int dialogs = 0;
    for (unsigned id = 1; id < 10000; ++id) {
        if (!module.dialogTemplate(id))
            continue;
        ++dialogs;
        std::unique_ptr<fw::TDialog> dialog = makeDialog(id);
        dialog->create();
        dialog->show();
        QApplication::processEvents();
        for (const fw::TDialog::Item& it : dialog->items()) {
            QWidget* w = it.widget.data();
            if (w == nullptr || !w->isVisibleTo(dialog.get()) || fw::isWindowClass(w, "Layout"))
                continue;
            std::string what = std::to_string(id) + " item " + std::to_string(it.item.id) + " \"" +
                               it.item.title + "\"";
            EXPECT_TRUE(dialog->rect().contains(w->geometry())) << what;
            auto* label = qobject_cast<QLabel*>(w);
            if (label && !label->text().isEmpty() && label->pixmap().isNull()) {
                EXPECT_GE(label->height(), QFontMetrics(label->font()).height()) << what;
            }
        }
        dialog->hide();
    }
    EXPECT_GE(dialogs, 20); // the pages, the dialogs and the setup sheet's pages
}

} // namespace
