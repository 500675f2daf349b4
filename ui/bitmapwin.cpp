/*
 * Shows one picture, scaled and scrolled, with zooming by command or by dragging a rectangle. The
 * view is held in two values: m_zoom, a percentage, and m_offset, the top left shown point in
 * image pixels. Zooming ends in centerOn(), which limits the offset, sets the scroll bars and
 * repaints; moving a bar comes back through scrollContentsBy(). Painting and drag zooming both
 * place the picture through origin(), so they agree on where it lies. Flags mark the resizes and
 * bar changes the class makes itself, so that its own handlers ignore them.
 */
#include "ui/bitmapwin.h"

#include "fw/muldiv.h"
#include "fw/printer.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "ui/winprint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScrollBar>

namespace ui {

using fw::MulDiv;

// The image size as a percentage of the client, taken from the tighter axis, so a larger result
// means a smaller picture. 800x600 in 400x400 gives 200 and 150, hence 200. An empty client gives
// 0, and any other result is raised to at least 1 because callers divide by it.
int FitScale(QSize image, QSize client) {
    if (client.width() <= 0 || client.height() <= 0)
        return 0;
    int scale = std::max(MulDiv(image.width(), 100, client.width()),
                         MulDiv(image.height(), 100, client.height()));
    return std::max(scale, 1);
}

QSize FittedControlSize(QSize image, QSize client) {
    int scale = FitScale(image, client);
    if (scale <= 0)
        return client;
    // At scale 200, 800x600 becomes 400x300. Small images grow: 200x100 in 400x400 has scale 50
    // and becomes 400x200.
    return QSize(MulDiv(image.width(), 100, scale), MulDiv(image.height(), 100, scale));
}

QRect WidenToProportions(const QRect& r, QSize client) {
    if (r.width() <= 0 || r.height() <= 0 || client.width() <= 0 || client.height() <= 0)
        return r;
    QRect out = r;
    // w / h against cw / ch, compared without division.
    if (static_cast<long long>(r.width()) * client.height() <
        static_cast<long long>(r.height()) * client.width()) {
        // Too narrow for the client: keep the height and widen about the middle. A 100x100
        // rectangle at left 50, in a 400x200 client, becomes 200 wide with left 50 + 50 - 100 = 0.
        int w = MulDiv(r.height(), client.width(), client.height());
        out.setLeft(r.left() + r.width() / 2 - w / 2);
        // Must follow setLeft, which leaves the right edge in place and so changes the width.
        out.setWidth(w);
    } else {
        int h = MulDiv(r.width(), client.height(), client.width());
        out.setTop(r.top() + r.height() / 2 - h / 2);
        out.setHeight(h);
    }
    return out;
}

BitmapWindow::BitmapWindow(fw::TDialog* parent, int id, fw::TReadFile* source, char mode)
    : QAbstractScrollArea(parent), m_source(source), m_mode(mode) {
    fw::setControlId(this, id);
    // Loading waits for setupWindow(), so source must still exist then.
    m_fromControl = true;
    init();
    if (parent)
        parent->attachControl(id, this);
}

BitmapWindow::BitmapWindow(QWidget* parent, int id) : QAbstractScrollArea(parent) {
    if (id != 0)
        fw::setControlId(this, id);
    init();
}

BitmapWindow::~BitmapWindow() = default;

void BitmapWindow::init() {
    fw::setWindowClass(this, "accubmp");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // A child of the viewport, so the band takes mouse positions unconverted.
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->hide();
    auto track = [this](QScrollBar* bar, int which) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, which] { m_lastBar = which; });
    };
    track(horizontalScrollBar(), 0);
    track(verticalScrollBar(), 1);
}

