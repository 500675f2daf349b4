/*
 * Carries out the plug-in's open and go-to commands and answers 1 for success, 0 otherwise.
 * CopyData parses the payload and hands it to open, which loads a document and puts a new view
 * into the sender's window, or to go, which moves the view already there. Remote documents load on
 * a helper thread while a nested event loop keeps the interface painting, so other events can run
 * in the middle of open; m_busy and the guarded window pointer exist for that.
 */
#include "docs/viewerplugin.h"

#include "docs/pdfview.h"
#include "plat/paths.h"
#include "plat/util.h"

#include <QEventLoop>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <thread>

namespace docs {
namespace {

bool isFile(const std::string& path) {
    return plat::fileExists(path);
}

// Runs work on a helper thread; meanwhile the interface thread paints and runs its timers but
// takes no input, so that nothing the user does can start another command.
template <typename Work> void runAside(Work&& work) {
    QEventLoop loop;
    std::thread helper([&] {
        work();
        // Queued to the loop's own thread, so that work finishing before exec starts still ends
        // the loop; a direct quit at that moment would be lost. The join below keeps loop and the
        // captured references alive until the helper is done.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    helper.join();
}

TViewerPlugin* g_instance = nullptr;

} // namespace

TViewerPlugin::TViewerPlugin(std::string directory)
    : fw::TMessageWindow(PLUGIN_CLASS, PLUGIN_TITLE), m_directory(std::move(directory)) {
    g_instance = this;
}

TViewerPlugin::~TViewerPlugin() {
    // A later plug-in object may have taken over the pointer, which must then stay.
    if (g_instance == this)
        g_instance = nullptr;
}

TViewerPlugin* TViewerPlugin::Instance() {
    return g_instance;
}

TPdfView* TViewerPlugin::ViewOf(const QWidget* window) {
    if (window == nullptr)
        return nullptr;
    for (QObject* child : window->children()) {
        auto* view = qobject_cast<TPdfView*>(child);
        // Skips a view that was closed but is still a child awaiting deletion. isHidden, unlike
        // !isVisible, does not reject a view merely because its window is not showing.
        if (view != nullptr && !view->isHidden())
            return view;
    }
    return nullptr;
}

std::intptr_t TViewerPlugin::CopyData(QWidget* sender, const fw::CopyDataRecord& record) {
    // A command that arrives during the nested loop of a remote load is answered 0 at once.
    if (m_busy)
        return 0;
    std::optional<TPluginCommand> command = ParsePayload(record.lpData, record.cbData);
    if (!command || sender == nullptr)
        return 0;
    m_busy = true;
    std::intptr_t reply = 0;
    if (record.dwData == CMD_OPEN)
        reply = open(sender, *command);
    else if (record.dwData == CMD_GOTO)
        reply = go(sender, *command);
    m_busy = false;
    return reply;
}

std::unique_ptr<TPdfDocument> TViewerPlugin::load(const std::string& file) {
    int disc = 0;
    std::string relative;
    if (ParseRemoteName(file, disc, relative)) {
        std::optional<TServerAddress> server =
            ReadServerSettings(plat::joinPath(m_directory, "PLUG_INS/QZLKOR32.INI"));
        if (!server)
            return nullptr;
        std::unique_ptr<TPdfDocument> document;
        // Copied on the interface thread, so the helper does not read the member.
        const TRemoteOptions options = m_remote;
        runAside([&] {
            std::unique_ptr<TRemoteDocument> source =
                TRemoteDocument::Open(*server, file, options, nullptr);
            if (source != nullptr)
                document = TPdfDocument::Open(std::move(source));
        });
        return document;
    }
    std::unique_ptr<TByteSource> source = OpenLocalFile(file);
    if (source == nullptr)
        source = OpenLocalFile(plat::localName(file));
    return TPdfDocument::Open(std::move(source));
}

std::intptr_t TViewerPlugin::open(QWidget* sender, const TPluginCommand& command) {
    const TTarget target = SplitOpenName(command.name, isFile);
    if (target.file.empty())
        return 0;
    QPointer<QWidget> window(sender);
    std::unique_ptr<TPdfDocument> document = load(target.file);
    // The sender's window may have been destroyed during the load, which sets the QPointer to
    // null. The old view is closed only after this check, so a failed load leaves it in place.
    if (document == nullptr || window == nullptr)
        return 0;
    if (TPdfView* old = ViewOf(window))
        old->close();
    auto* view = new TPdfView(std::move(document), window);
    view->setGeometry(window->rect());
    // Lays out the new view at once, so that its parts have their sizes before Go fits a page to
    // them.
    view->layout()->activate();
    view->show();
    if (!view->Go(command.page, command.mode, target.destination)) {
        view->close();
        return 0;
    }
    return 1;
}

std::intptr_t TViewerPlugin::go(QWidget* sender, const TPluginCommand& command) {
    TPdfView* view = ViewOf(sender);
    if (view == nullptr)
        return 0;
    return view->Go(command.page, command.mode, SplitGotoName(command.name)) ? 1 : 0;
}

} // namespace docs
