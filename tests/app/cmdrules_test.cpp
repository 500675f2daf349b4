// The product commands' enabling rules without a window: each command's condition on the
// product's flags and connections reference, and the page it leads to.
#include "app/cmdrules.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Takes bit numbers, not masks: flags({11, 12}) sets 0x0800 and 0x1000, so p.flags gains 0x1800.
// Numbers must stay within 0 to 15, because the cast back to 16 bits drops higher ones.
TProductFlags flags(std::initializer_list<int> set, bool connections = false) {
    TProductFlags p;
    for (int n : set)
        p.flags = static_cast<std::uint16_t>(p.flags | (1u << n));
    p.hasConnections = connections;
    return p;
}

TEST(CommandRules, ConditionsOnTheProduct) {
    struct Case {
        int command;
        TProductFlags product;
        bool allowed;
    };
    // Rows for one command probe its condition from several sides: 4005 is refused with bit 11 or
    // bit 12 alone and allowed with both, while either 7 or 12 is enough for 4006. 4020 follows
    // the connections reference, so bits 0 and 15 do not enable it.
    const Case cases[] = {
        {4001, flags({}), true},       {4002, flags({}), true},
        {4005, flags({11}), false},    {4005, flags({12}), false},
        {4005, flags({11, 12}), true}, {4006, flags({7}), true},
        {4006, flags({12}), true},     {4006, flags({11}), false},
        {4009, flags({10}), true},     {4009, flags({13}), true},
        {4009, flags({14}), false},    {4010, flags({11}), true},
        {4019, flags({}), false},      {4021, flags({11}), true},
        {4012, flags({15}), true},     {4012, flags({14}), false},
        {4013, flags({14}), true},     {4016, flags({8}), true},
        {4016, flags({9}), false},     {4017, flags({9}), true},
        {4020, flags({}, true), true}, {4020, flags({0, 15}), false},
        {5002, flags({}), true},       {6001, flags({0, 15}, true), false},
        {4030, flags({}), true},
    };
    // A failure prints the flags in decimal, so bits 11 and 12 together read as 6144.
    for (const Case& c : cases)
        EXPECT_EQ(cmdrules::ProductAllows(c.command, c.product), c.allowed)
            << c.command << " with flags " << c.product.flags;
}

TEST(CommandRules, TargetPages) {
    using T = TTargetPage;
    // None is an expected answer too: 4010 is allowed with bit 11 above, yet has no target page.
    const std::pair<int, T> cases[] = {
        {4001, T::ProductSearch}, {4002, T::Service},       {4003, T::Semiconductor},
        {4004, T::PartsMaster},   {4005, T::PartsExploded}, {4006, T::PartsCriteria},
        {4007, T::Shopping},      {4008, T::ProductInfo},   {4009, T::Service},
        {4010, T::None},          {4011, T::None},          {4012, T::Troubleshooting},
        {4017, T::ProductInfo},   {4020, T::None},          {5002, T::NoteSearch},
        {4030, T::FindDocuments},
    };
    for (auto [command, target] : cases)
        EXPECT_EQ(cmdrules::TargetOf(command), target) << command;
    // 6001 is outside the product commands, which fits its refusal above even with connections
    // present.
    EXPECT_FALSE(cmdrules::IsProductCommand(6001));
    EXPECT_TRUE(cmdrules::AlwaysEnabled(5001));
    EXPECT_FALSE(cmdrules::AlwaysEnabled(6001));
}

} // namespace
