/*
 * Checks the reading and writing of INI files by the rules of Windows profiles. A read gives the
 * caller's default when the key or the file is missing. A write changes the lines concerned and
 * keeps the rest byte for byte, in the file's own line ends and encoding. It works under a lock
 * file beside the target and leaves the old contents whole if it fails or is killed. The tests
 * therefore compare whole files and directory listings as well as values, and some use a second
 * process as the other writer.
 */
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using plat::ProfileFile;
using testing_support::TempDir;

namespace {

// Binary mode, so that the line ends under test reach the disk unchanged.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The text as UTF-16 in the given byte order, behind its byte-order mark.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Works on single 16-bit units and checks no pairs, so a lone surrogate passes through as the
    // damaged file needs. "A" becomes the bytes 00 41 in big-endian order and 41 00 in
    // little-endian order.
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The names in a directory, sorted.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Asks about the path itself without following it, so a link that a write replaced by a regular
// file is noticed.
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string readFile(const std::string& path) {
    return plat::readWholeFile(path).value_or("<missing>");
}

// One sample for most of the tests. It holds blanks around a name and a value, both kinds of
// quotes, numbers at and beyond the limits of an int, and a second section whose name differs from
// the first only in case. The tests compare against its exact bytes, so a change here affects them
// too.
const char* kSample = "; Tecora settings\r\n"
                      "[Settings]\r\n"
                      "USERNAME = Anna Berg \r\n"
                      "Quoted=\"  spaced  \"\r\n"
                      "single='x'\r\n"
                      "BEEP=0\r\n"
                      "\r\n"
                      "[Toolbar]\r\n"
                      "X=-2147483648\r\n"
                      "Y=+17abc\r\n"
                      "Big=99999999999\r\n"
                      "Word=twelve\r\n"
                      "Empty=\r\n"
                      "[settings]\r\n"
                      "USERNAME=second section is ignored\r\n";

} // namespace

TEST(ProfileFile, ReadsWithWindowsRules) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    ProfileFile ini(path);

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Settings", "USERNAME", "Anna Berg"}, // trimmed
        {"SETTINGS", "username", "Anna Berg"}, // case of section and key does not matter
        {" settings ", "UserName", "Anna Berg"},
        {"Settings", "Quoted", "  spaced  "}, // one pair of quotes comes off
        {"Settings", "single", "x"},
        {"Toolbar", "Empty", ""},
        {"Settings", "Missing", "dflt"}, // absent: the default
        {"Nowhere", "USERNAME", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;

    // The last argument bounds the length of the result: the nine characters of the value are cut
    // to four.
    EXPECT_EQ(ini.readString("Settings", "USERNAME", "", 4), "Anna");
    // A key with an empty value counts as present, which readString() with an empty default could
    // not show.
    EXPECT_TRUE(ini.hasKey("toolbar", "empty"));
    EXPECT_FALSE(ini.hasKey("toolbar", "nothing"));
}

TEST(ProfileFile, ReadsIntegers) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    ProfileFile ini(path);
    // A number is read as far as its digits go, so "+17abc" gives 17, and 99999999999 is held at
    // the largest int. A value without leading digits, an empty one and a missing key all give the
    // default 5.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"X", -2147483648}, {"Y", 17}, {"Big", 2147483647}, {"Word", 5}, {"Empty", 5}, {"None", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInt("Toolbar", c.key, 5), c.expected) << c.key;
    // A stored 0 is a value like any other and must not fall back to the default 1.
    EXPECT_EQ(ini.readInt("Settings", "BEEP", 1), 0);
}

TEST(ProfileFile, MissingOrUnreadableFileGivesDefaults) {
    TempDir dir;
    ProfileFile missing(dir.file("nothing.ini"));
    EXPECT_EQ(missing.readString("Settings", "USERNAME", "d"), "d");
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    EXPECT_EQ(missing.readInt("Toolbar", "X", -2147483647 - 1), -2147483647 - 1);

    ProfileFile directory(dir.path()); // a directory is not a readable file
    EXPECT_EQ(directory.readString("a", "b", "d"), "d");

    // Removing from a file that is not there changes nothing and makes nothing.
    EXPECT_TRUE(missing.removeKey("Settings", "USERNAME"));
    EXPECT_TRUE(ProfileFile(dir.file("none/nothing.ini")).removeKey("Settings", "USERNAME"));
    // The listing is empty, so the removals made neither a lock file nor the directory "none".
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>());
}

