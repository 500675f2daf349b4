/*
 * Checks three small services: loading shared objects under their Windows names, the counted beep,
 * and the assertion that ends the program. A DLL name is turned into a lower-case "lib....so" name
 * before loading, and errors name that file.
 */
#include "plat/beep.h"
#include "plat/check.h"
#include "plat/dynlib.h"

#include <gtest/gtest.h>

TEST(DynamicLibrary, NamesMapToSharedObjects) {
    EXPECT_EQ(plat::sharedObjectName("kordata.dll"), "libkordata.so");
    EXPECT_EQ(plat::sharedObjectName("RASAPI32.DLL"), "librasapi32.so");
    EXPECT_EQ(plat::sharedObjectName("libm.so.6"), "libm.so.6");
}

TEST(DynamicLibrary, LoadsResolvesAndReportsErrors) {
    std::string error;
    auto libm = plat::DynamicLibrary::load("libm.so.6", error);
    ASSERT_TRUE(libm) << error;
    using Cos = double (*)(double);
    Cos cosine = libm->resolveAs<Cos>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(libm->resolve("no_such_symbol_anywhere"), nullptr);

    auto missing = plat::DynamicLibrary::load("nosuchlibrary.dll", error);
    EXPECT_FALSE(missing);
    EXPECT_NE(error.find("libnosuchlibrary.so"), std::string::npos) << error;
}

TEST(Beep, IsCountedAndForwarded) {
    // The count is shared by the whole process, so it starts from zero here.
    plat::resetBeepCount();
    int heard = 0;
    plat::setBeepHandler([&heard] { ++heard; });
    plat::beep();
    plat::beep();
    EXPECT_EQ(plat::beepCount(), 2);
    EXPECT_EQ(heard, 2);
    // The handler refers to a local variable and must go before the test ends. Counting continues
    // without it.
    plat::setBeepHandler(nullptr);
    plat::beep();
    EXPECT_EQ(plat::beepCount(), 3);
}

TEST(AssertionDeathTest, ShowsExpressionAndModule) {
    // The expected text is a regular expression, hence the escaped plus signs.
    EXPECT_DEATH(TECORA_ASSERT(1 + 1 == 3), "Assertion failed: 1 \\+ 1 == 3, module dynlib_test.cpp");
}
