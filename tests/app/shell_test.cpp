// The application object on the test data set: start-up, the page stack, the command table
// and its enabling rules, documents, going to annotated elements, help, restart and shutdown.
#include "shell_fixture.h"

#include "pages/finddocs/finddocs.h"
#include "pages/finddocs/textsearch.h"

#include "app/ctrlbar.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "data/datamgr.h"
#include "data/docref.h"
#include "docs/pdflink.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/propsheet.h"
#include "notes/notetree.h"
#include "pages/finddocs/finddocs.h"
#include "pages/finddocs/textsearch.h"
#include "pages/localdlg.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/parts/shopdlg.h"
#include "pages/product/proddlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"
#include "plat/beep.h"
#include "plat/profile.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>

namespace shell_test {
namespace {

// Level 0 is the bottom of the page stack, so the titles come out bottom first and the current
// page is the last entry. Tests compare the whole vector to check both the order and the depth.
std::vector<std::string> titles(vodidApp& app) {
    std::vector<std::string> out;
    for (int i = 0; i < app.ClientLevel(); ++i)
        out.push_back(app.Level(i)->windowTitle().toStdString());
    return out;
}

using Titles = std::vector<std::string>;

// Receives the files that the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name through the meta-object, so open must stay a slot and
    // the class needs Q_OBJECT and the moc include at the end. The registration holds for the
    // whole process and points at this object, which is why the destructor removes it.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<std::string> paths;
public Q_SLOTS:
    void open(const QUrl& url) { paths.push_back(url.toLocalFile().toStdString()); }
};

} // namespace

// The server settings go into the file before StartApp, because the start copies them to the
// viewer's plug-in settings. The second half changes just HOST and starts again, so PORT must come
// through unchanged.
TEST_F(ShellTest, TheStartLaunchesTheViewerAndTellsItTheServer) {
    WriteUser();
    plat::ProfileFile ini(IniPath());
    ASSERT_TRUE(ini.writeString("Remote Access", "PROTOCOL", "ncacn_ip_tcp"));
    ASSERT_TRUE(ini.writeString("Remote Access", "HOST", "kordata.example"));
    ASSERT_TRUE(ini.writeString("Remote Access", "PORT", "1017"));
    StartApp();
    EXPECT_TRUE(docs::ViewerRunning());
    // Installed now, after the settings were saved: it learns the server from them.
    plat::ProfileFile plugin(m_dir.file("data") + "/tecora/reader/PLUG_INS/QZLKOR32.INI");
    EXPECT_EQ(plugin.readString("Remote Access", "HOST"), "kordata.example");
    EXPECT_EQ(plugin.readString("Remote Access", "PORT"), "1017");
    // Settings changed outside the setup sheet: the next start tells the viewer the new server.
    m_app.reset();
    // Destroying the application also stops the viewer, so the second start has to launch it again
    // and pass on the changed host.
    EXPECT_FALSE(docs::ViewerRunning());
    ASSERT_TRUE(ini.writeString("Remote Access", "HOST", "other.example"));
    StartApp();
    // The plugin object made for the first run is read again here, so the check relies on
    // readString seeing what the second start wrote to the file.
    EXPECT_EQ(plugin.readString("Remote Access", "HOST"), "other.example");
    EXPECT_EQ(plugin.readString("Remote Access", "PORT"), "1017");
}

TEST_F(ShellTest, StartsOnTheProductSearchPageOfDiscOne) {
    WriteUser();
    TestApp& app = StartApp();
    EXPECT_EQ(app.ClientLevel(), 1);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
    EXPECT_EQ(app.Frame()->centralWidget(), app.m_pages.productSearch.get());
    EXPECT_EQ(app.Frame()->windowTitle().toStdString(), "Tecora 2.2");
    EXPECT_EQ(app.Frame()->TitleBand().PageTitle(), "Product Search");
    // Disc images count from zero: 0 stands for disc 1, and opening a document on disc 2 turns it
    // to 1.
    EXPECT_EQ(app.Frame()->TitleBand().DiscImage(), 0);
    EXPECT_EQ(app.m_productInfoView, 2032);
    EXPECT_EQ(app.m_language, 0);
    EXPECT_STREQ(app.m_settings.user.userName, "Anna Berg");
    EXPECT_EQ(&GetApp(), &app);
    EXPECT_EQ(&GetDatabase(), &app.m_manager->Database());
    EXPECT_EQ(app.Splash(), nullptr); // the fixture's runs have no splash
    EXPECT_TRUE(m_messages.empty());
}

