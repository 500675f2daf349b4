/*
 * Runs a scrolling list whose rows are known here only by number. Measure works out the row height
 * and how many whole rows fit, and scrolling, hit testing and painting compute from those two
 * values and m_top. Keys and the mouse change the selection and move the caret row, which scrolls
 * through scrollToTop when it falls outside the window; the scroll bar and the wheel reach
 * scrollToTop through VScroll. The bar displays m_top and its own value never moves the list.
 * Resizes and font changes are measured only after setupWindow has run.
 */
#include "ui/listviewer.h"

#include "fw/command.h"
#include "fw/muldiv.h"
#include "fw/winattr.h"

#include <algorithm>
#include <cstdlib>

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace ui {

using fw::MulDiv;

namespace {
// Scroll positions map one to one until count minus visible rows exceeds this; beyond it ScrollPos
// scales them down and the thumb branch of VScroll scales them up.
constexpr int kScrollLimit = 32767;
} // namespace

// m_drag and m_iterator are initialized before this body runs: m_drag needs viewport(), which the
// base class has made by then, and m_iterator needs m_selection, so m_selection must stay declared
// before it.
TListViewer::TListViewer(fw::TDialog* parent, int id) : QAbstractScrollArea(parent) {
    fw::setControlId(this, id);
    init(LBS_NOTIFY | fw::WS_VSCROLL | fw::WS_BORDER | fw::WS_TABSTOP);
    if (parent)
        parent->attachControl(id, this);
}

TListViewer::TListViewer(QWidget* parent, int id, std::uint32_t style)
    : QAbstractScrollArea(parent) {
    if (id != 0)
        fw::setControlId(this, id);
    init(style);
}

TListViewer::~TListViewer() = default;

void TListViewer::init(std::uint32_t style) {
    fw::setWindowClass(this, "TLISTVIEWER");
    m_style = style;
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape((style & fw::WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // Qt emits actionTriggered after moving the slider position but before changing the bar's
    // value, so onScrollAction can still overrule where the bar ends up.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollAction(action); });
}

// Replaces the constructor's style as a whole, so the selection mode, LBS_NOTIFY and
// LBS_NOINTEGRALHEIGHT come from the template from here on.
void TListViewer::applyTemplate(const fw::DlgItemTemplate& item) {
    m_style = item.style;
    setFrameShape((item.style & fw::WS_BORDER) || (item.exStyle & fw::WS_EX_CLIENTEDGE)
                      ? QFrame::StyledPanel
                      : QFrame::NoFrame);
}

// On the first call the font is set while m_setUp is still false, so changeEvent does not measure
// early. Measure must come before the selection, because scrolling row 0 into view depends on
// m_visible.
void TListViewer::setupWindow() {
    if (QWidget* p = parentWidget())
        setFont(p->font());
    m_setUp = true;
    Measure();
    if (HasSingleSelection() && m_rowCount > 0)
        SetSelectedRow(0);
}

bool TListViewer::HasSingleSelection() const {
    return !(m_style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

// Derives m_rowHeight and m_visible and then refreshes the scroll bar. The resize below, and
// showing or hiding the bar, can lead back here through resizeEvent; m_measuring cuts that
// recursion off.
void TListViewer::Measure() {
    if (m_measuring)
        return;
    m_measuring = true;
    int height = 0;
    if (auto* owner = dynamic_cast<fw::OwnerDrawParent*>(parentWidget()))
        height = owner->measureItem(fw::controlId(this), 0);
    // A parent that does not measure items, or answers zero or less, leaves the height to the
    // font's line spacing.
    if (height <= 0) {
        QFontMetrics metrics(font());
        height = metrics.height() + metrics.leading();
    }
    // At least 1, because the row height is a divisor here and in the hit tests.
    m_rowHeight = std::max(height, 1);
    int client = contentsRect().height();
    m_visible = std::max(1, client / m_rowHeight);
    updateScrollBar();
    // With a client height of 105 and rows of 20, five rows fit and the window loses 5 pixels. A
    // client lower than one row is left alone, since m_visible is at least 1 and the formula would
    // enlarge the window.
    if (!(m_style & LBS_NOINTEGRALHEIGHT) && client % m_rowHeight != 0 && client > m_rowHeight) {
        // Show whole rows only: the window shrinks to them, keeping its width.
        resize(width(), this->height() - client + m_visible * m_rowHeight);
    }
    m_measuring = false;
}

// Starts the list again at the top with n rows, a negative n counting as 0. The caret keeps its
// number where it can, so it may lie below the window afterwards; MoveTo copes with that. No
// notification is posted.
void TListViewer::SetRowCount(int n) {
    n = std::max(n, 0);
    m_rowCount = n;
    m_selection.SetSize(n);
    m_top = 0;
    if (m_anchor >= n)
        m_anchor = -1;
    // The order of min and max matters for an empty list: n - 1 is then -1 and the outer max
    // brings the caret back to 0.
    m_caret = std::max(std::min(m_caret, n - 1), 0);
    if (HasSingleSelection() && m_selection.IsEmpty() && n > 0)
        m_selection.Add(m_caret);
    updateScrollBar();
    if (m_redraw)
        viewport()->update();
}

// Answers -1 for a multiple-selection list too, whatever is selected in it.
int TListViewer::GetSelectedRow() const {
    if (!HasSingleSelection() || m_selection.IsEmpty())
        return -1;
    return m_selection.Nth(0);
}

// The rectangle is computed from the present m_top, so a caller that scrolls must redraw the old
// row before scrolling and the new one after. Requests made while redrawing is off are dropped,
// not stored.
void TListViewer::RedrawRow(int row) {
    if (!m_redraw || row < m_top || row > m_top + m_visible + 1)
        return;
    viewport()->update(QRect(0, (row - m_top) * m_rowHeight, viewport()->width(), m_rowHeight));
}

// Each range is cut to the rows near the window, so a huge selection costs no more than a
// screenful of redraws. The set is cleared last because the loop reads its ranges.
void TListViewer::ClearSelection() {
    for (const TSelectionSet::Range& r : m_selection.Ranges())
        for (int row = std::max(r.first, m_top); row <= std::min(r.last, m_top + m_visible + 1);
             ++row)
            RedrawRow(row);
    m_selection.Clear();
}

void TListViewer::SelectOnly(int row) {
    if (row < 0 || row >= m_rowCount)
        return;
    // Leaving early when the row is already the sole selection spares a repaint on each repeated
    // drag step.
    if (m_selection.Count() == 1 && m_selection.Contains(row))
        return;
    ClearSelection();
    m_selection.Add(row);
    RedrawRow(row);
}

// Selects from program code: no notification is posted, unlike SelectAndShow, and the forced caret
// move leaves a row of context above a row that had to be scrolled in.
int TListViewer::SetSelectedRow(int row) {
    if (row < 0 || row >= m_rowCount)
        return -1;
    SelectOnly(row);
    SetCaretRow(row, true);
    return row;
}

// Clamps the row into the list instead of refusing it, and posts SelChange even when the selection
// stays the same.
int TListViewer::SelectAndShow(int row) {
    if (m_rowCount == 0)
        return -1;
    row = std::clamp(row, 0, m_rowCount - 1);
    SelectOnly(row);
    Notify(SelChange);
    SetCaretRow(row, false);
    return row;
}

// Scrolls only when the row is outside the whole visible rows. With 100 rows, 10 visible and the
// top at 0, moving to row 50 gives top 41 (row at the bottom edge), or top 49 when forced (row
// second from the top).
int TListViewer::SetCaretRow(int row, bool force) {
    if (row < 0 || row >= m_rowCount)
        return -1;
    if (row == m_caret && !force)
        return row;
    int old = m_caret;
    m_caret = row;
    RedrawRow(old);
    if (row < m_top || row >= m_top + m_visible) {
        int top;
        if (force)
            top = row == 0 ? 0 : row - 1;
        else if (row >= m_top + m_visible)
            top = row - m_visible + 1;
        else
            top = row;
        // The inner max keeps the upper bound from going below 0 when the list is shorter than the
        // window.
        top = std::clamp(top, 0, std::max(m_rowCount - m_visible, 0));
        scrollToTop(top);
    }
    RedrawRow(row);
    // Scrolling may shift pixels that already include the translucent caret bar, so the whole
    // viewport is painted again.
    if (m_caretShown)
        viewport()->update();
    return row;
}

int TListViewer::RowFromPoint(QPoint p) const {
    if (m_rowHeight <= 0 || p.x() < 0 || p.y() < 0 || p.x() >= viewport()->width() ||
        p.y() >= viewport()->height())
        return -1;
    int row = m_top + p.y() / m_rowHeight;
    return row < m_rowCount ? row : -1;
}

// Accepts one row past the whole visible ones, which may be partly shown at the bottom; rows
// outside give an empty rectangle.
QRect TListViewer::RowRect(int row) const {
    if (row < m_top || row >= m_rowCount || row > m_top + m_visible)
        return {};
    return QRect(0, (row - m_top) * m_rowHeight, viewport()->width(), m_rowHeight);
}

// FirstSelected and NextSelected share one iterator kept in the list, so two walks cannot be
// interleaved.
int TListViewer::FirstSelected() {
    return m_iterator.First();
}
int TListViewer::NextSelected() {
    return m_iterator.Next();
}

// State keeps changing while redrawing is off; turning it on repaints everything because the
// skipped updates were not recorded.
void TListViewer::SetRedraw(bool redraw) {
    m_redraw = redraw;
    if (redraw)
        viewport()->update();
}

int TListViewer::ScrollRangeMax() const {
    return m_rowCount > m_visible ? std::min(m_rowCount - m_visible, kScrollLimit) : 0;
}

// For 100000 rows with 20 visible the span is 99980, so top row 99980 gives position 32767 and top
// row 0 gives 0.
int TListViewer::ScrollPos() const {
    int span = m_rowCount - m_visible;
    if (span <= 0)
        return 0;
    return span >= kScrollLimit + 1 ? MulDiv(m_top, kScrollLimit, span) : m_top;
}

void TListViewer::updateScrollBar() {
    m_settingBar = true;
    QScrollBar* bar = verticalScrollBar();
    int max = ScrollRangeMax();
    bool shown = max > 0;
    // The range goes first, because the bar clamps a value to the range it has at that moment.
    bar->setRange(0, max);
    int span = m_rowCount - m_visible;
    // The page is scaled like the position. For 1000000 rows with 10 visible it would come to
    // about 0.3, hence the minimum of 1.
    bar->setPageStep(
        std::max(1, span >= kScrollLimit + 1 ? MulDiv(m_visible, kScrollLimit, span) : m_visible));
    bar->setSingleStep(1);
    bar->setValue(ScrollPos());
    Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    m_settingBar = false;
}

// Does not check t; callers bound it. Going from top 10 to 13 gives delta -3, so the picture moves
// up three rows and just the uncovered strip needs painting. A jump of a full window or more
// repaints everything.
void TListViewer::scrollToTop(int t) {
    if (t == m_top)
        return;
    int delta = m_top - t;
    if (std::abs(delta) < m_visible && m_redraw)
        viewport()->scroll(0, delta * m_rowHeight);
    else if (m_redraw)
        viewport()->update();
    m_top = t;
    m_settingBar = true;
    verticalScrollBar()->setValue(ScrollPos());
    m_settingBar = false;
}

// Moves the window over the rows and leaves caret and selection alone.
void TListViewer::VScroll(ScrollCode code, int p) {
    int maxTop = m_rowCount - m_visible;
    int top = m_top;
    switch (code) {
    case SB_LINEUP:
        if (m_top > 0)
            top = m_top - 1;
        break;
    case SB_LINEDOWN:
        if (m_top + m_visible < m_rowCount)
            top = m_top + 1;
        break;
    case SB_PAGEUP:
        top = m_top <= m_visible ? 0 : m_top - m_visible;
        break;
    case SB_PAGEDOWN:
        // With 5 rows and 10 visible, maxTop is -5 and the min below would yield a negative top.
        if (m_rowCount < m_visible)
            return;
        top = std::min(m_top + m_visible, maxTop);
        break;
    case SB_THUMBTRACK:
        // Scaling the thumb's end position gives the row count itself, for example 32767 to
        // 100000, so the next line cuts it back to the last valid top.
        top = m_rowCount > kScrollLimit ? MulDiv(p, m_rowCount, kScrollLimit) : p;
        top = std::max(std::min(top, maxTop), 0);
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        if (m_rowCount == 0)
            return;
        top = std::max(maxTop, 0);
        break;
    case SB_THUMBPOSITION:
    case SB_ENDSCROLL:
        return;
    }
    scrollToTop(top);
}

void TListViewer::onScrollAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        VScroll(SB_LINEDOWN);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        VScroll(SB_LINEUP);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        VScroll(SB_PAGEDOWN);
        break;
    case QAbstractSlider::SliderPageStepSub:
        VScroll(SB_PAGEUP);
        break;
    case QAbstractSlider::SliderToMinimum:
        VScroll(SB_TOP);
        break;
    case QAbstractSlider::SliderToMaximum:
        VScroll(SB_BOTTOM);
        break;
    case QAbstractSlider::SliderMove:
        VScroll(SB_THUMBTRACK, bar->sliderPosition());
        break;
    default:
        return;
    }
    // The bar shows where the list is, not where the action would have put it.
    m_settingBar = true;
    // In a scaled list one bar unit stands for several rows, about three for 100000, so a line
    // step taken by the bar itself would run ahead of the list.
    bar->setSliderPosition(ScrollPos());
    m_settingBar = false;
}

void TListViewer::scrollContentsBy(int, int) {
    // The list scrolls itself (scrollToTop); the bar's own value changes move nothing.
}

bool TListViewer::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        int steps = wheel->angleDelta().y() / 40; // three rows per notch
        for (int i = 0; i < std::abs(steps); ++i)
            VScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN);
        // Accepting the event keeps the wheel from also scrolling the parent page, even when the
        // list is at its end.
        e->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void TListViewer::DrawItem(fw::DrawItemStruct& item) {
    if (auto* owner = dynamic_cast<fw::OwnerDrawParent*>(parentWidget()))
        owner->drawItem(fw::controlId(this), item);
}

// Asks for the rows that touch the damaged region, going slightly past the whole visible ones to
// cover a partial row at the bottom.
void TListViewer::paintEvent(QPaintEvent* e) {
    if (!m_redraw || m_rowHeight <= 0)
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    const QRegion& region = e->region();
    int last = std::min(m_rowCount - 1, m_top + m_visible + 1);
    for (int row = m_top; row <= last; ++row) {
        QRect rect(0, (row - m_top) * m_rowHeight, viewport()->width(), m_rowHeight);
        if (!region.intersects(rect))
            continue;
        fw::DrawItemStruct item;
        item.ctlType = 2;
        item.ctlId = fw::controlId(this);
        // itemId counts from the top of the window while itemData is the row in the list: with top
        // row 100, row 103 has itemId 3 and itemData 103.
        item.itemId = row - m_top;
        item.itemData = row;
        item.itemAction = fw::DrawItemStruct::ODA_DRAWENTIRE;
        item.itemState = 0;
        if (m_selection.Contains(row))
            item.itemState |= fw::DrawItemStruct::ODS_SELECTED;
        if (row == m_caret && hasFocus())
            item.itemState |= fw::DrawItemStruct::ODS_FOCUS;
        item.control = this;
        item.painter = &painter;
        item.rect = rect;
        // Saved and restored around each row so that pens, fonts or clipping set by one row do not
        // carry over to the next.
        painter.save();
        DrawItem(item);
        painter.restore();
    }
    // Painted after the rows because it is a translucent layer over the caret row.
    if (m_caretShown && m_caret >= m_top && m_caret <= m_top + m_visible) {
        QRect bar(0, (m_caret - m_top) * m_rowHeight, viewport()->width(), m_rowHeight);
        painter.fillRect(bar, QColor(128, 128, 128, 90));
    }
}

void TListViewer::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    if (!m_setUp)
        setupWindow(); // a list that no dialog set up
}

void TListViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (m_setUp)
        Measure();
}

