/*
 * Draws the shown entries of an outline model line by line and turns keys, mouse, wheel and scroll
 * bar into changes of two entry indexes, the top line and the current entry. Positions on screen
 * are counted in shown entries, so Step and Distance of the model convert between rows and
 * entries. Every change of the tree must be followed by a new scroll bar range, since the number
 * of shown entries and the last possible top entry change with it. Fonts, glyphs and line height
 * are fixed once in init, while the line counts follow the size of the control.
 */
#include "ui/tocviewer.h"

#include "fw/command.h"
#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"
#include "ui/celllist.h"
#include "ui/listviewer.h"

#include <algorithm>
#include <cstdlib>

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace ui {

namespace {
// The longest entry text drawn, in characters without the terminator.
constexpr int kTextMax = 511;
// Guards the use of the model: the viewer may have none, and entry 0 exists only when the length
// is above 0.
bool hasEntries(TTOCFileBase* m) {
    return m && m->Length() > 0;
}
constexpr int kTipMax = 127;
} // namespace

TTOCViewer::TTOCViewer(QWidget* parent, TTOCFileBase* model, const QRect& geometry)
    : QAbstractScrollArea(parent), m_model(model) {
    init();
    setGeometry(geometry);
}

TTOCViewer::TTOCViewer(fw::TDialog* parent, int id, TTOCFileBase* model)
    : QAbstractScrollArea(parent), m_model(model) {
    fw::setControlId(this, id);
    init();
    if (parent)
        parent->attachControl(id, this);
}

// Starts without a model; nothing but the empty background and margin is painted until SetModel
// supplies one.
TTOCViewer::TTOCViewer(QWidget* parent, int id) : QAbstractScrollArea(parent) {
    if (id != 0)
        fw::setControlId(this, id);
    init();
}

TTOCViewer::~TTOCViewer() = default;

void TTOCViewer::init() {
    fw::setWindowClass(this, "TTocViewer");
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setMouseTracking(true);

    fw::LogFont lf;
    lf.face = "Arial";
    // 8 points in pixels: at 96 pixels per inch 8 * 96 / 72 is about 11.
    lf.height = -fw::MulDiv(8, fw::screenLogPixelsY(), 72);
    lf.weight = 700;
    m_bold = fw::makeFont(lf);
    lf.weight = 400;
    m_normal = fw::makeFont(lf);
    QFontMetrics bold(m_bold), normal(m_normal);
    // Branches are drawn in bold and pages in normal type, so the larger measure of the two fonts
    // is taken to give all lines one height.
    m_externalLeading = std::max(bold.leading(), normal.leading());
    m_fontHeight = std::max(bold.height(), normal.height());
    m_avgCharWidth = std::max(bold.averageCharWidth(), normal.averageCharWidth());

    const fw::ResourceModule& module = fw::ResourceModule::application();
    // The glyph's index is its bitmap id less IDB_GLYPH_CLOSED, here and in all later lookups, so
    // the five ids must stay consecutive.
    for (unsigned i = 0; i < 5; ++i)
        m_glyphs[i] = module.bitmap(kClosedBranch + i);
    // At least 1 even without fonts or bitmaps, because heights and mouse positions are divided by
    // it.
    m_lineHeight = std::max({m_fontHeight + m_externalLeading,
                             m_glyphs[kPageEntry - IDB_GLYPH_CLOSED].height(),
                             m_glyphs[kOpenSubBranch - IDB_GLYPH_CLOSED].height(), 1});
    m_indent = 3 * m_avgCharWidth;

    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value. Each action is therefore carried out as a scroll by entries first, and the slider is
    // then set to where the view really went.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        QScrollBar* bar = verticalScrollBar();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            VScroll(TListViewer::SB_LINEDOWN);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            VScroll(TListViewer::SB_LINEUP);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            VScroll(TListViewer::SB_PAGEDOWN);
            break;
        case QAbstractSlider::SliderPageStepSub:
            VScroll(TListViewer::SB_PAGEUP);
            break;
        case QAbstractSlider::SliderToMinimum:
            VScroll(TListViewer::SB_TOP);
            break;
        case QAbstractSlider::SliderToMaximum:
            VScroll(TListViewer::SB_BOTTOM);
            break;
        case QAbstractSlider::SliderMove:
            VScroll(TListViewer::SB_THUMBTRACK, bar->sliderPosition());
            break;
        default:
            return;
        }
        m_settingBar = true;
        // The bar counts shown entries, not indexes: if entries 0, 5 and 9 are the first ones
        // shown, a top entry of 9 is position 2.
        bar->setSliderPosition(m_model ? std::max(m_model->Distance(0, m_top), 0) : 0);
        m_settingBar = false;
    });
}

