// Tables, cursors and record caches on the real engine, with its calls counted.
#include "data/cursors.h"
#include "data/database.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using data_test::EngineCounter;

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!data_test::EngineBuilt()) {
#ifdef TECORA_ENGINE_LIB
            FAIL() << "libkordata.so is missing beside the test program";
#else
            GTEST_SKIP() << "libkordata.so is not built yet";
#endif
        }
        data_test::OpenEngine(engine);
        db.Bind(1, 0, 1);
    }

    // The part numbers that cursor c reads from its current index on, n of them.
    template <class C> std::vector<std::string> readParts(C& c, int n, int ahead = -1) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            bool ok = ahead < 0 ? c.Next() : c.ReadAhead(ahead, 10);
            if (!ok)
                break;
            out.emplace_back(c.TextField(0));
        }
        return out;
    }

    static std::string part(int i) {
        char text[8];
        std::snprintf(text, sizeof text, "P-%03d", i);
        return text;
    }

    DatabaseApi engine;
    TDatabase db{&engine};
};

} // namespace

TEST_F(EngineTest, SelectReusesItsStepAndOtherSelectionsReplaceIt) {
    CursorPrtmstr c(db.Prtmstr());
    EXPECT_EQ(c.Count(), 40u);
    EXPECT_EQ(db.Prtmstr().RecordCount(), 40u);
    EngineCounter calls(engine);

    EXPECT_TRUE(c.Select("P-01"));
    EXPECT_EQ(c.Count(), 10u);
    EXPECT_STREQ(c.SelectionKey(), "P-01");
    EXPECT_TRUE(c.Select("p-00")); // keys match without regard to case
    EXPECT_EQ(c.Count(), 10u);
    EXPECT_EQ(calls["SA_NewStep"], 1); // the second Select only cleared the step
    EXPECT_EQ(calls["SA_ClearStep"], 1);
    EXPECT_EQ(readParts(c, 2), (std::vector<std::string>{part(0), part(1)}));

    EXPECT_TRUE(c.SearchWildcard("38", "$BIG$", false, false));
    EXPECT_STREQ(c.StepTableName(), "38");
    EXPECT_EQ(c.Count(), 10u);
    EXPECT_EQ(calls["SA_DeleteStep"], 1); // the old selection's step

    EXPECT_TRUE(c.Select("P-02")); // after a search: a new step on the table
    EXPECT_STREQ(c.StepTableName(), "12");
    EXPECT_EQ(calls["SA_NewStep"], 3);
    EXPECT_EQ(calls["SA_DeleteStep"], 2);
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(20)}));

    EXPECT_FALSE(c.Select("Q"));
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_FALSE(c.Next());

    c.SelectAll();
    EXPECT_EQ(c.Step(), -1);
    EXPECT_EQ(c.Count(), 40u);
    EXPECT_EQ(calls["SA_DeleteStep"], 3);
}

TEST_F(EngineTest, SearchWildcardModesAndNarrowing) {
    CursorPrtmstr c(db.Prtmstr());
    struct Case {
        const char* pattern;
        bool exact;
        uint32_t count;
    } cases[] = {
        {"$P00*", false, 10}, {"$P00*", true, 0},    {"$P005$", true, 1},
        {"*RED*", false, 20}, {"$GREEN$", false, 0},
    };
    for (const Case& k : cases) {
        c.SelectAll();
        EXPECT_EQ(c.SearchWildcard("36", k.pattern, k.exact, false) ||
                      c.SearchWildcard("38", k.pattern, k.exact, false),
                  k.count > 0)
            << k.pattern;
        EXPECT_EQ(c.Count(), k.count ? k.count : 40u) << k.pattern;
    }

    // Narrowing intersects with a selection that has a step...
    EngineCounter calls(engine);
    ASSERT_TRUE(c.Select("P-00"));
    EXPECT_TRUE(c.SearchWildcard("38", "$RED$", false, true));
    EXPECT_EQ(c.Count(), 5u);
    EXPECT_EQ(calls["SA_ExecuteAnd"], 1);
    EXPECT_EQ(readParts(c, 5),
              (std::vector<std::string>{part(0), part(2), part(4), part(6), part(8)}));
    // ...but not with the whole table.
    c.SelectAll();
    EXPECT_TRUE(c.SearchWildcard("38", "$RED$", false, true));
    EXPECT_EQ(c.Count(), 20u);
    EXPECT_EQ(calls["SA_ExecuteAnd"], 1);
}

