// Remote documents: names ":1:<disc>:<path>" read from a real kordatad (the server named in the
// viewer's PLUG_INS/QZLKOR32.INI), in blocks by Range requests into a bounded cache, and a
// server that is lost, stopped or refuses, which the viewer reports without holding the
// interface.
#include "viewer_fixture.h"

#include "docs/docsource.h"
#include "docs/pdflink.h"
#include "docs/viewerplugin.h"
#include "engine/builder.h"
#include "engine/server_process.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "resources/ids.h"

#include <QFile>
#include <QTimer>

namespace {

using namespace docs_test;
using engine_test::ServerProcess;

constexpr int MANUAL_PAGES = 40;

std::vector<std::uint8_t> bytesOf(const QByteArray& a) {
    return std::vector<std::uint8_t>(a.begin(), a.end());
}

// One disc with a manual of 40 pages, a damaged PDF and a text file, served by kordatad.
class RemoteDocuments : public ViewerHome {
protected:
    static void SetUpTestSuite() {
        s_disc = new testing_support::TempDir;
        std::vector<Word> words;
        for (int p = 0; p < MANUAL_PAGES; ++p)
            words.push_back({p, "Remote page " + std::to_string(p + 1), {72, 90}, 18});
        s_manual = new QByteArray(DrawPdf(MANUAL_PAGES, words));
        kordata::DiscInfo info;
        info.disk = "0";
        kordata::DiscBuilder disc(info);
        disc.addFile("PAGES1\\MANUAL.PDF", bytesOf(*s_manual));
        disc.addFile("PAGES1\\BROKEN.PDF", bytesOf("%PDF-1.4 pages"));
        std::string error;
        ASSERT_TRUE(disc.write(s_disc->path(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_disc;
        delete s_manual;
    }

    void SetUp() override {
        ViewerHome::SetUp();
        if (!plat::fileExists(ServerProcess::binary()))
            GTEST_SKIP() << "kordatad is not built";
        m_server =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--disc", s_disc->path()});
        StartViewer();
        UseServer(m_server->portText());
        docs::TRemoteOptions quick;
        quick.connectTimeout = std::chrono::milliseconds(500);
        quick.requestTimeout = std::chrono::milliseconds(700);
        docs::TViewerPlugin::Instance()->SetRemoteOptions(quick);
        m_window = std::make_unique<docs::TExternWindow>(nullptr, nullptr);
        m_window->resize(800, 600);
        m_window->show();
    }
    void TearDown() override {
        m_window.reset();
        m_server.reset();
        ViewerHome::TearDown();
    }
    // The server in the plug-in's settings file, as the setup sheet writes it.
    void UseServer(const std::string& port) {
        plat::ProfileFile ini(ViewerDir() + "PLUG_INS/QZLKOR32.INI");
        ASSERT_TRUE(ini.writeString("Remote Access", "PROTOCOL", "ncacn_ip_tcp"));
        ASSERT_TRUE(ini.writeString("Remote Access", "HOST", "127.0.0.1"));
        ASSERT_TRUE(ini.writeString("Remote Access", "PORT", port));
    }
    docs::TPdfView* view() { return docs::TViewerPlugin::ViewOf(m_window.get()); }

    static testing_support::TempDir* s_disc;
    static QByteArray* s_manual;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<docs::TExternWindow> m_window;
};

testing_support::TempDir* RemoteDocuments::s_disc = nullptr;
QByteArray* RemoteDocuments::s_manual = nullptr;

TEST_F(RemoteDocuments, AreShownFromTheServerAtTheirPage) {
    MessageLog log;
    ASSERT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 12, docs::MODE_FIT_WIDTH, nullptr),
              0);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->Document().PageCount(), MANUAL_PAGES);
    EXPECT_EQ(view()->Area().CurrentPage(), 12);
    // The page's own text came over the wire.
    EXPECT_TRUE(
        view()->Document().Pdf().getAllText(12).text().contains(QStringLiteral("Remote page 13")));
    const QImage image = Snapshot(*view());
    const QRect page = view()->Area().PageRect(12).toAlignedRect().intersected(image.rect());
    int dark = 0;
    for (int y = page.top(); y < page.bottom(); y += 2)
        for (int x = page.left(); x < page.right(); x += 2)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the page is drawn";
    EXPECT_EQ(view()->Worker().TextsRead(), 0) << "a remote document's text is not read ahead";
    // A go-to and a destination on the remote document work as on a local one.
    EXPECT_EQ(m_window->ShowDocument(nullptr, 39, docs::MODE_DESTINATION, "72,90,200,110,595,842"),
              0);
    EXPECT_EQ(view()->Area().CurrentPage(), 39);
    ASSERT_TRUE(view()->Area().Highlight());
    // A remote name with a destination after it.
    ASSERT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 2, docs::MODE_DESTINATION,
                                     "72,90,200,110,595,842"),
              0);
    EXPECT_EQ(view()->Area().CurrentPage(), 2);
    EXPECT_TRUE(view()->Area().Highlight());
    EXPECT_TRUE(log.ids.empty());
}

