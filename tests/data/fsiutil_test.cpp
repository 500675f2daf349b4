/*
 * Checks the helpers that cut tab-separated text and normalise search keys, and the files read
 * from memory or disc. Most cases sit at the edges: missing fields, null text, seeks outside the
 * file and reads past its end. These give empty or shortened results, whereas a field count of
 * zero ends the program.
 */
#include "data/fsiutil.h"
#include "data/memfile.h"
#include "plat/check.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// SplitFields cuts the text in place, so it works on a writable, terminated copy. A missing field
// must point at an empty string inside that buffer, not stay null, and the fields are copied out
// before the buffer goes.
std::vector<std::string> split(std::string text, int n) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    std::vector<char*> pointers(static_cast<std::size_t>(n), nullptr);
    SplitFields(pointers.data(), n, buffer.data());
    std::vector<std::string> fields;
    for (char* p : pointers) {
        EXPECT_GE(p, buffer.data());
        EXPECT_LT(p, buffer.data() + buffer.size());
        fields.emplace_back(p);
    }
    return fields;
}

} // namespace

// The last field takes the whole remainder, tabs included: "a\tb\tc" into 2 gives "a" and "b\tc".
TEST(SplitFields, CutsAtTabsAndLeavesMissingFieldsEmpty) {
    struct Case {
        const char* text;
        int n;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\tb", 3, {"a", "b", ""}}, {"a\tb\tc", 2, {"a", "b\tc"}}, {"", 2, {"", ""}},
        {"only", 1, {"only"}},       {"\t\t", 3, {"", "", ""}},     {"x\t", 2, {"x", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text, c.n), c.fields) << "text \"" << c.text << "\" into " << c.n;
}

TEST(SplitFieldsDeathTest, NeedsAtLeastOneField) {
    char text[] = "a";
    char* p[1];
    EXPECT_DEATH(SplitFields(p, 0, text), "stringsCount > 0");
}

TEST(TField, ViewsFieldsWithoutChangingTheText) {
    const char text[] = "first\tsecond\t\tfourth";
    TField fields(text, 5);
    EXPECT_EQ(fields.Field(0), "first");
    EXPECT_EQ(fields.Field(1), "second");
    EXPECT_EQ(fields.Field(2), "");
    EXPECT_EQ(fields.Field(3), "fourth");
    EXPECT_EQ(fields.Field(4), ""); // not there
    EXPECT_EQ(fields.Field(-1), "");
    EXPECT_EQ(fields.Field(5), "");
    EXPECT_STREQ(text, "first\tsecond\t\tfourth");

    // The maximum leaves out the terminator, so 3 characters need a buffer of 4.
    char buffer[4];
    EXPECT_EQ(fields.Get(1, buffer, 3), 3u); // cut to the maximum, terminated
    EXPECT_STREQ(buffer, "sec");
    EXPECT_EQ(fields.Get(9, buffer, 3), 0u);
    EXPECT_STREQ(buffer, "");

    TField fromNull(nullptr, 2);
    EXPECT_EQ(fromNull.Count(), 2);
    EXPECT_EQ(fromNull.Field(0), "");

    // Tabs after field n - 1 belong to nothing: the view holds only n fields.
    TField two("a\tb\tc", 2);
    EXPECT_EQ(two.Field(1), "b");
}

TEST(SearchKeys, PatternAndCompact) {
    // The first flag removes hyphens, spaces and slashes but keeps the asterisk; the second adds
    // the dollar signs. Letters become upper case either way.
    EXPECT_EQ(Pattern("kv-29 x/1", true, true), "$KV29X1$");
    EXPECT_EQ(Pattern("kv-29 x/1", false, false), "KV-29 X/1");
    EXPECT_EQ(Pattern("ab*", true, false), "AB*");
    EXPECT_EQ(Pattern("", false, true), "$$");
    // Only ASCII letters change case: CP-1252 letters stay as they are.
    EXPECT_EQ(Pattern("\xe9t\xe9", false, false), "\xe9T\xe9");

    // The number is how many fields to keep: with 2, "zz" is dropped. Asking for more than there
    // are adds no tabs.
    EXPECT_EQ(Compact("kv-29 a\tb /c\tzz", 2), "KV29A\tBC");
    EXPECT_EQ(Compact("kv-29 a\tb", 1), "KV29A");
    EXPECT_EQ(Compact("one", 3), "ONE");
    EXPECT_EQ(Compact("a\tb", 0), "");
}

TEST(MemoryFile, SeeksClampAndReadsStopAtTheEnd) {
    tMemFile file(10);
    for (int i = 0; i < 10; ++i)
        file.Data()[i] = static_cast<unsigned char>('0' + i);
    fw::TReadFile& asFile = file; // read through the base, as pictures are
    EXPECT_EQ(asFile.Size(), 10);
    char buf[16] = {};
    EXPECT_EQ(asFile.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(asFile.Position(), 4);
    // The position is 4 after the first read, so moving on by 3 gives 7 and leaves three bytes for
    // a request of 16.
    EXPECT_EQ(asFile.Seek(3, fw::TReadFile::FROM_CURRENT), 7);
    EXPECT_EQ(asFile.Read(buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(asFile.Read(buf, 1), 0);
    EXPECT_EQ(asFile.Seek(-2, fw::TReadFile::FROM_END), 8);
    EXPECT_EQ(asFile.Seek(-100, fw::TReadFile::FROM_CURRENT), 0);
    EXPECT_EQ(asFile.Seek(100, fw::TReadFile::FROM_START), 10);
    // 10 + INT64_MAX does not fit in 64 bits, yet the seek must still stop at the end.
    EXPECT_EQ(asFile.Seek(INT64_MAX, fw::TReadFile::FROM_END), 10);
    EXPECT_EQ(asFile.Seek(INT64_MIN, fw::TReadFile::FROM_END), 0);

    tMemFile empty(0);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Read(buf, 1), 0);
}

TEST(ReadFile, ReadsAFileOnDisc) {
    testing_support::TempDir dir;
    std::string path = dir.file("picture.bin");
    // The temporary stream is closed at the end of this statement, so the bytes are on disc before
    // the file is opened for reading.
    std::ofstream(path, std::ios::binary) << "abcdef";
    fw::TReadFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 6);
    EXPECT_EQ(file.Seek(-2, fw::TReadFile::FROM_END), 4);
    // Zeroed so that the two bytes read, "ef", are followed by a terminator.
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 8), 2);
    EXPECT_STREQ(buf, "ef");

    // A file that failed to open can still be asked to read, and gives 0 bytes.
    fw::TReadFile missing(dir.file("none"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Read(buf, 1), 0);
    EXPECT_FALSE(missing.Open(dir.path())); // a directory is no file
}
