// TCompoundViewer: the page that shows one document of the data set, a service manual beside its
// folding table of contents or any other document alone. The outline (TTOCFile, owned) is shown
// in a pane on the left when the document has one; the document pane is a TExternWindow. The
// shell makes a viewer for every document it opens and takes it as a transient page: it is
// destroyed when it leaves the page stack and never activated. A go-to asked before the viewer
// is first shown waits and is carried out when the document is opened. While the viewer is
// shown, the document's key is the current annotation item.
// The data manager and its tables must outlive the viewer. User-interface thread only.
#pragma once

#include "docs/icsearch.h"
#include "fw/command.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QSplitter;
class TPathMonikerAbstract;
class TableComploc;

namespace docs {

class TExternWindow;
class TLocalTocViewer;
class TTOCFile;

class TCompoundViewer : public QWidget, public fw::CommandTarget {
    Q_OBJECT
public:
    // The longest destination kept for a go-to (a component's location values fit whole).
    static constexpr std::size_t DESTINATION_SIZE = icsearch::DESTINATION_SIZE;
    // The outline pane's share of the width when it is opened again (command 3003).
    static constexpr double OUTLINE_SHARE = 0.3;

    struct Document {
        std::string file;        // the local file name or the remote name ":1:<disc>:<path>"
        std::string title;       // the window's caption: the page title in the title band
        std::string key;         // the document's key, the annotation item (11 characters)
        char annotationKind = 0; // the notes' item kind, '0'-'9'; 0 for none
        bool componentSearch = false;
    };

    // outline may be null. pathSource (for the document pane) and components (the component
    // search of command 4021) are not owned and must outlive the viewer; components may be
    // null where no search is offered.
    TCompoundViewer(QWidget* parent, Document document, std::unique_ptr<TTOCFile> outline,
                    TPathMonikerAbstract* pathSource, TableComploc* components);
    ~TCompoundViewer() override;
    TCompoundViewer(const TCompoundViewer&) = delete;
    TCompoundViewer& operator=(const TCompoundViewer&) = delete;

    // Goes to page (1-based) with mode (0, 'a', 'e', ':') and destination (may be null). Before
    // the document is open the request is kept (the destination cut to DESTINATION_SIZE - 1).
    void GoTo(int page, char mode, const char* destination);
    // Selects, in the outline, the last entry whose page is at most page, without going there.
    void SelectPageEntry(int page);
    // Finds text (Qt's text) in the document with the view's find bar, every hit marked, from
    // the page shown on: at once when the document is open, else once it is opened (after a
    // go-to kept for then). Empty: nothing.
    void Find(const QString& text);

    const Document& Doc() const { return m_document; }
    TTOCFile* Outline() const { return m_outline.get(); }
    TLocalTocViewer* OutlinePane() const { return m_outlinePane; }
    TExternWindow& DocumentPane() const { return *m_documentPane; }
    bool OutlineOpen() const;
    // Whether the document has been opened (the viewer was shown once).
    bool Opened() const { return !m_firstEnable; }

    // Who takes "Parts info/Shopping list..." (3010) for this viewer; without one it beeps.
    using OrderHandler = std::function<void(QWidget* owner)>;
    static void SetOrderHandler(OrderHandler handler);

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void FirstEnable();
    void ToggleOutline();
    void SearchComponent();
    void PublishKey();

    Document m_document;
    std::unique_ptr<TTOCFile> m_outline;
    TableComploc* m_components;
    QSplitter* m_splitter;
    TLocalTocViewer* m_outlinePane = nullptr;
    TExternWindow* m_documentPane;
    bool m_firstEnable = true;
    struct Pending {
        bool pending = false;
        int page = 0; // 0-based
        char mode = 0;
        std::string destination;
    } m_pending;
    QString m_pendingFind;
};

} // namespace docs
