/*
 * Runs the two waveform dialogs as local objects over the given owner, or over the main window
 * when there is none, and answers whether there was something to show.
 */
#include "pages/repair/waveform.h"

#include "fw/msgbox.h"
#include "pages/repair/wavedlg.h"
#include "pages/repair/waves.h"
#include "pages/shell.h"
#include "resources/ids.h"

namespace {

QWidget* OwnerOr(QWidget* owner) {
    return owner != nullptr ? owner : fw::mainWindow();
}

} // namespace

bool RunWaveformViewer(TPageShell& shell, QWidget* owner, const std::string& model) {
    TWaveFormDialog dialog(OwnerOr(owner), shell, model);
    dialog.Run();
    // Must be asked after Run: the cascade is opened in the dialog's setupWindow, not in its
    // constructor.
    return dialog.Cascade().HasRecords();
}

bool ShowWaveform(TPageShell& shell, QWidget* owner, const std::string& picture) {
    // A name that leads to no file says so instead of opening an empty box.
    std::optional<std::string> path = waves::PicturePath(shell.DataManager(), picture);
    if (!path) {
        fw::messageBoxId(OwnerOr(owner), IDS_PAGE_NOT_FOUND);
        return false;
    }
    TSimpleWaveFormDialog dialog(OwnerOr(owner), shell, *path);
    dialog.Run();
    return true;
}
