// Cursors and their caches on a remote engine whose server goes away and comes back on the
// same port: what the engine cannot answer leaves every cursor as it was and is remembered
// nowhere, so the same calls give the right answers once the server is back.
#include "data/cursors.h"
#include "data/database.h"
#include "engine/server_process.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine_test::ServerProcess;

class CursorOutage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!data_test::EngineBuilt() || !plat::fileExists(ServerProcess::binary()))
            GTEST_SKIP() << "libkordata.so or kordatad is not built";
        const data_test::TestSet& set = data_test::TestSet::get();
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--disc", set.discs[0], "--disc", set.discs[1]});
        ASSERT_GT(server->port(), 0);
        engine.Open("kordata.dll", 1, "ncacn_ip_tcp", "127.0.0.1", server->portText().c_str(),
                    "KORA", "");
        ASSERT_TRUE(engine.IsLoaded());
        db.Bind(1, 0, 1);
    }

    static std::string part(int i) {
        char text[8];
        std::snprintf(text, sizeof text, "P-%03d", i);
        return text;
    }
    // The part number of the next record read, or "(failed)".
    static std::string next(CursorPrtmstr& c) { return c.Next() ? c.TextField(0) : "(failed)"; }

    std::unique_ptr<ServerProcess> server;
    DatabaseApi engine;
    TDatabase db{&engine};
};

TEST_F(CursorOutage, FailedCallsLeaveTheCursorsAsTheyWereAndAnswerRightOnceTheServerIsBack) {
    // The whole table (the table's caches), a key selection and a search (their own caches),
    // each positioned on its second record.
    CursorPrtmstr whole(db.Prtmstr()), selected(db.Prtmstr()), searched(db.Prtmstr());
    ASSERT_TRUE(selected.Select("P-01"));
    ASSERT_TRUE(searched.SearchWildcard("38", "$RED$", false, false));
    for (CursorPrtmstr* c : {&whole, &selected, &searched})
        ASSERT_TRUE(c->SetPosition(1));

    struct Seek {
        CursorPrtmstr* cursor;
        const char* key;
        uint32_t found; // once the server answers
    };
    const Seek seeks[] = {{&whole, "P-015", 15}, {&selected, "P-015", 5}, {&searched, "P-011", 6}};

    server->stop();
    for (const Seek& s : seeks) {
        for (int again = 0; again < 2; ++again) {
            EXPECT_FALSE(s.cursor->Seek(s.key)) << s.key;
            EXPECT_TRUE(s.cursor->Failed()) << s.key;
            EXPECT_EQ(s.cursor->CurrentIndex(), 1u) << s.key;
        }
    }
    // New selections: the old one stays, whole, on the step reused and on a new one.
    EXPECT_FALSE(selected.Select("P-02"));
    EXPECT_TRUE(selected.Failed());
    EXPECT_FALSE(whole.Select("P-03"));
    EXPECT_TRUE(whole.Failed());
    EXPECT_FALSE(searched.SearchWildcard("38", "$BIG$", false, true));
    EXPECT_TRUE(searched.Failed());
    EXPECT_EQ(whole.Step(), -1);
    EXPECT_EQ(whole.Count(), 40u);
    EXPECT_STREQ(selected.SelectionKey(), "P-01");
    EXPECT_EQ(selected.Count(), 10u);
    EXPECT_EQ(searched.Count(), 20u);
    EXPECT_EQ(next(selected), "(failed)");
    EXPECT_TRUE(selected.Failed());

    server->restart();
    EXPECT_EQ(next(whole), part(1));
    EXPECT_EQ(next(selected), part(11));
    EXPECT_EQ(next(searched), part(2));
    EXPECT_FALSE(whole.Failed() || selected.Failed() || searched.Failed());
    for (const Seek& s : seeks) {
        EXPECT_TRUE(s.cursor->Seek(s.key)) << s.key;
        EXPECT_EQ(s.cursor->CurrentIndex(), s.found) << s.key;
    }
    EXPECT_TRUE(selected.Select("P-02"));
    EXPECT_EQ(next(selected), part(20));
    EXPECT_TRUE(searched.SearchWildcard("38", "$BIG$", false, true));
    EXPECT_EQ(searched.Count(), 5u);
}

} // namespace
