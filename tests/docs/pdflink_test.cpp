// The viewer link as its callers meet it: launching (and installing) the viewer, the results and
// messages of ShowDocument, the view a window holds, its size, keys and closing, and windows that
// each show their own document.
#include "viewer_fixture.h"

#include "docs/pdflink.h"
#include "docs/viewerplugin.h"
#include "fw/ctlfactory.h"
#include "fw/winattr.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "resources/ids.h"

#include <QPointer>
#include <QTest>

#include <sys/stat.h>

namespace {

using namespace docs_test;
using docs::TExternWindow;

// The tests dereference this result unchecked in places, so call it for a window only after a
// ShowDocument on it has returned 0.
docs::TPdfView* viewOf(const TExternWindow& w) {
    return docs::TViewerPlugin::ViewOf(&w);
}

class LaunchViewer : public ViewerHome {};

// The cases tell three results apart: 0 for a viewer that runs afterwards, 1 where there is no
// disc to install from, 2 where the plug-in file cannot be written. Of the failures, only the one
// without a viewer directory also gives a message.
TEST_F(LaunchViewer, InstallsWithoutAskingWhenADiscIsThereAndFailsWithoutOne) {
    enum class Plugin { None, Ours, Foreign, Unwritable };
    struct Case {
        const char* what;
        bool directory;
        Plugin plugin;
        bool disc;
        int result;
        std::vector<unsigned> messages;
        bool running;
    } cases[] = {
        {"a fresh machine", false, Plugin::None, true, 0, {}, true},
        {"no viewer directory and no disc",
         false,
         Plugin::None,
         false,
         1,
         {IDS_VIEWER_NOT_LAUNCHED},
         false},
        {"plug-in file missing and no disc", true, Plugin::None, false, 1, {}, false},
        {"installed, no disc needed", true, Plugin::Ours, false, 0, {}, true},
        {"a foreign plug-in file, replaced", true, Plugin::Foreign, true, 0, {}, true},
        {"a plug-in file that cannot be written", true, Plugin::Unwritable, true, 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A viewer left running by the case before would make LaunchViewer return 0 without
        // looking at the disc or the directory.
        docs::StopViewer();
        testing_support::TempDir data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        // The closing slash matters: AcrobatPath()->directory is compared with this string
        // exactly.
        const std::string dir = data.path() + "/tecora/reader/";
        const std::string plugin = dir + "PLUG_INS/QZLKOR32.API";
        if (c.directory) {
            ASSERT_TRUE(plat::makeDirectories(dir + "PLUG_INS"));
        }
        if (c.plugin == Plugin::Ours) {
            ASSERT_TRUE(plat::writeFileAtomically(
                plugin, "[Plug-in]\nClass=TECORA_PI32_BY_QZL\nTitle=EF\n"));
        }
        // This text has no Class entry, so reading the right Class back after the launch shows
        // that the file was replaced and not merely accepted.
        if (c.plugin == Plugin::Foreign) {
            ASSERT_TRUE(plat::writeFileAtomically(plugin, "MZ\x90\x00 a program of another kind"));
        }
        // Unlike permission bits, a directory in the way also stops a test run as root.
        if (c.plugin == Plugin::Unwritable) { // a directory where the file belongs
            ASSERT_TRUE(plat::makeDirectories(plugin));
        }
        FakePathSource disc(c.disc ? m_files.path() : "");
        // Made afresh for each case, just before the launch, so that it holds this case's messages
        // alone.
        MessageLog log;
        EXPECT_EQ(docs::LaunchViewer(&disc, nullptr), c.result);
        EXPECT_EQ(log.ids, c.messages);
        EXPECT_EQ(docs::ViewerRunning(), c.running);
        if (c.plugin == Plugin::Ours) {
            EXPECT_EQ(disc.calls, 0) << "an installed viewer needs no disc";
        }
        if (c.result == 0) {
            EXPECT_EQ(plat::ProfileFile(plugin).readString("Plug-in", "Class"),
                      "TECORA_PI32_BY_QZL");
            ASSERT_TRUE(docs::AcrobatPath());
            EXPECT_EQ(docs::AcrobatPath()->directory, dir);
            EXPECT_FALSE(docs::AcrobatPath()->program.empty());
        }
        // Only the second case gets here. The case with a directory but no plug-in also fails, but
        // nothing is asked about its path.
        if (!c.directory && !c.disc) {
            EXPECT_FALSE(docs::AcrobatPath()) << "nothing was installed";
        }
    }
    // Running already: nothing more is done.
    StartViewer();
    // A launch that went looking for a disc would show in the call count, even if its result were
    // still 0.
    FakePathSource none("");
    MessageLog log;
    EXPECT_EQ(docs::LaunchViewer(&none, nullptr), 0);
    EXPECT_EQ(none.calls, 0);
    EXPECT_TRUE(log.ids.empty());
}

// The viewer is not started in SetUp, so a test can also meet it stopped; shownWindow or the test
// itself starts it.
class ViewerLink : public ViewerHome {
protected:
    // A plain window on the screen, the viewer running.
    std::unique_ptr<TExternWindow> shownWindow(int width, int height) {
        // Has to come before the window is made: a window constructed while no viewer runs tries
        // to launch one, and without a disc reports IDS_VIEWER_NOT_LAUNCHED.
        StartViewer();
        auto window = std::make_unique<TExternWindow>(nullptr, nullptr);
        window->resize(width, height);
        window->show();
        return window;
    }
    void SetUp() override {
        ViewerHome::SetUp();
        m_pdf = File("three.pdf");
        // Pages count from 0 here and in ShowDocument: this file has pages 0 to 2, with words on
        // the first and the last.
        ASSERT_TRUE(WriteFile(m_pdf, DrawPdf(3, {{0, "first", {72, 72}}, {2, "third", {72, 72}}})));
        m_other = File("other.pdf");
        ASSERT_TRUE(WriteFile(m_other, DrawPdf(5, {{4, "fifth", {72, 72}}})));
        m_damaged = File("damaged.pdf");
        // The header is right but no objects follow, so a refusal must come from reading the
        // contents and not from a missing file.
        ASSERT_TRUE(WriteFile(m_damaged, QByteArray("%PDF-1.4 pages")));
    }
    std::string m_pdf, m_other, m_damaged;
};

TEST_F(ViewerLink, ShowDocumentGivesEachResultWithItsMessage) {
    std::unique_ptr<TExternWindow> made;
    {
        // The inner block ends this log before the steps below make their own, while the window
        // lives on.
        MessageLog log;
        made = std::make_unique<TExternWindow>(nullptr, nullptr);
        EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_VIEWER_NOT_LAUNCHED})
            << "set up without a viewer or a disc, it could not launch one";
        log.ids.clear();
        EXPECT_EQ(made->ShowDocument(m_pdf.c_str(), 0, 0, nullptr), 2);
        EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_VIEWER_NOT_RUNNING});
    }
    TExternWindow& window = *made;
    window.resize(600, 500);
    window.show();
    // Started only now, after the window was made: a window whose set-up failed to launch the
    // viewer must still work once one runs.
    StartViewer();
    // 1 + 300 + 4 = 305 characters, well past 259. The steps keep only the pointers from c_str(),
    // so this string and the next must outlive the table.
    const std::string tooLong = "/" + std::string(300, 'x') + ".pdf";
    const std::string missing = File("missing.pdf");
    struct Step {
        const char* what;
        const char* file;
        int page;
        int result;
        std::vector<unsigned> messages;
        bool shown; // a document is shown afterwards
    } steps[] = {
        {"go to a page with no document", nullptr, 1, 3, {}, false},
        {"a missing file", missing.c_str(), 0, 1, {IDS_NOT_FOR_VIEWER}, false},
        {"a damaged PDF", m_damaged.c_str(), 0, 1, {IDS_NOT_FOR_VIEWER}, false},
        {"a name over 259 characters", tooLong.c_str(), 0, 1, {IDS_NOT_FOR_VIEWER}, false},
        {"a page the file does not have", m_pdf.c_str(), 3, 1, {IDS_NOT_FOR_VIEWER}, false},
        {"the file at its third page", m_pdf.c_str(), 2, 0, {}, true},
        {"go to the first page", nullptr, 0, 0, {}, true},
        {"go to a page past the end", nullptr, 3, 3, {IDS_PAGE_NOT_FOUND}, true},
        {"go to a negative page", nullptr, -1, 3, {IDS_PAGE_NOT_FOUND}, true},
    };
    // The steps share one window, so their order counts: the first five leave it empty, the sixth
    // opens the file, and the go-tos after it act on that document. Page 3 is one past the end of
    // three pages: opening the file there gives 1 and no document, whereas a go-to gives 3 and
    // keeps the document.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        MessageLog log;
        EXPECT_EQ(window.ShowDocument(s.file, s.page, 0, nullptr), s.result);
        EXPECT_EQ(log.ids, s.messages);
        EXPECT_EQ(window.HasDocument(), s.shown);
        EXPECT_EQ(window.Child() != nullptr, s.shown);
    }
    docs::TPdfView* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window.Child(), view);
    // The last step that succeeded went to page 0, and the two refused ones must not have moved
    // it.
    EXPECT_EQ(view->Area().CurrentPage(), 0) << "a refused go-to leaves the page shown";
    EXPECT_EQ(view->geometry(), window.rect());

    // The viewer gone, a go-to says so and the document stays.
    docs::StopViewer();
    MessageLog log;
    // Page 1 exists, so the 2 can only come from the stopped viewer.
    EXPECT_EQ(window.ShowDocument(nullptr, 1, 0, nullptr), 2);
    EXPECT_EQ(log.ids, std::vector<unsigned>{IDS_VIEWER_NOT_RUNNING});
    EXPECT_TRUE(window.HasDocument());
}

