/*
 * Runs a modal property sheet that edits the caller's settings record in place and then writes it
 * to disk. RunSetup makes the pages, whose constructors tie control ids to fields of the record,
 * so the record and the local dial-up exchange object must outlive the sheet. The user page and
 * the tips page can refuse a confirmation through canApply. The sheet's apply handler turns the
 * dial-up choice back into a record field before it saves, so it depends on the pages having
 * stored their controls first.
 */
#include "remote/setupdlg.h"

#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/resmodule.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "remote/rasenum.h"
#include "resources/ids.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QPageSetupDialog>

namespace {

// The text fields of the record hold 254 characters (255 with the terminator), the tips
// directory 259.
constexpr int FIELD = 255;
constexpr int PATH_FIELD = 260;
// One less than PATH_FIELD, the size of tipsPath, which leaves a place for the terminator.
constexpr std::size_t PATH_MAX_CHARS = 259;
// Room a file name needs in the tips directory (an 8.3 name).
constexpr std::size_t FILE_NAME_ROOM = 12;

// Does nothing when the page has no edit control with this id.
void limitEdit(fw::TDialog& page, int id, int limit) {
    if (auto* edit = page.control<fw::TEdit>(id))
        edit->setTextLimit(limit);
}

} // namespace

SystemUserDialog::SystemUserDialog(TUserBlock& block, std::string title)
    : TPropertyPage(IDD_SETUP_USER, std::move(title)) {
    transfer(IDC_USER_NAME, block.userName);
    transfer(IDC_ACCOUNT, block.account);
}

void SystemUserDialog::setupWindow() {
    limitEdit(*this, IDC_USER_NAME, FIELD);
    limitEdit(*this, IDC_ACCOUNT, FIELD);
    TPropertyPage::setupWindow();
}

