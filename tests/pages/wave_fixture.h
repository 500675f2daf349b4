// The waveform viewers' tests: a data set built once per test program with the data set
// builder, and a test base that starts a fake shell (a real local data manager) on it, answers
// message boxes and keeps what they said.
//   waveforms "28", model AB12X1 (the records of AB12X0 before and AB12X2 after it must never
//   show), in this order:
//     1 Power  IC1 pin 1 "Supply"    PAL   part P-IC1  picture W01
//     2 Power  IC1 pin 1 "Supply"    NTSC  part P-IC1  picture W02
//     3 Power  IC1 pin 5 "Clock"     PAL   part P-IC1  picture W03
//     4 Video  IC2 pin 3 "Video out" PAL   part P-IC2  picture W04
//     5 Video  IC2 pin 3 "Video out" XX    part P-IC2  picture WMISSING (no file)
//     6 Video  IC2 pin 3 "Video out" YY    part P-IC2  picture W06
//     7 Power  IC3 pin 2 "Drive"     STBY  part P-IC3  picture W07
//   sections in language 1: "Netzteil" for Power, none for Video
//   modes "27": PAL, NTSC, STBY (XX and YY are not there)
//   parts master "12": P-IC1 -> CXA1, P-IC2 -> CXB2 (no such semiconductor), P-IC3 -> CXA3
//   semiconductors "14": CXA1 -> picture PIC1, CXA3 -> picture PIC3 (no such picture)
//   pictures "15": PIC1, a 6 x 4 PNG
//   files WAVEPICT\W01.PDF ... W07.PDF except WMISSING, one page each, and W1234567890ABC.PDF
//   beside W1234567890.PDF (its name cut to 11 characters)
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wave_test {

inline constexpr const char* MODEL = "ab-12 x1";

// The position in the table of AB12X1's record n (1-7): AB12X0's record comes first.
constexpr std::uint32_t RecordOf(int n) {
    return static_cast<std::uint32_t>(n);
}

// The disc directory (built on first use).
const std::string& Disc();
// The bytes of the pin layout picture PIC1.
const std::vector<std::uint8_t>& PinLayoutBytes();

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    pages_test::FakeShell& Shell() { return *m_shell; }
    TDatabase& Database() { return m_shell->Database(); }

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    std::vector<std::string> m_messages;
};

} // namespace wave_test
