// The remote data manager end to end: kordatad serves the data layer's test set, the manager
// opens it from the settings record (dialling first when an entry is set), its locator never
// prompts, document paths are server names that the server answers, and a server that is not
// there ends the open with "Connection failure"; a server that stops answering later is told
// to the technician once per outage, and leaves the category's disc as it was.
#include "data/cursors.h"
#include "data/engine_fixture.h"
#include "engine/server_process.h"
#include "engine/wire.h"
#include "fw/msgbox.h"
#include "plat/profile.h"
#include "remote/rasenum.h"
#include "remote/remotemgr.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QWidget>

#include <fstream>
#include <sys/stat.h>

namespace {

using engine_test::ServerProcess;

// A stand-in for NetworkManager's client: logs its arguments, brings "good" up, fails "bad".
const char* kFakeClient = R"(#!/bin/sh
echo "$*" >> "$FAKE_NMCLI_LOG"
case "$*" in
  *"connection up id good") exit 0 ;;
  *"connection up id bad") exit 4 ;;
  *"connection down id "*) exit 0 ;;
  *) exit 2 ;;
esac
)";

class RemoteManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const data_test::TestSet& set = data_test::TestSet::get();
        s_server = new ServerProcess({"--disc", set.discs[0], "--disc", set.discs[1]});
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        testing_support::qtApp();
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            prompts.push_back(r.text);
            return fw::IDCANCEL;
        });
        std::string client = m_dir.file("nmcli");
        std::ofstream(client) << kFakeClient;
        ::chmod(client.c_str(), 0755);
        ::setenv("TECORA_NMCLI", client.c_str(), 1);
        ::setenv("FAKE_NMCLI_LOG", m_dir.file("dial.log").c_str(), 1);
        s_rasLib.ResetForTesting();
        // The local discs: none unless a test writes the configuration file.
        ::setenv("KORDATA_DISCS", "", 1);
        setServer(s_server->portText());
    }
    void TearDown() override {
        fw::setMessageBoxResponder(nullptr);
        ::unsetenv("TECORA_NMCLI");
        s_rasLib.ResetForTesting();
    }

    void setServer(const std::string& port) {
        plat::copyField(settings.remote.protocol, "ncacn_ip_tcp");
        plat::copyField(settings.remote.host, "127.0.0.1");
        plat::copyField(settings.remote.port, port);
    }
    std::string localConfig() const { return m_dir.file("config.ini"); }
    std::string dialLog() const { return plat::readWholeFile(m_dir.file("dial.log")).value_or(""); }

    static long serverRequests() {
        httplib::Client c("127.0.0.1", s_server->port());
        auto r = c.Get(kordata::wire::PATH_HEALTH);
        return r ? nlohmann::json::parse(r->body).at("requests").get<long>() : -1;
    }
    static std::string fetch(const std::string& name) {
        httplib::Client c("127.0.0.1", s_server->port());
        httplib::Params query = {{"name", name}};
        auto r = c.Get(kordata::wire::PATH_DOCUMENT, query, httplib::Headers{});
        return r && r->status == 200 ? r->body
                                     : "(status " + std::to_string(r ? r->status : 0) + ")";
    }

    TSystemSettings settings;
    std::vector<std::string> prompts;
    testing_support::TempDir m_dir;
    static ServerProcess* s_server;
};

ServerProcess* RemoteManager::s_server = nullptr;