TEST_F(EngineTest, AFailedSearchLeavesTheSelectionAsItWas) {
    CursorPrtmstr c(db.Prtmstr());
    ASSERT_TRUE(c.Select("P-01"));
    int16_t step = c.Step();
    ASSERT_TRUE(c.Next());
    EngineCounter calls(engine);
    EXPECT_FALSE(c.SearchWildcard("38", "$GREEN$", false, false)); // no match
    EXPECT_FALSE(c.SearchWildcard("38", "$BIG$", false, true));    // matches, none in P-01x
    EXPECT_FALSE(c.SearchWildcard("99", "$X$", false, false));     // no such index
    EXPECT_EQ(c.Step(), step);
    EXPECT_STREQ(c.StepTableName(), "12");
    EXPECT_EQ(c.Count(), 10u);
    EXPECT_EQ(c.CurrentIndex(), 1u);
    // Every step made on the way was deleted again: two for the narrowed search.
    EXPECT_EQ(calls["SA_DeleteStep"], 3);
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(11)}));
}

TEST_F(EngineTest, PositionsAndTheSeekCache) {
    CursorPrtmstr c(db.Prtmstr());
    EXPECT_EQ(c.PositionOf("P-010"), 10u);
    EXPECT_EQ(c.PositionOf("P-0105"), 11u);
    EXPECT_EQ(c.PositionOf("p-020"), 20u);
    EXPECT_EQ(c.PositionOf("ZZZ"), 40u);

    EngineCounter calls(engine);
    EXPECT_TRUE(c.Seek("P-015"));
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(15)}));
    int before = calls.Total();
    EXPECT_TRUE(c.Seek("P-015")); // from the table's seek cache
    EXPECT_EQ(calls.Total(), before);

    ASSERT_TRUE(c.Select("P-01"));
    EXPECT_EQ(c.PositionOf("P-015"), 5u);
    ASSERT_TRUE(c.Select("P-03")); // the same step again: positions follow the new selection
    EXPECT_EQ(c.PositionOf("P-035"), 5u);
    EXPECT_EQ(c.PositionOf("P-015"), 0u);
    ASSERT_TRUE(c.Select("P-01"));
    EXPECT_FALSE(c.Seek("ZZZ"));
    before = calls["SA_SetStepItemPosition"];
    EXPECT_FALSE(c.Seek("ZZZ")); // not found is cached too
    EXPECT_EQ(calls["SA_SetStepItemPosition"], before);
    ASSERT_TRUE(c.Select("P-01")); // a new selection forgets it
    EXPECT_FALSE(c.Seek("ZZZ"));
    EXPECT_EQ(calls["SA_SetStepItemPosition"], before + 1);
    // Positions within a search result, and the position step following the selection.
    ASSERT_TRUE(c.SearchWildcard("38", "$RED$", false, false));
    EXPECT_TRUE(c.Seek("P-011"));
    EXPECT_EQ(c.CurrentIndex(), 6u); // P-000, P-002, ... P-010, then P-012
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(12)}));
    ASSERT_TRUE(c.Select("P-02"));
    EXPECT_EQ(c.PositionOf("P-025"), 5u);
    EXPECT_TRUE(c.Seek("P-0255"));
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(26)}));
}

TEST_F(EngineTest, SeekExactLeavesTheRecordFoundAsTheNext) {
    CursorPrtmstr c(db.Prtmstr());
    EXPECT_TRUE(c.SeekExact("P-007"));
    EXPECT_EQ(c.CurrentIndex(), 7u);
    EXPECT_FALSE(c.IsCurrentRecordOk());
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(7)}));
    EXPECT_FALSE(c.SeekExact("P-007X")); // lands on P-008, which is not the key
    EXPECT_EQ(readParts(c, 1), (std::vector<std::string>{part(8)}));
    EXPECT_FALSE(c.SeekExact("p-009")); // found by key order, but compared with case
    EXPECT_FALSE(c.SeekExact("ZZZ"));
    c.SetPosition(3);
    EXPECT_TRUE(c.FindFirstText("P-003"));
    EXPECT_FALSE(c.FindFirstText("P-003"));

    CursorFlowtest steps(db.Flowtest());
    EXPECT_TRUE(steps.SeekExact("C1", 2L));
    ASSERT_TRUE(steps.Next());
    EXPECT_STREQ(steps.TextField(1), "0002");
    EXPECT_STREQ(steps.TextField(2), "step 2");
    EXPECT_FALSE(steps.Flag(0));
    EXPECT_FALSE(steps.SeekExact("C1", 9L));
    EXPECT_FALSE(steps.SeekExact("C", 1L));
    EXPECT_TRUE(steps.Select("C1", 3L));
    EXPECT_EQ(steps.Count(), 1u);
    ASSERT_TRUE(steps.Next());
    EXPECT_TRUE(steps.Flag(0));
    EXPECT_TRUE(steps.SelectPrefix("C1"));
    EXPECT_EQ(steps.Count(), 3u);
}

