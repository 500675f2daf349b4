// The semiconductor guide tests' data set, built once per test program with the data set
// builder, and a test base that starts a fake shell (a real local data manager) on it and
// answers modal dialogs, recording each.
//   semiconductors "14" (index "31" on the type keys and displayed types), flags
//   0 replacement, 1 bulletins, 2 orderable:
//     2SC1815   TO92   8-729-181-50  bulletins, orderable
//     AN5265    SIL9   (no part number)  static sensitive
//     TA7205AP  SIL10  8-759-720-50  orderable, static sensitive; replacement pin layout SIL10B
//       » TA7205P (its replacement record) SIL10B 8-759-720-51  orderable
//     TA7205P   SIL10B 8-759-720-51  orderable
//     TA7222    NOPIC (not in the picture table)  8-759-722-20  bulletins, orderable
//     TDA1234   DIP16  (no part number)
//   pictures "15": TO92, SIL9, SIL10, SIL10B, DIP16, each a PNG of its own size (PictureSize)
//   parts master "12": IC-500 with semiconductor TDA1234, IC-600 with semiconductor XYZ999
//     (not in the semiconductor table)
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace semi_test {

// The size of the pin-layout picture of a picture key of the data set (empty for others).
QSize PictureSize(const std::string& key);

class SemiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    // The template of every modal dialog asked for, in order.
    std::vector<unsigned> m_dialogs;
    // Runs on each modal dialog before it is answered with IDCANCEL.
    std::function<void(QDialog&)> m_onDialog;
};

} // namespace semi_test
