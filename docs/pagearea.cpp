/*
 * Shows the pages of a PDF document stacked in one scrolled column, with selection, search hits,
 * marks and a highlight drawn over them. Layout turns page sizes in points into pixel positions in
 * the content; the scroll bars then give the place in the viewport, and painting, hit testing and
 * jumps share that mapping. Painting drives the worker: it draws the image at hand, then asks for
 * the pages in view and their neighbours, and a finished page causes a repaint. Scrolling forgets
 * the page last jumped to, so jumps record it after moving the bars.
 */
#include "docs/pagearea.h"

#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"
#include "resources/ids.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace docs {
namespace {

// Must stay in ascending order: ZoomIn takes the first step above the zoom, ZoomOut the last one
// below it.
constexpr double ZOOM_STEPS[] = {0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25,
                                 1.5, 1.75, 2.0,  2.5, 3.0,  4.0,  5.0, 6.4, 8.0};
constexpr int KEY_STEP = 40; // pixels of an arrow key, and the overlap of a page key

const QColor BACKGROUND(128, 128, 128);
// The fills drawn over a page have an alpha below 255, so that the text under them stays readable.
const QColor HIT(255, 225, 0, 110);
const QColor CURRENT_HIT(255, 120, 0, 150);
const QColor HIGHLIGHT_FILL(255, 0, 0, 45);
const QColor HIGHLIGHT_EDGE(220, 0, 0);
const QColor SELECTION(0, 110, 220, 80);
const QColor MARK_FILL(0, 170, 60, 70);
const QColor MARK_EDGE(0, 140, 40);
// A press and release closer than this (pixels) is a click, not a drag.
constexpr double CLICK_SLOP = 4;

} // namespace

TPageArea::TPageArea(TPdfDocument& document, TPageWorker& worker, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document), m_worker(worker) {
    // Kept on so that the viewport's width, and with it a zoom fitted to the width, does not
    // change when the content's height does.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Promises Qt that a paint covers the whole viewport; paintEvent keeps this by filling the
    // background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_worker, &TPageWorker::Rendered, viewport(), [this](int) { viewport()->update(); });
    // The words are stored before the signal goes out, so a receiver can call Words or WordAt at
    // once.
    connect(&m_worker, &TPageWorker::WordsRead, this, [this](int page, QList<TPageWord> words) {
        m_words[page] = std::move(words);
        Q_EMIT WordsKnown(page);
    });
    layoutPages();
}

// A point is 1/72 inch: at 96 dpi and zoom 1.5 this gives 2 pixels per point, and a page 595
// points wide takes 1190 pixels. The vertical resolution serves both axes, which keeps the page's
// proportions.
double TPageArea::pixelsPerPoint() const {
    return m_zoom * logicalDpiY() / 72.0;
}

// Must run after a change of zoom, page sizes or viewport size, before positions are used again.
// setRange may clamp a scroll value and so reach scrollContentsBy, which clears m_goneTo; callers
// that still need that page save it first.
void TPageArea::layoutPages() {
    const double ppp = pixelsPerPoint();
    const int n = m_document.PageCount();
    m_tops.resize(static_cast<std::size_t>(n));
    m_sizes.resize(static_cast<std::size_t>(n));
    double y = MARGIN;
    double widest = 0;
    for (int i = 0; i < n; ++i) {
        const QSizeF pts = m_document.PageSize(i);
        const QSizeF px(std::round(pts.width() * ppp), std::round(pts.height() * ppp));
        m_sizes[static_cast<std::size_t>(i)] = px;
        m_tops[static_cast<std::size_t>(i)] = y;
        y += px.height() + MARGIN;
        widest = std::max(widest, px.width());
    }
    m_contentWidth = widest + 2 * MARGIN;
    m_contentHeight = y;
    const QSize view = viewport()->size();
    // At the end of the range the margin below the last page meets the viewport's lower edge.
    // Content shorter than the view gives a maximum of 0.
    verticalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(m_contentHeight)) - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - KEY_STEP));
    verticalScrollBar()->setSingleStep(KEY_STEP);
    horizontalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(m_contentWidth)) - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - KEY_STEP));
    horizontalScrollBar()->setSingleStep(KEY_STEP);
    viewport()->update();
}

