// The ordering tests' fixture: a one-disc data set with a small parts master built in the test,
// a settings directory of its own (KORA.INI with a user, the tips directory and a few [Price]
// entries), a fake shell with a real local data manager on the disc, and answers for message
// boxes and modal dialogs.
//   parts master "12" (flag 0 on replacement records):
//     1-234-567-11 FUSE 2A    stock S, price A01 -> replacements 1-234-567-12 (price B02),
//                                                    1-234-567-13 (stock L, price Z99: no entry)
//     1-234-567-12 FUSE 2A T  no stock, price B02
//     1-234-567-13 FUSE 2A TT stock L, price Z99
//     9-999-999-99 LAST PART  stock S, price A01 -> replacement 9-999-999-99A (the table's end)
//   [Price] A01 = "12.50 EUR", B02 = "3.10 EUR"
#pragma once

#include "fake_shell.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace order_test {

// The disc directory (built once per test program).
const std::string& Disc();
bool EngineBuilt();

class OrderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteIni(const std::string& section, const std::string& key, const std::string& value);
    std::string ReadIni(const std::string& section, const std::string& key);
    // The shopping list of the tips directory (TIPSPATH + SHOPPING.TXT).
    std::string ListPath() const { return m_dir.file("SHOPPING.TXT"); }
    std::string ReadFile(const std::string& path) const;
    void WriteFile(const std::string& path, const std::string& content) const;
    pages_test::FakeShell& Shell();

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    std::vector<std::string> m_messages; // texts of the message boxes, in order
    int m_boxAnswer = 6;                 // IDYES
    // Answers a modal dialog; by default every dialog is cancelled.
    std::function<std::optional<int>(QDialog&)> m_answer;
};

} // namespace order_test
