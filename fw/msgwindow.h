// Hidden message windows and the copy-data message between windows of this program, in place
// of the window manager's FindWindow and SendMessage(WM_COPYDATA). A TMessageWindow is known
// under its class name and title for as long as it exists; FindMessageWindow looks it up anew
// each time (class names without regard to case, titles exactly) and gives a handle, which
// stays harmless after the window is gone: SendCopyData to it then answers 0, as a message to a
// destroyed window does. The receiver gets its own copy of the record's bytes, valid during the
// call only. Calls are synchronous; user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace fw {

// The copy-data record: a command number and a block of bytes.
struct CopyDataRecord {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// 0 stands for no window.
using WindowHandle = std::uint32_t;

class TMessageWindow {
public:
    TMessageWindow(std::string className, std::string title);
    virtual ~TMessageWindow();
    TMessageWindow(const TMessageWindow&) = delete;
    TMessageWindow& operator=(const TMessageWindow&) = delete;

    const std::string& ClassName() const { return m_className; }
    const std::string& Title() const { return m_title; }
    WindowHandle Handle() const { return m_handle; }

protected:
    // The reply to a copy-data message; sender is the window the message names (wParam), and
    // may be null.
    virtual std::intptr_t CopyData(QWidget* sender, const CopyDataRecord& record) = 0;

private:
    friend std::intptr_t SendCopyData(WindowHandle, QWidget*, const CopyDataRecord&);

    std::string m_className;
    std::string m_title;
    WindowHandle m_handle;
};

// The first window of that class and title made and not yet destroyed; 0 when none.
WindowHandle FindMessageWindow(std::string_view className, std::string_view title);

// Hands record to the window and returns its reply; 0 when the window no longer exists.
std::intptr_t SendCopyData(WindowHandle target, QWidget* sender, const CopyDataRecord& record);

} // namespace fw
