/*
 * Answers, for a command number, whether the current product allows it and which page it opens,
 * from one constant table that pairs each command with a condition and a target. IsProductCommand,
 * ProductAllows and TargetOf share the lookup ruleOf, so a command without a row is no product
 * command, is refused and leads to None. AlwaysEnabled reads a separate list that takes no account
 * of a product. Nothing here keeps state, so the calls may come in any order.
 */
#include "app/cmdrules.h"

#include "resources/ids.h"

namespace {

enum Condition {
    ALWAYS,
    FLAGS_11_AND_12,
    FLAG_7_OR_12,
    FLAG_10_OR_13,
    FLAG_11,
    FLAG_15,
    FLAG_14,
    FLAG_8,
    FLAG_9,
    HAS_CONNECTIONS,
};

struct ProductRule {
    int command;
    Condition condition;
    TTargetPage target;
};

using T = TTargetPage;

// ruleOf returns the first match, so a second row for the same command would have no effect. Rows
// with T::None give the caller no page to compare the current one with.
constexpr ProductRule PRODUCT_RULES[] = {
    {CM_NEW_PRODUCT, ALWAYS, T::ProductSearch},
    {CM_SERVICE_DATA, ALWAYS, T::Service},
    {CM_SEMICONDUCTOR_GUIDE, ALWAYS, T::Semiconductor},
    {CM_PARTS_MASTER, ALWAYS, T::PartsMaster},
    {CM_PARTS_EXPLODED, FLAGS_11_AND_12, T::PartsExploded},
    {CM_PARTS_CRITERIA, FLAG_7_OR_12, T::PartsCriteria},
    {CM_SHOPPING_LIST, ALWAYS, T::Shopping},
    {CM_PRODUCT_INFO, ALWAYS, T::ProductInfo},
    {CM_SPECIFICATIONS, ALWAYS, T::ProductInfo},
    {CM_DOCUMENT_LIST, ALWAYS, T::ProductInfo},
    {CM_PHOTOGRAPH, ALWAYS, T::ProductInfo},
    {CM_PRODUCT_SERVICE_DATA, FLAG_10_OR_13, T::Service},
    {CM_SERVICE_MANUAL, FLAG_11, T::None},
    {CM_COMPONENT_SEARCH, FLAG_11, T::None},
    {CM_OPERATING_INSTRUCTIONS, FLAG_11, T::None},
    {CM_MISC_DOCUMENTS, ALWAYS, T::None},
    {CM_TROUBLESHOOTING, FLAG_15, T::Troubleshooting},
    {CM_WAVEFORMS, FLAG_14, T::None},
    {CM_ACCESSORIES, FLAG_8, T::ProductInfo},
    {CM_SYSTEMS, FLAG_9, T::ProductInfo},
    {CM_CONNECTIONS, HAS_CONNECTIONS, T::None},
    {CM_NOTE_SEARCH, ALWAYS, T::NoteSearch},
    {CM_FIND_DOCUMENTS, ALWAYS, T::FindDocuments},
};

constexpr int ALWAYS_ENABLED[] = {CM_SERVICE_MENU,      CM_PARTS_MENU, CM_VARIOUS_MENU,
                                  CM_LOCAL_REMOTE_MENU, CM_HELP,       CM_MISC_INFO,
                                  CM_SYSTEM_SETUP};

const ProductRule* ruleOf(int command) {
    for (const ProductRule& r : PRODUCT_RULES)
        if (r.command == command)
            return &r;
    return nullptr;
}

} // namespace

namespace cmdrules {

bool IsProductCommand(int command) {
    return ruleOf(command) != nullptr;
}

bool ProductAllows(int command, const TProductFlags& p) {
    const ProductRule* rule = ruleOf(command);
    if (rule == nullptr)
        return false;
    switch (rule->condition) {
    case ALWAYS:
        return true;
    // Both bits are needed here, while the two OR cases accept either one: flags 0x0800 has only
    // bit 11 and fails, 0x1800 has bits 11 and 12 and passes.
    case FLAGS_11_AND_12:
        return p.Flag(11) && p.Flag(12);
    case FLAG_7_OR_12:
        return p.Flag(7) || p.Flag(12);
    case FLAG_10_OR_13:
        return p.Flag(10) || p.Flag(13);
    case FLAG_11:
        return p.Flag(11);
    case FLAG_15:
        return p.Flag(15);
    case FLAG_14:
        return p.Flag(14);
    case FLAG_8:
        return p.Flag(8);
    case FLAG_9:
        return p.Flag(9);
    case HAS_CONNECTIONS:
        return p.hasConnections;
    }
    return false;
}

TTargetPage TargetOf(int command) {
    const ProductRule* rule = ruleOf(command);
    return rule != nullptr ? rule->target : TTargetPage::None;
}

bool AlwaysEnabled(int command) {
    for (int always : ALWAYS_ENABLED)
        if (always == command)
            return true;
    return false;
}

} // namespace cmdrules