void TListViewer::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_setUp) {
        Measure();
        viewport()->update();
    }
}

// Without LBS_NOTIFY selection changes and double clicks are silent; the focus handlers call
// fw::postNotify directly and so are not held back.
void TListViewer::Notify(int code) {
    if ((code == SelChange || code == DblClk) && !(m_style & LBS_NOTIFY))
        return;
    fw::postNotify(this, code);
}

void TListViewer::MoveTo(int row) {
    if (HasSingleSelection()) {
        // Must be worked out before SelectOnly, which makes the row the sole selection.
        bool changed = !(m_selection.Count() == 1 && m_selection.Contains(row));
        SelectOnly(row);
        if (changed)
            Notify(SelChange);
    }
    if (row == m_caret && (row < m_top || row >= m_top + m_visible)) {
        // Already the caret, but scrolled away: a key move still brings it into view.
        int top = row < m_top ? row : row - m_visible + 1;
        scrollToTop(std::clamp(top, 0, std::max(m_rowCount - m_visible, 0)));
        return;
    }
    SetCaretRow(row, false);
}

// Works out a target row, then applies it at the end. A key that has nowhere to go leaves row at
// -1 and is still accepted, while keys not handled here are ignored so that the parent can use
// them.
void TListViewer::keyPressEvent(QKeyEvent* e) {
    int row = -1;
    switch (e->key()) {
    case Qt::Key_Space:
        if (m_rowCount == 0)
            break;
        if (HasSingleSelection()) {
            MoveTo(m_caret);
        } else {
            if (m_selection.Contains(m_caret))
                m_selection.Remove(m_caret);
            else
                m_selection.Add(m_caret);
            RedrawRow(m_caret);
            Notify(SelChange);
        }
        e->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (m_caret > 0)
            row = m_caret - 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (m_caret < m_rowCount - 1)
            row = m_caret + 1;
        break;
    case Qt::Key_PageUp:
        // Paging keeps one row in common: with 10 visible, row 25 goes up to 16 or down to 34.
        row = m_caret >= m_visible ? m_caret - m_visible + 1 : 0;
        break;
    case Qt::Key_PageDown:
        row = std::min(m_rowCount - 1, m_caret + m_visible - 1);
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = m_rowCount - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        e->ignore();
        return;
    }
    e->accept();
    // Also covers the empty list, where Home gives row 0 and End gives -1.
    if (m_rowCount == 0 || row < 0 || row >= m_rowCount)
        return;
    if (!HasSingleSelection() && (m_style & LBS_EXTENDEDSEL)) {
        // The anchor stays put while the caret moves, and the range is rebuilt each time: from
        // anchor 5, reaching row 8 selects 5 to 8, and going back to 7 leaves 5 to 7. With Control
        // alone, neither branch runs and just the caret moves.
        if (e->modifiers() & Qt::ShiftModifier) {
            if (m_anchor < 0)
                m_anchor = m_caret;
            ClearSelection();
            for (int r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
                m_selection.Add(r);
            viewport()->update();
            Notify(SelChange);
        } else if (!(e->modifiers() & Qt::ControlModifier)) {
            m_anchor = row;
            SelectOnly(row);
            Notify(SelChange);
        }
    }
    MoveTo(row);
}

void TListViewer::showCaretBar(bool show) {
    if (m_caretShown == show)
        return;
    m_caretShown = show;
    RedrawRow(m_caret);
}

void TListViewer::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    if (m_rowHeight <= 0)
        return;
    setFocus(Qt::MouseFocusReason);
    if (e->modifiers() & Qt::ControlModifier)
        showCaretBar(true);
    // The tracking state is set before the tracker starts, because its callback trackTo reads it;
    // -1 makes the first row count as new.
    m_trackRow = -1;
    m_trackToggle = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::ShiftModifier);
    m_drag.Begin(e->position().toPoint());
    m_drag.MoveTo(e->position().toPoint());
}