bool SystemUserDialog::canApply() {
    if (itemText(IDC_USER_NAME).empty() || itemText(IDC_ACCOUNT).empty()) {
        fw::messageBoxId(this, IDS_USER_INCOMPLETE, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    return true;
}

SystemAddrDialog::SystemAddrDialog(TAddressBlock& block, std::string title)
    : TPropertyPage(IDD_SETUP_ADDRESS, std::move(title)) {
    transfer(IDC_COMPANY_NAME, block.name);
    transfer(IDC_COMPANY_CONTACT, block.contact);
    transfer(IDC_COMPANY_ADDRESS, block.address);
    transfer(IDC_COMPANY_CITY, block.city);
    transfer(IDC_COMPANY_TELEPHONE, block.telephone);
    transfer(IDC_COMPANY_FAX, block.fax);
}

void SystemAddrDialog::setupWindow() {
    for (int id : {IDC_COMPANY_NAME, IDC_COMPANY_CONTACT, IDC_COMPANY_ADDRESS, IDC_COMPANY_CITY,
                   IDC_COMPANY_TELEPHONE, IDC_COMPANY_FAX})
        limitEdit(*this, id, FIELD);
    TPropertyPage::setupWindow();
}

// The check box works on m_beep, a copy reduced to 0 or 1, and reaches the block only in apply().
// The block is kept by reference for that step.
SystemMiscDialog::SystemMiscDialog(TMiscBlock& block, std::string title,
                                   std::function<fw::TPrinter*()> printer)
    : TPropertyPage(IDD_SETUP_MISC, std::move(title)), m_block(block),
      m_beep(block.beep != 0 ? 1 : 0), m_printer(std::move(printer)) {
    transfer(IDC_TIPS_PATH, block.tipsPath);
    transfer(IDC_BEEP, m_beep);
    onNotify(IDC_PRINTER_SETUP, fw::BN_CLICKED, [this](const fw::Command&) {
        // The printer is asked for at the click, so opening the page does not create one. An empty
        // function and a null result both end in the beep.
        fw::TPrinter* printer = m_printer ? m_printer() : nullptr;
        if (printer == nullptr) {
            plat::beep();
            return;
        }
        // The dialog changes the printer object itself and not the settings block, so cancelling
        // the sheet does not undo it.
        QPageSetupDialog dialog(&printer->printer(), this);
        fw::execModal(dialog);
    });
}

void SystemMiscDialog::setupWindow() {
    limitEdit(*this, IDC_TIPS_PATH, PATH_FIELD);
    TPropertyPage::setupWindow();
}

// With the separator added, the longest path accepted has 247 characters: 247 + 12 = 259 passes,
// while 248 + 12 = 260 is too long. A path of 247 without a separator grows to 248 and is refused.
// Text cut to 259 characters is therefore refused as well, and the length is settled before the
// disk is touched.
TipsPathCheck CheckTipsPath(std::string& path) {
    if (path.size() > PATH_MAX_CHARS)
        path.resize(PATH_MAX_CHARS);
    if (!path.empty() && path.size() < PATH_MAX_CHARS && path.back() != '/')
        path += '/';
    if (path.size() + FILE_NAME_ROOM >= PATH_MAX_CHARS + 1)
        return TipsPathCheck::TooLong;
    // The probe is a new file with a unique name, made and removed again.
    std::string probe = (path.empty() ? std::string("./") : path) + "tecoraXXXXXX";
    // mkstemp replaces the six X in place, so the string must be writable, and unlink afterwards
    // sees the name really used. It creates only a name that does not exist yet, so no file of the
    // user's is overwritten. A missing directory makes it fail; it is not created here.
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return TipsPathCheck::Invalid;
    ::close(fd);
    ::unlink(probe.c_str());
    return TipsPathCheck::Ok;
}

bool SystemMiscDialog::canApply() {
    std::string path = itemText(IDC_TIPS_PATH);
    TipsPathCheck check = CheckTipsPath(path);
    // The completed path goes back into the control because the control's text is what gets
    // stored; otherwise the separator would be lost. This comes before the refusals, so the user
    // also sees a shortened path when it is rejected.
    if (path != itemText(IDC_TIPS_PATH))
        setItemText(IDC_TIPS_PATH, path);
    if (check == TipsPathCheck::TooLong) {
        fw::messageBoxId(this, IDS_TIPS_PATH_TOO_LONG, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    if (check == TipsPathCheck::Invalid) {
        fw::messageBoxId(this, IDS_TIPS_PATH_INVALID, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    return true;
}

// The base call comes first so that m_beep holds the state of the check box before it is copied
// into the block.
void SystemMiscDialog::apply() {
    TPropertyPage::apply();
    m_block.beep = m_beep != 0 ? 1 : 0;
}

SystemApiDialog::SystemApiDialog(TRemoteBlock& block, std::string title)
    : TPropertyPage(IDD_SETUP_REMOTE_DATA, std::move(title)) {
    transfer(IDC_PROTOCOL, block.protocol);
    transfer(IDC_HOST, block.host);
    transfer(IDC_PORT, block.port);
    // Changes only the controls; the block keeps its old values until the page is applied. The
    // host has no default and is emptied.
    onNotify(IDC_DEFAULT_SETTINGS, fw::BN_CLICKED, [this](const fw::Command&) {
        setItemText(IDC_PROTOCOL, DEFAULT_PROTOCOL);
        setItemText(IDC_HOST, "");
        setItemText(IDC_PORT, DEFAULT_PORT);
        setModified();
    });
}

void SystemApiDialog::setupWindow() {
    for (int id : {IDC_PROTOCOL, IDC_HOST, IDC_PORT})
        limitEdit(*this, id, FIELD);
    TPropertyPage::setupWindow();
}

// A null or empty stored entry means the network. Otherwise the first entry that matches without
// regard to case is selected, and the test of selIndex keeps later matches from taking over: with
// "office" stored and Home, Office, OFFICE listed, Office is chosen. The list is cleared first
// because that test needs a start without a selection.
void SystemRasDialogXfer::Fill(const char* storedEntry, const std::vector<std::string>& entries) {
    bool none = storedEntry == nullptr || storedEntry[0] == '\0';
    useNetwork = none ? 1 : 0;
    useDialUp = none ? 0 : 1;
    connection.clear();
    for (const std::string& e : entries)
        connection.addString(
            e, 0, !none && plat::equalsNoCase(e, storedEntry) && connection.selIndex < 0);
    // Keeping the stored name as text lets Entry() return it again, so confirming the sheet does
    // not lose an entry that is absent from the list.
    if (!none && connection.selIndex < 0)
        connection.selection = storedEntry; // an entry the service does not list (now)
}

// Only useNetwork decides. Dial-up with no text also gives an empty result, which Fill reads as
// the network the next time.
std::string SystemRasDialogXfer::Entry() const {
    if (useNetwork != 0)
        return {};
    std::string entry = connection.selection;
    if (entry.size() > FIELD - 1)
        entry.resize(FIELD - 1);
    return entry;
}

SystemRasDialog::SystemRasDialog(SystemRasDialogXfer& xfer, std::string title)
    : TPropertyPage(IDD_SETUP_CONNECTION, std::move(title)) {
    transfer(IDC_MANUAL_CONNECTION, xfer.useNetwork);
    transfer(IDC_DIAL_UP, xfer.useDialUp);
    transfer(IDC_DIAL_UP_ENTRY, xfer.connection);
    // Typing an entry name chooses the dial-up service, clearing it the network.
    onNotify(IDC_DIAL_UP_ENTRY, fw::CBN_EDITCHANGE, [this](const fw::Command&) {
        checkRadioButton(IDC_MANUAL_CONNECTION, IDC_DIAL_UP,
                         itemText(IDC_DIAL_UP_ENTRY).empty() ? IDC_MANUAL_CONNECTION : IDC_DIAL_UP);
    });
    // Picking from the list goes by the index; without a selected item the choice falls back to
    // the network.
    onNotify(IDC_DIAL_UP_ENTRY, fw::CBN_SELCHANGE, [this](const fw::Command&) {
        auto* combo = control<fw::TComboBox>(IDC_DIAL_UP_ENTRY);
        bool chosen = combo != nullptr && combo->getSelIndex() >= 0;
        checkRadioButton(IDC_MANUAL_CONNECTION, IDC_DIAL_UP,
                         chosen ? IDC_DIAL_UP : IDC_MANUAL_CONNECTION);
    });
}

void SystemRasDialog::setupWindow() {
    if (auto* combo = control<fw::TComboBox>(IDC_DIAL_UP_ENTRY))
        combo->setTextLimit(FIELD);
    TPropertyPage::setupWindow();
}

std::vector<std::string> DialUpEntries() {
    TRasEnumerator entries;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < entries.Count(); ++i)
        names.emplace_back(entries.Entry(i));
    return names;
}

std::optional<std::string> ViewerDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute path counts; an empty or relative value is ignored and HOME is used. With
    // HOME=/home/u the directory looked for is /home/u/.local/share/tecora/reader/.
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0')
            return std::nullopt;
        base = plat::joinPath(home, ".local/share");
    }
    std::string dir = plat::joinPath(plat::joinPath(base, "tecora"), "reader/");
    if (!plat::directoryExists(dir))
        return std::nullopt;
    return dir;
}

bool RunSetup(QWidget* owner, TSystemSettings& settings, const TSetupContext& context) {
    SystemRasDialogXfer ras;
    ras.Fill(settings.rasEntry, DialUpEntries());

    fw::TPropertySheet sheet(owner, fw::loadString(IDS_SETUP_TITLE));
    sheet.addPage(new SystemUserDialog(settings.user, fw::loadString(IDS_SETUP_USER)));
    sheet.addPage(new SystemAddrDialog(settings.yourCompany, fw::loadString(IDS_SETUP_COMPANY)));
    sheet.addPage(
        new SystemAddrDialog(settings.destinationCompany, fw::loadString(IDS_SETUP_DESTINATION)));
    sheet.addPage(
        new SystemMiscDialog(settings.misc, fw::loadString(IDS_SETUP_MISC), context.printer));
    sheet.addPage(new SystemApiDialog(settings.remote, fw::loadString(IDS_SETUP_REMOTE_DATA)));
    sheet.addPage(new SystemRasDialog(ras, fw::loadString(IDS_SETUP_CONNECTION)));

    std::string ini = context.iniPath.empty() ? plat::koraIniPath() : context.iniPath;
    // The handler captures by reference, which works because ras, ini and the sheet all live until
    // execute() has returned. A missing viewer directory becomes an empty string, which makes
    // SaveSystemSettings leave out the plug-in file. A failed save does not take back the values
    // already in the record, nor does it change the result of RunSetup.
    sheet.setApplyHandler([&] {
        plat::copyField(settings.rasEntry, ras.Entry());
        std::string viewer = context.viewerDirectory.value_or(std::string());
        if (!SaveSystemSettings(settings, ini, viewer))
            fw::messageBox(&sheet, "The settings could not be saved to " + ini + ".",
                           fw::kDefaultCaption, fw::MB_OK | fw::MB_ICONWARNING);
    });
    int result = sheet.execute();
    return result == fw::IDOK || sheet.applied();
}