TEST_F(RemoteManager, ReadsTheServersDataAndNeverPromptsForADisc) {
    TDataManagerApiRemote m(settings, 0, localConfig());
    std::vector<int> shown;
    m.SetDiscChangedHandler([&](int disc) { shown.push_back(disc); });
    m.Start();
    EXPECT_FALSE(m.Volume().MayPrompt());
    EXPECT_TRUE(m.LocalVolume().MayPrompt());
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    EXPECT_EQ(m.Volume().Available(), 0b11);
    EXPECT_STREQ(m.Database().Modplst().Name(), "101");
    CursorSebasic products(m.Database().Sebasic());
    EXPECT_EQ(products.Count(), 6u);
    ASSERT_TRUE(products.Next());

    // A category lookup (a seek and the read of the record found) is one round trip, and
    // the disc it names becomes current without a prompt.
    long before = serverRequests();
    EXPECT_TRUE(m.MakeCategoryAvailable("V", "C"));
    EXPECT_EQ(serverRequests() - before, 1);
    EXPECT_EQ(m.Volume().CurrentDisc(), 2);
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    CursorModplst list(m.Database().Modplst());
    ASSERT_TRUE(list.Next());
    EXPECT_STREQ(list.TextField(1), "disc 2");

    // Document paths name the server's disc; the server gives the file for them.
    TDocRefPages pages("ABCDEFGPDF");
    std::optional<std::string> path = m.GetDocumentPath(pages);
    EXPECT_EQ(path, ":1:2:PAGES2\\ABCDEFG.PDF") << "disc 2 is current and has it";
    EXPECT_EQ(fetch(*path), "%PDF-1.4 pages");
    path = m.GetDocumentPath(TDocRefSb("B100"));
    EXPECT_EQ(path, ":1:1:SBE1\\B100.PDF");
    EXPECT_EQ(fetch(*path), "%PDF-1.4 sb");
    EXPECT_EQ(m.GetDocumentPath(TDocRefWavepict("W0001")), ":1:1:WAVEPICT\\W0001.PDF");

    // A document on a disc the server lacks: no path, and nobody was asked for a disc.
    EXPECT_EQ(m.GetDocumentPath(TDocRefPages("GHOSTPGPDF")), std::nullopt);
    EXPECT_FALSE(m.MakeCategoryAvailable("X", "X"));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
}

TEST_F(RemoteManager, FindsTheViewersFilesOnTheLocalDiscs) {
    const data_test::TestSet& set = data_test::TestSet::get();
    ASSERT_TRUE(
        plat::writeFileAtomically(localConfig(), "[CDInfo]\r\nDISK1=" + set.discs[1] + "\r\n"));
    TDataManagerApiRemote m(settings, 0, localConfig());
    m.Start();
    char buffer[260];
    ASSERT_TRUE(m.PathMoniker().GetPath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), set.discs[1] + "/");
    EXPECT_EQ(m.LocalVolume().CurrentDisc(), 2);
    EXPECT_EQ(m.Volume().CurrentDisc(), 1) << "the data stay on the server's first disc";
}

TEST_F(RemoteManager, DialsTheEntryFirstAndHangsUpAtTheEnd) {
    plat::copyField(settings.rasEntry, "good");
    {
        TDataManagerApiRemote m(settings, 0, localConfig());
        EXPECT_EQ(dialLog(), "") << "nothing is opened at construction";
        m.Open();
        EXPECT_TRUE(m.Connection().IsConnected());
        EXPECT_TRUE(m.Engine().IsLoaded());
        EXPECT_NE(dialLog().find("connection up id good"), std::string::npos);
        EXPECT_EQ(dialLog().find("connection down"), std::string::npos);
    }
    EXPECT_NE(dialLog().find("connection down id good"), std::string::npos);

    // A dial that fails does not stop the open: the server is reached all the same.
    plat::copyField(settings.rasEntry, "bad");
    TDataManagerApiRemote m(settings, 0, localConfig());
    m.Open();
    EXPECT_FALSE(m.Connection().IsConnected());
    EXPECT_TRUE(m.Engine().IsLoaded());
}

TEST_F(RemoteManager, AServerThatCannotBeReachedEndsTheOpen) {
    setServer(std::to_string(ServerProcess::freePort()));
    TDataManagerApiRemote m(settings, 0, localConfig());
    try {
        m.Start();
        FAIL() << "no exception";
    } catch (const TDataException& e) {
        EXPECT_EQ(std::string(e.what()), "Connection failure " + std::to_string(SA_ERR_CONNECT));
    }
    EXPECT_FALSE(m.Engine().IsLoaded());
    EXPECT_TRUE(prompts.empty());
}

