/*
 * Hosts the document viewer's view inside a plain widget and starts or stops the viewer itself.
 * ShowDocument packs a command, sends it to the plug-in's message window and takes a nonzero reply
 * as success; keys and size changes are then passed on to the child widget. LaunchViewer puts the
 * viewer's directory and plug-in file in place before it creates the plug-in object, which
 * g_plugin owns on behalf of all windows. Whether a viewer runs is judged by finding its message
 * window, not by g_plugin.
 */
#include "docs/pdflink.h"

#include "data/datamgr.h"
#include "docs/pluginmsg.h"
#include "docs/viewerplugin.h"
#include "fw/msgbox.h"
#include "fw/msgwindow.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <memory>

namespace docs {
namespace {

constexpr const char* PLUGIN_FILE = "PLUG_INS/QZLKOR32.API";
constexpr const char* PLUGIN_SECTION = "Plug-in";
// What the viewer writes as its plug-in file: the window it answers under.
constexpr const char* PLUGIN_FILE_TEXT = "; The plug-in of the program's document viewer\n"
                                         "[Plug-in]\n"
                                         "Class=TECORA_PI32_BY_QZL\n"
                                         "Title=EF\n";

std::unique_ptr<TViewerPlugin> g_plugin;

// $XDG_DATA_HOME/tecora/reader/ (~/.local/share without the variable); empty without a home.
std::string viewerHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is treated as if it were not set; with HOME=/home/u the base is
    // then /home/u/.local/share.
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0')
            return {};
        base = plat::joinPath(home, ".local/share");
    }
    return plat::joinPath(plat::joinPath(base, "tecora"), "reader/");
}

bool pluginFileIsOurs(const std::string& path) {
    if (!plat::fileExists(path))
        return false;
    plat::ProfileFile file(path);
    // Class is compared without regard to case, Title exactly. PLUGIN_FILE_TEXT has to pass this
    // same test, or LaunchViewer returns 2 right after writing it.
    return plat::equalsNoCase(file.readString(PLUGIN_SECTION, "Class"), PLUGIN_CLASS) &&
           file.readString(PLUGIN_SECTION, "Title") == PLUGIN_TITLE;
}

fw::WindowHandle pluginWindow() {
    return fw::FindMessageWindow(PLUGIN_CLASS, PLUGIN_TITLE);
}

} // namespace

TExternWindow::TExternWindow(QWidget* parent, TPathMonikerAbstract* pathSource)
    : QWidget(parent), m_pathSource(pathSource) {
    fw::setWindowClass(this, "pdfctl");
    setFocusPolicy(Qt::StrongFocus);
    setupWindow();
}

// Does not launch the viewer: that waits for setupWindow, so a path source given through
// SetPathSource before then is the one used.
TExternWindow::TExternWindow(QWidget* parent, int id) : QWidget(parent) {
    fw::setWindowClass(this, "pdfctl");
    if (id != 0)
        fw::setControlId(this, id);
    setFocusPolicy(Qt::StrongFocus);
}

TExternWindow::~TExternWindow() {
    // Done while the child still exists; QWidget's destructor deletes the children after this
    // body.
    CloseDocument();
}

void TExternWindow::setupWindow() {
    if (m_setUp)
        return;
    // Set before the launch, so a launch that fails is not tried again by a later call on this
    // window.
    m_setUp = true;
    if (!ViewerRunning())
        LaunchViewer(m_pathSource, this);
}

QWidget* TExternWindow::Child() const {
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // isHidden looks at the widget's own state and not at its parent's, so a view still counts
        // while this window itself is not on screen.
        if (w != nullptr && !w->isWindow() && !w->isHidden())
            return w;
    }
    return nullptr;
}

bool TExternWindow::HasDocument() const {
    return m_hasDocument;
}

int TExternWindow::ShowDocument(const char* file, int page, char mode, const char* destination) {
    fw::WaitCursor wait;
    // Looked up before the old document is closed, so when no viewer runs the window keeps the
    // document it has.
    const fw::WindowHandle viewer = pluginWindow();
    if (viewer == 0) {
        wait.restore();
        fw::messageBoxId(this, IDS_VIEWER_NOT_RUNNING);
        return 2;
    }
    const bool withFile = file != nullptr;
    std::optional<std::string> name;
    if (withFile) {
        // Closing comes first, so a file that is refused leaves the window without a document.
        CloseDocument();
        name = CommandName(file, destination);
    } else {
        if (!HasDocument())
            return 3;
        name = CommandName(nullptr, destination);
    }
    std::intptr_t reply = 0;
    // Without a name nothing is sent and reply stays 0, which takes the same path as a refusal by
    // the viewer.
    if (name) {
        const TPayload payload = PackPayload(page, mode, *name);
        // The record only points into payload, so payload has to live until SendCopyData returns.
        const fw::CopyDataRecord record{withFile ? CMD_OPEN : CMD_GOTO,
                                        static_cast<std::uint32_t>(payload.size()), payload.data()};
        reply = fw::SendCopyData(viewer, this, record);
    }
    if (reply != 0) {
        if (withFile)
            m_hasDocument = true;
        return 0;
    }
    wait.restore();
    fw::messageBoxId(this, withFile ? IDS_NOT_FOR_VIEWER : IDS_PAGE_NOT_FOUND);
    return withFile ? 1 : 3;
}