// WriteUser is left out on purpose: without a user in KORA.INI the start opens the setup sheet.
// The responder fills in the sheet while it is modal, which is the moment to see whether the data
// manager exists yet.
TEST_F(ShellTest, AFirstStartOpensTheSetupSheetBeforeTheData) {
    // Starts as true so that the test also fails when the responder never runs; just a look at a
    // null manager from inside the sheet can clear it.
    bool managerBefore = true;
    fw::setModalResponder([&](QDialog& d) -> std::optional<int> {
        // The cast is to a reference, so a dialog that is not a property sheet throws
        // std::bad_cast instead of being filled in by mistake.
        auto& sheet = dynamic_cast<fw::TPropertySheet&>(d);
        managerBefore = RunningApp()->m_manager != nullptr;
        sheet.page(0)->setItemText(2075, "Anna Berg");
        sheet.page(0)->setItemText(2093, "40-1177");
        sheet.page(3)->setItemText(460, m_dir.path());
        sheet.pressOk();
        return sheet.result();
    });
    TestApp& app = StartApp();
    EXPECT_FALSE(managerBefore);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Anna Berg");
    // The path was typed without a final slash and is stored with one.
    EXPECT_EQ(ini.readString("Settings", "TIPSPATH"), m_dir.path() + "/");
}

TEST_F(ShellTest, CancellingTheFirstSetupStillStartsWithEmptySettings) {
    int sheets = 0;
    // Cancels whatever dialog comes up but counts property sheets alone, so the check for one
    // sheet shows that cancelling does not make the start ask again.
    fw::setModalResponder([&](QDialog& d) -> std::optional<int> {
        if (dynamic_cast<fw::TPropertySheet*>(&d))
            ++sheets;
        return fw::IDCANCEL;
    });
    TestApp& app = StartApp();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
    EXPECT_STREQ(app.m_settings.user.userName, "");
    // Checks that the key is absent rather than empty: a cancelled sheet must not write a blank
    // user to the file.
    EXPECT_FALSE(plat::ProfileFile(IniPath()).hasKey("Settings", "USERNAME"));
}

TEST_F(ShellTest, AFailedStartShowsTheDataManagersTextAndEndsTheRun) {
    WriteUser();
    testing_support::TempDir empty;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TDataManagerAbstract>()> manager;
        std::string text;
    };
    // A manager whose engine library cannot be loaded.
    class NoEngine : public TDataManagerApiLocal {
    public:
        void Open() override { Engine().Open("nothere.dll", 0, "", "", "", "KORA", ""); }
    };
    // A null factory leaves the run with its own kind of data manager, so the first case fails on
    // the discs. The second case gets a manager whose Open names a library that does not exist.
    const Case cases[] = {
        {"no disc reachable", nullptr, "The CD-ROM could not be found or may be unreadable"},
        {"engine missing", [] { return std::make_unique<NoEngine>(); },
         "Unable to load DLL nothere.dll"},
    };
    for (const Case& c : cases) {
        // The case with its own manager gets a real disc directory, so its failure can come from
        // the engine library and not from a missing disc. The other case is pointed at an empty
        // directory.
        SCOPED_TRACE(c.name);
        ::setenv("KORDATA_DISCS", c.manager ? (Discs()[0]).c_str() : empty.path().c_str(), 1);
        m_messages.clear();
        // Made by hand and run directly, because StartApp would fail the test when the start
        // fails, which is the result wanted here.
        auto app = std::make_unique<TestApp>();
        app->managerFactory = c.manager;
        EXPECT_EQ(app->Run(), 0); // the start fails, so no message loop runs
        EXPECT_EQ(app->m_manager, nullptr);
        // The locator may ask for the disc first; the start's own box comes last.
        ASSERT_FALSE(m_messages.empty());
        // rfind with position 0 looks at the beginning of the string alone, so this is a prefix
        // test: the message may go on after the expected text.
        EXPECT_EQ(m_messages.back().rfind("Tecora CD-ROM: " + c.text, 0), 0u) << m_messages.back();
    }
}