TEST(ServerName, NamesTheServerAsTheEngineReachesIt) {
    struct Case {
        const char* host;
        const char* port;
        const char* name;
    } cases[] = {{"kordata.example", "1017", "kordata.example:1017"},
                 {"", "", "127.0.0.1:1017"},
                 {"::1", "8017", "[::1]:8017"},
                 {"[::1]", "8017", "[::1]:8017"}};
    for (const Case& c : cases) {
        TRemoteBlock remote{};
        plat::copyField(remote.host, c.host);
        plat::copyField(remote.port, c.port);
        EXPECT_EQ(ServerName(remote), c.name) << c.host;
    }
}

TEST_F(RemoteManager, AServerThatStopsAnsweringIsToldOnceUntilItHasAnsweredAgain) {
    const data_test::TestSet& set = data_test::TestSet::get();
    ServerProcess server({"--disc", set.discs[0], "--disc", set.discs[1]});
    setServer(server.portText());
    QWidget frame;
    fw::setMainWindow(&frame);
    std::vector<const QWidget*> owners;
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest& r) {
        prompts.push_back(r.text);
        owners.push_back(r.owner);
        return fw::IDOK;
    });
    auto eventLoop = [] { QCoreApplication::sendPostedEvents(); };
    const std::string told = "Connection failure: the server 127.0.0.1:" + server.portText() +
                             " does not answer.\nCheck the network connection and the server, "
                             "then try again.";
    {
        TDataManagerApiRemote m(settings, 0, localConfig());
        m.Start();
        CursorPrtmstr parts(m.Database().Prtmstr());
        ASSERT_TRUE(parts.Select("P-01"));

        // Seeks, reads and counts that fail, and a count the client answers by itself between
        // them: one box, shown from the event loop, not from inside a data call.
        server.stop();
        for (const char* key : {"P-011", "P-012", "P-013"}) {
            EXPECT_TRUE(parts.Select("P-01"));
            EXPECT_FALSE(parts.Seek(key));
            EXPECT_FALSE(parts.Next());
            EXPECT_FALSE(parts.Select(key));
        }
        EXPECT_TRUE(prompts.empty());
        eventLoop();
        EXPECT_EQ(prompts, std::vector<std::string>{told});
        EXPECT_EQ(owners, std::vector<const QWidget*>{&frame});

        // Answered again, then failing: the second box.
        server.restart();
        EXPECT_TRUE(parts.Seek("P-011"));
        eventLoop();
        EXPECT_EQ(prompts.size(), 1u);
        server.stop();
        EXPECT_FALSE(parts.Seek("P-012"));
        EXPECT_FALSE(parts.Seek("P-013"));
        eventLoop();
        EXPECT_EQ(prompts, (std::vector<std::string>{told, told}));

        // A box still waiting when the manager goes is not shown.
        server.restart();
        EXPECT_TRUE(parts.Seek("P-012"));
        server.stop();
        EXPECT_FALSE(parts.Seek("P-014"));
    }
    eventLoop();
    EXPECT_EQ(prompts.size(), 2u);
    fw::setMainWindow(nullptr);
}

TEST_F(RemoteManager, ACategoryThatCannotBeLookedUpLeavesTheDiscAsItWas) {
    const data_test::TestSet& set = data_test::TestSet::get();
    ServerProcess server({"--disc", set.discs[0], "--disc", set.discs[1]});
    setServer(server.portText());
    TDataManagerApiRemote m(settings, 0, localConfig());
    m.Start();
    ASSERT_EQ(m.Volume().CurrentDisc(), 1);
    server.stop();
    EXPECT_FALSE(m.MakeCategoryAvailable("V", "C")) << "not taken for a category on no disc";
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    server.restart();
    EXPECT_TRUE(m.MakeCategoryAvailable("V", "C"));
    EXPECT_EQ(m.Volume().CurrentDisc(), 2);
}

} // namespace