// Entry points that fail as a lost server or an engine at its limits does.
int lostField(int, int16_t, int, const SA_FIELD*, int, void*, int) {
    return SA_ERR_CONNECT;
}
int refusedFilter(int, int16_t, int16_t, int) {
    return SA_ERR_LIMIT;
}

int lostCount(int, int16_t) {
    return SA_ERR_CONNECT;
}
int16_t refusedAnd(int, int, const int16_t*, int32_t* result, int) {
    result[0] = static_cast<int16_t>(SA_STEP_FAILED | -SA_ERR_REMOTE);
    result[1] = 0;
    return static_cast<int16_t>(SA_STEP_FAILED | -SA_ERR_REMOTE);
}

// What the binding tells its observer, one letter a call: F failed (with the error), A answered.
class CallLog : public TConnectionObserver {
public:
    void ConnectionFailed(int error) override { log += "F" + std::to_string(error) + " "; }
    void ConnectionAnswered() override { log += "A "; }
    std::string log;
};

TEST_F(EngineTest, TheBindingTellsItsObserverOfServerFailuresAndAnswersOnly) {
    CallLog calls;
    engine.SetConnectionObserver(&calls);
    const KordataEntryPoints real = engine.EntryPoints();
    int16_t parts = engine.NewStep("12");
    ASSERT_TRUE(StepOk(parts));
    char block[256];
    SA_FIELD f = MakeField(111, sizeof block);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* told;
    } cases[] = {
        {"a step, a count: the engine may know them",
         [&] {
             engine.DeleteStep(engine.NewStep("12"));
             engine.GetStepCount(parts);
         },
         ""},
        {"none found is an answer; no such table, a bad record tell nothing",
         [&] {
             engine.SetStepItemPosition(parts, "ZZZ");
             engine.NewStep("99");
             engine.GetField(parts, 99, &f, 1, block, sizeof block);
         },
         "A "},
        {"a position and reads",
         [&] {
             engine.SetStepItemPosition(parts, "P-01");
             engine.GetField(parts, 1, &f, 1, block, sizeof block);
             SA_FIELD two[2] = {MakeField(111, 256, 0), MakeField(111, 256, 1)};
             char rows[512];
             engine.GetFieldEx(parts, two, 2, rows, sizeof rows);
         },
         "A A A "},
        {"a lost count and a refused intersection",
         [&] {
             engine.EntryPoints().SA_GetStepCount = lostCount;
             engine.EntryPoints().SA_ExecuteAnd = refusedAnd;
             engine.GetStepCount(parts);
             int16_t both[2] = {parts, parts};
             int32_t result[2];
             engine.ExecuteAnd(both, result, 2);
             engine.EntryPoints() = real;
         },
         "F-6 F-7 "},
    };
    for (const Case& c : cases) {
        calls.log.clear();
        c.call();
        EXPECT_EQ(calls.log, c.told) << c.what;
    }
    engine.SetConnectionObserver(nullptr);
    engine.DeleteStep(parts);
}