void TExternWindow::CloseDocument() {
    QWidget* child = Child();
    if (child != nullptr && HasDocument())
        child->close();
    m_hasDocument = false;
}

bool TExternWindow::CanClose() {
    CloseDocument();
    return true;
}

void TExternWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QWidget* child = Child();
    if (child != nullptr && HasDocument())
        child->resize(size());
}

bool TExternWindow::forwardKey(QKeyEvent* event) {
    if (m_forwarding) {
        // The child did not want the key it was sent and Qt hands it back: the key itself is
        // handled as usual once the sending is done.
        event->accept();
        return true;
    }
    QWidget* child = Child();
    if (child == nullptr)
        return false;
    if (!HasDocument()) {
        event->accept(); // dropped
        return true;
    }
    // The child gets a copy, so its accepting or ignoring the key does not change the original
    // event, which the callers hand to QWidget afterwards.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                   event->isAutoRepeat(), static_cast<quint16>(event->count()));
    m_forwarding = true;
    QCoreApplication::sendEvent(child, &copy);
    m_forwarding = false;
    return false;
}

void TExternWindow::keyPressEvent(QKeyEvent* event) {
    if (!forwardKey(event))
        QWidget::keyPressEvent(event);
}

void TExternWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!forwardKey(event))
        QWidget::keyReleaseEvent(event);
}

void TExternWindow::closeEvent(QCloseEvent* event) {
    CloseDocument();
    QWidget::closeEvent(event);
}

bool ViewerRunning() {
    return pluginWindow() != 0;
}

std::optional<TViewerPath> AcrobatPath() {
    const std::string directory = viewerHome();
    if (directory.empty() || !plat::directoryExists(directory))
        return std::nullopt;
    TViewerPath path;
    path.directory = directory;
    // Without an application object program stays empty and only the directory is filled in.
    if (QCoreApplication::instance() != nullptr)
        path.program = QCoreApplication::applicationFilePath().toStdString();
    return path;
}

int LaunchViewer(TPathMonikerAbstract* pathSource, QWidget* owner) {
    if (ViewerRunning())
        return 0;
    // The viewer is part of the program: installing it makes its directory and writes its
    // plug-in file, for which nothing need be asked; only a disc of the data set must be there.
    bool haveDisc = false;
    // Remembers a success but not a failure: when directory and plug-in file are both missing, the
    // disc found for the first step also serves the second. A null path source counts as no disc.
    auto needDisc = [&] {
        if (!haveDisc && pathSource != nullptr) {
            char root[260];
            haveDisc = pathSource->GetPath(root, sizeof root);
        }
        return haveDisc;
    };
    const std::string directory = viewerHome();
    if (directory.empty() || !plat::directoryExists(directory)) {
        // The order of the tests matters: without a home the path source is not asked for a disc,
        // and nothing is created before a disc is there.
        if (directory.empty() || !needDisc() ||
            !plat::makeDirectories(plat::joinPath(directory, "PLUG_INS"))) {
            fw::messageBoxId(owner, IDS_VIEWER_NOT_LAUNCHED, fw::kDefaultCaption,
                             fw::MB_OK | fw::MB_ICONWARNING);
            return 1;
        }
    }
    const std::string plugin = plat::joinPath(directory, PLUGIN_FILE);
    if (!pluginFileIsOurs(plugin)) {
        if (!needDisc())
            return 1;
        plat::makeDirectories(plat::joinPath(directory, "PLUG_INS"));
        plat::writeFileAtomically(plugin, PLUGIN_FILE_TEXT); // checked by the start below
    }
    // The file is read back from disk, so a directory or file that could not be written above ends
    // here as 2.
    if (!pluginFileIsOurs(plugin))
        return 2;
    g_plugin = std::make_unique<TViewerPlugin>(directory);
    return 0;
}

void StopViewer() {
    g_plugin.reset();
}

void RegisterExternWindowClass() {
    if (fw::isControlClassRegistered("pdfctl"))
        return;
    fw::registerControlClass("pdfctl", [](QWidget* parent, const fw::DlgItemTemplate& item) {
        return new TExternWindow(parent, item.id);
    });
}

} // namespace docs
