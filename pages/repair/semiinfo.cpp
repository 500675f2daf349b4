/*
 * Gives the pages one call for a semiconductor's detail sheet; without an owner, the main window
 * is its parent.
 */
#include "pages/repair/semiinfo.h"

#include "fw/msgbox.h"
#include "pages/repair/semiinfodlg.h"

bool ShowSemiconductorDetails(TPageShell& shell, QWidget* owner, const std::string& code) {
    SemiconductorInfoDialog dialog(owner != nullptr ? owner : fw::mainWindow(), shell, code);
    return dialog.Run();
}
