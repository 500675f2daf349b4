#include "pages/repair/semiinfo.h"

#include "plat/beep.h"

// The semiconductor details come with the semiconductor guide; until then they beep.
bool ShowSemiconductorDetails(TPageShell&, QWidget*, const std::string&) {
    plat::beep();
    return false;
}