TEST_F(EngineTest, AFailureIsToldFromNothingFoundAndLeavesNothingBehind) {
    CursorPrtmstr c(db.Prtmstr());
    const KordataEntryPoints real = engine.EntryPoints();

    // The record that a cached position finds cannot be read: the cursor stays.
    ASSERT_TRUE(c.Seek("P-020"));
    c.SetPosition(3);
    engine.EntryPoints().SA_GetField = lostField;
    EXPECT_FALSE(c.SeekExact("P-020"));
    EXPECT_TRUE(c.Failed());
    EXPECT_EQ(c.CurrentIndex(), 3u);
    engine.EntryPoints() = real;
    EXPECT_TRUE(c.SeekExact("P-020"));
    EXPECT_EQ(c.CurrentIndex(), 20u);

    // A position step that could not be limited to the selection is not kept.
    ASSERT_TRUE(c.Select("P-01"));
    engine.EntryPoints().SA_SetStepFilter = refusedFilter;
    EXPECT_EQ(c.PositionOf("P-015"), 10u);
    EXPECT_TRUE(c.Failed());
    engine.EntryPoints() = real;
    EXPECT_EQ(c.PositionOf("P-015"), 5u);

    // Finding nothing is an answer.
    EXPECT_FALSE(c.Seek("ZZZ"));
    EXPECT_FALSE(c.Failed());
    EXPECT_FALSE(c.SearchWildcard("38", "$GREEN$", false, false));
    EXPECT_FALSE(c.Failed());
    EXPECT_FALSE(c.Select("Q"));
    EXPECT_FALSE(c.Failed());
}

TEST_F(EngineTest, OneEngineCallPerRecordReadAndNoneOnAHit) {
    CursorPrtmstr a(db.Prtmstr());
    EngineCounter calls(engine);
    a.SetPosition(0);
    ASSERT_TRUE(a.Next());
    EXPECT_EQ(calls.Total(), 1);
    EXPECT_EQ(calls["SA_GetField"], 1);
    a.SetPosition(0);
    ASSERT_TRUE(a.Next());
    EXPECT_EQ(calls.Total(), 1);

    // Cursors over the whole table share the table's cache.
    CursorPrtmstr b(db.Prtmstr());
    ASSERT_TRUE(b.Next());
    EXPECT_EQ(calls.Total(), 1);
    EXPECT_TRUE(b.NextCached() == false); // record 1 was never read: no call either
    EXPECT_EQ(calls.Total(), 1);

    // A list window of 15 rows: one batched call.
    calls.Reset();
    b.SetPosition(20);
    std::vector<std::string> window = readParts(b, 15, 14);
    ASSERT_EQ(window.size(), 15u);
    EXPECT_EQ(window.front(), part(20));
    EXPECT_EQ(window.back(), part(34));
    EXPECT_EQ(calls.Total(), 1);
    EXPECT_EQ(calls["SA_GetFieldEx"], 1);
    EXPECT_EQ(b.ActiveRecords().Size(), 25u); // grown to the window and the extra
    b.SetPosition(20);
    readParts(b, 15, 14);
    EXPECT_EQ(calls.Total(), 1);
    // Read-ahead is cut at the end of the selection.
    b.SetPosition(38);
    EXPECT_EQ(readParts(b, 5, 14), (std::vector<std::string>{part(38), part(39)}));
    EXPECT_EQ(calls["SA_GetFieldEx"], 2);

    // With a step the cursor's own caches are used.
    ASSERT_TRUE(b.Select("P-01"));
    calls.Reset();
    EXPECT_EQ(readParts(b, 10, 9).size(), 10u);
    EXPECT_EQ(calls.Total(), 1);
    b.SetPosition(0);
    EXPECT_EQ(readParts(b, 10).size(), 10u);
    EXPECT_EQ(calls.Total(), 1);
    b.CheckInvariants();
    db.Prtmstr().CheckInvariants();
}

