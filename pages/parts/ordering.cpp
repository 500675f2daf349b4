/*
 * Fills the order dialog with the part number and a quantity of 1, and opens it over the main
 * window when owner is null.
 */
#include "pages/parts/ordering.h"

#include "fw/msgbox.h"
#include "pages/parts/partsorder.h"
#include "pages/shell.h"

bool OrderPart(TPageShell& shell, QWidget* owner, const std::string& partNumber) {
    PartsOrder dialog(owner != nullptr ? owner : fw::mainWindow(), shell.Database(), true,
                      partNumber, "1", "");
    dialog.Run();
    return dialog.Written();
}
