#include "notes/annotate.h"

#include "fw/command.h"
#include "notes/notedlg.h"
#include "notes/notetree.h"
#include "plat/beep.h"

#include <string>

namespace notes {

void Annotate(QWidget* page, std::string_view kind) {
    std::string item = CurrentKey();
    if (item.empty()) {
        plat::beep();
        return;
    }
    NoteDialog manager(page, item, std::string(kind));
    manager.execute();
    ForceCheck();
}

void EnableAnnotate(fw::TCommandEnabler& ce, bool hasCurrentItem) {
    ce.enable(hasCurrentItem);
    // Without a current key the check would change nothing; it is not worth opening the file.
    if (!NeedsCheck() || CurrentKey().empty())
        return;
    if (std::optional<bool> annotated = CheckCurrentItem())
        ce.setCheck(*annotated ? 1 : 0);
    else {
        MarkChecked();
        ShowIndicator(0); // nothing known about the item's notes
    }
}

} // namespace notes
