// TPageArea: the scrolled pages of one document, one under the other, at a zoom or fitted to
// the width or to the whole page. Pages are rendered on demand by the page worker (the visible
// ones first, then their neighbours) and drawn from its bounded cache; while a page renders, a
// cached image of it at another zoom stands in, so a page turn or a zoom never freezes the
// window. On the pages it marks a highlighted area (a destination), the hits of a search, a
// text selection and the marks a caller sets (several places of one page). It can hold the words
// of pages with their places (read by the worker when asked), and then tells which word a click
// of the mouse (a press and release without a drag) was on. Geometry is in device-independent
// pixels of the viewport; places on a page are in points from the page's top left. The document and
// worker belong to the owner (the view) and must outlive the area. User-interface thread only.
#pragma once

#include "docs/pageworker.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPdfSelection>
#include <QPointF>
#include <QRectF>

#include <map>
#include <optional>

namespace docs {

// A text of the string table, for the viewer's widgets.
QString ViewText(unsigned id);

class TPageArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };
    static constexpr int MARGIN = 8; // around the pages and between them
    static constexpr double MIN_ZOOM = 0.1;
    static constexpr double MAX_ZOOM = 8.0;

    TPageArea(TPdfDocument& document, TPageWorker& worker, QWidget* parent = nullptr);

    int PageCount() const { return m_document.PageCount(); }
    // Lays the pages out again after the document has learnt page sizes; the place shown stays.
    void UpdateSizes();
    // The page the user is on: the one last gone to while the view has not moved, else the
    // page under the middle of the viewport.
    int CurrentPage() const;
    // Shows page with its top at the top of the viewport (as far as scrolling allows).
    void GoToPage(int page);
    void NextPage() { GoToPage(CurrentPage() + 1); }
    void PreviousPage() { GoToPage(CurrentPage() - 1); }

    // 1.0 shows a point as 1/72 inch of the screen.
    double Zoom() const { return m_zoom; }
    Fit FitMode() const { return m_fit; }
    void SetZoom(double zoom); // ends fitting
    void SetFit(Fit fit);
    void ZoomIn();
    void ZoomOut();

    // Marks area (points) of page and scrolls it into the middle of the viewport.
    void ShowArea(int page, const QRectF& area);
    void ClearHighlight();
    std::optional<std::pair<int, QRectF>> Highlight() const { return m_highlight; }
    // Scrolls so that the point (points) of page is at the top left of the viewport, as far
    // as scrolling allows.
    void ShowPoint(int page, QPointF point);

    // Search hits, as the worker finds them, and their places, which the area asks the worker
    // for once a page with hits is shown or one of its hits becomes current. The current hit is
    // drawn apart and kept in view. search is the worker's number of the search the hits are of.
    void ClearHits(int search = 0);
    void AddHits(int page, const QList<TTextHit>& hits);
    void PlaceHits(int page, const QList<QRectF>& places);
    int HitCount() const;
    // The number (from 0, in page order) of the current hit, -1 for none.
    int CurrentHitIndex() const;
    // The page of the current hit and its place (empty until the worker has placed it).
    std::optional<std::pair<int, QRectF>> CurrentHit() const;
    // Makes the next (or previous) hit current, round the document; false without hits.
    bool NextHit(bool backwards);
    // Makes the first hit at or after the current page current (when none is yet).
    void EnsureCurrentHit();

    // Marks places (points) of page, drawn apart from the other marks; when none of them is in
    // view, the first is scrolled into the middle. An empty list clears the marks.
    void SetMarks(int page, const QList<QRectF>& places);
    void ClearMarks();
    int MarksPage() const { return m_marksPage; } // -1 without marks
    const QList<QRectF>& Marks() const { return m_marks; }

    // Asks the worker for the words of page; WordsKnown tells when the area holds them.
    void ReadWords(int page);
    // The words of page the area holds, or null while they are not read.
    const QList<TPageWord>* Words(int page) const;
    // The word at a point (points) of page, of the words held; an empty text when none.
    QString WordAt(int page, QPointF point) const;

    // Selects the text of page between two points (points); Copy puts it on the clipboard.
    void SelectText(int page, QPointF from, QPointF to);
    void SelectPage(int page);
    void ClearSelection();
    QString SelectedText() const;
    void Copy() const;

    // Where a page is in the viewport, and a place of a page (points) in viewport pixels.
    QRectF PageRect(int page) const;
    QRectF ToViewport(int page, const QRectF& area) const;
    // The page under a viewport point and the point on it (points); -1 for none.
    int PageAt(QPointF viewportPoint, QPointF* pagePoint = nullptr) const;

    // Handles the navigation and zoom keys; false for other keys.
    bool HandleKey(QKeyEvent* event);

Q_SIGNALS:
    void PageChanged(int page);
    void ZoomChanged(double zoom);
    void FindRequested();
    // The words of page are held now.
    void WordsKnown(int page);
    // A click on a word of a page whose words are held.
    void WordClicked(int page, const QString& word);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double pixelsPerPoint() const;
    double fitZoom(Fit fit) const;
    void layoutPages();
    void applyZoom(double zoom, std::optional<QPointF> anchor);
    QSize renderSize(int page) const;
    void askForRenders(int first, int last);
    void scrollToShow(const QRectF& viewportRect);
    QPointF snapToText(int page, QPointF point);
    void reportPage();

    TPdfDocument& m_document;
    TPageWorker& m_worker;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    std::vector<double> m_tops;  // page tops in content pixels
    std::vector<QSizeF> m_sizes; // page sizes in pixels
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    int m_goneTo = -1; // the page gone to, while the view has not moved
    int m_reportedPage = -1;
    std::optional<std::pair<int, QRectF>> m_highlight;
    struct PageHits {
        QList<TTextHit> hits;
        QList<QRectF> places; // empty until placed
        bool asked = false;   // the worker was asked to place them
    };
    void askPlaces(int page, PageHits& hits);
    void showCurrentHit();

    std::map<int, PageHits> m_hits;
    int m_hitSearch = 0;
    std::optional<std::pair<int, int>> m_currentHit; // page, index on the page
    bool m_showHitWhenPlaced = false;
    int m_selectionPage = -1;
    std::optional<QPdfSelection> m_selection;
    std::vector<QRectF> m_lines; // the runs of text of page m_linesPage
    int m_linesPage = -1;
    QPointF m_dragFrom;
    bool m_dragging = false;
    bool m_dragMoved = false; // the mouse moved beyond a click since the press
    QPointF m_pressAt;        // viewport pixels
    int m_marksPage = -1;
    QList<QRectF> m_marks;
    std::map<int, QList<TPageWord>> m_words;
};

} // namespace docs