void TTOCViewer::applyTemplate(const fw::DlgItemTemplate& item) {
    setFrameShape((item.style & fw::WS_BORDER) || (item.exStyle & fw::WS_EX_CLIENTEDGE)
                      ? QFrame::StyledPanel
                      : QFrame::NoFrame);
}

// Starts with closed branches and the first entry current. Once m_setUp is set, showEvent no
// longer calls this, so showing the control again keeps the user's open branches, and resizing
// recomputes the lines.
void TTOCViewer::setupWindow() {
    m_setUp = true;
    if (m_model && m_model->Length() > 0)
        m_model->TopLevelOnly();
    m_top = 0;
    m_current = 0;
    computeLines();
}

void TTOCViewer::SetModel(TTOCFileBase* model) {
    m_model = model;
    m_top = 0;
    m_current = 0;
    m_tipEntry = -1;
    // Before the set-up only the pointer and indexes are changed; setupWindow closes the branches
    // and computes the lines later.
    if (m_setUp) {
        if (m_model && m_model->Length() > 0)
            m_model->TopLevelOnly();
        computeLines();
    }
    viewport()->update();
}

void TTOCViewer::SetLeftMargin(int pixels) {
    m_leftMargin = std::max(pixels, 0);
    viewport()->update();
}

void TTOCViewer::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    if (!m_setUp)
        setupWindow();
}

void TTOCViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (m_setUp)
        computeLines();
}

void TTOCViewer::computeLines() {
    // Switching the scroll bar on or off in updateScrollBar can resize the viewport and lead back
    // here through resizeEvent.
    if (m_inLines)
        return;
    m_inLines = true;
    int client = contentsRect().height(); // also before the viewport is laid out
    m_fullLines = std::max(1, client / m_lineHeight);
    // A cut-off line at the bottom counts as a line to draw, but not as a full one. A height of
    // 105 with lines of 20 gives 5 full lines and 6 lines; a height of 15 gives 1 and 1.
    m_lines = m_fullLines + (client % m_lineHeight != 0 && client > m_lineHeight ? 1 : 0);
    updateScrollBar();
    redrawEntry(m_current);
    m_inLines = false;
}

// The top entry that puts the last shown entry on the last full line: with 10 shown entries and 4
// full lines, the seventh. With fewer entries than lines, Step stops at the first shown one.
int TTOCViewer::lastTop() {
    if (!hasEntries(m_model))
        return 0;
    return m_model->Step(m_model->PrevShown(m_model->Length()), 1 - m_fullLines);
}

void TTOCViewer::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    m_settingBar = true;
    if (!hasEntries(m_model)) {
        bar->setRange(0, 0);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_settingBar = false;
        return;
    }
    int last = lastTop();
    // Closing a branch or enlarging the control can leave the top too far down, with empty lines
    // below the last entry.
    if (m_top > last) {
        m_top = last;
        viewport()->update();
    }
    int shown = m_model->ShownCount();
    if (shown > m_fullLines) {
        // With 30 shown entries and 10 full lines the range is 0 to 20, and 20 is the position of
        // lastTop.
        bar->setRange(0, shown - m_fullLines);
        bar->setPageStep(m_fullLines);
        bar->setValue(std::max(m_model->Distance(0, m_top), 0));
        if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        bar->setRange(0, 0);
        if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_settingBar = false;
}

// Left empty because setting the bar's value also ends up here, while scrollToEntry has its own
// way of moving the lines.
void TTOCViewer::scrollContentsBy(int, int) {}