// The tracker's callback. Inside the list the row comes from the point, limited to the last whole
// visible row; above or below, it is one step from the caret, so SetCaretRow scrolls row by row.
// Nothing is posted until endTracking.
bool TListViewer::trackTo(QPoint p, TDragTracker::Side side) {
    if (m_rowCount == 0 || m_rowHeight <= 0)
        return false;
    int row;
    if (side == TDragTracker::Side::Above) {
        row = std::max(m_caret - 1, 0);
    } else if (side == TDragTracker::Side::Below) {
        row = std::min(m_caret + 1, m_rowCount - 1);
    } else {
        row = m_top + p.y() / m_rowHeight;
        row = std::min({row, m_top + m_visible - 1, m_rowCount - 1});
    }
    // Outside the list every repetition is a step, also onto the same row.
    if (row == m_trackRow && side == TDragTracker::Side::Inside)
        return true;
    m_trackRow = row;
    if (m_trackToggle) {
        if (m_selection.Contains(row))
            m_selection.Remove(row);
        else
            m_selection.Add(row);
        RedrawRow(row);
    } else {
        SelectOnly(row);
    }
    SetCaretRow(row, false);
    return true;
}

void TListViewer::mouseMoveEvent(QMouseEvent* e) {
    if (!m_drag.IsTracking())
        return;
    // The button was released without this control hearing of it, so the drag ends here.
    if (!(e->buttons() & Qt::LeftButton)) {
        endTracking();
        return;
    }
    m_drag.MoveTo(e->position().toPoint());
}

void TListViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_drag.IsTracking())
        endTracking();
    QAbstractScrollArea::mouseReleaseEvent(e);
}

// Posts the single SelChange of a whole drag. The range check matters because SetRowCount may have
// shortened the list since the last tracked row.
void TListViewer::endTracking() {
    m_drag.End();
    if (m_trackRow >= 0 && m_trackRow < m_rowCount) {
        SelectOnly(m_trackRow);
        SetCaretRow(m_trackRow, false);
        Notify(SelChange);
    }
    m_trackRow = -1;
    showCaretBar(false);
}

// The first click of the pair has already gone through press and release, so only the notification
// remains.
void TListViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Notify(DblClk);
}

// The caret row is redrawn on both focus changes because paintEvent gives it the focus state only
// while the list has the focus.
void TListViewer::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    fw::postNotify(this, SetFocus);
    RedrawRow(m_caret);
}

void TListViewer::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    showCaretBar(false);
    fw::postNotify(this, KillFocus);
    RedrawRow(m_caret);
}

} // namespace ui
