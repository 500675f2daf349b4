/*
 * Passes each point of a drag to the control's callback and lets a timer repeat the last one while
 * it lies outside; Begin must come before MoveTo.
 */
#include "ui/dragtrack.h"

#include <QWidget>

namespace ui {

TDragTracker::TDragTracker(QWidget* view, Track onPoint, int repeatMs)
    : m_view(view), m_track(std::move(onPoint)) {
    m_repeat.setInterval(repeatMs);
    QObject::connect(&m_repeat, &QTimer::timeout, &m_repeat, [this] {
        if (m_tracking)
            track();
    });
}

void TDragTracker::Begin(QPoint point) {
    m_tracking = true;
    m_point = point;
}

void TDragTracker::MoveTo(QPoint point) {
    if (!m_tracking)
        return;
    m_point = point;
    track();
}

bool TDragTracker::End() {
    bool was = m_tracking;
    m_tracking = false;
    m_repeat.stop();
    return was;
}

TDragTracker::Side TDragTracker::SideOf(QPoint point) const {
    if (point.y() < 0)
        return Side::Above;
    // With height 100, y = 99 is inside and y = 100 is below.
    if (point.y() >= m_view->height())
        return Side::Below;
    return Side::Inside;
}

void TDragTracker::track() {
    Side side = SideOf(m_point);
    if (!m_track(m_point, side))
        return;
    // A running timer is not started again, since quick moves would keep postponing its next tick.
    if (side == Side::Inside)
        m_repeat.stop();
    else if (!m_repeat.isActive())
        m_repeat.start();
}

} // namespace ui
