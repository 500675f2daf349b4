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

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QPageSetupDialog>

namespace {

// Dialog templates and control ids of the pages.
enum : unsigned {
    DLG_USER = 7039,
    DLG_ADDRESS = 7040,
    DLG_MISC = 7041,
    DLG_API = 7042,
    DLG_RAS = 7043,
};

enum : int {
    IDC_USERNAME = 2075,
    IDC_ACCOUNT = 2093,
    IDC_NAME = 2076,
    IDC_CONTACT = 2137,
    IDC_ADDRESS = 2077,
    IDC_CITY = 2078,
    IDC_TELEPHONE = 2135,
    IDC_FAX = 2079,
    IDC_TIPSPATH = 460,
    IDC_BEEP = 459,
    IDC_PRINTERSETUP = 2084,
    IDC_PROTOCOL = 2171,
    IDC_HOST = 2172,
    IDC_PORT = 2173,
    IDC_DEFAULTS = 2174,
    IDC_NETWORK = 2175,
    IDC_DIALUP = 2176,
    IDC_CONNECTION = 2177,
};

// Strings of the sheet.
enum : unsigned {
    IDS_SHEET = 427,
    IDS_RAS = 428,
    IDS_API = 430,
    IDS_MISC = 431,
    IDS_DESTINATION = 432,
    IDS_COMPANY = 433,
    IDS_USER = 434,
    IDS_TOO_LONG = 438,
    IDS_INVALID = 439,
    IDS_USER_REQUIRED = 440,
};

// The text fields of the record hold 254 characters (255 with the terminator), the tips
// directory 259.
constexpr int FIELD = 255;
constexpr int PATH_FIELD = 260;
constexpr std::size_t PATH_MAX_CHARS = 259;
// Room a file name needs in the tips directory (an 8.3 name).
constexpr std::size_t FILE_NAME_ROOM = 12;

void limitEdit(fw::TDialog& page, int id, int limit) {
    if (auto* edit = page.control<fw::TEdit>(id))
        edit->setTextLimit(limit);
}

} // namespace

SystemUserDialog::SystemUserDialog(TUserBlock& block, std::string title)
    : TPropertyPage(DLG_USER, std::move(title)) {
    transfer(IDC_USERNAME, block.userName);
    transfer(IDC_ACCOUNT, block.account);
}

void SystemUserDialog::setupWindow() {
    limitEdit(*this, IDC_USERNAME, FIELD);
    limitEdit(*this, IDC_ACCOUNT, FIELD);
    TPropertyPage::setupWindow();
}