// Makes a the top entry, limited to 0 ... lastTop(). The distance is taken from the old top, so
// m_top may change only after it.
void TTOCViewer::scrollToEntry(int a) {
    if (!hasEntries(m_model))
        return;
    a = std::min(a, lastTop());
    a = std::max(a, 0);
    if (a == m_top)
        return;
    int d = m_model->Distance(m_top, a);
    // While some old lines stay in view their pixels are moved and just the uncovered part is
    // painted: 3 entries down with lines of 20 moves them up by 60. A distance of 0 means that no
    // path was found, so everything is repainted.
    if (d != 0 && std::abs(d) < m_lines)
        viewport()->scroll(0, -d * m_lineHeight);
    else
        viewport()->update();
    m_top = a;
    updateScrollBar();
}

void TTOCViewer::VScroll(int code, int p) {
    if (!hasEntries(m_model))
        return;
    TTOCFileBase& m = *m_model;
    switch (code) {
    case TListViewer::SB_LINEUP:
        scrollToEntry(m.PrevShown(m_top));
        break;
    case TListViewer::SB_LINEDOWN:
        scrollToEntry(m.NextShown(m_top));
        break;
    case TListViewer::SB_PAGEUP:
        // A page is one line less than the full lines, so that one line stays in view as a link: 9
        // of 10. It is at least 1, or a very low control would not move.
        scrollToEntry(m.Step(m_top, -std::max(m_fullLines - 1, 1)));
        break;
    case TListViewer::SB_PAGEDOWN:
        scrollToEntry(m.Step(m_top, std::max(m_fullLines - 1, 1)));
        break;
    case TListViewer::SB_THUMBPOSITION:
    case TListViewer::SB_THUMBTRACK:
        // The thumb position counts shown entries from the first, the same measure that
        // updateScrollBar gives to the bar.
        scrollToEntry(m.Step(0, p));
        break;
    case TListViewer::SB_TOP:
        scrollToEntry(0);
        break;
    case TListViewer::SB_BOTTOM:
        scrollToEntry(lastTop()); // the last entry on the last full line
        break;
    default:
        break;
    }
}

// The line on which an entry appears, the cut-off one included, or -1 when it is above, below or
// hidden. Distance answers 0 for a hidden entry, so 0 is accepted only for the top entry itself.
int TTOCViewer::rowOf(int entry) {
    if (!hasEntries(m_model) || entry < m_top)
        return -1;
    int d = entry == m_top ? 0 : m_model->Distance(m_top, entry);
    if (d <= 0 && entry != m_top)
        return -1;
    return d < m_lines ? d : -1;
}

void TTOCViewer::redrawEntry(int entry) {
    int row = rowOf(entry);
    if (row >= 0)
        viewport()->update(0, row * m_lineHeight, viewport()->width(), m_lineHeight);
}

void TTOCViewer::redrawFrom(int entry) {
    int row = rowOf(entry);
    // An entry out of view has no line to start from, so the whole viewport is redrawn.
    if (row < 0)
        row = 0;
    viewport()->update(0, row * m_lineHeight, viewport()->width(), viewport()->height());
}

void TTOCViewer::post(int code) {
    // Posted from the control itself: a derived control that handles commands takes its own
    // notifications first, the others go on to the parent.
    fw::postCommand(this, fw::Command{fw::controlId(this), code, this});
}

// Moves the current entry and scrolls just far enough to show it on a full line. An index out of
// range is ignored. With force the steps are also taken for the entry that is already current, as
// ShowLevel needs after rearranging the tree.
void TTOCViewer::SetCurrent(int a, bool force, bool quiet) {
    if (!hasEntries(m_model) || a < 0 || a >= m_model->Length())
        return;
    if (a == m_current && !force)
        return;
    redrawEntry(m_current);
    m_current = a;
    if (a < m_top) {
        scrollToEntry(a);
    } else {
        int d = m_model->Distance(m_top, a);
        // With 10 full lines and the entry 12 below the top, the top moves on by 3 and the entry
        // lands on row 9, the last full one.
        if (d >= m_fullLines)
            scrollToEntry(m_model->Step(m_top, d + 1 - m_fullLines));
    }
    redrawEntry(a);
    // While the mouse is dragged no page is reported; mouseReleaseEvent reports the one where the
    // drag ends.
    if (!m_drag.IsTracking() && !quiet && m_model->Mark(a))
        post(PageChosen);
}