void TPageArea::UpdateSizes() {
    // The current page keeps its place in the viewport; pages before it may have moved it.
    const int page = CurrentPage();
    // Saved because the new layout and the scrolling below can clear it.
    const int gone = m_goneTo;
    const int v = verticalScrollBar()->value(), h = horizontalScrollBar()->value();
    // PageRect subtracts the scroll values; adding them back gives a place that does not depend on
    // scrolling. If the pages above grow by 150 pixels in all, a scroll value of 2100 becomes 2250
    // and the page stays put on the screen.
    const QRectF before = PageRect(page).translated(h, v); // in the content
    layoutPages();
    const QRectF after =
        PageRect(page).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    verticalScrollBar()->setValue(v + static_cast<int>(std::lround(after.top() - before.top())));
    horizontalScrollBar()->setValue(h +
                                    static_cast<int>(std::lround(after.left() - before.left())));
    if (gone >= 0)
        m_goneTo = gone;
    reportPage();
}

// The result is in viewport pixels, and empty for a page out of range. A page is centred in the
// content or in the viewport, whichever is wider, and in the content it does not start left of the
// margin.
QRectF TPageArea::PageRect(int page) const {
    if (page < 0 || page >= PageCount())
        return {};
    const QSizeF size = m_sizes[static_cast<std::size_t>(page)];
    const double span = std::max(m_contentWidth, static_cast<double>(viewport()->width()));
    const double left = std::max<double>(MARGIN, std::floor((span - size.width()) / 2));
    return QRectF(left - horizontalScrollBar()->value(),
                  m_tops[static_cast<std::size_t>(page)] - verticalScrollBar()->value(),
                  size.width(), size.height());
}

// The area is in points from the page's top left corner, with y growing downwards. The result is
// good only until the next scroll or layout, so callers compute it after GoToPage.
QRectF TPageArea::ToViewport(int page, const QRectF& area) const {
    const QRectF r = PageRect(page);
    const double ppp = pixelsPerPoint();
    return QRectF(r.left() + area.left() * ppp, r.top() + area.top() * ppp, area.width() * ppp,
                  area.height() * ppp);
}

// Takes the last page that starts at or above the point, then checks that the point is really on
// it. With tops at 10, 510 and 1010, a content y of 600 finds page 1; a point in a gap or beside
// the page gives -1 and leaves pagePoint untouched.
int TPageArea::PageAt(QPointF point, QPointF* pagePoint) const {
    const double y = point.y() + verticalScrollBar()->value();
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (it == m_tops.begin())
        return -1;
    const int page = static_cast<int>(it - m_tops.begin()) - 1;
    const QRectF r = PageRect(page);
    if (!r.contains(point))
        return -1;
    if (pagePoint != nullptr) {
        const double ppp = pixelsPerPoint();
        *pagePoint = QPointF((point.x() - r.left()) / ppp, (point.y() - r.top()) / ppp);
    }
    return page;
}

// A page jumped to counts as current until the next scroll, even if it cannot reach the middle of
// the view, as with a short last page. Otherwise it is the page at the middle of the viewport,
// where a gap belongs to the page above it.
int TPageArea::CurrentPage() const {
    if (m_goneTo >= 0)
        return m_goneTo;
    if (m_tops.empty())
        return 0;
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), middle);
    int page = it == m_tops.begin() ? 0 : static_cast<int>(it - m_tops.begin()) - 1;
    return std::clamp(page, 0, PageCount() - 1);
}

// Called freely after anything that may change the current page; m_reportedPage keeps repeated
// calls from sending the signal again.
void TPageArea::reportPage() {
    const int page = CurrentPage();
    if (page != m_reportedPage) {
        m_reportedPage = page;
        Q_EMIT PageChanged(page);
    }
}

void TPageArea::GoToPage(int page) {
    if (PageCount() == 0)
        return;
    page = std::clamp(page, 0, PageCount() - 1);
    verticalScrollBar()->setValue(static_cast<int>(m_tops[static_cast<std::size_t>(page)]) -
                                  MARGIN);
    // Across, the page is in the middle, or at the left when it is wider than the view.
    const QRectF r = PageRect(page);
    const double across = std::max<double>(MARGIN, (viewport()->width() - r.width()) / 2);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(std::lround(r.left() - across)));
    // Set after both bars have moved, because a changed scroll value runs scrollContentsBy, which
    // clears it.
    m_goneTo = page;
    reportPage();
}