TEST_F(ShellTest, ShowingAPageLowerInTheStackRemovesTheLevelsAboveIt) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    app.Send(4008); // F2: product info
    app.Send(4006); // F3: parts by criteria
    EXPECT_EQ(titles(app), (Titles{"Product Search", "Product Info", "Parts by Criteria"}));
    EXPECT_TRUE(app.Enabled(6001));
    app.Send(4001); // F12
    EXPECT_EQ(titles(app), Titles{"Product Search"});
    EXPECT_FALSE(app.Enabled(6001));
    app.Send(6001); // go back on level 1 changes nothing
    EXPECT_EQ(app.ClientLevel(), 1);

    // The stack goes from Search to Search, Spare Parts Master with 4004, then gains the
    // semiconductor page with 4003. Going back removes just that top page, leaving two levels.
    app.Send(4004);
    app.Send(4003);
    app.Send(6001);
    EXPECT_EQ(titles(app), (Titles{"Product Search", "Spare Parts Master"}));
    EXPECT_EQ(app.Frame()->TitleBand().PageTitle(), "Spare Parts Master");
    // Hidden pages stay alive, off the frame.
    EXPECT_EQ(app.m_pages.semiconductor.get()->parentWidget(), nullptr);
    EXPECT_FALSE(app.m_pages.semiconductor.get()->isVisible());
    // ShowPage reports false when there is nothing to do: the page is current already, or the
    // pointer is null.
    EXPECT_FALSE(app.ShowPage(app.m_pages.partsMaster.get()));
    EXPECT_FALSE(app.ShowPage(nullptr));
}

TEST_F(ShellTest, ReplacingTheProductInfoPageDropsItsStaleLevel) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    app.Send(4008);
    // A QPointer turns null when its widget is destroyed, so it can tell a replaced page from a
    // reused one even if the new page were allocated at the same address.
    QPointer<ProductDialog> first = app.m_pages.productInfo.get();
    app.Send(4006);
    app.Send(4015); // document list: a new product info page
    // No DeliverDeletes comes before this check: the old product info page must be gone as soon as
    // the command returns. Its level, which lay below Parts by Criteria, goes with it, and the new
    // page is added on top.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(app.m_pages.productInfo.get(), nullptr);
    EXPECT_EQ(app.m_pages.productInfo.get()->View(), 2033);
    EXPECT_EQ(titles(app), (Titles{"Product Search", "Parts by Criteria", "Product Info"}));
    app.Send(6001);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.parts1.get());
    app.Send(6001);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());

    // Product info while product info is current changes nothing.
    app.Send(4008);
    QPointer<ProductDialog> shown = app.m_pages.productInfo.get();
    app.ShowPage(app.m_pages.productInfo.get());
    EXPECT_FALSE(app.Enabled(4017));
    app.Send(4017);
    // Had the page been replaced, shown would be null while the shell's pointer would not, so
    // equality proves that the same page is still there.
    EXPECT_EQ(app.m_pages.productInfo.get(), shown.data());
}

