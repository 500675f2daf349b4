/*
 * Gives the shell tests a complete program to run against two small discs built on the spot. The
 * discs are written once per process and shared; each test has its own directory for settings,
 * data and notes. SetUp points the environment there and installs responders, so that no dialog
 * waits for a person. StartApp then creates a TestApp, which records what the shell opens or
 * offers and answers with values the test has set. TearDown takes the program down before it
 * removes the responders.
 */
#include "shell_fixture.h"

#include "app/mainframe.h"
#include "data/cursors.h"
#include "data/datamgr.h"
#include "engine/builder.h"
#include "fw/msgbox.h"
#include "pages/localdlg.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <cstdlib>
#include <fstream>

namespace shell_test {
namespace {

// The bytes of the text alone; a literal's closing zero is not included.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Low byte first: 0b10 becomes 02 00. Bit 0 stands for the first disc and bit 1 for the second,
// matching the files that buildDisc adds to each.
std::vector<std::uint8_t> mask(uint16_t discs) {
    return {static_cast<std::uint8_t>(discs & 0xFF), static_cast<std::uint8_t>(discs >> 8)};
}

// A product head with the given flags: 0-7 in the bits of byte 0, 8-15 one byte each.
std::vector<std::uint8_t> productHead(std::initializer_list<int> flags) {
    // Flag 7 sets byte 0 to 0x80, flag 8 goes to byte 1 and flag 15 to byte 8, the last one. A
    // flag above 15 would fall outside the nine bytes.
    std::vector<std::uint8_t> head(9, 0);
    for (int f : flags) {
        if (f < 8)
            head[0] = static_cast<std::uint8_t>(head[0] | (1u << f));
        else
            head[static_cast<std::size_t>(f - 7)] = 1;
    }
    return head;
}

// The flag list merely refers to an array. That array lasts because the rows below are
// brace-initialised in a constant at namespace level; a Product built in a function and returned
// would lose it.
struct Product {
    const char* model;
    std::initializer_list<int> flags;
    const char* connections;
};

// Apart from P-ALL and P-11-12, a row has at most one flag, so a test can tie an effect to one
// flag. P-CONN has a connections document and no flag.
const Product PRODUCTS[] = {
    {"P-NONE", {}, ""},
    {"P-ALL", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "CONN001PDF"},
    {"P-7", {7}, ""},
    {"P-8", {8}, ""},
    {"P-9", {9}, ""},
    {"P-10", {10}, ""},
    {"P-11", {11}, ""},
    {"P-12", {12}, ""},
    {"P-11-12", {11, 12}, ""},
    {"P-13", {13}, ""},
    {"P-14", {14}, ""},
    {"P-15", {15}, ""},
    {"P-CONN", {}, "CONN001PDF"},
};

// Both discs get the same tables and differ in their files. A record can therefore name a document
// that lies on the other disc, as DISCTWOPDF does for the first.
void buildDisc(const std::string& dir, int number) {
    kordata::DiscInfo info;
    info.disk = std::to_string(number);
    kordata::DiscBuilder b(info);
    const int disc = number + 1;

    b.defineTable("1", 100, 137, 9);
    b.defineIndex("40", "1");
    for (const Product& p : PRODUCTS) {
        std::string text = std::string(p.model) + "\tTV\t\tdescription of " + p.model +
                           "\t\t19990101\t" + p.connections;
        auto r = b.addRecord("1", productHead(p.flags), text);
        // The index term is the model without hyphens between two dollar signs: P-11-12 is filed
        // as $P1112$. The flow chart record further down uses the same hyphenless form, P9.
        std::string term = "$";
        for (const char* c = p.model; *c; ++c)
            if (*c != '-')
                term += *c;
        b.addIndexTerm("40", term + "$", r);
    }
    b.defineTable("2", 101, 65, 1);
    b.addRecord("2", std::vector<std::uint8_t>{1}, "TV\tTelevisions");

    b.defineTable("24", 122, 66, 2);
    b.addRecord("24", mask(0b01), "MANUAL1PDF");
    b.addRecord("24", mask(0b10), "DISCTWOPDF");
    b.addRecord("24", mask(0b01), "MISC001PDF");
    b.addRecord("24", mask(0b01), "MISC002PDF");
    b.defineTable("25", 123, 66, 2);
    b.addRecord("25", mask(0b01), "CONN001PDF");
    b.defineTable("301", 201, 66, 2);
    b.addRecord("301", mask(0b01), "SB-1");

    // A flow chart of P-9, which a troubleshooting note's key names.
    b.defineTable("20", 118, 512, 0);
    b.addRecord("20", "P9\t\tCHART1\tPower supply");
    b.defineTable("21", 119, 1501, 1);
    b.addRecord("21", std::vector<std::uint8_t>{1}, "CHART1\t0001\tReplace the fuse.");
    b.defineTable("22", 120, 1000, 0);
    b.defineTable("23", 121, 64, 0);

    b.defineTable("30", 127, 255, 0);
    b.addRecord("30", "MISC001PDF\tService policy\t");
    b.addRecord("30", "MISC002PDF\tTools\tworkshop");
    // MISC003PDF has a title here but no record in table 24 and no file on either disc: the case
    // of a document that cannot be found.
    b.addRecord("30", "MISC003PDF\tNowhere\t");

    if (disc == 1) {
        b.addFile("PAGES1\\MANUAL1.PDF", bytes("%PDF-1.4 manual"));
        b.addFile("PAGES1\\MISC001.PDF", bytes("%PDF-1.4 misc"));
        b.addFile("PAGES1\\MISC002.PDF", bytes("%PDF-1.4 misc"));
        b.addFile("SECONN1\\CONN001.PDF", bytes("%PDF-1.4 connections"));
        b.addFile("SBE1\\SB-1.PDF", bytes("%PDF-1.4 bulletin"));
    } else {
        b.addFile("PAGES2\\DISCTWO.PDF", bytes("%PDF-1.4 disc two"));
    }
    b.addFile("Help\\TECORAE.PDF", bytes("%PDF-1.4 help"));

    std::string error;
    // A failed assertion leaves buildDisc alone. Discs still returns the path, and the failure is
    // charged to the test that asked for the discs first.
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

// Built on the first call and shared by all later tests, so no test may change them. The directory
// is declared before the list and thus outlives it.
const std::vector<std::string>& Discs() {
    static testing_support::TempDir root;
    static std::vector<std::string> discs = [] {
        std::vector<std::string> out;
        for (int number = 0; number < 2; ++number) {
            out.push_back(root.path() + "/disc" + std::to_string(number + 1));
            buildDisc(out.back(), number);
        }
        return out;
    }();
    return discs;
}

bool EngineBuilt() {
    return plat::fileExists(plat::programDirectory() + "libkordata.so");
}

// Finds the highlighted model in the database and makes its record the shell's current product. An
// empty or unknown model returns false and leaves the current product as it was.
bool TestProductSearch::SelectProduct() {
    if (highlighted.empty())
        return false;
    CursorSebasic products(Shell().Database().Sebasic());
    if (!products.SeekExact(highlighted.c_str()))
        return false;
    Shell().Product().MakeCurrent(products.CurrentIndex(), highlighted, this);
    return true;
}

bool TestProductSearch::GetSelectedModel(char* buffer, int length) {
    if (highlighted.empty())
        return false;
    plat::copyBounded(buffer, static_cast<std::size_t>(length), highlighted);
    return true;
}

TestViewer::TestViewer(std::string title) {
    setWindowTitle(QString::fromStdString(title));
}

bool TestApp::Enabled(int command) {
    TShortcutEnabler ce(command);
    commandEnable(ce);
    return ce.isEnabled();
}

void TestApp::Send(int command) {
    fw::dispatchCommand(Frame(), fw::Command{command, 0, nullptr, 0});
}

// A factory set by the test goes first, whatever the data mode.
std::unique_ptr<TDataManagerAbstract> TestApp::CreateDataManager() {
    if (managerFactory)
        return managerFactory();
    if (m_dataMode == DATA_REMOTE) // the test's "remote" run reads the same discs
        return std::make_unique<TDataManagerApiLocal>(m_language);
    return vodidApp::CreateDataManager();
}

void TestApp::CreatePages() {
    vodidApp::CreatePages();
    // Comes after the base method, so that the test's search page is the one that remains.
    m_pages.productSearch = std::make_unique<TestProductSearch>(*this);
}

std::unique_ptr<ProductDialog> TestApp::NewProductInfoPage(int view) {
    return std::make_unique<TestProductInfo>(*this, nullptr, view);
}

std::unique_ptr<QWidget> TestApp::MakeDocumentViewer(const std::string& path,
                                                     const TDocRef& document, const char* title,
                                                     const char* tocName, int page,
                                                     const char* searchText) {
    // Noted before any decision, so a test sees the attempt even when makeViewers is off and no
    // viewer results.
    opened.push_back(path);
    openedPages.push_back(page);
    if (!makeViewers)
        return nullptr;
    if (realViewers)
        return vodidApp::MakeDocumentViewer(path, document, title, tocName, page, searchText);
    auto viewer = std::make_unique<TestViewer>(title);
    viewer->path = path;
    // A plain look at the viewer for the test; the caller becomes its owner. With realViewers on,
    // lastViewer is not touched.
    lastViewer = viewer.get();
    return viewer;
}

// Adds to opened but not to openedPages, so the two lists stop matching by index once a file
// viewer has been opened. makeViewers has no effect here.
std::unique_ptr<QWidget> TestApp::MakeFileViewer(const std::string& path, const char* title) {
    opened.push_back(path);
    auto viewer = std::make_unique<TestViewer>(title);
    viewer->path = path;
    lastViewer = viewer.get();
    return viewer;
}

int TestApp::ChooseFromList(QWidget*, const std::vector<std::string>& lines) {
    listShown = lines;
    return listChoice;
}

void ShellTest::SetUp() {
    testing_support::qtApp();
    // A skip leaves SetUp at this point, but GoogleTest still calls TearDown, which must cope with
    // a half-prepared fixture.
    if (!EngineBuilt())
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    // The document viewer installs itself in the test's own data directory.
    ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
    // An empty tips path means the working directory: keep the notes a run makes there.
    m_oldCwd = QDir::currentPath().toStdString();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_dir.path())));
    // Both discs in one list, first disc first, with a colon between them.
    std::string list = Discs()[0] + ":" + Discs()[1];
    ::setenv("KORDATA_DISCS", list.c_str(), 1);
    // Keeps each message for the test to check. The function holds a pointer to this fixture, so
    // TearDown has to remove it before the fixture goes.
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        m_messages.push_back(r.caption + ": " + r.text);
        return int(fw::IDCANCEL);
    });
    fw::setModalResponder([](QDialog&) -> std::optional<int> { return fw::IDCANCEL; });
    // The count belongs to the whole process; without this, beeps of earlier tests would be
    // included.
    plat::resetBeepCount();
}