void TTOCViewer::ShowLevel(int entry, int level, bool quiet) {
    if (!hasEntries(m_model))
        return;
    for (int i = 0; i < m_model->Length(); ++i) {
        if (m_model->Depth(i) > level)
            m_model->Hide(i);
        else
            m_model->Show(i);
    }
    m_top = 0;
    // Has to follow the loop, which may just have hidden the entry because it lies deeper than
    // level.
    m_model->Reveal(entry);
    viewport()->update();
    updateScrollBar();
    SetCurrent(entry, true, quiet);
}

// Also the area for clicks and tool tips, so it has to match what drawLine paints. The bitmaps
// hold two cells side by side, hence half the width. With an indent of 18 and a margin of 10, an
// entry of depth 2 starts at 46. The model must have entries.
QRect TTOCViewer::GlyphRect(int e, int row) {
    bool page = m_model->Mark(e);
    const QImage& sizeFrom = page ? m_glyphs[kClosedBranch - IDB_GLYPH_CLOSED]
                                  : m_glyphs[kOpenSubBranch - IDB_GLYPH_CLOSED];
    const QImage& heightFrom = page ? m_glyphs[kPageEntry - IDB_GLYPH_CLOSED]
                                    : m_glyphs[kOpenSubBranch - IDB_GLYPH_CLOSED];
    int left = m_model->Depth(e) * m_indent + m_leftMargin;
    int top = row * m_lineHeight + m_externalLeading;
    return QRect(left, top, sizeFrom.width() / 2, heightFrom.height());
}