TEST_F(ViewerLink, OpeningAnotherFileFirstClosesTheViewOfTheFirst) {
    auto shown = shownWindow(500, 400);
    TExternWindow& window = *shown;
    ASSERT_EQ(window.ShowDocument(m_pdf.c_str(), 0, 0, nullptr), 0);
    // A QPointer turns null when its widget is deleted, so the checks below can ask about the old
    // view without touching freed memory.
    QPointer<QWidget> first = window.Child();
    ASSERT_EQ(window.ShowDocument(m_other.c_str(), 4, 0, nullptr), 0);
    ASSERT_NE(window.Child(), nullptr);
    EXPECT_NE(window.Child(), first.data());
    EXPECT_TRUE(first.isNull() || first->isHidden());
    EXPECT_EQ(viewOf(window)->Document().PageCount(), 5);
    EXPECT_EQ(viewOf(window)->Area().CurrentPage(), 4);
    // Deletions posted with deleteLater wait for an event loop, and none runs here, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the closed view is deleted";

    // A file the viewer refuses still closed the one shown before.
    MessageLog log;
    // The old view is closed before the new file is judged, so a refused open leaves the window
    // empty, unlike a refused go-to.
    EXPECT_EQ(window.ShowDocument(m_damaged.c_str(), 0, 0, nullptr), 1);
    EXPECT_FALSE(window.HasDocument());
    EXPECT_EQ(window.Child(), nullptr);
}