TEST(ProfileFile, WriteKeepsEverythingElse) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    ProfileFile ini(path);

    ASSERT_TRUE(ini.writeString("settings", "beep", "1"));
    // The expected file is the sample with that one digit replaced. The write asked for "settings"
    // and "beep" in lower case, so a changed spelling or a second entry would show.
    std::string expected = kSample;
    expected.replace(expected.find("BEEP=0"), 6, "BEEP=1");
    EXPECT_EQ(readFile(path), expected); // only that line changed, its key spelling kept

    ASSERT_TRUE(ini.writeInt("Toolbar", "Z", 42)); // new key: after the section's last entry
    EXPECT_NE(readFile(path).find("Empty=\r\nZ=42\r\n[settings]"), std::string::npos);

    ASSERT_TRUE(ini.writeString("History", "HISTORY00", "KV-25X1")); // new section at the end
    EXPECT_EQ(ini.readString("History", "HISTORY00"), "KV-25X1");
    EXPECT_NE(readFile(path).find("\r\n[History]\r\nHISTORY00=KV-25X1\r\n"), std::string::npos);
    EXPECT_EQ(readFile(path).rfind("; Tecora settings\r\n", 0), 0u);

    // Reading trims a bare value, so this one would come back as "a b" if the writer did not
    // protect its blanks.
    ASSERT_TRUE(ini.writeString("Settings", "Padded", "  a b  ")); // round trip keeps blanks
    EXPECT_EQ(ini.readString("Settings", "Padded"), "  a b  ");
    // Reading takes one pair of quotes off, so a value with quotes of its own needs protection in
    // the same way.
    ASSERT_TRUE(ini.writeString("Settings", "Quote", "\"q\""));
    EXPECT_EQ(ini.readString("Settings", "Quote"), "\"q\"");

    ASSERT_TRUE(ini.removeKey("Settings", "single"));
    EXPECT_FALSE(ini.hasKey("Settings", "single"));
    EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Anna Berg");
}

TEST(ProfileFile, KeepsEachStyleOfLineEnds) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    ProfileFile ini(path);
    // The lone CR is the hard case: a reader that splits at LF alone would see the whole file as
    // one line.
    for (std::string eol : {"\n", "\r\n", "\r"}) {
        auto lines = [&](std::initializer_list<const char*> texts) {
            std::string joined;
            for (const char* text : texts)
                joined += text + eol;
            return joined;
        };
        writeFile(path, lines({"[Settings]", "USERNAME=Anna", "BEEP=0", "[Toolbar]", "X=1"}));
        EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Anna");
        EXPECT_EQ(ini.readInt("Toolbar", "X", 0), 1);

        ASSERT_TRUE(ini.writeInt("Settings", "BEEP", 1));
        // A new key goes behind the last entry of its own section, so ACCOUNT stands before
        // [Toolbar] and not at the end of the file.
        ASSERT_TRUE(ini.writeString("Settings", "ACCOUNT", "42"));
        ASSERT_TRUE(ini.writeString("History", "HISTORY00", "KV"));
        // The blank line before the new section has to use the file's own line end as well, and
        // the comparison of the whole file covers it.
        EXPECT_EQ(readFile(path), lines({"[Settings]", "USERNAME=Anna", "BEEP=1", "ACCOUNT=42",
                                         "[Toolbar]", "X=1", "", "[History]", "HISTORY00=KV"}))
            << "line ends "
            << (eol == "\r"   ? "CR"
                : eol == "\n" ? "LF"
                              : "CR LF");
    }
}