bool SystemUserDialog::canApply() {
    if (itemText(IDC_USERNAME).empty() || itemText(IDC_ACCOUNT).empty()) {
        fw::messageBoxId(this, IDS_USER_REQUIRED, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    return true;
}

SystemAddrDialog::SystemAddrDialog(TAddressBlock& block, std::string title)
    : TPropertyPage(DLG_ADDRESS, std::move(title)) {
    transfer(IDC_NAME, block.name);
    transfer(IDC_CONTACT, block.contact);
    transfer(IDC_ADDRESS, block.address);
    transfer(IDC_CITY, block.city);
    transfer(IDC_TELEPHONE, block.telephone);
    transfer(IDC_FAX, block.fax);
}

void SystemAddrDialog::setupWindow() {
    for (int id : {IDC_NAME, IDC_CONTACT, IDC_ADDRESS, IDC_CITY, IDC_TELEPHONE, IDC_FAX})
        limitEdit(*this, id, FIELD);
    TPropertyPage::setupWindow();
}

SystemMiscDialog::SystemMiscDialog(TMiscBlock& block, std::string title,
                                   std::function<fw::TPrinter*()> printer)
    : TPropertyPage(DLG_MISC, std::move(title)), m_block(block), m_beep(block.beep != 0 ? 1 : 0),
      m_printer(std::move(printer)) {
    transfer(IDC_TIPSPATH, block.tipsPath);
    transfer(IDC_BEEP, m_beep);
    onNotify(IDC_PRINTERSETUP, fw::BN_CLICKED, [this](const fw::Command&) {
        fw::TPrinter* printer = m_printer ? m_printer() : nullptr;
        if (printer == nullptr) {
            plat::beep();
            return;
        }
        QPageSetupDialog dialog(&printer->printer(), this);
        fw::execModal(dialog);
    });
}

void SystemMiscDialog::setupWindow() {
    limitEdit(*this, IDC_TIPSPATH, PATH_FIELD);
    TPropertyPage::setupWindow();
}

TipsPathCheck CheckTipsPath(std::string& path) {
    if (path.size() > PATH_MAX_CHARS)
        path.resize(PATH_MAX_CHARS);
    if (!path.empty() && path.size() < PATH_MAX_CHARS && path.back() != '/')
        path += '/';
    if (path.size() + FILE_NAME_ROOM >= PATH_MAX_CHARS + 1)
        return TipsPathCheck::TooLong;
    // The probe is a new file with a unique name, made and removed again.
    std::string probe = (path.empty() ? std::string("./") : path) + "tecoraXXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return TipsPathCheck::Invalid;
    ::close(fd);
    ::unlink(probe.c_str());
    return TipsPathCheck::Ok;
}

bool SystemMiscDialog::canApply() {
    std::string path = itemText(IDC_TIPSPATH);
    TipsPathCheck check = CheckTipsPath(path);
    if (path != itemText(IDC_TIPSPATH))
        setItemText(IDC_TIPSPATH, path);
    if (check == TipsPathCheck::TooLong) {
        fw::messageBoxId(this, IDS_TOO_LONG, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    if (check == TipsPathCheck::Invalid) {
        fw::messageBoxId(this, IDS_INVALID, fw::kDefaultCaption, fw::MB_OK);
        return false;
    }
    return true;
}

void SystemMiscDialog::apply() {
    TPropertyPage::apply();
    m_block.beep = m_beep != 0 ? 1 : 0;
}

SystemApiDialog::SystemApiDialog(TRemoteBlock& block, std::string title)
    : TPropertyPage(DLG_API, std::move(title)) {
    transfer(IDC_PROTOCOL, block.protocol);
    transfer(IDC_HOST, block.host);
    transfer(IDC_PORT, block.port);
    onNotify(IDC_DEFAULTS, fw::BN_CLICKED, [this](const fw::Command&) {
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

void SystemRasDialogXfer::Fill(const char* storedEntry, const std::vector<std::string>& entries) {
    bool none = storedEntry == nullptr || storedEntry[0] == '\0';
    useNetwork = none ? 1 : 0;
    useDialUp = none ? 0 : 1;
    connection.clear();
    for (const std::string& e : entries)
        connection.addString(
            e, 0, !none && plat::equalsNoCase(e, storedEntry) && connection.selIndex < 0);
    if (!none && connection.selIndex < 0)
        connection.selection = storedEntry; // an entry the service does not list (now)
}

std::string SystemRasDialogXfer::Entry() const {
    if (useNetwork != 0)
        return {};
    std::string entry = connection.selection;
    if (entry.size() > FIELD - 1)
        entry.resize(FIELD - 1);
    return entry;
}

SystemRasDialog::SystemRasDialog(SystemRasDialogXfer& xfer, std::string title)
    : TPropertyPage(DLG_RAS, std::move(title)) {
    transfer(IDC_NETWORK, xfer.useNetwork);
    transfer(IDC_DIALUP, xfer.useDialUp);
    transfer(IDC_CONNECTION, xfer.connection);
    // Typing an entry name chooses the dial-up service, clearing it the network.
    onNotify(IDC_CONNECTION, fw::CBN_EDITCHANGE, [this](const fw::Command&) {
        checkRadioButton(IDC_NETWORK, IDC_DIALUP,
                         itemText(IDC_CONNECTION).empty() ? IDC_NETWORK : IDC_DIALUP);
    });
    onNotify(IDC_CONNECTION, fw::CBN_SELCHANGE, [this](const fw::Command&) {
        auto* combo = control<fw::TComboBox>(IDC_CONNECTION);
        bool chosen = combo != nullptr && combo->getSelIndex() >= 0;
        checkRadioButton(IDC_NETWORK, IDC_DIALUP, chosen ? IDC_DIALUP : IDC_NETWORK);
    });
}

void SystemRasDialog::setupWindow() {
    if (auto* combo = control<fw::TComboBox>(IDC_CONNECTION))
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

    fw::TPropertySheet sheet(owner, fw::loadString(IDS_SHEET));
    sheet.addPage(new SystemUserDialog(settings.user, fw::loadString(IDS_USER)));
    sheet.addPage(new SystemAddrDialog(settings.yourCompany, fw::loadString(IDS_COMPANY)));
    sheet.addPage(
        new SystemAddrDialog(settings.destinationCompany, fw::loadString(IDS_DESTINATION)));
    sheet.addPage(new SystemMiscDialog(settings.misc, fw::loadString(IDS_MISC), context.printer));
    sheet.addPage(new SystemApiDialog(settings.remote, fw::loadString(IDS_API)));
    sheet.addPage(new SystemRasDialog(ras, fw::loadString(IDS_RAS)));

    std::string ini = context.iniPath.empty() ? plat::koraIniPath() : context.iniPath;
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
