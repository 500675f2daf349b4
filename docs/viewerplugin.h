// The viewer's plug-in: the hidden message window (class "TECORA_PI32_BY_QZL", title "EF") that
// takes the link's commands across the message boundary, as an outside viewer's plug-in would.
// It parses each command's payload, opens the document it names (a local file, or a remote name
// ":1:<disc>:<path>" read from the server of its settings file PLUG_INS/QZLKOR32.INI in the
// viewer's directory, read anew for every open) and shows it in a TPdfView placed as the child of
// the window the command names. The reply is 1 when the command was carried out, 0 otherwise.
// A remote open runs on a helper thread while the interface goes on painting; a command that
// arrives meanwhile is refused. User-interface thread only.
#pragma once

#include "docs/docsource.h"
#include "docs/pdfdoc.h"
#include "docs/pluginmsg.h"
#include "fw/msgwindow.h"

#include <memory>
#include <string>

class QWidget;

namespace docs {

class TPdfView;

constexpr const char* PLUGIN_CLASS = "TECORA_PI32_BY_QZL";
constexpr const char* PLUGIN_TITLE = "EF";

class TViewerPlugin : public fw::TMessageWindow {
public:
    // directory: the viewer's directory, ending with '/'.
    explicit TViewerPlugin(std::string directory);
    ~TViewerPlugin() override;

    // The plug-in running now, or null.
    static TViewerPlugin* Instance();

    // The plug-in's view that window shows, or null.
    static TPdfView* ViewOf(const QWidget* window);

    // How remote documents are read (tests shorten the time bounds).
    void SetRemoteOptions(const TRemoteOptions& options) { m_remote = options; }
    const std::string& Directory() const { return m_directory; }

protected:
    std::intptr_t CopyData(QWidget* sender, const fw::CopyDataRecord& record) override;

private:
    std::intptr_t open(QWidget* sender, const TPluginCommand& command);
    std::intptr_t go(QWidget* sender, const TPluginCommand& command);
    std::unique_ptr<TPdfDocument> load(const std::string& file);

    std::string m_directory;
    TRemoteOptions m_remote;
    bool m_busy = false;
};

} // namespace docs
