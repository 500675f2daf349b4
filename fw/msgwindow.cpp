#include "fw/msgwindow.h"

#include "plat/util.h"

#include <cstring>
#include <map>
#include <vector>

namespace fw {
namespace {

// Live windows by handle; handles are never given out twice in a run. The map is never
// destroyed: a window held by a static object may go away after every function-local
// static of this file, and must still find the map it unregisters from.
std::map<WindowHandle, TMessageWindow*>& windows() {
    static auto* live = new std::map<WindowHandle, TMessageWindow*>;
    return *live;
}

WindowHandle g_lastHandle = 0;

} // namespace

TMessageWindow::TMessageWindow(std::string className, std::string title)
    : m_className(std::move(className)), m_title(std::move(title)), m_handle(++g_lastHandle) {
    windows()[m_handle] = this;
}

TMessageWindow::~TMessageWindow() {
    windows().erase(m_handle);
}

WindowHandle FindMessageWindow(std::string_view className, std::string_view title) {
    for (const auto& [handle, window] : windows())
        if (plat::equalsNoCase(window->ClassName(), className) && window->Title() == title)
            return handle;
    return 0;
}

std::intptr_t SendCopyData(WindowHandle target, QWidget* sender, const CopyDataRecord& record) {
    auto it = windows().find(target);
    if (it == windows().end())
        return 0;
    // The receiver works on its own copy, as across the boundary of two programs.
    std::vector<unsigned char> copy(record.cbData);
    if (record.cbData > 0 && record.lpData != nullptr)
        std::memcpy(copy.data(), record.lpData, record.cbData);
    CopyDataRecord delivered{record.dwData, record.cbData,
                             record.cbData > 0 ? copy.data() : nullptr};
    return it->second->CopyData(sender, delivered);
}

} // namespace fw
