/*
 * Checks the conversion between CP-1252 bytes and Qt strings in both directions, including what
 * becomes of characters that have no byte.
 */
#include "plat/qt/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, MapsEveryByteAndBack) {
    // Zero has its own test below. Bytes to which CP-1252 gives no character, such as 0x81, must
    // survive the round trip too.
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        QString q = plat::toQt(one);
        ASSERT_EQ(q.size(), 1) << b;
        EXPECT_EQ(plat::fromQt(q), one) << "byte " << b;
    }
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(plat::toQt("\xBB"), QString(QChar(0x00BB)));   // »
    EXPECT_EQ(plat::toQt("\x80"), QString(QChar(0x20AC)));   // €
    EXPECT_EQ(plat::toQt("n\xB0"), QString::fromUtf8("n°"));
    EXPECT_EQ(plat::toQt("\x9F"), QString(QChar(0x0178)));
    // The literal is split after \xDF because the "e" would otherwise be read as a further hex
    // digit.
    EXPECT_EQ(plat::fromQt(QString::fromUtf8("Größe €5")), "Gr\xF6\xDF" "e \x80" "5");
    // Characters without a byte become '?', one per character, even outside the BMP.
    EXPECT_EQ(plat::fromQt(QString::fromUtf8("a\u4E2Db\U0001F600c")), "a?b?c");
}

TEST(Cp1252, KeepsEmbeddedZeroBytes) {
    // The length is given, since the zero would otherwise end the text after "a".
    std::string text("a\0b", 3);
    EXPECT_EQ(plat::toQt(text).size(), 3);
    EXPECT_EQ(plat::fromQt(plat::toQt(text)), text);
}