TEST_F(ShellTest, ADocumentViewerIsTransient) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    app.Send(4004);
    ASSERT_TRUE(app.OpenDocument(TDocRefPages("MANUAL1PDF"), "Manual", nullptr, 0, nullptr));
    // The test holds the viewer through a QPointer because the shell decides when it is deleted; a
    // plain pointer would dangle at the checks below.
    QPointer<TestViewer> viewer = app.lastViewer;
    ASSERT_FALSE(viewer.isNull());
    EXPECT_TRUE(IsTransient(viewer));
    EXPECT_EQ(app.CurrentPage(), viewer.data());
    EXPECT_EQ(app.Frame()->TitleBand().PageTitle(), "Manual");
    // The last three characters of the reference become the file extension: MANUAL1PDF is found as
    // MANUAL1.PDF in the page directory of disc 1.
    EXPECT_EQ(viewer->path, Discs()[0] + "/PAGES1/MANUAL1.PDF");
    // Product commands are off while a viewer is current; going back is not.
    for (int command : {4001, 4002, 4004, 4006, 4008, 5002})
        EXPECT_FALSE(app.Enabled(command)) << command;
    EXPECT_TRUE(app.Enabled(6001));
    app.Send(6001);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.partsMaster.get());
    // Going back takes the viewer off the stack but leaves its deletion to the event loop, which
    // does not run in a test, so the pending delete has to be delivered before the pointer can be
    // null.
    DeliverDeletes();
    EXPECT_TRUE(viewer.isNull());

    // A viewer below the current page goes when the stack is cut below it.
    ASSERT_TRUE(app.OpenDocument(TDocRefPages("MANUAL1PDF"), "Manual", nullptr, 0, nullptr));
    viewer = app.lastViewer;
    app.ShowPage(app.m_pages.shopping.get());
    // The four levels are product search, spare parts master, the viewer and the shopping page.
    // The viewer stays on the stack while another page covers it.
    EXPECT_EQ(app.ClientLevel(), 4);
    app.Send(4001);
    DeliverDeletes();
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(app.ClientLevel(), 1);

    // A viewer left on the stack goes with the application.
    ASSERT_TRUE(app.OpenDocument(TDocRefPages("MANUAL1PDF"), "Manual", nullptr, 0, nullptr));
    viewer = app.lastViewer;
    m_app.reset();
    // Here the viewer is still on the stack, so it is destroyed together with the application and
    // no pending delete has to be delivered.
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(ShellTest, OpenDocumentResolvesThePathAndMakesTheDiscCurrent) {
    WriteUser();
    TestApp& app = StartApp();
    EXPECT_FALSE(app.OpenDocument(TDocRefPages("GHOST00PDF"), "", nullptr, 0, nullptr));
    EXPECT_TRUE(app.opened.empty()); // not on any disc: no viewer asked for
    ASSERT_TRUE(app.OpenDocument(TDocRefPages("DISCTWOPDF"), "Two", nullptr, 0, nullptr));
    EXPECT_EQ(app.opened.back(), Discs()[1] + "/PAGES2/DISCTWO.PDF");
    // The start left disc 1 current, and a document found on disc 2 alone moves the shell there
    // without asking.
    EXPECT_EQ(app.Frame()->TitleBand().DiscImage(), 1);
    app.makeViewers = false;
    EXPECT_FALSE(app.OpenDocument(TDocRefPages("MANUAL1PDF"), "", nullptr, 0, nullptr));
    // The disc changes as soon as the path is resolved, before a viewer is asked for. The failed
    // call therefore still moves the shell from disc 2 back to disc 1.
    EXPECT_EQ(app.Frame()->TitleBand().DiscImage(), 0);
}

TEST_F(ShellTest, DocumentCommandsOpenTheProductsReferences) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    // The references are set by hand and must survive the commands below; the fixture's page
    // overrides RefreshDocuments with an empty body so that no reload replaces them.
    app.Product().SetDocuments("MANUAL1PDF", "CONN001PDF");
    app.Send(4010); // service manual
    // The viewer has to go before the next command, since product commands are disabled while a
    // viewer is current.
    app.Send(6001);
    app.Send(4019); // operating instructions
    app.Send(6001);
    app.Send(4020); // connections
    // Commands 4010 and 4019 both open the manual reference, so the manual path appears twice;
    // 4020 opens the connections reference.
    EXPECT_EQ(app.opened, (std::vector<std::string>{Discs()[0] + "/PAGES1/MANUAL1.PDF",
                                                    Discs()[0] + "/PAGES1/MANUAL1.PDF",
                                                    Discs()[0] + "/SECONN1/CONN001.PDF"}));
    EXPECT_EQ(plat::beepCount(), 0);
    app.Send(6001);

    // Without a viewer, or without the document, the command beeps.
    app.makeViewers = false;
    app.Send(4010);
    app.Product().SetDocuments(app.Product().ManualRef(), "MISSINGPDF");
    app.Send(4020);
    EXPECT_EQ(plat::beepCount(), 2);
    // Component search and waveforms come with their dialogs; until then they beep.
    app.Send(4021);
    app.Send(4013);
    EXPECT_EQ(plat::beepCount(), 4);
}

TEST_F(ShellTest, MiscellaneousDocumentsAreChosenFromTheirList) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-NONE");
    // A choice of -1 means that the list was left without picking a line. The list must have been
    // shown, yet nothing opens.
    app.listChoice = -1;
    app.Send(4011);
    EXPECT_EQ(app.listShown,
              (std::vector<std::string>{"Service policy", "Tools (workshop)", "Nowhere"}));
    EXPECT_TRUE(app.opened.empty());
    app.listChoice = 1;
    app.Send(4011);
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0], Discs()[0] + "/PAGES1/MISC002.PDF");
    // The list shows the line as "Tools (workshop)", while the page title is the plain "Tools".
    EXPECT_EQ(app.Frame()->TitleBand().PageTitle(), "Tools");
    app.Send(6001);
    app.listChoice = 2; // on no disc
    app.Send(4011);
    // One beep for the whole test: the document on no disc caused it, while leaving the list
    // without a choice stays silent.
    EXPECT_EQ(plat::beepCount(), 1);
}