TEST_F(EngineTest, TextsFlagsAndBlobs) {
    CursorSespdesc d(db.Sespdesc());
    ASSERT_TRUE(d.SeekExact("A") && d.Next());
    EXPECT_STREQ(d.TextOr(1 + 2, 1), "German A");
    ASSERT_TRUE(d.SeekExact("B") && d.Next());
    EXPECT_STREQ(d.TextOr(1 + 2, 1), "English B"); // the language's text is empty
    EXPECT_FALSE(d.HasText(5));                    // fewer tabs than fields: empty
    EXPECT_STREQ(d.TextField(5), "");
    d.CheckInvariants();

    CursorSebasic p(db.Sebasic());
    EXPECT_EQ(p.Count(), 6u);
    ASSERT_TRUE(p.SeekExact("KV-2100") && p.Next());
    EXPECT_TRUE(p.Flag(0));
    EXPECT_FALSE(p.Flag(1));
    EXPECT_TRUE(p.Flag(8));
    EXPECT_FALSE(p.Flag(9));
    EXPECT_TRUE(p.Flag(15));
    EXPECT_STREQ(p.TextField(3), "description KV-2100");
    ASSERT_TRUE(p.SeekExact("kv-1250") && p.Next());
    EXPECT_TRUE(p.Flag(3));
    EXPECT_TRUE(p.SearchWildcard(db.IndexName(2).c_str(), "$KV*", false, false));
    EXPECT_EQ(p.Count(), 3u);

    CursorPrtmstr parts(db.Prtmstr());
    parts.SetPosition(2);
    ASSERT_TRUE(parts.Next());
    EXPECT_FALSE(parts.Flag(0));
    EXPECT_TRUE(parts.Flag(1));
    EXPECT_STREQ(parts.TextField(2), "RED BIG");

    CursorSephot photo(db.Sephot());
    ASSERT_TRUE(photo.Next());
    int size = photo.CurrentRecord().PictureSize();
    auto file = photo.ReadBlobCurrent(db.Sephot().PictureField(), size);
    ASSERT_TRUE(file);
    std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
    file->Read(bytes.data(), file->Size());
    EXPECT_EQ(bytes, "PICTURE OF DISC 1");
    EXPECT_FALSE(photo.ReadBlobCurrent(db.Sephot().PictureField(), 0));
    // A damaged head claiming a huge picture reads as no picture, reserving nothing.
    EXPECT_FALSE(photo.ReadBlobCurrent(db.Sephot().PictureField(), 0x7fffffff));
    EXPECT_FALSE(photo.ReadBlobCurrent(9999, size)); // no such field: none

    CursorSvrep bulletins(db.Svrep());
    ASSERT_TRUE(bulletins.Next());
    EXPECT_EQ(bulletins.CurrentRecord().DiscNumber(), 1);
    EXPECT_TRUE(bulletins.Flag(1));
    auto text = [](std::unique_ptr<tMemFile> f) {
        return f ? std::string(reinterpret_cast<const char*>(f->Data()),
                               static_cast<std::size_t>(f->Size()))
                 : std::string("<none>");
    };
    EXPECT_EQ(text(bulletins.ReadText(2)), "deutscher text");
    EXPECT_EQ(text(bulletins.ReadText(1)), "english text"); // nothing in language 1
}

TEST_F(EngineTest, PerDiscTablesForgetTheOldDisc) {
    CursorModplst whole(db.Modplst());
    CursorModplst selected(db.Modplst());
    ASSERT_TRUE(whole.Next());
    EXPECT_STREQ(whole.TextField(1), "disc 1");
    ASSERT_TRUE(selected.Select("LIST1"));

    db.Bind(3, 0, 2);
    EXPECT_STREQ(db.Modplst().Name(), "102");
    whole.SelectAll();
    ASSERT_TRUE(whole.Next());
    EXPECT_STREQ(whole.TextField(1), "disc 2"); // not the record cached for disc 1
    ASSERT_TRUE(whole.Seek("LIST2"));
    ASSERT_TRUE(selected.Select("LIST1")); // a step on the new table
    EXPECT_STREQ(selected.StepTableName(), "102");
    ASSERT_TRUE(selected.Next());
    EXPECT_STREQ(selected.TextField(1), "disc 2");
}

TEST_F(EngineTest, BindingOpensOnceAndReportsFailures) {
    int handle = engine.Handle();
    engine.Open("kordata.dll", 0, "", "", "", "KORA", ""); // already open: nothing
    EXPECT_EQ(engine.Handle(), handle);

    DatabaseApi missing;
    try {
        missing.Open("nosuch.dll", 0, "", "", "", "KORA", "");
        FAIL() << "no exception";
    } catch (const TDataException& e) {
        std::string text = e.what();
        EXPECT_EQ(text.rfind("Unable to load DLL nosuch.dll; ", 0), 0u) << text;
        EXPECT_NE(text.find("libnosuch.so"), std::string::npos) << text;
        EXPECT_LT(text.size(), 512u);
    }
    EXPECT_FALSE(missing.IsLoaded());

    DatabaseApi unreachable; // a server on a port where none listens
    try {
        unreachable.Open("kordata.dll", 1, "ncacn_ip_tcp", "127.0.0.1", "1", "KORA", "");
        FAIL() << "no exception";
    } catch (const TDataException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Connection failure -", 0), 0u) << e.what();
    }
    EXPECT_FALSE(unreachable.IsLoaded());

    engine.Close();
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Handle(), 0);
    CursorPrtmstr c(db.Prtmstr()); // a closed engine answers nothing, and does not crash
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_FALSE(c.Select("P"));
}
