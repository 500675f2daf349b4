// The system setup sheet: its pages over the settings record, their checks, their buttons,
// and what OK, Apply and Cancel leave in the record, in KORA.INI and in the viewer plug-in's
// settings file.
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/propsheet.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "remote/setupdlg.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPushButton>

#include <cstring>
#include <functional>
#include <sys/stat.h>

using testing_support::TempDir;

namespace {

// Page indexes in the order of the sheet's tabs; a page added or moved in the sheet must be added
// or moved here too.
enum Page { USER, COMPANY, DESTINATION, MISC, API, RAS };

// Drives the real setup sheet without a user: message boxes are answered with OK and kept in
// m_boxes, and modal dialogs go to the responder that Run installs. Each test starts with its own
// record and an INI path where no file exists yet.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        ASSERT_TRUE(m_dir.ok());
        m_context.iniPath = m_dir.file("KORA.INI");
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            m_boxes.push_back(r);
            return int(fw::IDOK);
        });
        // The count outlives a single test, so it starts from zero here.
        plat::resetBeepCount();
    }
    void TearDown() override {
        fw::setMessageBoxResponder(nullptr);
        fw::setModalResponder(nullptr);
    }

    // Runs the setup; answer works on the sheet and returns how it ends.
    bool Run(std::function<int(fw::TPropertySheet&)> answer) {
        // Every modal dialog arrives here, the sheet as well as those its pages open. Only the
        // sheet goes to answer; the others are shown to m_otherDialog, if set, and cancelled. The
        // responder stays installed after Run returns, so it holds its own copy of answer.
        fw::setModalResponder([this, answer](QDialog& d) -> std::optional<int> {
            if (auto* sheet = dynamic_cast<fw::TPropertySheet*>(&d))
                return answer(*sheet);
            if (m_otherDialog)
                m_otherDialog(d);
            return fw::IDCANCEL;
        });
        return RunSetup(nullptr, m_settings, m_context);
    }

    static void Type(fw::TPropertySheet& sheet, int page, int id, const std::string& text) {
        sheet.page(page)->setItemText(id, text);
    }
    // A page may refuse OK; the sheet then stays open and its result is still 0.
    static int Ok(fw::TPropertySheet& sheet) {
        sheet.pressOk();
        return sheet.result();
    }
    // Fills in the two fields without which the user page refuses OK.
    static void Fill(fw::TPropertySheet& sheet) {
        Type(sheet, USER, 2075, "Anna Berg");
        Type(sheet, USER, 2093, "40-1177");
    }

    TempDir m_dir;
    TSystemSettings m_settings;
    TSetupContext m_context;
    std::vector<fw::MessageBoxRequest> m_boxes;
    std::function<void(QDialog&)> m_otherDialog; // sees the dialogs a page opens
};

} // namespace

