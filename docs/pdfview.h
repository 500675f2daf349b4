// TPdfView: the viewer's view of one document, as the plug-in places it inside the window that
// asked for it: a tool bar (previous and next page, the page number and count, zoom out, the
// zoom, zoom in, fit width, whole page, find), the pages (TPageArea) and a find bar (Ctrl+F;
// Enter and Shift+Enter or the buttons go to the next and previous hit, Escape closes it). The
// view owns its document and page worker; closing it deletes it. Go carries out the display
// modes of the plug-in's commands. User-interface thread only.
#pragma once

#include "docs/pagearea.h"
#include "docs/pdfdoc.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QToolButton;

namespace docs {

// The six location values "left,top,right,bottom,width,height": a rectangle in points from the
// top left of a page of width x height points, scaled to a page of pageSize. None unless all six
// are numbers and the page size is positive.
std::optional<QRectF> ParseLocation(std::string_view values, QSizeF pageSize);

class TPdfView : public QWidget {
    Q_OBJECT
public:
    TPdfView(std::unique_ptr<TPdfDocument> document, QWidget* parent = nullptr);
    ~TPdfView() override;

    // Shows page (0-based) in mode: MODE_PAGE keeps the zoom (a new view shows the page at its
    // size), MODE_FIT_PAGE fits the whole page, MODE_FIT_WIDTH the width, MODE_DESTINATION
    // highlights the location values of destination on the page (fitted to the width when the
    // view is new). A destination that is not a location is a named destination of the
    // document, which decides the page when the document has it. False, and nothing changes,
    // when the page is not in the document.
    bool Go(int page, char mode, const std::string& destination);

    TPdfDocument& Document() { return *m_document; }
    TPageWorker& Worker() { return *m_worker; }
    TPageArea& Area() { return *m_area; }

    // The find bar: shown with the text selected; a new text searches the whole document from
    // the current page on.
    void OpenFind();
    void CloseFind();
    bool FindOpen() const;
    void SetFindText(const QString& text);
    void FindNext(bool backwards = false);
    QString FindStatus() const;
    // Whether the worker still renders or searches.
    bool Busy() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the size of page now when the document does not know it yet.
    void knowSize(int page);
    void updatePage(int page);
    void updateZoom(double zoom);
    void updateFindStatus();

    std::unique_ptr<TPdfDocument> m_document;
    std::unique_ptr<TPageWorker> m_worker;
    TPageArea* m_area = nullptr;
    bool m_shown = false; // whether Go has shown a page yet
    QLineEdit* m_pageEdit = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_findStatus = nullptr;
    int m_search = 0;
    bool m_searchDone = true;
};

} // namespace docs
