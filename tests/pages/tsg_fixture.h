// The troubleshooting guide's tests' data set, built once per test program with the data set
// builder, and a test base that starts a recording fake shell on it.
//   charts "20": model AB100 has chart AB1 "Power supply"; model CD200 has CD2 "No picture"
//     (no qualifier) and CD2B "No picture" [B]; chart AB1 also serves model AB100S
//   chart AB1 ("21", "22", "23"):
//     1    "Is the fuse intact?" (comment)  1 Yes -> 2 (M PG00001 page 4, comment)
//                                          2 No -> 9     3 Not sure -> 99 (no such step)
//     2    waiting "Switch the set on."     1 Done -> 12
//     12   "Measure pin 1."                 1 12 V -> 20 (W WAVE01)   2 0 V -> 9 (O JIG)
//                                          3 Other -> 30 (B SB00001 page 2)
//                                          4 Unstable -> 9 (T SB00002 page 5)
//     20   "Check the oscillator." (no options, neither final nor waiting)
//     9    final "Replace the fuse."        30 final "Replace the IC."
//   charts CD2 and CD2B: step 1 final "Check the picture tube."
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tsg_test {

// A fake shell that also tells which kind of document reference was opened:
// "SB|name|page" for a bulletin document, "PAGES|name|page" for a manual page.
class RecordingShell : public pages_test::FakeShell {
public:
    RecordingShell() : FakeShell(true) {}
    bool OpenDocument(const TDocRef& document, const char* title, const char* tocName, int page,
                      const char* searchText) override;
    std::vector<std::string> references;
};

// The disc directory (built on first use).
const std::string& Disc();

class GuideTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testing_support::TempDir m_dir;
    std::unique_ptr<RecordingShell> m_shell;
};

} // namespace tsg_test
