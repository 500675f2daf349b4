// The local data manager on the real engine and the test data set: start, disc changes,
// categories and document paths.
#include "data/cursors.h"
#include "data/datamgr.h"
#include "engine_fixture.h"
#include "fw/msgbox.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        if (!data_test::EngineBuilt()) {
#ifdef TECORA_ENGINE_LIB
            FAIL() << "libkordata.so is missing beside the test program";
#else
            GTEST_SKIP() << "libkordata.so is not built yet";
#endif
        }
        data_test::UseTestSet();
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            prompts.push_back(r.text);
            return fw::IDCANCEL;
        });
    }
    void TearDown() override {
        fw::setMessageBoxResponder(nullptr);
    }

    // Starts a manager and records the discs it shows.
    void start(TDataManagerApiLocal& m) {
        m.SetDiscChangedHandler([this](int disc) { shown.push_back(disc); });
        m.Start();
    }
    static std::string root(int disc) {
        return data_test::TestSet::get().discs[disc - 1] + "/";
    }

    std::vector<std::string> prompts;
    std::vector<int> shown;
};

} // namespace

TEST_F(Manager, StartsOnTheLowestDiscAndFollowsCategories) {
    TDataManagerApiLocal m(0);
    start(m);
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    EXPECT_EQ(m.Volume().Available(), 0b11);
    EXPECT_STREQ(m.Volume().CurrentRoot(), root(1).c_str());
    EXPECT_EQ(shown, (std::vector<int>{1}));
    EXPECT_STREQ(m.Database().Modplst().Name(), "101");
    EXPECT_STREQ(m.Database().Sb().Name(), "301");
    CursorSebasic products(m.Database().Sebasic());
    EXPECT_EQ(products.Count(), 6u);

    EXPECT_TRUE(m.MakeCategoryAvailable("V", "C")); // on disc 2
    EXPECT_EQ(m.Volume().CurrentDisc(), 2);
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    EXPECT_EQ(m.Database().Modplst().Id(), 502);
    EXPECT_STREQ(m.Database().Sephot().Name(), "202");
    CursorModplst list(m.Database().Modplst());
    ASSERT_TRUE(list.Next());
    EXPECT_STREQ(list.TextField(1), "disc 2");

    EXPECT_FALSE(m.MakeCategoryAvailable("X", "X")); // on no disc: refused without a prompt
    EXPECT_TRUE(m.MakeCategoryAvailable("Q", "Q"));  // not in the table
    EXPECT_EQ(m.Volume().CurrentDisc(), 2);
    EXPECT_TRUE(m.MakeCategoryAvailable("TV", ""));
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(prompts.empty());

    // A disc of the set that is not there: asked for, cancelled, nothing changes.
    EXPECT_FALSE(m.RequireDisc(0b100));
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(Manager, DocumentPathsForEveryKind) {
    TDataManagerApiLocal m(0);
    start(m);
    ASSERT_TRUE(m.MakeCategoryAvailable("V", "C"));
    shown.clear();

    // On discs 1 and 2 while disc 2 is current: disc 2 stays, nothing is rebound.
    TDocRefPages pages("ABCDEFGPDF");
    EXPECT_TRUE(m.DocumentExists(pages));
    EXPECT_EQ(m.GetDocumentPath(pages), root(2) + "PAGES2/ABCDEFG.PDF");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(plat::fileExists(*m.GetDocumentPath(pages)));

    EXPECT_EQ(m.GetDocumentPath(TDocRefSb("B100")), root(1) + "SBE1/B100.PDF"); // disc 1 only
    EXPECT_EQ(shown, (std::vector<int>{1}));
    EXPECT_EQ(m.GetDocumentPath(TDocRefSeconn("CONN001PDF")), root(1) + "SECONN1/CONN001.PDF");
    EXPECT_EQ(m.GetDocumentPath(TDocRefPages("ONLYTWOPDF")), root(2) + "PAGES2/ONLYTWO.PDF");
    EXPECT_EQ(m.GetDocumentPath(TDocRefWavepict("W0001")), root(2) + "WAVEPICT/W0001.PDF");
    EXPECT_TRUE(prompts.empty());

    // Not in the table, or an empty key: no document, no prompt.
    EXPECT_FALSE(m.DocumentExists(TDocRefPages("NOSUCHXPDF")));
    EXPECT_EQ(m.GetDocumentPath(TDocRefPages("NOSUCHXPDF")), std::nullopt);
    EXPECT_EQ(m.GetDocumentPath(TDocRefSb("")), std::nullopt);
    EXPECT_TRUE(prompts.empty());

    // On a disc that is not there: the prompt is cancelled, no path.
    TDocRefPages ghost("GHOSTPGPDF");
    EXPECT_TRUE(m.DocumentExists(ghost));
    EXPECT_EQ(m.GetDocumentPath(ghost), std::nullopt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("CD-ROM n\xb0"
                              "3."),
              std::string::npos)
        << prompts[0];

    char buffer[260];
    ASSERT_TRUE(m.PathMoniker().GetPath(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, root(2).c_str());
    EXPECT_FALSE(m.PathMoniker().GetPath(buffer, 3)); // does not fit
}

TEST_F(Manager, TheLanguagePicksBulletinTablesAndLetters) {
    TDataManagerApiLocal m(2);
    start(m);
    EXPECT_EQ(m.Database().Sb().Id(), 203);
    EXPECT_EQ(m.Database().IndexName(12), "403");
    // The German bulletin, spelled in lower case on the disc, is found as it is spelled.
    EXPECT_EQ(m.GetDocumentPath(TDocRefSb("B100")), root(1) + "SBG1/b100.pdf");
}

TEST_F(Manager, RescanTellsTheEngine) {
    TDataManagerApiLocal m(0);
    start(m);
    data_test::EngineCounter calls(m.Engine());
    int changes = m.Engine().m_cdConfigChanges;
    EXPECT_EQ(m.Volume().Scan(true), 0b11);
    EXPECT_EQ(calls["SA_NotifyAPICDConfigChange"], 1);
    EXPECT_EQ(m.Engine().m_cdConfigChanges, changes + 1);
    EXPECT_EQ(m.Volume().Scan(false), 0b11);
    EXPECT_EQ(calls["SA_NotifyAPICDConfigChange"], 1);
}

TEST_F(Manager, StartWithoutAnyDiscEnds) {
    ::setenv("KORDATA_DISCS", "/nonexistent-tecora-disc", 1);
    TDataManagerApiLocal m(0);
    try {
        m.Start();
        FAIL() << "no exception";
    } catch (const TDataException& e) {
        EXPECT_STREQ(e.what(), "The CD-ROM could not be found or may be unreadable");
    }
    EXPECT_EQ(prompts.size(), 1u); // asked for a disc once, cancelled
    EXPECT_EQ(m.Volume().CurrentDisc(), 0);
    data_test::UseTestSet();
}
