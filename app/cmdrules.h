// The shell's enabling rules, as data and functions without widgets: for each product command
// (CM_NEW_PRODUCT to CM_COMPONENT_SEARCH, and CM_NOTE_SEARCH) the condition that the current
// product's record must meet and the page it leads to. The shell adds what depends on the pages:
// there must be a product and a current page, the current page must not be the target and must not
// be transient.
#pragma once

#include <cstdint>

// What the rules read of a product record: its flags and whether it names a connections
// document (text field 6).
struct TProductFlags {
    std::uint16_t flags = 0;
    bool hasConnections = false;

    bool Flag(int n) const { return ((flags >> n) & 1) != 0; }
};

// The pages the rules lead to.
enum class TTargetPage {
    None,
    ProductSearch,
    Service,
    Semiconductor,
    PartsMaster,
    PartsExploded,
    PartsCriteria,
    Shopping,
    ProductInfo,
    Troubleshooting,
    NoteSearch,
    FindDocuments,
};

namespace cmdrules {

// Whether command is one of the product commands.
bool IsProductCommand(int command);
// Whether product meets command's condition; false for other commands.
bool ProductAllows(int command, const TProductFlags& product);
// The page command leads to; None for the commands that open no page, and for other commands.
TTargetPage TargetOf(int command);
// The commands that are enabled whatever the product and the page.
bool AlwaysEnabled(int command);

} // namespace cmdrules
