// The local tips tests' data sets and test base. The symptom code table "17", in table order:
//   1   Picture          (first byte 0x81: a group of level 0)
//   110 Dark picture     (0x02: a page of level 1)
//   120 No picture       (0x02; its third description "Kein Bild")
//   2   Sound            (0x81)
//   210 No sound         (0x02)
// and a second disc whose symptom code table is empty. The test base gives each test its own
// KORA.INI whose tips directory is a fresh temporary one, answers message boxes (recording
// their texts) and modal dialogs (through m_answer, cancelled without one).
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tips_test {

const std::string& SymptomDisc();
const std::string& EmptySymptomDisc();

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake shell on the disc of KORDATA_DISCS (SymptomDisc unless a test changed it).
    pages_test::FakeShell& Shell();
    std::string TipsPath() const { return m_dir.file("KORATIP.DAT"); }
    void WriteIni(const std::string& section, const std::string& key, const std::string& value);

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    std::vector<std::string> m_messages; // texts of the message boxes shown
    std::vector<std::string> m_captions; // and their captions
    int m_boxAnswer = 1;                 // what each box answers (IDOK)
    std::function<std::optional<int>(QDialog&)> m_answer;
};

} // namespace tips_test
