/*
 * Runs the dial-up entry list and the connection against a shell script put in place of the
 * network client. SetUp writes the script and its entry file to a temporary directory and points
 * environment variables at them. The script's exit code decides whether a dial succeeds, and the
 * log it appends to shows which commands ran and in what order.
 */
#include "plat/profile.h"
#include "remote/rasconn.h"
#include "remote/rasenum.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using testing_support::TempDir;

namespace {

// A stand-in for NetworkManager's client: logs its arguments, lists the entries of a file,
// brings "good" up, fails "bad" and never finishes "hang".
const char* kFakeClient = R"(#!/bin/sh
echo "$*" >> "$FAKE_NMCLI_LOG"
case "$*" in
  "-t -f NAME connection show") cat "$FAKE_NMCLI_ENTRIES" ;;
  *"connection up id good") exit 0 ;;
  *"connection up id bad") exit 4 ;;
  *"connection up id hang") exec sleep 60 ;;
  *"connection down id "*) exit 0 ;;
  *) exit 2 ;;
esac
)";

class DialUp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string client = m_dir.file("nmcli");
        std::ofstream(client) << kFakeClient;
        ::chmod(client.c_str(), 0755);
        ::setenv("TECORA_NMCLI", client.c_str(), 1);
        ::setenv("FAKE_NMCLI_LOG", m_dir.file("log").c_str(), 1);
        ::setenv("FAKE_NMCLI_ENTRIES", m_dir.file("entries").c_str(), 1);
        // The client's output writes a colon as backslash and colon, so the file holds the escaped
        // form of Modem:1.
        writeEntries({"Office VPN", "Modem\\:1", "good"});
        // The reset follows the variables, so that the library looks for the client under this
        // test's path.
        s_rasLib.ResetForTesting();
        ras::setDialTimeout(90000);
    }
    void TearDown() override {
        ::unsetenv("TECORA_NMCLI");
        s_rasLib.ResetForTesting();
    }
    void writeEntries(const std::vector<std::string>& names) {
        std::ofstream out(m_dir.file("entries"));
        for (const std::string& n : names)
            out << n << "\n";
    }
    // The script creates the log on its first run; until then there is no file and the text is
    // empty.
    std::string log() const { return plat::readWholeFile(m_dir.file("log")).value_or(""); }

    TempDir m_dir;
};

} // namespace

TEST_F(DialUp, EnumeratesEntriesInOrder) {
    TRasEnumerator entries;
    ASSERT_EQ(entries.Count(), 3u);
    EXPECT_STREQ(entries.Entry(0), "Office VPN");
    EXPECT_STREQ(entries.Entry(1), "Modem:1"); // the client's escape is undone
    EXPECT_STREQ(entries.Entry(2), "good");
    EXPECT_EQ(entries.Attempts(), 1);
}

TEST_F(DialUp, TwentyEntriesNeedOneRetry) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("entry " + std::to_string(i));
    // Three entries are read in one attempt; twenty take a second, which must neither lose nor
    // repeat any.
    writeEntries(names);
    TRasEnumerator entries;
    ASSERT_EQ(entries.Count(), 20u);
    EXPECT_EQ(entries.Attempts(), 2);
    EXPECT_STREQ(entries.Entry(19), "entry 19");
}

TEST_F(DialUp, EntryOutOfRangeIsAProgrammingError) {
    TRasEnumerator entries;
    // With three entries, index 3 is the first invalid one. The pattern is matched against what
    // the dying process prints, so it depends on the wording of the assertion.
    EXPECT_DEATH(entries.Entry(3), "index < m_Count");
}

TEST_F(DialUp, DialHoldsTheConnectionUntilHangUp) {
    TRasConnection connection;
    EXPECT_TRUE(connection.Dial("good", false));
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_TRUE(connection.Dial("good", false)); // held: no second dial
    std::string afterFirst = log();
    EXPECT_NE(afterFirst.find("--wait 90 connection up id good"), std::string::npos);
    // The first and the last match being at the same place means that only one dial was logged.
    EXPECT_EQ(afterFirst.find("connection up id good"), afterFirst.rfind("connection up id good"));

    EXPECT_TRUE(connection.Dial("good", true)); // redial: down, then up again
    connection.HangUp();
    EXPECT_FALSE(connection.IsConnected());
    std::string all = log();
    // The expected order in the log is up, down, up, down.
    std::size_t firstUp = all.find("connection up id good");
    std::size_t down = all.find("connection down id good");
    std::size_t secondUp = all.rfind("connection up id good");
    EXPECT_LT(firstUp, down);
    EXPECT_LT(down, secondUp);
    EXPECT_NE(all.rfind("connection down id good"), down); // the final hang-up
}

TEST_F(DialUp, FailedOrEndlessDialsEndNotConnected) {
    TRasConnection failed;
    EXPECT_FALSE(failed.Dial("bad", false));
    EXPECT_FALSE(failed.IsConnected());
    EXPECT_NE(log().find("connection down id bad"), std::string::npos); // the handle is released

    // The script sleeps for 60 seconds, so a limit of 1000 milliseconds ends the dial first. SetUp
    // puts 90000 back for the next test.
    ras::setDialTimeout(1000);
    TRasConnection endless;
    EXPECT_FALSE(endless.Dial("hang", false));
    EXPECT_FALSE(endless.IsConnected());
}

TEST_F(DialUp, MissingServiceMeansNoEntriesAndNoDial) {
    ::setenv("TECORA_NMCLI", m_dir.file("not-installed").c_str(), 1);
    s_rasLib.ResetForTesting();
    EXPECT_FALSE(s_rasLib.IsOk());
    TRasEnumerator entries;
    EXPECT_EQ(entries.Count(), 0u);
    TRasConnection connection;
    EXPECT_FALSE(connection.Dial("good", false));
    connection.HangUp(); // nothing to hang up
    EXPECT_EQ(log(), "");
}
