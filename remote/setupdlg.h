// The system setup: the property sheet "System settings" with its six pages over the blocks of
// the system settings record (user, the two company addresses, tips directory and beep, remote
// server, dial-up entry). Each page exchanges its controls with its block when the sheet is
// closed with OK (or Apply); Cancel leaves the record as it was. RunSetup saves the record to
// KORA.INI and, when the document viewer's directory is known, the server address to the
// viewer plug-in's settings file there. User-interface thread only.
#pragma once

#include "fw/propsheet.h"
#include "remote/syssettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fw {
class TPrinter;
}

// What the pages need from their surroundings.
struct TSetupContext {
    // The application's printer object (made on first request); none when there is none.
    std::function<fw::TPrinter*()> printer;
    // KORA.INI; the program's settings file when empty.
    std::string iniPath;
    // The document viewer's directory; none when it is not known (nothing written there).
    std::optional<std::string> viewerDirectory;
};

// "User": user name IDC_USER_NAME and account number IDC_ACCOUNT, both required.
class SystemUserDialog : public fw::TPropertyPage {
    Q_OBJECT
public:
    SystemUserDialog(TUserBlock& block, std::string title);
    bool canApply() override;

protected:
    void setupWindow() override;
};

// "Your company" and "Destination company": the six fields of an address block.
class SystemAddrDialog : public fw::TPropertyPage {
    Q_OBJECT
public:
    SystemAddrDialog(TAddressBlock& block, std::string title);

protected:
    void setupWindow() override;
};

// "Miscellaneous": the tips and notes directory IDC_TIPS_PATH, the beep check box IDC_BEEP,
// printer set-up IDC_PRINTER_SETUP. The directory must be one in which files can be created; it is
// stored with a trailing separator.
class SystemMiscDialog : public fw::TPropertyPage {
    Q_OBJECT
public:
    SystemMiscDialog(TMiscBlock& block, std::string title, std::function<fw::TPrinter*()> printer);
    bool canApply() override;
    void apply() override;

protected:
    void setupWindow() override;

private:
    TMiscBlock& m_block;
    int m_beep;
    std::function<fw::TPrinter*()> m_printer;
};

// The outcome of the tips path check.
enum class TipsPathCheck { Ok, TooLong, Invalid };
// Checks (and completes) a tips and notes directory: a path that is not empty and shorter than
// 259 characters gets a trailing '/' when it has none; a path that leaves no room for a file
// name of 12 characters within 259 is too long; a directory in which no file can be created
// (an empty path means the current directory) is invalid. The probe file is removed again.
TipsPathCheck CheckTipsPath(std::string& path);

// "Remote data": protocol IDC_PROTOCOL, host IDC_HOST, port IDC_PORT, defaults
// IDC_DEFAULT_SETTINGS.
class SystemApiDialog : public fw::TPropertyPage {
    Q_OBJECT
public:
    SystemApiDialog(TRemoteBlock& block, std::string title);

    static constexpr const char* DEFAULT_PROTOCOL = "ncacn_ip_tcp";
    static constexpr const char* DEFAULT_PORT = "1017";

protected:
    void setupWindow() override;
};

// The remote connection page's own exchange block: the two radio buttons and the combo box of
// dial-up entries with its selection text.
struct SystemRasDialogXfer {
    int useNetwork = 1; // radio IDC_MANUAL_CONNECTION
    int useDialUp = 0;  // radio IDC_DIAL_UP
    fw::ComboBoxData connection;

    // Filled from a stored dial-up entry and the service's phone-book entries.
    void Fill(const char* storedEntry, const std::vector<std::string>& entries);
    // The dial-up entry the choice stands for: empty with IDC_MANUAL_CONNECTION, else the selection
    // text (at most 254 characters).
    std::string Entry() const;
};

// "Remote connection": network (IDC_MANUAL_CONNECTION) or dial-up (IDC_DIAL_UP) and the entry
// IDC_DIAL_UP_ENTRY.
class SystemRasDialog : public fw::TPropertyPage {
    Q_OBJECT
public:
    SystemRasDialog(SystemRasDialogXfer& xfer, std::string title);

protected:
    void setupWindow() override;
};

// The phone-book entries of the dial-up service, in the order it lists them.
std::vector<std::string> DialUpEntries();

// The document viewer's directory, $XDG_DATA_HOME/tecora/reader/ (~/.local/share when the
// variable is not set), when that directory exists.
std::optional<std::string> ViewerDirectory();

// Builds the sheet over settings, shows it modally owned by owner and, when the user confirms
// it (OK, or Apply before Cancel), stores the choice of dial-up entry and saves the settings.
// Returns whether the settings were confirmed. A failed save is reported to the user.
bool RunSetup(QWidget* owner, TSystemSettings& settings, const TSetupContext& context);