TEST_F(SetupTest, OkStoresEveryPageAndSavesToBothFiles) {
    TempDir viewer;
    // The viewer's directory is given with its trailing separator, the form that ViewerDirectory
    // returns.
    m_context.viewerDirectory = viewer.path() + "/";
    bool confirmed = Run([&](fw::TPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle().toStdString(), "System settings");
        std::vector<std::string> tabs;
        for (int i = 0; i < sheet.pageCount(); ++i)
            tabs.push_back(sheet.page(i)->title());
        EXPECT_EQ(tabs,
                  (std::vector<std::string>{"User", "Your company", "Destination company",
                                            "Miscellaneous", "Remote data", "Remote connection"}));
        Fill(sheet);
        Type(sheet, COMPANY, 2076, "Berg Elektro");
        Type(sheet, COMPANY, 2079, "+49 30 555");
        // The city holds the single byte FC, u with diaeresis in Latin-1, and must reach the
        // record and the file unconverted.
        Type(sheet, DESTINATION, 2078, "M\xFCnchen");
        // The tips path has to be a directory that exists and can be written to, or the page would
        // refuse OK.
        Type(sheet, MISC, 460, m_dir.path());
        sheet.page(MISC)->checkDlgButton(459, 0);
        Type(sheet, API, 2171, "https");
        Type(sheet, API, 2172, "data.example");
        Type(sheet, API, 2173, "8443");
        return Ok(sheet);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_STREQ(m_settings.user.userName, "Anna Berg");
    EXPECT_STREQ(m_settings.yourCompany.name, "Berg Elektro");
    EXPECT_STREQ(m_settings.yourCompany.fax, "+49 30 555");
    EXPECT_STREQ(m_settings.destinationCompany.city, "M\xFCnchen");
    EXPECT_STREQ(m_settings.misc.tipsPath, (m_dir.path() + "/").c_str());
    EXPECT_EQ(m_settings.misc.beep, 0);

    TSystemSettings saved;
    LoadSystemSettings(saved, m_context.iniPath);
    // The compare covers the whole record, including the bytes behind each terminator, so loading
    // must leave those the same as the sheet does.
    EXPECT_EQ(std::memcmp(&saved, &m_settings, sizeof saved), 0);
    plat::ProfileFile plugin(PluginSettingsPath(viewer.path() + "/"));
    EXPECT_EQ(plugin.readString("Remote Access", "PROTOCOL"), "https");
    EXPECT_EQ(plugin.readString("Remote Access", "HOST"), "data.example");
    EXPECT_EQ(plugin.readString("Remote Access", "PORT"), "8443");
    EXPECT_FALSE(plugin.hasKey("Remote Access", "RAS"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SetupTest, CancelLeavesTheRecordAndTheFileAlone) {
    plat::copyField(m_settings.user.userName, "Old");
    bool confirmed = Run([&](fw::TPropertySheet& sheet) {
        Type(sheet, USER, 2075, "New");
        Type(sheet, API, 2172, "changed");
        sheet.pressCancel();
        return sheet.result();
    });
    EXPECT_FALSE(confirmed);
    EXPECT_STREQ(m_settings.user.userName, "Old");
    EXPECT_STREQ(m_settings.remote.host, "");
    // Cancel does not even create the file.
    EXPECT_FALSE(plat::fileExists(m_context.iniPath));
}

TEST_F(SetupTest, AnIncompleteUserKeepsTheSheetOpenOnThatPage) {
    bool confirmed = Run([&](fw::TPropertySheet& sheet) {
        Type(sheet, USER, 2075, "Anna Berg");
        // With a valid tips path, only the user page has a reason to refuse.
        Type(sheet, MISC, 460, m_dir.path());
        // Another page is put in front first, so that finding USER current afterwards proves that
        // the refusal switched to it.
        sheet.setCurrentIndex(API);
        EXPECT_FALSE(sheet.pressOk());
        EXPECT_EQ(sheet.currentIndex(), USER);
        EXPECT_EQ(sheet.result(), 0);
        EXPECT_EQ(m_boxes.size(), 1u);
        // The check above does not stop the test when it fails, so the access to the first box
        // needs its own guard.
        if (!m_boxes.empty()) {
            EXPECT_EQ(m_boxes[0].owner, sheet.page(USER)); // owned by the page
        }
        Type(sheet, USER, 2093, "40-1177");
        return Ok(sheet);
    });
    EXPECT_TRUE(confirmed);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Please fill in the user name and the account number");
    EXPECT_EQ(m_boxes[0].caption, "Tecora");
    // The low four bits of a message box type select its buttons; the icon is coded above them.
    EXPECT_EQ(m_boxes[0].type & 0x0F, unsigned(fw::MB_OK));
}

TEST_F(SetupTest, TheTipsPathIsCompletedAndProbed) {
    // A directory whose name is 246 characters long: with the separator, 247.
    std::string deep = m_dir.path();
    // Each pass adds a separator and up to 40 characters, which keeps every single name short
    // enough for the file system. From 200 characters, the first pass reaches 241, and the next
    // adds the separator and 4 more to make 246.
    while (deep.size() < 246) {
        std::size_t part = std::min<std::size_t>(40, 246 - deep.size() - 1);
        deep += "/" + std::string(part, 'd');
    }
    ASSERT_EQ(deep.size(), 246u);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    std::string file = m_dir.file("plain-file");
    ASSERT_TRUE(plat::writeFileAtomically(file, "x"));
    std::string tooLong = deep + "e"; // 248 with the separator

    struct Case {
        std::string path;
        TipsPathCheck result;
        std::string shown;
    };
    // Length is judged before existence: tooLong is never created, yet it counts as too long and
    // not as invalid. The 259-character path is refused without getting a separator. A plain file
    // is no directory, and /proc is one in which no file can be created. An empty path is accepted
    // and stays empty.
    const Case cases[] = {
        {m_dir.path(), TipsPathCheck::Ok, m_dir.path() + "/"},
        {m_dir.path() + "/", TipsPathCheck::Ok, m_dir.path() + "/"},
        {deep, TipsPathCheck::Ok, deep + "/"},
        {tooLong, TipsPathCheck::TooLong, tooLong + "/"},
        {std::string(259, 'x'), TipsPathCheck::TooLong, std::string(259, 'x')},
        {m_dir.file("missing"), TipsPathCheck::Invalid, m_dir.file("missing") + "/"},
        {file, TipsPathCheck::Invalid, file + "/"},
        {"/proc", TipsPathCheck::Invalid, "/proc/"},
        {"", TipsPathCheck::Ok, ""},
    };
    for (const Case& c : cases) {
        // The check completes the path in place, so it works on a copy and the case keeps its
        // input for the messages.
        std::string path = c.path;
        EXPECT_EQ(CheckTipsPath(path), c.result) << c.path;
        EXPECT_EQ(path, c.shown) << c.path;
    }
    // The probes left nothing behind.
    EXPECT_EQ(
        QDir(QString::fromStdString(m_dir.path())).entryList(QDir::Files | QDir::NoDotAndDotDot),
        QStringList{"plain-file"});
    EXPECT_TRUE(QDir(QString::fromStdString(deep)).isEmpty());

    // On the page: the refusal is the page's message, and the completed path is shown.
    bool confirmed = Run([&](fw::TPropertySheet& sheet) {
        Fill(sheet);
        Type(sheet, MISC, 460, tooLong);
        EXPECT_FALSE(sheet.pressOk());
        EXPECT_EQ(sheet.currentIndex(), MISC);
        EXPECT_EQ(sheet.page(MISC)->itemText(460), tooLong + "/");
        Type(sheet, MISC, 460, m_dir.file("missing"));
        EXPECT_FALSE(sheet.pressOk());
        // The third OK succeeds, so the two refusals before it account for exactly two boxes.
        Type(sheet, MISC, 460, m_dir.path());
        return Ok(sheet);
    });
    EXPECT_TRUE(confirmed);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "Too Long 'Tips & Notes' Path");
    EXPECT_EQ(m_boxes[1].text, "Invalid 'Tips & Notes' Path");
    EXPECT_STREQ(m_settings.misc.tipsPath, (m_dir.path() + "/").c_str());
}

TEST_F(SetupTest, DefaultSettingsFillTheServerFieldsWithoutSaving) {
    Run([&](fw::TPropertySheet& sheet) {
        fw::TPropertyPage& api = *sheet.page(API);
        // An old host is typed first, so that the empty host after the click is the button's
        // doing.
        Type(sheet, API, 2172, "old.host");
        // Text set from code does not count as a change, so Apply is still disabled; the button's
        // click enables it.
        EXPECT_FALSE(sheet.applyButton()->isEnabled());
        api.control<QAbstractButton>(2174)->click();
        EXPECT_EQ(api.itemText(2171), "ncacn_ip_tcp");
        EXPECT_EQ(api.itemText(2172), "");
        EXPECT_EQ(api.itemText(2173), "1017");
        EXPECT_TRUE(sheet.applyButton()->isEnabled());
        sheet.pressCancel();
        return sheet.result();
    });
    // The defaults were only on the page, and Cancel dropped them.
    EXPECT_STREQ(m_settings.remote.protocol, "");
    EXPECT_FALSE(plat::fileExists(m_context.iniPath));
}

TEST_F(SetupTest, ApplyStoresAndSavesBeforeTheSheetCloses) {
    bool confirmed = Run([&](fw::TPropertySheet& sheet) {
        Fill(sheet);
        Type(sheet, MISC, 460, m_dir.path());
        EXPECT_TRUE(sheet.pressApply());
        // Checked while the sheet is still open, so the values can only come from Apply.
        EXPECT_STREQ(m_settings.user.userName, "Anna Berg");
        EXPECT_EQ(plat::ProfileFile(m_context.iniPath).readString("Settings", "USERNAME"),
                  "Anna Berg");
        Type(sheet, USER, 2075, "Not applied");
        sheet.pressCancel();
        return sheet.result();
    });
    // Cancel after an Apply still counts as confirmed, since the record has changed; only the
    // later edit is lost.
    EXPECT_TRUE(confirmed);
    EXPECT_STREQ(m_settings.user.userName, "Anna Berg");
}

TEST_F(SetupTest, TheDialUpEntryFollowsTheRadioButtons) {
    SystemRasDialogXfer xfer;
    // The match ignores case, and Entry gives the name as the list spells it: "office vpn" selects
    // index 1 and comes back as "Office VPN".
    xfer.Fill("office vpn", {"Home", "Office VPN"});
    EXPECT_EQ(xfer.useDialUp, 1);
    EXPECT_EQ(xfer.useNetwork, 0);
    EXPECT_EQ(xfer.connection.selIndex, 1);
    EXPECT_EQ(xfer.Entry(), "Office VPN");
    xfer.Fill("Gone", {"Home"}); // an entry the service no longer lists is kept
    EXPECT_EQ(xfer.connection.selIndex, -1);
    EXPECT_EQ(xfer.Entry(), "Gone");
    xfer.Fill("", {"Home"});
    EXPECT_EQ(xfer.useNetwork, 1);
    EXPECT_EQ(xfer.Entry(), "");

    plat::copyField(m_settings.rasEntry, "Office VPN");
    Run([&](fw::TPropertySheet& sheet) {
        Fill(sheet);
        Type(sheet, MISC, 460, m_dir.path());
        fw::TPropertyPage& ras = *sheet.page(RAS);
        EXPECT_EQ(ras.isDlgButtonChecked(2176), 1);
        EXPECT_EQ(ras.itemText(2177), "Office VPN");
        // Clearing the name chooses the network, typing one the dial-up service.
        QLineEdit* edit = ras.control<fw::TComboBox>(2177)->lineEdit();
        edit->setText("");
        // QLineEdit emits textEdited only for a user's typing, not for setText, so the test emits
        // it by hand.
        Q_EMIT edit->textEdited(QString());
        EXPECT_EQ(ras.isDlgButtonChecked(2175), 1);
        edit->setText("Home");
        Q_EMIT edit->textEdited(QStringLiteral("Home"));
        EXPECT_EQ(ras.isDlgButtonChecked(2176), 1);
        // The network radio wins over a name still shown.
        ras.checkRadioButton(2175, 2176, 2175);
        return Ok(sheet);
    });
    EXPECT_STREQ(m_settings.rasEntry, "");
    // The default "?" would come back if the key were missing, so the empty result shows that the
    // key was written with no value.
    EXPECT_EQ(plat::ProfileFile(m_context.iniPath).readString("Remote Access", "RAS", "?"), "");
}

TEST_F(SetupTest, PrinterSetupUsesTheApplicationsPrinter) {
    fw::TPrinter printer;
    std::vector<std::string> dialogs;
    // The page set-up runs through the modal entry too.
    m_otherDialog = [&](QDialog& d) {
        if (qobject_cast<QPageSetupDialog*>(&d) != nullptr)
            dialogs.push_back("page set-up");
    };
    // The first round has no printer and must beep without opening a dialog; the second has one
    // and must open the page set-up without another beep. This leaves one beep and one dialog in
    // total.
    for (bool available : {false, true}) {
        m_context.printer = [&]() { return available ? &printer : nullptr; };
        Run([&](fw::TPropertySheet& sheet) {
            sheet.page(MISC)->control<QAbstractButton>(2084)->click();
            // The user fields are still empty here, which is no obstacle because Cancel does not
            // check the pages.
            sheet.pressCancel();
            return sheet.result();
        });
    }
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(dialogs, std::vector<std::string>{"page set-up"});
}

TEST(ViewerDirectory, IsKnownOnlyWhenItExists) {
    TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // The directory is looked up under XDG_DATA_HOME. While it is missing there is no value; once
    // it exists, the path comes back with a trailing separator.
    EXPECT_FALSE(ViewerDirectory().has_value());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data.path() + "/tecora/reader")));
    EXPECT_EQ(ViewerDirectory().value_or(""), data.path() + "/tecora/reader/");
    ::unsetenv("XDG_DATA_HOME");
}