// The enabling rule of every product command against products with chosen flags, on the
// product search page with the product highlighted.
TEST_F(ShellTest, ProductCommandsFollowTheFlagsOfTheHighlightedProduct) {
    WriteUser();
    TestApp& app = StartApp();
    struct Case {
        int command;
        std::vector<const char*> enabledOn;
        std::vector<const char*> disabledOn;
    };
    // The table separates rules that need two flags from rules that accept either. Command 4005 is
    // on for P-11-12 but off for P-11 and for P-12, so it needs both; 4006 is on for P-7 and for
    // P-12, so one is enough. Commands enabled on P-NONE need a product but no flag.
    const Case cases[] = {
        {4001, {}, {"P-ALL"}}, // its target is the current page
        {4002, {"P-NONE"}, {}},
        {4003, {"P-NONE"}, {}},
        {4004, {"P-NONE"}, {}},
        {4005, {"P-11-12", "P-ALL"}, {"P-11", "P-12", "P-NONE"}},
        {4006, {"P-7", "P-12"}, {"P-11", "P-NONE"}},
        {4007, {"P-NONE"}, {}},
        {4008, {"P-NONE"}, {}},
        {4009, {"P-10", "P-13"}, {"P-11", "P-NONE"}},
        {4010, {"P-11"}, {"P-12", "P-NONE"}},
        {4011, {"P-NONE"}, {}},
        {4012, {"P-15"}, {"P-14", "P-NONE"}},
        {4013, {"P-14"}, {"P-15", "P-NONE"}},
        {4014, {"P-NONE"}, {}},
        {4015, {"P-NONE"}, {}},
        {4016, {"P-8"}, {"P-9", "P-NONE"}},
        {4017, {"P-9"}, {"P-8", "P-NONE"}},
        {4018, {"P-NONE"}, {}},
        {4019, {"P-11"}, {"P-NONE"}},
        {4020, {"P-CONN", "P-ALL"}, {"P-NONE"}},
        {4021, {"P-11"}, {"P-NONE"}},
        {5002, {"P-NONE"}, {}},
        {6002, {"P-NONE"}, {}},
    };
    for (const Case& c : cases) {
        for (const char* model : c.enabledOn) {
            app.Highlight(model);
            EXPECT_TRUE(app.Enabled(c.command)) << c.command << " on " << model;
        }
        for (const char* model : c.disabledOn) {
            app.Highlight(model);
            EXPECT_FALSE(app.Enabled(c.command)) << c.command << " on " << model;
        }
        // Even the commands that need no flag go off when no row is highlighted, because there is
        // no product to act on.
        app.Highlight("");
        EXPECT_FALSE(app.Enabled(c.command)) << c.command << " with no row highlighted";
    }
    // The loop above ended with no row highlighted, so these commands are shown to be enabled
    // without a product.
    for (int always : {6003, 6004, 6006, 6007, 2001, 2010, 5001})
        EXPECT_TRUE(app.Enabled(always)) << always;
}

TEST_F(ShellTest, OnOtherPagesTheRulesReadTheCurrentProduct) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-7");
    app.Send(4006); // commits P-7
    EXPECT_EQ(app.CurrentPage(), app.m_pages.parts1.get());
    EXPECT_STREQ(app.Product().Model(), "P-7");
    EXPECT_FALSE(app.Enabled(4006)); // the current page is its target
    app.Highlight("P-11-12");        // highlighted, not committed: the rules keep to P-7
    // Command 4005 needs flags 11 and 12. The highlighted P-11-12 has both, so a rule that read
    // the highlight instead of the committed P-7 would enable it here.
    EXPECT_FALSE(app.Enabled(4005));
    EXPECT_TRUE(app.Enabled(4004));
    app.Highlight(""); // no highlighted row: no product anywhere
    EXPECT_FALSE(app.Enabled(4004));
}

