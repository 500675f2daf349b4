#include "app/cmdrules.h"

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

constexpr ProductRule PRODUCT_RULES[] = {
    {4001, ALWAYS, T::ProductSearch},
    {4002, ALWAYS, T::Service},
    {4003, ALWAYS, T::Semiconductor},
    {4004, ALWAYS, T::PartsMaster},
    {4005, FLAGS_11_AND_12, T::PartsExploded},
    {4006, FLAG_7_OR_12, T::PartsCriteria},
    {4007, ALWAYS, T::Shopping},
    {4008, ALWAYS, T::ProductInfo},
    {4014, ALWAYS, T::ProductInfo},
    {4015, ALWAYS, T::ProductInfo},
    {4018, ALWAYS, T::ProductInfo},
    {4009, FLAG_10_OR_13, T::Service},
    {4010, FLAG_11, T::None},
    {4021, FLAG_11, T::None},
    {4019, FLAG_11, T::None},
    {4011, ALWAYS, T::None},
    {4012, FLAG_15, T::Troubleshooting},
    {4013, FLAG_14, T::None},
    {4016, FLAG_8, T::ProductInfo},
    {4017, FLAG_9, T::ProductInfo},
    {4020, HAS_CONNECTIONS, T::None},
    {5002, ALWAYS, T::NoteSearch},
};

constexpr int ALWAYS_ENABLED[] = {6003, 6004, 6006, 6007, 2001, 2010, 5001};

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
