// Message boxes and modal dialogs through one entry. The application shows them with Qt; a
// test installs a responder that answers them without a window. Owners default to the main
// frame. Texts are CP-1252. The flag and result values are those of the classic message box.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace fw {

enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_TASKMODAL = 0x2000,
};

enum DialogResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

inline constexpr std::string_view kDefaultCaption = "Tecora";

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string text;
    std::string caption;
    unsigned type = MB_OK;
};

// Answers a message box instead of showing it; returns one of the DialogResult values.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
void setMessageBoxResponder(MessageBoxResponder responder);

// Answers a modal dialog instead of running it: the responder may fill the dialog's controls
// and returns the result the dialog ends with; none runs it for real.
using ModalResponder = std::function<std::optional<int>(QDialog&)>;
void setModalResponder(ModalResponder responder);

int messageBox(QWidget* owner, std::string_view text, std::string_view caption = kDefaultCaption,
               unsigned type = MB_OK);

// The text of string resource id (at most 255 characters).
int messageBoxId(QWidget* owner, unsigned id, std::string_view caption = kDefaultCaption,
                 unsigned type = MB_OK);

// Runs dialog modally (or lets the responder answer it) and returns its result.
int execModal(QDialog& dialog);

// The main frame: the default owner of boxes, the window of the wait cursor.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

} // namespace fw