TEST_F(ShellTest, DisabledCommandsFromKeysBeepAndChangeNothing) {
    WriteUser();
    TestApp& app = StartApp();
    // A focused edit field inside the page is the hard case, since it could take the key itself.
    // The page is its parent and deletes it.
    QLineEdit* edit = new QLineEdit(app.m_pages.productSearch.get());
    edit->show();
    edit->setFocus();
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effects can be checked when the lambda returns.
    auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &down);
    };
    for (Qt::Key key :
         {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        press(key);
    // Seven keys are sent with no row highlighted, which gives one beep for each and leaves the
    // stack at one level.
    EXPECT_EQ(plat::beepCount(), 7);
    EXPECT_EQ(app.ClientLevel(), 1);

    // With a product the keys reach the table before the focused field.
    app.Highlight("P-ALL");
    press(Qt::Key_F3);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.parts1.get());
    app.Highlight("");
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(app.CurrentPage(), &f12);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
    // F12 worked from the parts page although no row was highlighted, so the count stays at seven:
    // going to product search does not need a product.
    EXPECT_EQ(plat::beepCount(), 7);
}

TEST_F(ShellTest, TheLocalRemoteCommandsFollowTheModeAndTheServerSettings) {
    WriteUser();
    {
        TestApp& app = StartApp(DATA_LOCAL);
        fw::TCommandEnabler localState(6008), remoteState(6009);
        app.commandEnable(localState);
        app.commandEnable(remoteState);
        // The entry for the running mode carries the check mark and is disabled, since switching
        // to it would change nothing. The other entry is unchecked, and here disabled too, for
        // lack of server settings.
        EXPECT_EQ(localState.check(), 1);
        EXPECT_FALSE(localState.isEnabled());
        EXPECT_EQ(remoteState.check(), 0);
        EXPECT_FALSE(remoteState.isEnabled());
        plat::copyField(app.m_settings.remote.protocol, "ncacn_ip_tcp");
        plat::copyField(app.m_settings.remote.host, "server");
        // Protocol and host are set but the port is still empty; remote mode is offered once the
        // three are filled in.
        EXPECT_FALSE(app.Enabled(6009));
        plat::copyField(app.m_settings.remote.port, "1017");
        EXPECT_TRUE(app.Enabled(6009));

        app.Send(6009);
        // The switch finishes through posted events, so they have to be delivered before the frame
        // is seen to close.
        QCoreApplication::sendPostedEvents();
        // The application does not change mode in place: it records the mode for the next run here
        // and closes.
        EXPECT_EQ(app.m_restartMode, DATA_REMOTE);
        EXPECT_FALSE(app.Frame()->isVisible());
    }
    TestApp& remote = StartApp(DATA_REMOTE);
    fw::TCommandEnabler localState(6008), remoteState(6009);
    remote.commandEnable(localState);
    remote.commandEnable(remoteState);
    EXPECT_EQ(remoteState.check(), 1);
    EXPECT_FALSE(remoteState.isEnabled());
    EXPECT_TRUE(localState.isEnabled());
    remote.Send(6008);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(remote.m_restartMode, DATA_LOCAL);
    EXPECT_FALSE(remote.Frame()->isVisible());
}

TEST_F(ShellTest, HelpOpensTheCurrentDiscsFileOrBeeps) {
    WriteUser();
    TestApp& app = StartApp();
    // The catcher must be in place before the first help command, or the file would go to the real
    // desktop.
    UrlCatcher desktop;
    // F1 anywhere in the run.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(app.m_pages.productSearch.get(), &f1);
    ASSERT_EQ(desktop.paths.size(), 1u);
    EXPECT_EQ(desktop.paths[0], Discs()[0] + "/Help/TECORAE.PDF");
    EXPECT_EQ(app.m_lastHelp, 0);
    EXPECT_TRUE(controlbar->PauseRunning());
    EXPECT_EQ(plat::beepCount(), 0);

    app.Send(2010); // no miscinfE.PDF on the disc
    EXPECT_EQ(desktop.paths.size(), 1u);
    EXPECT_EQ(plat::beepCount(), 1);
    // The failed command leaves the last help as it was, so 0 still refers to the help opened by
    // F1.
    EXPECT_EQ(app.m_lastHelp, 0);

    // A desktop without a program for PDF files: the help shows in the program's own viewer,
    // a transient page that going back removes.
    app.desktopPdf = false;
    app.Send(2001);
    // The desktop's count is still one, which shows that the file went to the viewer instead of
    // being opened in both places.
    EXPECT_EQ(desktop.paths.size(), 1u);
    EXPECT_EQ(app.opened, std::vector<std::string>{Discs()[0] + "/Help/TECORAE.PDF"});
    ASSERT_NE(app.lastViewer, nullptr);
    EXPECT_EQ(app.CurrentPage(), app.lastViewer.data());
    EXPECT_EQ(app.ClientLevel(), 2);
    EXPECT_EQ(plat::beepCount(), 1);
    app.Send(6001);
    DeliverDeletes();
    EXPECT_EQ(app.lastViewer, nullptr);
}