// Runs for scrolling by the user and by this class alike, so it ends the state in which a page
// jumped to counts as current. The whole viewport is repainted rather than shifted.
void TPageArea::scrollContentsBy(int, int) {
    m_goneTo = -1;
    viewport()->update();
    reportPage();
}

// With 1000 by 800 pixels left inside the margins at 96 dpi, a page of 595 by 842 points gives
// 1.26 by width and 0.71 by height; Fit::Page takes the smaller. A page without a size keeps the
// present zoom, and a viewport smaller than the margins ends at MIN_ZOOM.
double TPageArea::fitZoom(Fit fit) const {
    const QSizeF pts = m_document.PageSize(CurrentPage());
    if (pts.isEmpty())
        return m_zoom;
    const double unit = logicalDpiY() / 72.0;
    const double byWidth = (viewport()->width() - 2.0 * MARGIN) / (pts.width() * unit);
    const double byHeight = (viewport()->height() - 2.0 * MARGIN) / (pts.height() * unit);
    const double zoom = fit == Fit::Page ? std::min(byWidth, byHeight) : byWidth;
    return std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
}

void TPageArea::applyZoom(double zoom, std::optional<QPointF> anchor) {
    zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    // The place under the anchor (the top left of the viewport by default) stays there.
    const QPointF at = anchor.value_or(QPointF(0, 0));
    // Held in points, so it names the same spot of the page after the zoom has changed.
    QPointF onPage;
    int page = PageAt(at, &onPage);
    const int gone = m_goneTo;
    // The anchor is in a gap or beside a page: the current page's top left corner is brought to it
    // instead.
    if (page < 0) {
        page = CurrentPage();
        onPage = QPointF(0, 0);
    }
    m_zoom = zoom;
    layoutPages();
    // A page just jumped to is shown from its top again, unless the user zooms at a given point,
    // which must then hold still.
    if (gone >= 0 && !anchor) {
        GoToPage(gone);
    } else {
        const QRectF r = PageRect(page);
        const double ppp = pixelsPerPoint();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        static_cast<int>(r.left() + onPage.x() * ppp - at.x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      static_cast<int>(r.top() + onPage.y() * ppp - at.y()));
    }
    Q_EMIT ZoomChanged(m_zoom);
}

void TPageArea::SetZoom(double zoom) {
    // Without this the next resize would bring the fitted zoom back.
    m_fit = Fit::None;
    applyZoom(zoom, std::nullopt);
}

void TPageArea::SetFit(Fit fit) {
    m_fit = fit;
    if (fit == Fit::None)
        return;
    // Taken before the zoom moves the bars, after which another page could be at the middle.
    const int page = CurrentPage();
    applyZoom(fitZoom(fit), std::nullopt);
    GoToPage(page);
}

// The small tolerance keeps a zoom that differs from a step only by rounding from counting as
// below it. From 1.2 this goes to 1.25, and ZoomOut to 1.1; past the last step nothing happens.
void TPageArea::ZoomIn() {
    for (double step : ZOOM_STEPS)
        if (step > m_zoom * 1.001) {
            SetZoom(step);
            return;
        }
}

void TPageArea::ZoomOut() {
    for (auto it = std::rbegin(ZOOM_STEPS); it != std::rend(ZOOM_STEPS); ++it)
        if (*it < m_zoom * 0.999) {
            SetZoom(*it);
            return;
        }
}

void TPageArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Both are read before the layout, which may clamp the scroll values and clear m_goneTo.
    const int page = CurrentPage();
    const bool wasAt = m_goneTo >= 0;
    if (m_fit != Fit::None) {
        m_zoom = fitZoom(m_fit);
        layoutPages();
        Q_EMIT ZoomChanged(m_zoom);
    } else {
        layoutPages();
    }
    // A view the user has scrolled freely, with no fit in force, is left where the layout puts it.
    if (m_highlight && wasAt && m_highlight->first == page)
        ShowArea(page, m_highlight->second); // the marked place stays in the middle
    else if (wasAt || m_fit != Fit::None)
        GoToPage(page);
}

