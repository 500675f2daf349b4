/*
 * Checks the path helpers: joining a directory and a name, turning backslashes into slashes, and
 * finding a file whose case on disk differs from the name asked for. The search joins these steps,
 * taking a name with backslashes and returning the path as it is spelled on disk.
 */
#include "plat/paths.h"
#include "plat/util.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using testing_support::TempDir;

TEST(Paths, JoinInsertsSeparatorOnlyWhenNeeded) {
    // A separator goes in only after a path that ends in none. A colon counts as an end, so "D:"
    // gives "D:HELP".
    struct Case {
        const char* path;
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "HELP", "HELP"},
        {"/media/cd", "HELP", "/media/cd/HELP"},
        {"/media/cd/", "HELP", "/media/cd/HELP"},
        {"D:\\", "HELP", "D:\\HELP"},
        {"D:", "HELP", "D:HELP"},
        {":1:3:", "PAGES3\\A.PDF", ":1:3:PAGES3\\A.PDF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::joinPath(c.path, c.name), c.expected) << c.path;

    // Room for 11 characters and the closing zero, so the joined path is cut after "/cd/HELP/lo".
    char buffer[12] = "/cd";
    plat::joinPathBounded(buffer, sizeof buffer, "HELP/long.pdf");
    EXPECT_STREQ(buffer, "/cd/HELP/lo");
}

TEST(Paths, LocalNameMapsBackslashes) {
    EXPECT_EQ(plat::localName("PAGES3\\ABCDEFG.PDF"), "PAGES3/ABCDEFG.PDF");
    EXPECT_EQ(plat::localName("HELP/tecoraE.PDF"), "HELP/tecoraE.PDF");
}

TEST(Paths, FindsFilesWithoutRegardToCase) {
    TempDir dir;
    ::mkdir(dir.file("pages3").c_str(), 0755);
    std::ofstream(dir.file("pages3/AbcDefg.pdf")) << "x";
    std::ofstream(dir.file("INFO.QZL")) << "x";

    EXPECT_EQ(plat::findFile(dir.path(), "INFO.QZL"), dir.file("INFO.QZL")); // exact
    // The directory and the file both differ in case, so each part of the name has to be matched
    // by itself.
    EXPECT_EQ(plat::findFile(dir.path(), "PAGES3\\ABCDEFG.PDF"), dir.file("pages3/AbcDefg.pdf"));
    EXPECT_EQ(plat::findFile(dir.path() + "/", "pages3/abcdefg.PDF"), dir.file("pages3/AbcDefg.pdf"));
    EXPECT_EQ(plat::findFile(dir.path(), "info.qzl"), dir.file("INFO.QZL"));
    EXPECT_FALSE(plat::findFile(dir.path(), "PAGES3\\MISSING.PDF"));
    EXPECT_FALSE(plat::findFile(dir.path(), "PAGES4\\ABCDEFG.PDF"));
    EXPECT_FALSE(plat::findFile(dir.path() + "/nothing", "INFO.QZL"));
}

TEST(Paths, ProgramDirectoryEndsWithSeparator) {
    std::string dir = plat::programDirectory();
    ASSERT_FALSE(dir.empty());
    // Callers can append a file name directly.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(plat::directoryExists(dir));
}
