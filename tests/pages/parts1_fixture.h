// The parts-by-criteria tests' data set, built once per test program with the data set builder,
// and a test base that starts a fake shell (a real local data manager) on it.
//   full parts lists "101", filed under the manual reference SM00001 (list codes AB and CD):
//     R1 1-111-001-11 "Capacitor 10uF"  board 000  CAP    flags 0 1
//     R10 1-111-010-11 "Electrolytic CAP" board 012 CAP   flag 0
//     R100 1-111-100-11 "Resistor 1K"   board 12   RES (no description)
//     CR1 8-719-001-11 "Diode"          board A01  DIO
//     IC1 8-759-001-11 "IC"             board ICBOARDX  IC  semiconductor CXA1 (list CD)
//     L1 ... L40: 40 coils "Chip coil" board MAIN, to fill two printed pages
//   and the lists SM00002 and SM0000X of other products (a six-character reference such as
//   SM0000 would take them all)
//   key components "11": KT2112 (two parts, classes K01 and K99), KT2112S and KT2112B (one each)
//   part categories "13": CAP Capacitor, IC Integrated circuit, DIO Diode
//   classifications "10": K01 Tuner, K02 Power supply
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace parts1_test {

inline constexpr const char* MANUAL = "SM00001A1";
inline constexpr const char* MODEL = "KT-2112";
// The resistors that fill the list beyond its first five rows.
inline constexpr int FILLERS = 40;

// The disc directory (built on first use).
const std::string& Disc();

class PartsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TDatabase& Database() { return m_shell->Database(); }

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
};

} // namespace parts1_test