TEST_F(ViewerLink, EachWindowKnowsWhetherItShowsADocument) {
    StartViewer();
    TExternWindow a(nullptr, nullptr), b(nullptr, nullptr);
    for (TExternWindow* w : {&a, &b}) {
        w->resize(400, 300);
        w->show();
    }
    ASSERT_EQ(a.ShowDocument(m_pdf.c_str(), 0, 0, nullptr), 0);
    EXPECT_TRUE(a.HasDocument());
    EXPECT_FALSE(b.HasDocument());
    {
        MessageLog log;
        // The same result as a go-to past the end, but without IDS_PAGE_NOT_FOUND, as there is no
        // document to have the page.
        EXPECT_EQ(b.ShowDocument(nullptr, 1, 0, nullptr), 3);
        EXPECT_TRUE(log.ids.empty()) << "b never asked the viewer: it shows nothing";
    }
    // Both calls act on an empty window while the other one shows a document; state shared between
    // windows would show up in a.
    b.CloseDocument();
    b.resize(450, 320);
    EXPECT_TRUE(a.HasDocument()) << "closing b's (no) document closed a's";
    EXPECT_EQ(a.ShowDocument(nullptr, 2, 0, nullptr), 0);
    EXPECT_EQ(viewOf(a)->Area().CurrentPage(), 2);

    ASSERT_EQ(b.ShowDocument(m_other.c_str(), 1, 0, nullptr), 0);
    // CanClose does more than answer: when it agrees, it has already closed the window's document.
    ASSERT_TRUE(a.CanClose());
    EXPECT_FALSE(a.HasDocument());
    EXPECT_EQ(a.Child(), nullptr);
    EXPECT_TRUE(b.HasDocument());
    EXPECT_EQ(viewOf(b)->Document().PageCount(), 5);
}