TEST_F(RemoteDocuments, AreReadInRangesIntoABoundedCache) {
    const auto server = docs::ParseServerAddress("ncacn_ip_tcp", "127.0.0.1", m_server->portText());
    ASSERT_TRUE(server);
    docs::TRemoteOptions options;
    options.blockSize = 4096;
    options.cacheBytes = 3 * 4096;
    options.maxRun = 2;
    auto doc = docs::TRemoteDocument::Open(*server, ":1:1:PAGES1\\MANUAL.PDF", options, nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Size(), s_manual->size());
    EXPECT_EQ(doc->Requests(), 1);
    // Read backwards in odd pieces: every byte as in the file, never more than the budget kept.
    QByteArray read(s_manual->size(), '\0');
    const std::int64_t piece = 3000;
    for (std::int64_t at = doc->Size(); at > 0;) {
        const std::int64_t from = std::max<std::int64_t>(0, at - piece);
        ASSERT_EQ(doc->ReadAt(from, read.data() + from, at - from), at - from);
        EXPECT_LE(doc->CachedBytes(), options.cacheBytes);
        at = from;
    }
    EXPECT_EQ(read, *s_manual);
    const int blocks = static_cast<int>((doc->Size() + 4095) / 4096);
    EXPECT_GE(doc->Requests(), blocks / options.maxRun);
    // A piece read again from the cache costs no request.
    const int requests = doc->Requests();
    char head[100];
    ASSERT_EQ(doc->ReadAt(10, head, sizeof head), 100);
    EXPECT_EQ(doc->Requests(), requests);
    EXPECT_EQ(doc->ReadAt(doc->Size(), head, 10), 0);
}

TEST_F(RemoteDocuments, WhatTheServerRefusesIsNotHandled) {
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {":1:1:PAGES1\\BROKEN.PDF", 1},  // not a PDF the viewer can show
        {":1:1:PAGES1\\MISSING.PDF", 1}, // not on the disc
        {":1:2:PAGES1\\MANUAL.PDF", 1},  // a disc the server does not have
        {":1:1:..\\INFO.QZL", 1},        // outside the disc
        {":1:1:PAGES1\\MANUAL.PDF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        EXPECT_EQ(m_window->ShowDocument(c.name, 0, 0, nullptr), c.result);
        EXPECT_EQ(log.ids, c.result == 0 ? std::vector<unsigned>{}
                                         : std::vector<unsigned>{IDS_NOT_FOR_VIEWER});
    }
    // Settings that name no usable server.
    plat::ProfileFile ini(ViewerDir() + "PLUG_INS/QZLKOR32.INI");
    ASSERT_TRUE(ini.writeString("Remote Access", "PROTOCOL", "carrier pigeon"));
    MessageLog log;
    EXPECT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 0, 0, nullptr), 1);
    EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_NOT_FOR_VIEWER});
}

TEST_F(RemoteDocuments, ALostOrStoppedServerIsReportedWhileTheInterfaceRuns) {
    // The interface's timers go on while the viewer waits for the server.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(20);

    m_server->pause(); // takes connections, never answers
    {
        MessageLog log;
        EXPECT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 0, 0, nullptr), 1);
        EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_NOT_FOR_VIEWER});
        EXPECT_GT(ticks, 5) << "the interface stood still while the viewer waited";
    }
    m_server->resume();
    ASSERT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 0, 0, nullptr), 0);

    // Lost with documents open: what was never read cannot be had, and after a failure the
    // next reads fail at once rather than wait for the server again.
    const auto server = docs::ParseServerAddress("ncacn_ip_tcp", "127.0.0.1", m_server->portText());
    docs::TRemoteOptions options;
    options.blockSize = 1024;
    auto doc = docs::TRemoteDocument::Open(*server, ":1:1:PAGES1\\MANUAL.PDF", options, nullptr);
    ASSERT_NE(doc, nullptr);
    m_server->kill();
    char bytes[64];
    EXPECT_EQ(doc->ReadAt(10, bytes, sizeof bytes), 64) << "read at the open, kept";
    EXPECT_EQ(doc->ReadAt(doc->Size() - 100, bytes, sizeof bytes), -1);
    const int requests = doc->Requests();
    EXPECT_EQ(doc->ReadAt(doc->Size() / 2, bytes, sizeof bytes), -1);
    EXPECT_EQ(doc->Requests(), requests) << "asked the lost server again at once";

    EXPECT_EQ(m_window->ShowDocument(nullptr, MANUAL_PAGES - 5, docs::MODE_FIT_PAGE, nullptr), 0);
    WaitIdle(*view());
    EXPECT_FALSE(view()->Busy()) << "the view waits for a page it cannot have";
    MessageLog log;
    EXPECT_EQ(m_window->ShowDocument(":1:1:PAGES1\\MANUAL.PDF", 0, 0, nullptr), 1);
    EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_NOT_FOR_VIEWER});
}

} // namespace