TEST(ProfileFile, Utf16FilesAreReadAndWrittenInTheirOwnEncoding) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    ProfileFile ini(path);
    // Characters outside CP-1252 read as '?'; in lines that a write does not touch they stay.
    const std::u16string before = u"; \u65E5\u672C \U0001F600\r\n"
                                  u"[Settings]\r\n"
                                  u"USERNAME=Ren\u00E9e \u20AC\u0416\r\n"
                                  u"BEEP=0\r\n";
    // The user name still has its last character, which reads as '?'. Untouched lines must be kept
    // as they were in the file, not converted to CP-1252 and back, or that character would be lost
    // for good.
    const std::u16string after = u"; \u65E5\u672C \U0001F600\r\n"
                                 u"[Settings]\r\n"
                                 u"USERNAME=Ren\u00E9e \u20AC\u0416\r\n"
                                 u"BEEP=1\r\n"
                                 u"CITY1=K\u00F6ln\r\n"
                                 u"\r\n"
                                 u"[History]\r\n"
                                 u"HISTORY00=\u20AC5\r\n";
    for (bool bigEndian : {false, true}) {
        writeFile(path, utf16(before, bigEndian));
        // The euro sign has the byte 0x80. The Cyrillic letter after it has none and becomes '?'.
        EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Ren\xE9"
                                                          "e \x80?");
        EXPECT_EQ(ini.readInt("Settings", "BEEP", 7), 0);

        ASSERT_TRUE(ini.writeInt("Settings", "BEEP", 1));
        ASSERT_TRUE(ini.writeString("Settings", "CITY1", "K\xF6ln"));
        ASSERT_TRUE(ini.writeString("History", "HISTORY00",
                                    "\x80"
                                    "5"));
        // The comparison includes the byte-order mark, so a file that changed its byte order or
        // lost its mark would fail.
        EXPECT_EQ(readFile(path), utf16(after, bigEndian)) << (bigEndian ? "BE" : "LE");
    }

    // Damaged: a lone surrogate reads as '?', an odd last byte belongs to no character and
    // is dropped, so that what a write adds stays aligned.
    std::u16string damaged = u"[S]\nA=x";
    // Added as a number, since a string literal cannot hold half of a surrogate pair.
    damaged += char16_t(0xD800);
    damaged += u"\nB=2\n";
    // The "Z" is the odd last byte. If it stayed, each unit written after it would be shifted by
    // one byte.
    writeFile(path, utf16(damaged, false) + "Z");
    EXPECT_EQ(ini.readString("S", "A"), "x?");
    ASSERT_TRUE(ini.writeString("S", "C", "3"));
    // The lone surrogate is still in the file although it reads as '?', while the odd byte has
    // gone.
    EXPECT_EQ(readFile(path), utf16(damaged + u"C=3\n", false));
}

TEST(ProfileFile, WriteCreatesFileAndDirectory) {
    TempDir dir;
    std::string path = dir.file("config/tecora/KORA.INI");
    ProfileFile ini(path);
    ASSERT_TRUE(ini.writeInt("Toolbar", "X", 10));
    ASSERT_TRUE(ini.writeInt("Toolbar", "Y", 20));
    // A file made from nothing gets plain LF line ends, and its first section has no blank line in
    // front. The second write finds the section and adds to it.
    EXPECT_EQ(readFile(path), "[Toolbar]\nX=10\nY=20\n");
}

TEST(ProfileFile, WritesGoThroughSymbolicLinksToTheirTarget) {
    TempDir dir;
    ASSERT_TRUE(plat::makeDirectories(dir.file("real")));
    writeFile(dir.file("real/kora.ini"), "[S]\r\nA=1\r\n");
    // A relative target counts from the directory of the link and not from the working directory
    // of the process.
    ASSERT_EQ(::symlink("real/kora.ini", dir.file("KORA.INI").c_str()), 0); // relative
    ASSERT_EQ(::symlink(dir.file("KORA.INI").c_str(), dir.file("second.ini").c_str()), 0);
    // The target does not exist yet, though its directory does.
    ASSERT_EQ(::symlink("real/new.ini", dir.file("dangling.ini").c_str()), 0);
    // Two links that point at each other, so following them never reaches a file.
    ASSERT_EQ(::symlink("loop2.ini", dir.file("loop1.ini").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.ini", dir.file("loop2.ini").c_str()), 0);

    struct Case {
        const char* link;
        const char* target;
    } cases[] = {
        {"KORA.INI", "real/kora.ini"},
        {"second.ini", "real/kora.ini"},  // a link to a link
        {"dangling.ini", "real/new.ini"}, // the target is made
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ProfileFile(dir.file(c.link)).writeString("S", "B", c.link)) << c.link;
        EXPECT_TRUE(isLink(dir.file(c.link))) << c.link;
        // Read through the target's own path, which proves that the value arrived there and not in
        // a new file in place of the link.
        EXPECT_EQ(ProfileFile(dir.file(c.target)).readString("S", "B"), c.link);
    }
    // The first two cases write the same key of the same file, so the second value replaced the
    // first and a single B line remains.
    EXPECT_EQ(readFile(dir.file("real/kora.ini")), "[S]\r\nA=1\r\nB=second.ini\r\n");

    EXPECT_FALSE(ProfileFile(dir.file("loop1.ini")).writeString("S", "B", "x"));
    EXPECT_TRUE(isLink(dir.file("loop1.ini")));
    std::vector<std::string> links = {"KORA.INI",  "dangling.ini", "loop1.ini",
                                      "loop2.ini", "real",         "second.ini"};
    // No lock or temporary file stands beside the links, not even after the refused write to the
    // loop.
    EXPECT_EQ(entries(dir.path()), links);
}

TEST(ProfileFile, TwoProcessesKeepEveryAcknowledgedWrite) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    constexpr int WRITES = 300;
    // The pipe serves as a starting gate. Each child waits in read() until every copy of the write
    // end is closed, and then both go on at the same moment. This is why a child has to close its
    // own copy first.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        // The child leaves through _exit() and so never returns into the test runner, which would
        // otherwise go on in two processes.
        if (writers[w] == 0) {
            // Both begin together; each writes keys of its own and exits with its failures.
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1);
            ProfileFile ini(path);
            // An exit status keeps eight bits, so the count is capped at 255. Without the cap 256
            // failures would look like 0, which is success.
            int failed = 0;
            for (int i = 0; i < WRITES; ++i)
                failed +=
                    !ini.writeInt("Race", "W" + std::to_string(w) + "_" + std::to_string(i), i);
            ::_exit(std::min(failed, 255));
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A child killed by a signal counts as a failure too, not just one that reports failed
        // writes.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed writes: " << status;
    }

    ProfileFile ini(path);
    // Counts the keys that do not hold their own number. The default -1 matches no written value,
    // so a missing key counts as lost as well.
    int lost = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < WRITES; ++i)
            lost += ini.readInt("Race", "W" + std::to_string(w) + "_" + std::to_string(i), -1) != i;
    EXPECT_EQ(lost, 0) << "of " << 2 * WRITES;
    EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Anna Berg");
}