// Expects viewport coordinates. A rectangle wholly in view causes no movement, so stepping through
// hits on one screen does not make the page jump.
void TPageArea::scrollToShow(const QRectF& r) {
    const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
    if (view.contains(r))
        return;
    const QPointF centre = r.center();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(centre.x() - view.width() / 2));
    verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                  static_cast<int>(centre.y() - view.height() / 2));
}

void TPageArea::ShowArea(int page, const QRectF& area) {
    if (page < 0 || page >= PageCount())
        return;
    m_highlight = std::make_pair(page, area.normalized());
    GoToPage(page);
    // Computed after GoToPage, since viewport coordinates change with the scroll values. The two
    // bars then move independently, so one rectangle serves both.
    const QRectF r = ToViewport(page, area.normalized());
    const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
    // Always in the middle, unless the whole page is in view anyway.
    if (!view.contains(PageRect(page))) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        static_cast<int>(r.center().x() - view.width() / 2));
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      static_cast<int>(r.center().y() - view.height() / 2));
    }
    m_goneTo = page;
    reportPage();
    viewport()->update();
}

void TPageArea::ClearHighlight() {
    m_highlight.reset();
    viewport()->update();
}

// Brings the point near the top left corner of the view, one margin in from both edges, as far as
// the scroll ranges allow. The page then counts as current even if another one fills the middle.
void TPageArea::ShowPoint(int page, QPointF point) {
    if (page < 0 || page >= PageCount())
        return;
    GoToPage(page);
    const QRectF r = ToViewport(page, QRectF(point, QSizeF(0, 0)));
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + static_cast<int>(r.left()) -
                                    MARGIN);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(r.top()) -
                                  MARGIN);
    m_goneTo = page;
    reportPage();
}

// Starts a new search: its number goes with the later requests for places. The current hit must go
// together with the hits, because NextHit looks its page up without checking that it is there.
void TPageArea::ClearHits(int search) {
    m_hits.clear();
    m_hitSearch = search;
    m_currentHit.reset();
    m_showHitWhenPlaced = false;
    viewport()->update();
}

// Pages without hits are not stored, so an entry has at least one; EnsureCurrentHit and NextHit
// rely on this when they take the first or last hit of a page. New hits start without places and
// unasked.
void TPageArea::AddHits(int page, const QList<TTextHit>& hits) {
    if (hits.isEmpty())
        return;
    m_hits[page] = PageHits{hits, {}, false};
    viewport()->update();
}

// Painting calls this again and again; the flag limits it to one request for a page's hits.
void TPageArea::askPlaces(int page, PageHits& hits) {
    if (hits.asked)
        return;
    hits.asked = true;
    m_worker.PlaceHits(m_hitSearch, page, hits.hits);
}

// Places match hits by index, so a list of another length is dropped, as is one for a page that
// has no hits now. If the current hit was waiting for its place, the view moves to it here.
void TPageArea::PlaceHits(int page, const QList<QRectF>& places) {
    auto it = m_hits.find(page);
    if (it == m_hits.end() || places.size() != it->second.hits.size())
        return;
    it->second.places = places;
    if (m_showHitWhenPlaced && m_currentHit && m_currentHit->first == page) {
        m_showHitWhenPlaced = false;
        showCurrentHit();
    }
    viewport()->update();
}

int TPageArea::HitCount() const {
    int n = 0;
    for (const auto& [page, hits] : m_hits)
        n += static_cast<int>(hits.hits.size());
    return n;
}

// Counts from 0 across the pages in order. With 3 hits on page 2 and 4 on page 5, the second hit
// of page 5 has index 3 + 1 = 4.
int TPageArea::CurrentHitIndex() const {
    if (!m_currentHit)
        return -1;
    int n = 0;
    for (const auto& [page, hits] : m_hits) {
        if (page == m_currentHit->first)
            return n + m_currentHit->second;
        n += static_cast<int>(hits.hits.size());
    }
    return -1;
}

// The rectangle is in page points, and empty as long as the hit has not been placed.
std::optional<std::pair<int, QRectF>> TPageArea::CurrentHit() const {
    if (!m_currentHit)
        return std::nullopt;
    auto it = m_hits.find(m_currentHit->first);
    if (it == m_hits.end() || m_currentHit->second >= it->second.hits.size())
        return std::nullopt;
    const QList<QRectF>& places = it->second.places;
    return std::make_pair(
        it->first, m_currentHit->second < places.size() ? places[m_currentHit->second] : QRectF());
}

