/*
 * Pins down the edge cases of the fixed-width text helpers, the field splitter and the ASCII case
 * folding. Buffers are filled with a marker character before a copy, so a byte wrongly written or
 * left alone shows up.
 */
#include "plat/util.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Util, BoundedCopiesNeverPassTheirWidth) {
    char field[8];
    std::memset(field, 'x', sizeof field);
    plat::copyField(field, "abcdefghij");
    EXPECT_STREQ(field, "abcdefg");

    // A width of 4 leaves room for three characters and the terminator at index 3, so index 4 must
    // keep its marker.
    char guarded[10];
    std::memset(guarded, '#', sizeof guarded);
    plat::copyBounded(guarded, 4, "abcdef");
    EXPECT_STREQ(guarded, "abc");
    EXPECT_EQ(guarded[4], '#');

    plat::copyBounded(guarded, 0, "abc"); // nothing may be written
    EXPECT_STREQ(guarded, "abc");

    // Comparing all six bytes shows that the tail is zeroed, which a string compare would miss.
    char padded[6];
    std::memset(padded, 'x', sizeof padded);
    plat::padField(padded, "ab");
    EXPECT_EQ(std::memcmp(padded, "ab\0\0\0\0", 6), 0);

    char append[8] = "abc";
    plat::appendField(append, "defgh");
    EXPECT_STREQ(append, "abcdefg");
    plat::appendField(append, "z");
    EXPECT_STREQ(append, "abcdefg");
    char full[3] = {'a', 'b', 'c'}; // unterminated: gets terminated inside its width
    plat::appendField(full, "d");
    EXPECT_EQ(full[2], '\0');
    EXPECT_EQ(plat::fieldText(full), "ab");
}

TEST(Util, NthField) {
    // Adjoining separators enclose empty fields, so x has index 2 in the last case; an index past
    // the end gives an empty text.
    struct Case {
        const char* text;
        std::size_t index;
        const char* expected;
    } cases[] = {
        {"a\tb\tc", 0, "a"}, {"a\tb\tc", 2, "c"}, {"a\tb\tc", 3, ""}, {"", 0, ""}, {"\t\tx", 2, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::nthField(c.text, '\t', c.index), c.expected) << c.text << " " << c.index;
    EXPECT_EQ(plat::nthField("A,3", ',', 1), "3");
}

TEST(Util, CaseInsensitiveCompareIsAsciiOnly) {
    EXPECT_TRUE(plat::equalsNoCase("Kora.exe", "KORA.EXE"));
    EXPECT_FALSE(plat::equalsNoCase("\xE9", "\xC9")); // é and É are different bytes
    EXPECT_LT(plat::compareNoCase("abc", "ABD"), 0);
    EXPECT_LT(plat::compareNoCase("AB", "abc"), 0);
    EXPECT_EQ(plat::upperAscii("kv-25x1"), "KV-25X1");
}