TEST_F(ViewerLink, TheViewFillsTheWindowAndTakesItsKeys) {
    auto shown = shownWindow(400, 300);
    TExternWindow& window = *shown;
    ASSERT_EQ(window.ShowDocument(m_other.c_str(), 0, 0, nullptr), 0);
    window.resize(640, 480);
    EXPECT_EQ(window.Child()->size(), QSize(640, 480));

    docs::TPdfView* view = viewOf(window);
    // The keys go to the window and not to the view, so each page change shows that they were
    // passed on. End reaches page 4, the last of five, and Ctrl+PageUp steps back to 3.
    QTest::keyClick(&window, Qt::Key_End);
    EXPECT_EQ(view->Area().CurrentPage(), 4);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(view->Area().CurrentPage(), 3);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view->FindOpen());

    // Destroyed with its window.
    QPointer<QWidget> child = window.Child();
    window.close();
    EXPECT_FALSE(window.HasDocument());
    EXPECT_TRUE(child.isNull() || child->isHidden());
}

TEST_F(ViewerLink, DialogsPlaceTheWindowFromTheirTemplates) {
    StartViewer();
    docs::RegisterExternWindowClass();
    // Registering a second time must do no harm: the control below is still created from the
    // class.
    docs::RegisterExternWindowClass();
    QWidget dialog;
    fw::DlgItemTemplate item;
    item.className = "PDFCTL"; // as the resource compiler stores it
    item.id = 2090;
    QWidget* control = fw::createControl(&dialog, item);
    auto* window = qobject_cast<TExternWindow*>(control);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(fw::controlId(window), 2090);
    EXPECT_TRUE(fw::isWindowClass(window, "pdfctl"));
    // The parent is a plain QWidget and no framework dialog, so the test makes the set-up call
    // itself.
    window->setupWindow();
    window->resize(300, 200);
    dialog.show();
    EXPECT_EQ(window->ShowDocument(m_pdf.c_str(), 1, 'a', nullptr), 0);
    EXPECT_EQ(viewOf(*window)->Area().CurrentPage(), 1);
}

TEST_F(ViewerLink, SetUpLaunchesTheViewerWhenItIsNotRunning) {
    // The directory is there but the plug-in file is not, so the window's constructor has to
    // install from the disc before the viewer can run.
    ASSERT_TRUE(plat::makeDirectories(ViewerDir() + "PLUG_INS"));
    FakePathSource disc(m_files.path());
    EXPECT_FALSE(docs::ViewerRunning());
    TExternWindow window(nullptr, &disc);
    EXPECT_TRUE(docs::ViewerRunning());
    EXPECT_EQ(window.ShowDocument(m_pdf.c_str(), 0, 0, nullptr), 0);
}

} // namespace