// Brings the current hit into view: its page, and the hit itself once it is placed.
void TPageArea::showCurrentHit() {
    const auto hit = CurrentHit();
    if (!hit)
        return;
    const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
    // Not placed yet: show at least the page, and leave the flag for PlaceHits, which calls this
    // method again when the places come.
    if (hit->second.isEmpty()) {
        if (!PageRect(hit->first).intersects(view))
            GoToPage(hit->first);
        m_showHitWhenPlaced = true;
        askPlaces(hit->first, m_hits[hit->first]);
    } else if (!view.contains(ToViewport(hit->first, hit->second))) {
        GoToPage(hit->first);
        scrollToShow(ToViewport(hit->first, hit->second));
    }
    // Set even if nothing scrolled, so that the hit's page is the current one although another
    // page may be at the middle.
    m_goneTo = hit->first;
    reportPage();
    viewport()->update();
}

// Starts at the first page with hits at or after the current page and wraps round to the first
// one. A hit already chosen is kept, so this can be called as results come in.
void TPageArea::EnsureCurrentHit() {
    if (m_currentHit || m_hits.empty())
        return;
    auto it = m_hits.lower_bound(CurrentPage());
    if (it == m_hits.end())
        it = m_hits.begin();
    m_currentHit = std::make_pair(it->first, 0);
    showCurrentHit();
}

bool TPageArea::NextHit(bool backwards) {
    if (m_hits.empty())
        return false;
    if (!m_currentHit) {
        EnsureCurrentHit();
        return true;
    }
    // Both ends wrap. With 3 hits on page 2 and 4 on page 5, going back from the first hit of page
    // 2 leads to index 3 on page 5, and going forward from there leads back to the first.
    auto it = m_hits.find(m_currentHit->first);
    int index = m_currentHit->second + (backwards ? -1 : 1);
    if (index < 0) {
        it = it == m_hits.begin() ? std::prev(m_hits.end()) : std::prev(it);
        index = static_cast<int>(it->second.hits.size()) - 1;
    } else if (index >= it->second.hits.size()) {
        it = std::next(it) == m_hits.end() ? m_hits.begin() : std::next(it);
        index = 0;
    }
    m_currentHit = std::make_pair(it->first, index);
    showCurrentHit();
    return true;
}

// Marks belong to one page at a time and replace those set before. A page out of range or an empty
// list removes them.
void TPageArea::SetMarks(int page, const QList<QRectF>& places) {
    if (page < 0 || page >= PageCount() || places.isEmpty()) {
        ClearMarks();
        return;
    }
    m_marksPage = page;
    m_marks = places;
    const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
    bool seen = false;
    for (const QRectF& place : places)
        seen = seen || view.intersects(ToViewport(page, place));
    // The view moves only when none of the marks is even partly visible, and then the first one is
    // centred.
    if (!seen) {
        const QRectF r = ToViewport(page, places.front());
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        static_cast<int>(r.center().x() - view.width() / 2));
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      static_cast<int>(r.center().y() - view.height() / 2));
    }
    viewport()->update();
}

void TPageArea::ClearMarks() {
    m_marksPage = -1;
    m_marks.clear();
    viewport()->update();
}

// Returns at once; the words come later through the worker's signal, which WordsKnown passes on.
void TPageArea::ReadWords(int page) {
    m_worker.ReadWords(page);
}

// A null pointer means that the words have not arrived; a page without words gives an empty list
// once it has been read.
const QList<TPageWord>* TPageArea::Words(int page) const {
    auto it = m_words.find(page);
    return it == m_words.end() ? nullptr : &it->second;
}

// The point is in page points. Each word is grown by one point on all sides so that a near miss
// still counts, and where words then overlap the first in the list wins.
QString TPageArea::WordAt(int page, QPointF point) const {
    const QList<TPageWord>* words = Words(page);
    if (words == nullptr)
        return {};
    for (const TPageWord& word : *words)
        if (word.place.adjusted(-1, -1, 1, 1).contains(point))
            return word.text;
    return {};
}

