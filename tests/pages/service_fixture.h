// The service search tests' data set, built once per test program with the data set builder,
// and a test base that starts a fake shell (a real local data manager) on it.
//   bulletins "501" (index "32" models, "33" references, "401" title words, "34" symptom
//   codes, "35" part numbers; flag 1 = models summary shown):
//     SB-001    disc 1  KV-100          symptom 121  part P-100  "Power supply fails"  flag 1
//     SB-002    disc 1  KV-100, KV-200  symptom 125  part P-100  "Picture noise"
//     P-12 3/4  disc 0  KV-200          symptom 300  part P-200  "Supply voltage low"
//     1234      disc 1  KV-300          symptom 121              "Power board repair"
//   products "1": KV-100, KV-200, KV-300, and M000 ... M249 on bulletin SB-001 (index "42")
#pragma once

#include "fake_shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>

namespace service_test {

// The number of models of bulletin SB-001 (M000 ... M249).
inline constexpr int SB001_MODELS = 250;

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
};

} // namespace service_test
