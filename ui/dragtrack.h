// TDragTracker: follows a left-button drag over a list control's view and, while the pointer is
// above or below the view, repeats the last point every kRepeatMs so that the control steps and
// scrolls one row at a time. Owned by value by its control (the view outlives it); UI thread only.
#pragma once

#include <functional>

#include <QPoint>
#include <QTimer>

class QWidget;

namespace ui {

class TDragTracker {
public:
    enum class Side { Inside, Above, Below };
    // The control's step for a point of the drag (view coordinates) on side of the view. It
    // answers false when there is nothing to track (an empty list): the repetition then stays
    // as it was.
    using Track = std::function<bool(QPoint point, Side side)>;
    static constexpr int kRepeatMs = 60;

    TDragTracker(QWidget* view, Track onPoint, int repeatMs = kRepeatMs);
    TDragTracker(const TDragTracker&) = delete;
    TDragTracker& operator=(const TDragTracker&) = delete;

    // The press: starts following at point without tracking it yet.
    void Begin(QPoint point);
    // A move with the button held: tracks point, and repeats it while it lies outside the view;
    // a point inside stops the repetition. Nothing when no drag is being followed.
    void MoveTo(QPoint point);
    // Ends the drag and the repetition; whether a drag was being followed.
    bool End();

    bool IsTracking() const { return m_tracking; }
    bool IsRepeating() const { return m_repeat.isActive(); }
    QPoint Point() const { return m_point; }
    Side SideOf(QPoint point) const;

private:
    void track();

    QWidget* m_view;
    Track m_track;
    QTimer m_repeat;
    QPoint m_point;
    bool m_tracking = false;
};

} // namespace ui