// Moves a point to the nearest run of text, by height first and then sideways. With runs at x 50
// to 200 and 300 to 450 on one line, a point at x 280 is 80 from the first and 20 from the second,
// and becomes x 300.5 at mid-height. A page without text returns the point unchanged.
QPointF TPageArea::snapToText(int page, QPointF point) {
    // SelectText may come here at each mouse move, so the runs of the last page used are kept
    // instead of reading its text again.
    if (m_linesPage != page) {
        m_lines.clear();
        for (const QPolygonF& part : m_document.Pdf().getAllText(page).bounds())
            m_lines.push_back(part.boundingRect());
        m_linesPage = page;
    }
    // The run of text at the point's height (or the nearest one), and the point inside it.
    const QRectF* nearest = nullptr;
    double distance = 0;
    for (const QRectF& line : m_lines) {
        const double d = point.y() < line.top()      ? line.top() - point.y()
                         : point.y() > line.bottom() ? point.y() - line.bottom()
                                                     : 0;
        const double across = point.x() < line.left()    ? line.left() - point.x()
                              : point.x() > line.right() ? point.x() - line.right()
                                                         : 0;
        // For a point within the nearest run's width the last expression is zero or negative, so
        // another run at the same height cannot take its place.
        if (nearest == nullptr || d < distance ||
            (d == distance &&
             across < (point.x() < nearest->left() ? nearest->left() - point.x()
                                                   : point.x() - nearest->right()))) {
            nearest = &line;
            distance = d;
        }
    }
    if (nearest == nullptr)
        return point;
    return QPointF(std::clamp(point.x(), nearest->left() + 0.5, nearest->right() - 0.5),
                   nearest->center().y());
}

void TPageArea::SelectText(int page, QPointF from, QPointF to) {
    if (page < 0 || page >= PageCount())
        return;
    // The library selects only from a character to a character: a drag that begins or ends
    // beside the text is taken from the text nearest to it.
    QPdfSelection selection = m_document.Pdf().getSelection(page, from, to);
    if (!selection.isValid())
        selection =
            m_document.Pdf().getSelection(page, snapToText(page, from), snapToText(page, to));
    // Set even when nothing could be selected, because a drag in progress uses it to know its
    // page.
    m_selectionPage = page;
    if (selection.isValid())
        m_selection = selection;
    else
        m_selection.reset();
    viewport()->update();
}

void TPageArea::SelectPage(int page) {
    if (page < 0 || page >= PageCount())
        return;
    m_selectionPage = page;
    m_selection = m_document.Pdf().getAllText(page);
    viewport()->update();
}

void TPageArea::ClearSelection() {
    m_selection.reset();
    m_selectionPage = -1;
    viewport()->update();
}

QString TPageArea::SelectedText() const {
    return m_selection && m_selection->isValid() ? m_selection->text() : QString();
}