void ShellTest::TearDown() {
    // The program goes first, while the responders and the test's directory are still in place for
    // anything it does on closing. Widgets it left to deleteLater follow at once, as no event loop
    // will run for them.
    m_app.reset();
    DeliverDeletes();
    // Empty when SetUp ended before it noted the directory.
    if (!m_oldCwd.empty())
        QDir::setCurrent(QString::fromStdString(m_oldCwd));
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
    fw::setPopupResponder(nullptr);
}

void ShellTest::WriteUser() {
    plat::ProfileFile ini(IniPath());
    ASSERT_TRUE(ini.writeString("Settings", "USERNAME", "Anna Berg"));
    ASSERT_TRUE(ini.writeString("Settings", "ACCOUNT", "40-1177"));
}

std::string ShellTest::IniPath() const {
    return m_dir.file("KORA.INI");
}

TestApp& ShellTest::StartApp(int dataMode) {
    // Ends the earlier program before the next is constructed. The assignment alone would build
    // the new one while the old one still lived.
    m_app.reset();
    m_app = std::make_unique<TestApp>(dataMode);
    // An EXPECT, because an ASSERT cannot leave a function that returns a value. On failure the
    // last message box text is shown as the likely reason.
    EXPECT_TRUE(m_app->Start()) << (m_messages.empty() ? "" : m_messages.back());
    return *m_app;
}

void ShellTest::DeliverDeletes() {
    // The null receiver means all objects. Naming the event type delivers the pending deletions
    // without running an event loop, and other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace shell_test
