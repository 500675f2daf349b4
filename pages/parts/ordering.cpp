#include "pages/parts/ordering.h"

#include "plat/beep.h"

// The part information dialog comes with the shopping list; until then ordering beeps.
bool OrderPart(TPageShell&, QWidget*, const std::string&) {
    plat::beep();
    return false;
}
