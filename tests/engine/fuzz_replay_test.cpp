// The fuzz harness replayed on fixed seeds and on random inputs from a fixed seed, through
// libkordata.so, so that every build runs what the fuzzer runs.
#include "engine/fuzz/harness.h"
#include "engine/kordata_lib.h"
#include "engine/termchunk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The entries are filled in by position, so their order here must match the order of the fields in
// kordata::fuzz::Entries. They come from the loaded library, so the harness goes through its
// exported calls.
kordata::fuzz::Entries entries() {
    engine_test::KordataLib& k = engine_test::KordataLib::get();
    return {k.SetRemote,
            k.SA_OpenApplication,
            k.SA_CloseApplication,
            k.SA_NewStep,
            k.SA_DeleteStep,
            k.SA_ClearStep,
            k.SA_SelectItems,
            k.SA_SetStepInfo,
            k.SA_GetStepCount,
            k.SA_GetStepRange,
            k.SA_ExecuteAnd,
            k.SA_SetStepFilter,
            k.SA_SetStepItemPosition,
            k.SA_GetField,
            k.SA_GetFieldEx,
            k.SA_NotifyAPICDConfigChange,
            k.SA_GetCDDescription,
            k.SA_GetCDListEntry};
}

void run(const kordata::fuzz::Entries& e, std::string_view input) {
    kordata::fuzz::runOne(e, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(FuzzReplay, SeedsAndRandomInputsKeepTheEngineWhole) {
    kordata::fuzz::Entries e = entries();
    ASSERT_NE(e.open, nullptr);
    kordata::TermChunkWriter chunk;
    chunk.add("$A$", {1, 2});
    chunk.add("$B$", {7});
    // Seeds with a zero byte are given an explicit length, because a string made from a plain
    // literal would end at that byte; the first two would be empty.
    std::vector<std::string> seeds = {
        std::string("\0[Info32]\r\nName=KORA\r\n[Info]\r\nDisk=A,3\r\nRelease=2.1\r\n", 52),
        std::string("\0[Info32]\nName=\"KORA\nDisk=,,,,\n[Info\nRelease=9e99\n", 50),
        "\x01T1:1&2(T2:40kw5:$KV*$T2:41ke2:TV2:TV)FT1:1a",
        "\x01T1:1&9999999999(",
        "\x02" + chunk.finish(),
        // Calls: new steps on "1" and "40", a wildcard select, counts, reads, an intersection.
        std::string("\x03\x00\x00\x00\x01\x05\x01\x01\x04\x01\x03\x00\x06\x01\x0a\x00\x88"
                    "\x05\x10\x02\x01\x07\x02\x00\x01\x0b\x02\x00\x80\x00\x01\x00\x01\x00",
                    34),
    };
    for (const std::string& seed : seeds)
        run(e, seed);

    // mt19937 gives the same sequence for the same seed on every platform, so a failing input
    // comes again on the next run.
    std::mt19937 random(20240601);
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 159, so the empty input is tried too.
        std::string input(random() % 160, '\0');
        for (char& c : input)
            c = static_cast<char>(random());
        run(e, input);
    }

    // The engine still answers as before.
    int h = 0;
    // A fresh handle is opened after all inputs. If one of them had left shared state of the
    // library changed, the open call or the count of 6 would show it.
    ASSERT_EQ(e.open(&h, "", "", "", "KORA", ""), 0);
    int16_t step = e.newStep(h, -1, "1");
    EXPECT_EQ(e.stepCount(h, step), 6);
    EXPECT_EQ(e.close(&h), 0);
}

} // namespace