// With nothing selected the clipboard keeps what it held.
void TPageArea::Copy() const {
    const QString text = SelectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Layout sizes are in logical pixels, images in device pixels: 794 by 1123 at a ratio of 1.5 asks
// for 1191 by 1685. The page must be in range.
QSize TPageArea::renderSize(int page) const {
    const QSizeF px = m_sizes[static_cast<std::size_t>(page)] * devicePixelRatioF();
    return QSize(static_cast<int>(std::round(px.width())),
                 static_cast<int>(std::round(px.height())));
}

// The order of the list is the order of need. With 10 pages and pages 3 and 4 in view it is 3, 4,
// 5, 2, 6; numbers outside the document are left out.
void TPageArea::askForRenders(int first, int last) {
    std::vector<std::pair<int, QSize>> wanted;
    auto want = [&](int page) {
        if (page >= 0 && page < PageCount())
            wanted.emplace_back(page, renderSize(page));
    };
    for (int p = first; p <= last; ++p)
        want(p);
    // The neighbours next, so that a page turn finds its page ready.
    want(last + 1);
    want(first - 1);
    want(last + 2);
    m_worker.Want(std::move(wanted));
}

void TPageArea::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), BACKGROUND);
    if (PageCount() == 0)
        return;
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    // The last page that starts at or above the upper edge comes first, since its lower part may
    // still be in view; pages follow until one starts below the lower edge.
    auto firstIt = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    int first = firstIt == m_tops.begin() ? 0 : static_cast<int>(firstIt - m_tops.begin()) - 1;
    int last = first;
    while (last + 1 < PageCount() && m_tops[static_cast<std::size_t>(last + 1)] < bottom)
        ++last;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int page = first; page <= last; ++page) {
        const QRectF r = PageRect(page);
        p.fillRect(r, Qt::white);
        // The size is part of the question, so after a zoom or a move to a screen of another pixel
        // ratio the old image no longer answers it.
        QImage image = m_worker.Image(page, renderSize(page));
        if (image.isNull())
            image = m_worker.AnyImage(page); // stands in, scaled, until the page is rendered
        if (!image.isNull())
            p.drawImage(r, image);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));

        auto hits = m_hits.find(page);
        if (hits != m_hits.end()) {
            // Places are asked for only when a page is painted, so a search with hits on many
            // pages does not place them all at once. Until they come, no hit is drawn.
            askPlaces(page, hits->second);
            p.setPen(Qt::NoPen);
            const QList<QRectF>& places = hits->second.places;
            for (qsizetype i = 0; i < places.size(); ++i) {
                const bool current =
                    m_currentHit && m_currentHit->first == page && m_currentHit->second == i;
                p.setBrush(current ? CURRENT_HIT : HIT);
                p.drawRect(ToViewport(page, places[i]).adjusted(-1, -1, 1, 1));
            }
        }
        // Later layers cover earlier ones: hits, then the selection, the marks and the highlight.
        // The selection is drawn from the library's polygons, converted point by point from page
        // points.
        if (m_selection && m_selectionPage == page) {
            p.setPen(Qt::NoPen);
            p.setBrush(SELECTION);
            const double ppp = pixelsPerPoint();
            for (const QPolygonF& part : m_selection->bounds()) {
                QPolygonF shown;
                for (const QPointF& pt : part)
                    shown << QPointF(r.left() + pt.x() * ppp, r.top() + pt.y() * ppp);
                p.drawPolygon(shown);
            }
        }
        if (m_marksPage == page) {
            p.setPen(QPen(MARK_EDGE, 2));
            p.setBrush(MARK_FILL);
            for (const QRectF& place : m_marks)
                p.drawRect(ToViewport(page, place).adjusted(-3, -3, 3, 3));
        }
        if (m_highlight && m_highlight->first == page) {
            p.setPen(QPen(HIGHLIGHT_EDGE, 2));
            p.setBrush(HIGHLIGHT_FILL);
            p.drawRect(ToViewport(page, m_highlight->second).adjusted(-2, -2, 2, 2));
        }
    }
    // Asked at the end of each paint, so the wishes follow every scroll, zoom and resize without
    // further calls.
    askForRenders(first, last);
}

// Returns whether the key was used; keyPressEvent hands the others to the base class. Keys that
// work without Ctrl are tried first, and the second switch is reached only with Ctrl held.
bool TPageArea::HandleKey(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (e->key()) {
    case Qt::Key_PageDown:
        if (ctrl)
            NextPage();
        else
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_PageUp:
        if (ctrl)
            PreviousPage();
        else
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_Space:
        v->triggerAction(shift ? QAbstractSlider::SliderPageStepSub
                               : QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    // Left and Right scroll sideways only while there is something to scroll; when the page fits,
    // or with Ctrl, they turn pages.
    case Qt::Key_Right:
        if (h->maximum() > 0 && !ctrl)
            h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else
            NextPage();
        return true;
    case Qt::Key_Left:
        if (h->maximum() > 0 && !ctrl)
            h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            PreviousPage();
        return true;
    case Qt::Key_Home:
        GoToPage(0);
        return true;
    // Goes to the top of the last page, not to the end of the content.
    case Qt::Key_End:
        GoToPage(PageCount() - 1);
        return true;
    // Used only when there is a selection to drop; otherwise the key stays free for others, such
    // as a surrounding window.
    case Qt::Key_Escape:
        if (!m_selection)
            return false;
        ClearSelection();
        return true;
    default:
        break;
    }
    if (!ctrl)
        return false;
    switch (e->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so Ctrl with that key zooms in without
    // Shift.
    case Qt::Key_Equal:
        ZoomIn();
        return true;
    case Qt::Key_Minus:
        ZoomOut();
        return true;
    case Qt::Key_0:
        SetFit(Fit::Page);
        return true;
    case Qt::Key_1:
        SetZoom(1.0);
        return true;
    case Qt::Key_2:
        SetFit(Fit::Width);
        return true;
    case Qt::Key_C:
        Copy();
        return true;
    case Qt::Key_A:
        SelectPage(CurrentPage());
        return true;
    case Qt::Key_F:
        Q_EMIT FindRequested();
        return true;
    default:
        return false;
    }
}

void TPageArea::keyPressEvent(QKeyEvent* e) {
    if (!HandleKey(e))
        QAbstractScrollArea::keyPressEvent(e);
}

void TPageArea::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0)
        return;
    m_fit = Fit::None;
    // Two notches multiply by 1.2 twice, so 1.0 becomes 1.44; one notch back gives 0.83. The
    // pointer is the anchor, so the spot under it stays there, and m_fit is cleared above so that
    // a resize keeps this zoom.
    applyZoom(m_zoom * std::pow(1.2, steps), e->position());
    e->accept();
}

void TPageArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Must come before m_selectionPage is set below, because it resets that field to -1.
    ClearSelection();
    QPointF at;
    const int page = PageAt(e->position(), &at);
    m_dragging = page >= 0;
    m_dragMoved = false;
    m_pressAt = e->position();
    m_selectionPage = page;
    // Kept in page points, so the start of the drag stays at its text when the view scrolls or
    // zooms, while m_pressAt is in viewport pixels for telling a click from a drag.
    m_dragFrom = at;
}

void TPageArea::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragging)
        return;
    // The distances across and down are added: 3 pixels right and 2 down make 5, which is a drag.
    // Once set, the flag stays until the next press, so coming back to the start is not a click.
    if ((e->position() - m_pressAt).manhattanLength() > CLICK_SLOP)
        m_dragMoved = true;
    // The selection stays on the page where it began.
    const QRectF r = PageRect(m_selectionPage);
    const QPointF clamped(std::clamp(e->position().x(), r.left(), r.right()),
                          std::clamp(e->position().y(), r.top(), r.bottom()));
    const double ppp = pixelsPerPoint();
    SelectText(m_selectionPage, m_dragFrom,
               QPointF((clamped.x() - r.left()) / ppp, (clamped.y() - r.top()) / ppp));
}

// A press and release at nearly the same spot of one page reports the word there. Nothing is sent
// if the page's words have not been read, since WordAt then finds none.
void TPageArea::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const bool click = m_dragging && !m_dragMoved;
    m_dragging = false;
    if (!click)
        return;
    QPointF at;
    const int page = PageAt(e->position(), &at);
    if (page < 0 || page != m_selectionPage)
        return;
    const QString word = WordAt(page, at);
    if (!word.isEmpty())
        Q_EMIT WordClicked(page, word);
}

void TPageArea::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* copy = menu.addAction(ViewText(IDS_VIEW_COPY), this, &TPageArea::Copy);
    copy->setEnabled(!SelectedText().isEmpty());
    const int page = PageAt(e->pos());
    // With the menu opened beside the pages, the current page is taken, as it is at the moment of
    // the choice.
    menu.addAction(ViewText(IDS_VIEW_SELECT_PAGE), this,
                   [this, page] { SelectPage(page >= 0 ? page : CurrentPage()); });
    menu.addSeparator();
    menu.addAction(ViewText(IDS_VIEW_ZOOM_IN), this, &TPageArea::ZoomIn);
    menu.addAction(ViewText(IDS_VIEW_ZOOM_OUT), this, &TPageArea::ZoomOut);
    menu.addAction(ViewText(IDS_VIEW_FIT_WIDTH), this, [this] { SetFit(Fit::Width); });
    menu.addAction(ViewText(IDS_VIEW_FIT_PAGE), this, [this] { SetFit(Fit::Page); });
    menu.addSeparator();
    menu.addAction(ViewText(IDS_VIEW_FIND), this, &TPageArea::FindRequested);
    menu.exec(e->globalPos());
}

// Resource strings are CP-1252 and are converted here for Qt.
QString ViewText(unsigned id) {
    return plat::toQt(fw::loadString(id));
}

} // namespace docs
