// A small data set for the data layer's tests, made with the builder inside the test, and the
// real engine (libkordata.so beside the test program) opened on it. A counting layer wraps the
// engine's entry points so that tests can tell how many calls a read costs.
#pragma once

#include "data/dbapi.h"
#include "engine/builder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace data_test {

// Calls to the engine by entry point, while a DatabaseApi is counted.
class EngineCounter {
public:
    // Wraps engine's entry points; the originals are called through. One at a time.
    explicit EngineCounter(DatabaseApi& engine);
    ~EngineCounter();
    EngineCounter(const EngineCounter&) = delete;
    EngineCounter& operator=(const EngineCounter&) = delete;

    int operator[](const std::string& entry) const;
    // Every call since the last Reset.
    int Total() const;
    void Reset();

private:
    DatabaseApi& m_engine;
};

// The test data set: two discs (numbers 0 and 1, discs 1 and 2 to the user).
//   products "1": 6 models, flags in byte 0 and bytes 1-8; model index "40" ($MODEL$)
//   categories "2": TV on disc 1, VC on disc 2, XX on no disc
//   parts master "12": 40 parts P-000 ... P-039 with flags; index "36" ($P0nn$) and
//     description words "38" ($WORD$): "RED" on even parts, "BIG" on parts below 10
//   parts lists "101" / "102" (one per disc) with texts naming their disc
//   photographs "201" / "202" with the picture blob 451 / 452
//   pages "24", connection documents "25", bulletin documents "301" (E) and "303" (G), each
//     with disc masks, and their files on the discs
//   flow steps "21": chart C1 steps 0001-0003
//   bulletins "501" with texts in blobs 301 and 303
//   descriptions "5": code, English and German texts (the German one empty for code B)
struct TestSet {
    testing_support::TempDir root;
    std::vector<std::string> discs; // directories, disc 1 first

    // Builds the set (once per test program).
    static TestSet& get();
    // KORDATA_DISCS as the engine reads it.
    std::string DiscList() const;
};

// Points the engine at the test set (and at no config.ini).
void UseTestSet();

// An engine opened on the test set; the test fails when it cannot be.
void OpenEngine(DatabaseApi& engine);

// Whether libkordata.so is built beside the test program.
bool EngineBuilt();

} // namespace data_test