TEST_F(ShellTest, FindInDocumentsIsAPageOfItsOwnAndOpensAHitOnItsDisc) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    app.Send(CM_FIND_DOCUMENTS);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.findDocuments.get());
    EXPECT_FALSE(app.Enabled(CM_FIND_DOCUMENTS)) << "the page shown already";

    SA_TEXTHIT hit{};
    // The hit's disc counts from zero, so 1 leads to the second directory of the data set. The
    // file is given relative to that directory.
    hit.disc = 1;
    hit.kind = SA_TEXT_MANUAL;
    hit.page = 3;
    plat::copyField(hit.file, "PAGES2/DISCTWO.PDF");
    ASSERT_TRUE(app.OpenDocumentFinding(textsearch::TDocRefTextHit(hit), "Disc two", 3, "word"));
    EXPECT_EQ(app.opened, std::vector<std::string>{Discs()[1] + "/PAGES2/DISCTWO.PDF"});
    EXPECT_EQ(app.CurrentPage(), app.lastViewer.data());
}

// Every kind of annotated item leads to its page with the item's key: the document kinds at
// the page after the key's last '/', every other kind with the key whole.
TEST_F(ShellTest, GoToElementDispatchesByKind) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-9");
    // The static_cast is unchecked, so this may be called just for pages that derive from
    // fw::TDialog.
    auto text = [&app](QWidget* page, int id) {
        return static_cast<fw::TDialog*>(page)->itemText(id);
    };

    struct Page {
        const char* key;
        int kind;
        QWidget* page;
        int edit; // the field of the page that shows the key, 0 for none
    };
    // Several keys contain a '/', such as "S-12/34", to prove that these kinds do not cut the key
    // there as the document kinds do.
    const Page pages[] = {
        {"S-1234/B", 2, app.m_pages.partsMaster.get(), IDC_MASTER_PART_NUMBER},
        {"S-1234", 3, app.m_pages.partsMaster.get(), IDC_MASTER_PART_NUMBER},
        {"S-12/34", 4, app.m_pages.partsMaster.get(), IDC_MASTER_PART_NUMBER},
        {"TDA1234/A", 5, app.m_pages.semiconductor.get(), IDC_SEMI_TYPE_EDIT},
        {"SB-1", 7, app.m_pages.service.get(), IDC_SERVICE_REFERENCE_EDIT},
        {"CHART1", 10, app.m_pages.troubleshooting.get(), 0},
    };
    for (const Page& c : pages) {
        // Each case begins on the note search page. Several cases in a row lead to the same page,
        // which would otherwise be current already and let a failed jump pass.
        app.ShowPage(app.m_pages.noteSearch.get());
        app.GoToElement(c.key, c.kind);
        EXPECT_EQ(app.CurrentPage(), c.page) << c.kind;
        if (c.edit != 0) {
            EXPECT_EQ(text(c.page, c.edit), c.key) << c.kind;
        }
    }
    // This page has no field that shows the key, so the chart it loaded is checked instead.
    // Wrapping the expected value in std::string makes the comparison one of text, not of
    // addresses.
    EXPECT_EQ(app.m_pages.troubleshooting->Guide().CurrentChart().id, std::string("CHART1"));

    for (int kind : {1, 8}) {
        app.ShowPage(app.m_pages.noteSearch.get());
        app.GoToElement("P-9", kind);
        EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
        EXPECT_STREQ(app.Product().Model(), "P-9");
        EXPECT_EQ(app.Frame()->TitleBand().Model(), "P-9");
    }
    // The count runs from the start of the application, so two means one call for each of the
    // kinds 1 and 8.
    EXPECT_EQ(app.Search().prepared, 2);

    // The same key was used with kind 7 above and led to the service page; kind 0 opens the
    // bulletin itself.
    app.GoToElement("SB-1", 0);
    app.GoToElement("MANUAL1PDF/12", 6);
    app.GoToElement("CONN001PDF/3", 9);
    EXPECT_EQ(app.opened, (std::vector<std::string>{Discs()[0] + "/SBE1/SB-1.PDF",
                                                    Discs()[0] + "/PAGES1/MANUAL1.PDF",
                                                    Discs()[0] + "/SECONN1/CONN001.PDF"}));
    // "MANUAL1PDF/12" is split into the reference and page 12; "SB-1" has no '/' and so asks for
    // page 0.
    EXPECT_EQ(app.openedPages, (std::vector<int>{0, 12, 3}));
    EXPECT_EQ(plat::beepCount(), 0);

    // Kinds the shell does not know beep, and so does an item that is not there.
    QWidget* before = app.CurrentPage();
    for (int kind : {11, 57, 98})
        app.GoToElement("X", kind);
    app.GoToElement("NO-SUCH-MODEL", 1);
    // Three unknown kinds and one missing model make four beeps, and the viewer opened last stays
    // current.
    EXPECT_EQ(plat::beepCount(), 4);
    EXPECT_EQ(app.CurrentPage(), before);
}