void BitmapWindow::applyTemplate(const fw::DlgItemTemplate& item) {
    m_fromControl = true;
    m_frame = size();
    setFrameShape((item.style & fw::WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
}

void BitmapWindow::setupWindow() {
    if (m_setUp)
        return;
    m_setUp = true;
    if (m_frame.isEmpty())
        m_frame = size();
    if (m_source)
        Load(m_source, m_mode);
}

bool BitmapWindow::Load(fw::TReadFile* source, char mode) {
    // Cleared first, so a failed load leaves an empty window and returns false, not the previous
    // picture.
    m_image = QImage();
    m_source = source;
    m_mode = mode;
    m_zoom = 100;
    m_offset = {};
    if (source) {
        std::int64_t n = source->Size();
        if (n > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(n) + 10000);
            source->Seek(0, fw::TReadFile::FROM_START);
            std::int64_t got = source->Read(buffer.data(), n);
            // Only the bytes really read are decoded, not the spare room in the buffer.
            if (got > 0)
                m_image.loadFromData(reinterpret_cast<const uchar*>(buffer.data()),
                                     static_cast<int>(got));
        }
    }
    if (!m_image.isNull())
        chooseDisplayRect();
    updateScrollBars();
    viewport()->update();
    return HasImage();
}

void BitmapWindow::chooseDisplayRect() {
    if (m_image.isNull())
        return;
    QSize client = viewport()->size();
    if (m_fromControl) {
        int frame = 2 * frameWidth();
        // Measured from the place the dialog gave, not the current size, which an earlier picture
        // may have shrunk.
        QSize area = (m_frame.isEmpty() ? size() : m_frame) - QSize(frame, frame);
        if (area.isEmpty())
            return;
        QSize fitted = FittedControlSize(m_image.size(), area);
        // Keeps event() from recording this resize as the dialog's place for the control.
        m_fitting = true;
        resize(fitted + QSize(frame, frame));
        m_fitting = false;
        client = fitted;
    } else if (client.isEmpty()) {
        return;
    }
    fit(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
}

QSizeF BitmapWindow::scaledSize() const {
    return QSizeF(m_image.size()) * (m_zoom / 100.0);
}

// The client area, also before the window is laid out (the control's own size then).
static QSizeF clientOf(const QAbstractScrollArea* w) {
    QSize v = w->viewport()->size();
    if (!w->isVisible() || v.isEmpty())
        return QSizeF(w->contentsRect().size());
    return QSizeF(v);
}

void BitmapWindow::fit(const QRectF& rect) {
    QSizeF v = clientOf(this);
    // An empty rectangle or client leaves the view as it was and avoids dividing by zero.
    if (rect.width() <= 0 || rect.height() <= 0 || v.isEmpty())
        return;
    // The smaller ratio shows the whole rectangle: 200x100 in a 400x400 client gives 2 and 4, so
    // the zoom is 200.
    m_zoom = std::min(v.width() / rect.width(), v.height() / rect.height()) * 100.0;
    centerOn(rect.center());
}

void BitmapWindow::centerOn(QPointF c) {
    QSizeF v = clientOf(this);
    QSizeF s = scaledSize();
    // k turns screen pixels into image pixels. At zoom 200 with a 400 wide client and a 1000 wide
    // image, centring on x 500 gives 500 - 400 * 0.5 / 2 = 400, within the limit (2000 - 400) *
    // 0.5 = 800.
    double k = 100.0 / m_zoom;
    double x = c.x() - v.width() * k / 2;
    double y = c.y() - v.height() * k / 2;
    double maxX = s.width() > v.width() ? (s.width() - v.width()) * k : 0;
    double maxY = s.height() > v.height() ? (s.height() - v.height()) * k : 0;
    m_offset = QPointF(std::clamp(x, 0.0, maxX), std::clamp(y, 0.0, maxY));
    updateScrollBars();
    viewport()->update();
}

// Where the image's top left corner falls in the viewport. An axis with room to spare is centred;
// otherwise the corner lies at or before the edge: offset 400 at zoom 200 gives -800.
QPointF BitmapWindow::origin() const {
    QSizeF v = clientOf(this);
    QSizeF s = scaledSize();
    double f = m_zoom / 100.0;
    double x = s.width() < v.width() ? (v.width() - s.width()) / 2 : -m_offset.x() * f;
    double y = s.height() < v.height() ? (v.height() - s.height()) / 2 : -m_offset.y() * f;
    return {x, y};
}

// The visible part in image pixels. An axis that fits reports the full image length, not the
// margins around it.
QRectF BitmapWindow::DisplayRect() const {
    if (m_image.isNull())
        return {};
    QSizeF v = clientOf(this);
    QSizeF s = scaledSize();
    double k = 100.0 / m_zoom;
    double left = s.width() <= v.width() ? 0 : m_offset.x();
    double top = s.height() <= v.height() ? 0 : m_offset.y();
    double w = s.width() <= v.width() ? m_image.width() : v.width() * k;
    double h = s.height() <= v.height() ? m_image.height() : v.height() * k;
    return QRectF(left, top, w, h);
}

void BitmapWindow::updateScrollBars() {
    // Setting ranges and values calls scrollContentsBy(), which would overwrite m_offset with the
    // bars' rounded positions.
    m_settingBars = true;
    QSizeF v = clientOf(this);
    QSizeF s = HasImage() ? scaledSize() : QSizeF();
    double f = m_zoom / 100.0;
    int rangeX = std::max(0, qRound(s.width() - v.width()));
    int rangeY = std::max(0, qRound(s.height() - v.height()));
    horizontalScrollBar()->setRange(0, rangeX);
    verticalScrollBar()->setRange(0, rangeY);
    horizontalScrollBar()->setPageStep(std::max(1, qRound(v.width())));
    verticalScrollBar()->setPageStep(std::max(1, qRound(v.height())));
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    // The bars count scaled pixels and m_offset image pixels, hence the factor.
    horizontalScrollBar()->setValue(qRound(m_offset.x() * f));
    verticalScrollBar()->setValue(qRound(m_offset.y() * f));
    m_settingBars = false;
}

void BitmapWindow::scrollContentsBy(int, int) {
    if (m_settingBars || !HasImage())
        return;
    double k = 100.0 / m_zoom;
    m_offset = QPointF(horizontalScrollBar()->value() * k, verticalScrollBar()->value() * k);
    viewport()->update();
}

void BitmapWindow::Reset() {
    if (!HasImage())
        return;
    fit(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
}

void BitmapWindow::ZoomIn() {
    if (!HasImage())
        return;
    // Read before m_zoom changes, since DisplayRect() depends on it; the same point then stays in
    // the middle.
    QPointF c = DisplayRect().center();
    m_zoom += kZoomStep;
    centerOn(c);
}

void BitmapWindow::ZoomOut() {
    if (!HasImage())
        return;
    QPointF c = DisplayRect().center();
    // Without a floor, repeated steps would bring the zoom to zero or below, and other methods
    // divide by it.
    m_zoom = std::max(m_zoom - kZoomStep, static_cast<double>(kMinZoom));
    centerOn(c);
}

void BitmapWindow::ZoomTo(const QRectF& rect) {
    if (!HasImage())
        return;
    // Fitting can show or hide scroll bars and so resize the viewport; resizeEvent() must not
    // refit in the middle of that.
    m_zoomingToRect = true;
    // A rectangle wholly outside the image becomes empty here, and fit() then changes nothing.
    fit(rect.intersected(QRectF(QPointF(0, 0), QSizeF(m_image.size()))));
    m_zoomingToRect = false;
}

// Takes viewport pixels. Drags of kMinDrag or less on either side are refused, so a plain click
// does not zoom.
bool BitmapWindow::ZoomToDragged(const QRect& dragged) {
    QRect r = dragged.normalized();
    if (!HasImage() || r.width() <= kMinDrag || r.height() <= kMinDrag)
        return false;
    QRect wide = WidenToProportions(r, viewport()->size());
    QPointF o = origin();
    double k = 100.0 / m_zoom;
    // Subtract the origin, then scale: with origin -800 and zoom 200, screen x 100 is image x (100
    // + 800) * 0.5 = 450.
    QRectF inImage((wide.left() - o.x()) * k, (wide.top() - o.y()) * k, wide.width() * k,
                   wide.height() * k);
    ZoomTo(inImage);
    return true;
}

void BitmapWindow::Print() {
    if (!HasImage())
        return;
    fw::TPrinter printer;
    TWindowPrintout printout("", this, false);
    printer.print(window(), printout, true);
}

bool BitmapWindow::command(const fw::Command& c) {
    if (fw::CommandTarget::command(c))
        return true;
    if (c.code != 0)
        return false;
    switch (c.id) {
    case CM_PICTURE_RESET:
        Reset();
        return true;
    case CM_PICTURE_ZOOM_OUT:
        ZoomOut();
        return true;
    case CM_PICTURE_ZOOM_IN:
        ZoomIn();
        return true;
    case CM_PICTURE_PRINT:
        Print();
        return true;
    default:
        return false;
    }
}

bool BitmapWindow::commandEnable(fw::TCommandEnabler& ce) {
    if (fw::CommandTarget::commandEnable(ce))
        return true;
    // The ids come from handlesCommand(), so a new picture command needs a case there as well as
    // in command().
    if (!handlesCommand(ce.id()))
        return false;
    ce.enable(HasImage());
    return true;
}

bool BitmapWindow::handlesCommand(int id) const {
    switch (id) {
    case CM_PICTURE_RESET:
    case CM_PICTURE_ZOOM_OUT:
    case CM_PICTURE_ZOOM_IN:
    case CM_PICTURE_PRINT:
        return true;
    default:
        return fw::CommandTarget::handlesCommand(id);
    }
}

void BitmapWindow::paintEvent(QPaintEvent*) {
    if (!HasImage())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(origin(), scaledSize()), m_image);
}

bool BitmapWindow::event(QEvent* e) {
    // The control's place is the window's own size as the dialog sets it. resizeEvent also
    // reports the viewport, which shrinks when the scroll bars come, so it cannot tell.
    if (e->type() == QEvent::Resize && !m_fitting)
        m_frame = static_cast<QResizeEvent*>(e)->size();
    return QAbstractScrollArea::event(e);
}

void BitmapWindow::resizeEvent(QResizeEvent* e) {
    QRectF shown = DisplayRect();
    QAbstractScrollArea::resizeEvent(e);
    if (!HasImage() || m_zoomingToRect)
        return;
    // The shown part stays shown, fitted to the new size.
    if (!shown.isEmpty())
        fit(shown);
    updateScrollBars();
}

void BitmapWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // No menu while the left button is held, so it cannot open during a drag.
        if (e->buttons() & Qt::LeftButton)
            return;
        setFocus(Qt::MouseFocusReason);
        fw::trackPopupMenu(IDM_PICTURE, e->globalPosition().toPoint(), this);
        return;
    }
    if (e->button() != Qt::LeftButton || !HasImage())
        return;
    if (m_image.width() == 1 && m_image.height() == 1)
        return;
    m_dragging = true;
    // Shift counts at the press only; releasing it later does not change the kind of drag.
    m_panMode = e->modifiers() & Qt::ShiftModifier;
    m_start = m_last = e->position().toPoint();
    viewport()->setCursor(m_panMode ? Qt::ClosedHandCursor : Qt::CrossCursor);
    if (!m_panMode) {
        m_band->setGeometry(QRect(m_start, QSize()));
        m_band->show();
    }
}

void BitmapWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragging)
        return;
    QRect client(QPoint(0, 0), viewport()->size());
    QPoint p = e->position().toPoint();
    // Keeps a drag that leaves the window at its edge. The inner max matters for an empty
    // viewport, as std::clamp needs its upper bound not below the lower.
    p.setX(std::clamp(p.x(), 0, std::max(client.width() - 1, 0)));
    p.setY(std::clamp(p.y(), 0, std::max(client.height() - 1, 0)));
    if (m_panMode) {
        QPoint d = p - m_last;
        QScrollBar* h = horizontalScrollBar();
        QScrollBar* v = verticalScrollBar();
        // The bars move against the mouse so that the picture follows it. Horizontal travel counts
        // double: 10 pixels right take 20 off the bar, 10 down take 10 off the other.
        h->setValue(std::clamp(h->value() - 2 * d.x(), h->minimum(), h->maximum()));
        v->setValue(std::clamp(v->value() - d.y(), v->minimum(), v->maximum()));
    } else {
        m_band->setGeometry(QRect(m_start, p).normalized());
    }
    m_last = p;
}

void BitmapWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    viewport()->setCursor(Qt::ArrowCursor);
    if (!m_panMode) {
        m_band->hide();
        // The end point is the last clamped move, not the release position. Without a move both
        // points are equal, and the empty size is refused by ZoomToDragged().
        QPoint a = m_start, b = m_last;
        ZoomToDragged(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                            QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))));
    }
}

} // namespace ui