QString TTOCViewer::ToolTipText(int entry) {
    if (!hasEntries(m_model) || entry < 0 || entry >= m_model->Length())
        return {};
    char text[kTipMax + 1];
    text[0] = '\0';
    m_model->Text(entry, text, sizeof text);
    // Ends the text within the buffer whatever the model has written.
    text[kTipMax] = '\0';
    // Rich text, so that '&', '<' and the like show as themselves.
    return QStringLiteral("<p style='white-space:pre'>") + plat::toQt(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

int TTOCViewer::EntryAt(int y) {
    if (!hasEntries(m_model) || y < 0)
        return -1;
    int steps = y / m_lineHeight;
    // The top entry itself can be hidden by a tree change, and paintEvent moves it on only at the
    // next painting.
    int top = m_model->IsShown(m_top) ? m_top : m_model->NextShown(m_top);
    int e = m_model->Step(top, steps);
    // Step stops at the last shown entry, so a point below it is recognised by the shorter
    // distance: with 3 entries, row 5 gives the third at distance 2, and the answer is -1.
    if (steps > 0 && m_model->Distance(top, e) != steps)
        return -1;
    return e;
}

void TTOCViewer::drawLine(QPainter& painter, int row, int e) {
    TTOCFileBase& m = *m_model;
    QRect line(0, row * m_lineHeight, viewport()->width(), m_lineHeight);
    painter.fillRect(line.adjusted(m_leftMargin, 0, 0, 0), palette().color(QPalette::Base));
    QRect glyph = GlyphRect(e, row);
    const QImage* image = nullptr;
    bool children = m.HasChildren(e);
    bool collapsed = children && m.ChildrenHidden(e);
    // A marked entry without children gets the page glyph; with children it is a branch that can
    // be chosen too, and has its own pair of glyphs. An unmarked entry without children gets none.
    if (m.Mark(e))
        image = &m_glyphs[(!children   ? kPageEntry
                           : collapsed ? kClosedBranch
                                       : kOpenBranch) -
                          IDB_GLYPH_CLOSED];
    else if (children)
        image = &m_glyphs[(collapsed ? kClosedSubBranch : kOpenSubBranch) - IDB_GLYPH_CLOSED];
    if (image && !image->isNull()) {
        int cell = image->width() / 2;
        // The entry's kind selects the cell of the strip: 0 the left half, 1 the right.
        painter.drawImage(glyph.topLeft(), *image,
                          QRect(m.Kind(e) * cell, 0, cell, image->height()));
    }
    // Room for a leading blank, 511 characters and the terminator, 513 in all. The model writes
    // from the second character on, with 512 as its size.
    char text[kTextMax + 2];
    text[0] = ' ';
    text[1] = '\0';
    m.Text(e, text + 1, kTextMax + 1);
    text[kTextMax + 1] = '\0';
    // QRect::right() is the last column inside the rectangle, so 1 is added to get past the glyph
    // before the gap of one character.
    QRect textRect(glyph.right() + 1 + m_avgCharWidth, line.top(), 0, line.height());
    textRect.setRight(line.right());
    painter.setFont(m.Mark(e) ? m_normal : m_bold);
    bool current = e == m_current;
    PaintCellText(painter, textRect, plat::toQt(text), palette(), current, false,
                  current && hasFocus());
}

void TTOCViewer::PaintMargin(QPainter& painter, const QRect& area) {
    painter.fillRect(area, palette().color(QPalette::Base));
}

void TTOCViewer::paintEvent(QPaintEvent* e) {
    QPainter painter(viewport());
    const QRegion& region = e->region();
    if (m_leftMargin > 0)
        PaintMargin(painter, QRect(0, 0, m_leftMargin, viewport()->height()));
    if (!hasEntries(m_model))
        return;
    if (!m_model->IsShown(m_top)) {
        int next = m_model->NextShown(m_top);
        // No entry from the top on is shown, so there is no line to draw.
        if (next == m_top || !m_model->IsShown(next))
            return;
        m_top = next;
    }
    int e2 = m_top;
    // An entry is found only from the one before it, so the walk also passes the lines outside the
    // region and merely skips drawing them.
    for (int row = 0; row < m_lines; ++row) {
        QRect line(0, row * m_lineHeight, viewport()->width(), m_lineHeight);
        if (region.intersects(line))
            drawLine(painter, row, e2);
        int next = m_model->NextShown(e2);
        if (next == e2)
            break;
        e2 = next;
    }
}

// Scrolls as SetCurrent does, but changes and reports nothing. For a hidden current entry below
// the top, Distance gives 0 and the view stays.
void TTOCViewer::ensureCurrentVisible() {
    if (m_current < m_top) {
        scrollToEntry(m_current);
        return;
    }
    int d = m_model->Distance(m_top, m_current);
    if (d >= m_fullLines)
        scrollToEntry(m_model->Step(m_top, d + 1 - m_fullLines));
}

// To be called after opening or closing the current entry. The scroll bar comes first because it
// may correct m_top, from which the other two steps count. Lines above the current entry keep
// their contents, so drawing starts at it.
void TTOCViewer::afterTreeChange() {
    updateScrollBar();
    ensureCurrentVisible();
    redrawFrom(m_current);
}

void TTOCViewer::keyPressEvent(QKeyEvent* e) {
    if (!hasEntries(m_model)) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    TTOCFileBase& m = *m_model;
    bool keypad = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Toggle fails only for an entry without children, so a page with children opens or closes
        // here and is not reported.
        if (m.Toggle(m_current, false))
            afterTreeChange();
        else if (m.Mark(m_current))
            post(PageChosen);
        break;
    case Qt::Key_Up:
        SetCurrent(m.PrevShown(m_current), false);
        break;
    case Qt::Key_Down:
        SetCurrent(m.NextShown(m_current), false);
        break;
    case Qt::Key_PageUp:
        // Step stops at the first or last shown entry, so paging past an end selects that entry.
        SetCurrent(m.Step(m_current, -m_fullLines), false);
        break;
    case Qt::Key_PageDown:
        SetCurrent(m.Step(m_current, m_fullLines), false);
        break;
    case Qt::Key_Home:
        SetCurrent(m.Step(0, 0), false);
        break;
    case Qt::Key_End:
        SetCurrent(m.PrevShown(m.Length()), false);
        break;
    case Qt::Key_Right:
        // As in every tree: right opens a closed branch, left closes an open one.
        if (m.Expand(m_current, false))
            afterTreeChange();
        break;
    case Qt::Key_Left:
        if (m.Collapse(m_current))
            afterTreeChange();
        break;
    case Qt::Key_Plus:
        // Only the plus and minus of the keypad open and close; those of the main keys take the
        // default way.
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(e);
        if (m.Expand(m_current, false))
            afterTreeChange();
        break;
    case Qt::Key_Minus:
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(e);
        if (m.Collapse(m_current))
            afterTreeChange();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        // Lets the key travel on to the parent, whatever the base class made of it.
        e->ignore();
        return;
    }
    e->accept();
}

void TTOCViewer::mousePressEvent(QMouseEvent* e) {
    QToolTip::hideText();
    setFocus(Qt::MouseFocusReason);
    if (!hasEntries(m_model))
        return;
    QPoint p = e->position().toPoint();
    int entry = EntryAt(p.y());
    if (e->button() == Qt::RightButton) {
        // A right click selects the entry under it, but not in the middle of a drag with the left
        // button.
        if (!(e->buttons() & Qt::LeftButton) && entry >= 0)
            SetCurrent(entry, false);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Begun before SetCurrent, whose notification is held back while the drag is tracked; the
    // release then sends it once.
    m_drag.Begin(p);
    if (entry >= 0) {
        SetCurrent(entry, false);
        int row = p.y() / m_lineHeight;
        if (GlyphRect(entry, row).contains(p) && m_model->HasChildren(entry)) {
            // A click on the glyph opens or closes the branch; with Ctrl, a closed one is opened
            // with all its descendants.
            if (m_model->Toggle(entry, e->modifiers() & Qt::ControlModifier))
                afterTreeChange();
        } else if (p.x() < m_leftMargin) {
            post(MarginClicked);
            viewport()->update(0, row * m_lineHeight, m_leftMargin, viewport()->height());
        }
    }
}

// Called back by m_drag. Beyond the upper or lower edge each call moves the current entry by one,
// and SetCurrent scrolls along; inside, the entry under the pointer becomes current, and empty
// space below the last one changes nothing.
bool TTOCViewer::trackTo(QPoint p, TDragTracker::Side side) {
    if (!hasEntries(m_model))
        return false;
    if (side == TDragTracker::Side::Above)
        SetCurrent(m_model->PrevShown(m_current), false);
    else if (side == TDragTracker::Side::Below)
        SetCurrent(m_model->NextShown(m_current), false);
    else if (int entry = EntryAt(p.y()); entry >= 0)
        SetCurrent(entry, false);
    return true;
}

void TTOCViewer::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking is on, so moves also arrive with no button held; those are no drag.
    if (e->buttons() & Qt::LeftButton)
        m_drag.MoveTo(e->position().toPoint());
}

void TTOCViewer::mouseReleaseEvent(QMouseEvent* e) {
    // A release that ends no drag reports nothing.
    if (e->button() != Qt::LeftButton || !m_drag.End())
        return;
    if (hasEntries(m_model) && m_model->Mark(m_current))
        post(PageChosen);
}

// The current entry is painted differently with and without the focus, so its line is redrawn on
// both changes.
void TTOCViewer::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    redrawEntry(m_current);
}

void TTOCViewer::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    redrawEntry(m_current);
}

bool TTOCViewer::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int entry = hasEntries(m_model) ? EntryAt(help->pos().y()) : -1;
        QRect glyph = entry >= 0 ? GlyphRect(entry, help->pos().y() / m_lineHeight) : QRect();
        // The tip appears only over the glyph. Handing over the glyph's rectangle makes Qt hide it
        // when the pointer leaves that area.
        if (entry >= 0 && glyph.contains(help->pos())) {
            m_tipEntry = entry;
            QToolTip::showText(help->globalPos(), ToolTipText(entry), viewport(), glyph);
        } else {
            m_tipEntry = -1;
            QToolTip::hideText();
        }
        return true;
    }
    if (e->type() == QEvent::Wheel && hasEntries(m_model)) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        // Qt gives the angle in eighths of a degree, so a usual wheel notch of 120 moves 3
        // entries; a positive angle scrolls up.
        int steps = wheel->angleDelta().y() / 40;
        for (int i = 0; i < std::abs(steps); ++i)
            VScroll(steps > 0 ? TListViewer::SB_LINEUP : TListViewer::SB_LINEDOWN);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

} // namespace ui