TEST_F(ShellTest, ShowingAPageForcesANewAnnotationCheck) {
    WriteUser();
    TestApp& app = StartApp();
    notes::SetCurrentKey("P-9");
    notes::MarkChecked();
    EXPECT_FALSE(notes::NeedsCheck());
    app.ShowPage(app.m_pages.shopping.get());
    EXPECT_TRUE(notes::NeedsCheck());
    notes::ShowIndicator(1);
    EXPECT_EQ(app.Frame()->TitleBand().AnnotationImage(), 1);
    notes::ShowIndicator(0);
    EXPECT_EQ(app.Frame()->TitleBand().AnnotationImage(), 0);
}

TEST_F(ShellTest, ClosingReturnsToProductSearchAndKeepsTheBarsPosition) {
    WriteUser();
    TestApp& app = StartApp();
    app.Highlight("P-ALL");
    app.Send(4008);
    app.Send(4006);
    ASSERT_TRUE(app.OpenDocument(TDocRefPages("MANUAL1PDF"), "Manual", nullptr, 0, nullptr));
    QPointer<TestViewer> viewer = app.lastViewer;
    app.Send(CM_EXIT);
    EXPECT_EQ(app.ClientLevel(), 1);
    EXPECT_EQ(app.CurrentPage(), app.m_pages.productSearch.get());
    // DATA_NONE tells a plain exit from a change of mode, which would store the mode to restart
    // in.
    EXPECT_EQ(app.m_restartMode, DATA_NONE);
    DeliverDeletes();
    EXPECT_TRUE(viewer.isNull());

    // The position must be read while the bar exists: destroying the application deletes it and
    // clears the global pointer.
    QPoint bar = controlbar->mapToGlobal(QPoint(0, 0));
    m_app.reset();
    EXPECT_EQ(controlbar, nullptr);
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.readInt("Toolbar", "X", TOOLBAR_UNSET), bar.x());
    EXPECT_EQ(ini.readInt("Toolbar", "Y", TOOLBAR_UNSET), bar.y());
    // TOOLBAR_UNSET is also the default passed to readInt, so without this check a missing key
    // could match a bar that reported the same value.
    EXPECT_NE(bar.y(), TOOLBAR_UNSET);

    // The next run reads them back.
    TestApp next(DATA_LOCAL);
    // The application is constructed but not started, so the saved position must be read in the
    // constructor.
    EXPECT_EQ(next.m_toolbarX, bar.x());
    EXPECT_EQ(next.m_toolbarY, bar.y());
}

TEST_F(ShellTest, SystemSetupChangesTheSettingsOnlyWhenConfirmed) {
    WriteUser();
    TestApp& app = StartApp();
    app.ShowPage(app.m_pages.service.get());
    int shown = 0;
    fw::setModalResponder([&](QDialog& d) -> std::optional<int> {
        auto& sheet = dynamic_cast<fw::TPropertySheet&>(d);
        ++shown;
        // The field is filled in on both passes, so the cancelled first pass shows that an edit on
        // the sheet does not reach the settings by itself.
        sheet.page(4)->setItemText(2172, "data.example");
        if (shown == 1)
            return fw::IDCANCEL;
        sheet.pressOk();
        return sheet.result();
    });
    app.Send(5001);
    EXPECT_STREQ(app.m_settings.remote.host, "");
    app.Send(5001);
    EXPECT_STREQ(app.m_settings.remote.host, "data.example");
    // Confirming updates the settings in memory and the file together, so both are checked.
    EXPECT_EQ(plat::ProfileFile(IniPath()).readString("Remote Access", "HOST"), "data.example");
    EXPECT_EQ(shown, 2);
}

} // namespace shell_test

#include "shell_test.moc"
