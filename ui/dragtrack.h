// TDragTracker: follows a drag of the left button over a view for the list controls. The
// control begins it on the press, hands it every move while the button is held, and ends it on
// the release. Each point goes to the control's track function with the side of the view it
// lies on; while the pointer is above or below the view, the tracker calls the function again
// with the last point every kRepeatMs, so that the control steps one row at a time and scrolls
// along; a point inside the view stops the repetition. A track function that answers false
// (nothing to track, an empty list) leaves the repetition as it was.
// Owned by value by its control, whose view must outlive it. User-interface thread only.
#pragma once

#include <functional>

#include <QPoint>
#include <QTimer>

class QWidget;

namespace ui {

class TDragTracker {
public:
    enum class Side { Inside, Above, Below };
    using Track = std::function<bool(QPoint point, Side side)>;
    static constexpr int kRepeatMs = 60;

    TDragTracker(QWidget* view, Track onPoint, int repeatMs = kRepeatMs);
    TDragTracker(const TDragTracker&) = delete;
    TDragTracker& operator=(const TDragTracker&) = delete;

    // Starts following at point (view coordinates) without tracking it yet.
    void Begin(QPoint point);
    // Tracks point; nothing when no drag is being followed.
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
