// The link to the document viewer. Every place that shows PDF documents holds a TExternWindow
// (window class "pdfctl": dialogs place it from their templates, the compound viewer and the
// help make it as a plain child of any parent); its only content is the viewer's view of the
// document, which the viewer's plug-in places as its child. The window talks to the plug-in
// only across the message boundary: the plug-in's hidden window is looked up anew for every
// command and sent the 265-byte payload of docs/pluginmsg.h.
//
//   int ShowDocument(file, page, mode, destination)
//       file: a local file name or a remote name ":1:<disc>:<path>"; none (null) goes to a page
//       of the document shown. page 0-based; mode 0 (the page), 'a' (whole page fitted), 'e'
//       (fitted to the width), ':' (destination: "l,t,r,b,w,h" location values highlighted on
//       the page); destination none or a text (a location, or a named destination of the PDF).
//       0 shown; 1 the viewer refused the file (message IDS_NOT_FOR_VIEWER: not a PDF it can
//       show, the page is not in it, a file name over 259 characters, a lost server);
//       2 the viewer is not running (IDS_VIEWER_NOT_RUNNING); 3 no document shown in this window
//       (no message) or the page is not in it (IDS_PAGE_NOT_FOUND).
//   CloseDocument()   closes the view the window shows, if any.
//   HasDocument()     whether this window shows a document.
//   ViewerRunning()   whether the plug-in's window exists.
//   AcrobatPath()     the viewer's program and directory ($XDG_DATA_HOME/tecora/reader/), or
//                     none while the directory does not exist.
//   LaunchViewer(path source, owner)  installs the viewer when its directory or plug-in file
//       is missing (only while the path source gives a disc) and starts it: 0 started (or
//       running already); 1 not started (no viewer directory and no disc: IDS_VIEWER_NOT_LAUNCHED;
//       plug-in file missing and no disc: no message); 2 the start failed (the plug-in file is
//       not the viewer's).
//   StopViewer()      ends the viewer (views shown stay until their windows close them).
//
// Messages are the application's message boxes, owned by the window (or the owner given).
// User-interface thread only.
#pragma once

#include "fw/ctlfactory.h"

#include <QWidget>

#include <optional>
#include <string>

class TPathMonikerAbstract;

namespace docs {

struct TViewerPath {
    std::string program;   // the program that shows the documents (this one)
    std::string directory; // ends with '/'; PLUG_INS/ below it holds the plug-in's files
};

class TExternWindow : public QWidget, public fw::TemplateControl {
    Q_OBJECT
public:
    // A plain child window; set up at once (the viewer is launched when it is not running).
    // pathSource may be null; it is not owned and must outlive the window.
    TExternWindow(QWidget* parent, TPathMonikerAbstract* pathSource);
    // A window for control id of a dialog template; the dialog sets it up.
    explicit TExternWindow(QWidget* parent = nullptr, int id = 0);
    ~TExternWindow() override;

    void SetPathSource(TPathMonikerAbstract* pathSource) { m_pathSource = pathSource; }

    int ShowDocument(const char* file, int page, char mode, const char* destination);
    void CloseDocument();
    bool HasDocument() const;
    // CloseDocument, then yes.
    bool CanClose();

    // The viewer's view shown in the window (its child), or null.
    QWidget* Child() const;

    void applyTemplate(const fw::DlgItemTemplate&) override {}
    void setupWindow() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // True when the key went to the child or was dropped.
    bool forwardKey(QKeyEvent* event);

    TPathMonikerAbstract* m_pathSource = nullptr;
    bool m_setUp = false;
    // Whether this window's view shows a document. Each window keeps its own: a count shared by
    // all windows would let one window's document pass for another's.
    bool m_hasDocument = false;
    bool m_forwarding = false;
};

bool ViewerRunning();
std::optional<TViewerPath> AcrobatPath();
int LaunchViewer(TPathMonikerAbstract* pathSource, QWidget* owner);
void StopViewer();

// Registers window class "pdfctl" with the dialog framework (once; later calls do nothing).
void RegisterExternWindowClass();

} // namespace docs