TEST(ProfileFile, WriteFailsWhileAnotherWriterHoldsTheLock) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    ProfileFile ini(path);
    // The test plays the other writer itself. A lock taken with flock() belongs to the open file
    // and not to the process, so it holds up a write from this same process as well.
    int other = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(ini.writeString("Settings", "BEEP", "1")); // after a short wait, not forever
    EXPECT_EQ(readFile(path), kSample);
    ::close(other);
    // Closing the descriptor released the lock. The lock file is still there, and its mere
    // presence must not block a writer.
    EXPECT_TRUE(ini.writeString("Settings", "BEEP", "1"));
}

TEST(ProfileFile, TemporaryFileOfAKilledWriterGoesAtTheNextWrite) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    // Files of the user's that look alike stay.
    const std::vector<std::string> others = {"KORA.INI.backup", "KORA.INI.tmp-12345",
                                             "OTHER.INI.tmp-Ab12Cd"};
    for (const std::string& name : others)
        writeFile(dir.file(name), "mine");

    // The writer dies in the middle of writing its temporary file: past its size limit.
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // SIGXFSZ normally dumps core, so core files are switched off first.
        struct rlimit limit = {0, 0};
        ::setrlimit(RLIMIT_CORE, &limit);
        // The sample alone is longer than 64 bytes, so the new contents cannot be written in full.
        // The kernel then ends the child with SIGXFSZ, leaving it no chance to tidy up.
        limit = {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ProfileFile(path).writeString("Settings", "USERNAME", std::string(4096, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // Makes sure that the child died in the way intended. If it had ended normally, the checks
    // below would say nothing about leftovers.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> kept = others;
    // The lock file may stay between writes and so does not count as a leftover.
    kept.insert(kept.end(), {"KORA.INI", "KORA.INI.lock"});
    auto strays = [&] {
        std::vector<std::string> names = entries(dir.path());
        std::erase_if(names, [&](const std::string& name) {
            return std::find(kept.begin(), kept.end(), name) != kept.end();
        });
        return names;
    };
    ASSERT_EQ(strays().size(), 1u); // its temporary file is left
    // The new contents went to the temporary file, so the settings file still has its old ones to
    // the last byte.
    EXPECT_EQ(readFile(path), kSample);

    // The next writer removes the leftover while doing its own work, so no separate clean-up call
    // is needed.
    ASSERT_TRUE(ProfileFile(path).writeString("Settings", "BEEP", "1"));
    EXPECT_EQ(strays(), std::vector<std::string>());
    for (const std::string& name : others)
        EXPECT_EQ(readFile(dir.file(name)), "mine") << name;
}

TEST(ProfileFile, RefusedWritesLeaveTheFileAlone) {
    TempDir dir;
    std::string path = dir.file("KORA.INI");
    writeFile(path, kSample);
    ProfileFile ini(path);
    // Each of these would read back as something else. The text after the line break would become
    // a line of its own, and the key "a=b" would turn into a key "a" with the value "b=x".
    EXPECT_FALSE(ini.writeString("Settings", "USERNAME", "two\nlines"));
    EXPECT_FALSE(ini.writeString("Settings", "a=b", "x"));
    EXPECT_FALSE(ini.writeString("", "k", "x"));
    EXPECT_EQ(readFile(path), kSample);

    if (::geteuid() != 0) { // root may write anywhere
        ::chmod(dir.path().c_str(), 0500);
        // The file itself is still writable, but without write permission in its directory no
        // temporary file can be made beside it.
        EXPECT_FALSE(ini.writeString("Settings", "USERNAME", "x"));
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(readFile(path), kSample);
    }
}

TEST(ProfileFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    TempDir dir;
    // A settings file of exactly the bound is read; one byte more is refused as unreadable.
    const std::string head = "[S]\nK=v\n";
    std::string full = dir.file("full.ini");
    // The head has 8 bytes. The filler is 9 bytes short of the bound and the last line end adds
    // one, which makes exactly MAX_PROFILE_BYTES. The next file has one filler byte more.
    writeFile(full, head + std::string(plat::MAX_PROFILE_BYTES - head.size() - 1, ';') + "\n");
    std::string big = dir.file("big.ini");
    writeFile(big, head + std::string(plat::MAX_PROFILE_BYTES - head.size(), ';') + "\n");
    std::string zero = dir.file("zero.ini");
    // A link to a device that never ends: a reader that waited for the end of the file would not
    // come back.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    std::string fifo = dir.file("fifo.ini");
    // Opening a pipe that has no writer normally blocks, so the kind of file has to be found out
    // without waiting for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ProfileFile fullIni(full);
    EXPECT_EQ(fullIni.readString("S", "K"), "v");
    EXPECT_FALSE(fullIni.writeString("S", "K", "vv")); // would grow past the bound
    // The new value is as long as the old one, so the file stays exactly at the bound and the
    // write is accepted.
    EXPECT_TRUE(fullIni.writeString("S", "K", "w"));
    EXPECT_EQ(fullIni.readString("S", "K"), "w");

    for (const std::string& path : {big, zero, fifo}) {
        ProfileFile ini(path);
        EXPECT_EQ(ini.readString("S", "K", "d"), "d") << path;
        EXPECT_FALSE(ini.writeString("S", "K", "w")) << path;
    }
    struct stat st {};
    // The refused writes must leave all three as they were: the big file at its full size, the
    // link still a link and the pipe still a pipe.
    EXPECT_TRUE(::stat(big.c_str(), &st) == 0 && st.st_size == plat::MAX_PROFILE_BYTES + 1);
    EXPECT_TRUE(::lstat(zero.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(ProfileFile, DamagedLinesAreSkipped) {
    TempDir dir;
    std::string path = dir.file("bad.ini");
    // A section line without its closing bracket, an entry without a key, bytes that form no
    // entry, a section without a name and a key that begins with zero bytes. The good entry in the
    // middle must still be found.
    const char raw[] = "[Sec\n=novalue\n\xff\xfe garbage\nkey=ok\n[]\n\0\0binary=1\n";
    std::string content(raw, sizeof raw - 1); // the zero bytes belong to the file
    writeFile(path, content);
    ProfileFile ini(path);
    // The unclosed "[Sec" still opens the section Sec, and the two bad lines after it do not end
    // it.
    EXPECT_EQ(ini.readString("Sec", "key"), "ok");
    EXPECT_EQ(ini.readString("Sec", "", "d"), "d");
    // The zero bytes are part of the key, so it is not found as "binary" and the default comes
    // back.
    EXPECT_EQ(ini.readInt("", "binary", 3), 3);
}

TEST(ProfileFile, SettingsDirectoryFollowsEnvironment) {
    ::setenv("TECORA_INI_DIR", "/tmp/x-tecora", 1);
    // This variable names the directory itself, so no "tecora" is added to it, unlike the two
    // cases below. The missing separator before the file name is put in.
    EXPECT_EQ(plat::koraIniPath(), "/tmp/x-tecora/KORA.INI");
    ::unsetenv("TECORA_INI_DIR");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // Each variable is removed before the next case, so that one of them alone decides the result.
    EXPECT_EQ(plat::settingsDirectory(), "/tmp/xdg/tecora/");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/tech", 1);
    // With neither of the other two set, the directory falls back to .config in the user's home.
    EXPECT_EQ(plat::settingsDirectory(), "/home/tech/.config/tecora/");
}
