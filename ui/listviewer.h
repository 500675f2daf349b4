// TListViewer (window class "TLISTVIEWER"): a virtual owner-drawn list. It keeps only the row
// count, the top row, the caret row and the selection set, never anything per row; painting
// asks for the visible rows only, one draw-item request per row (to the parent dialog, or to a
// derived class such as TCellListBox). Scrolling, the keyboard and mouse tables, and the
// notifications (selection change 1, double click 2, set focus 4, kill focus 5, posted to the
// parent as a command with the control's id) follow the system's list box. Rows are 0-based;
// a row outside 0 ... count - 1 given to a selection operation answers -1 and changes nothing.
// Scroll positions are scaled into 0 ... 32767 for lists longer than that.
// User-interface thread only. Made on a dialog item (the page's own class) or by the dialog.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include "fw/ctlfactory.h"
#include "fw/dialog.h"
#include "fw/styles.h"
#include "ui/dragtrack.h"
#include "ui/selset.h"

namespace ui {

class TListViewer : public QAbstractScrollArea, public fw::TemplateControl {
    Q_OBJECT
public:
    // Style bits the control honours.
    static constexpr std::uint32_t LBS_NOTIFY = 0x0001;
    static constexpr std::uint32_t LBS_MULTIPLESEL = 0x0008;
    static constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
    static constexpr std::uint32_t LBS_WANTKEYBOARDINPUT = 0x0400;
    static constexpr std::uint32_t LBS_EXTENDEDSEL = 0x0800;
    enum Notify : int { SelChange = 1, DblClk = 2, SetFocus = 4, KillFocus = 5 };
    enum ScrollCode : int {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8,
    };

    // On item id of a dialog's template (the usual way), or a free control.
    TListViewer(fw::TDialog* parent, int id);
    explicit TListViewer(QWidget* parent = nullptr, int id = 0,
                         std::uint32_t style = LBS_NOTIFY | fw::WS_VSCROLL | fw::WS_BORDER);
    ~TListViewer() override;

    void SetRowCount(int n);
    int GetRowCount() const { return m_rowCount; }
    int GetSelectedRow() const;
    int SetSelectedRow(int row);
    int SelectAndShow(int row);
    int GetCaretRow() const { return m_caret; }
    int SetCaretRow(int row, bool forceScroll);
    int GetTopRow() const { return m_top; }
    int GetVisibleRows() const { return m_visible; }
    int GetRowHeight() const { return m_rowHeight; }
    int RowFromPoint(QPoint clientPoint) const;
    QRect RowRect(int row) const;
    int FirstSelected();
    int NextSelected();
    bool IsSelected(int row) const { return m_selection.Contains(row); }
    const TSelectionSet& Selection() const { return m_selection; }
    void SetRedraw(bool redraw);
    bool HasSingleSelection() const;

    // A scroll-bar command, as the scroll bar sends it.
    void VScroll(ScrollCode code, int thumbPosition = 0);
    // The scroll bar's range maximum (0 when hidden) and position.
    int ScrollRangeMax() const;
    int ScrollPos() const;

    std::uint32_t WindowStyle() const { return m_style; }
    void applyTemplate(const fw::DlgItemTemplate& item) override;
    void setupWindow() override;

protected:
    // Draws one row. The default asks the parent (fw::OwnerDrawParent) to draw it.
    virtual void DrawItem(fw::DrawItemStruct& item);
    // Measures the rows again (font or size changed).
    void Measure();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

    void Notify(int code);
    // A move as the arrow keys make it: with single selection the row becomes the only
    // selected one (notifying a change), then the caret row, scrolled into view.
    void MoveTo(int row);
    void RedrawRow(int row);
    // Selects only row (when it is valid), redrawing what changes.
    void SelectOnly(int row);
    void ClearSelection();
    bool IsSetUp() const { return m_setUp; }

private:
    void init(std::uint32_t style);
    void updateScrollBar();
    void scrollToTop(int top);
    void onScrollAction(int action);
    bool trackTo(QPoint viewportPoint, TDragTracker::Side side);
    void endTracking();
    void showCaretBar(bool show);

    std::uint32_t m_style = 0;
    int m_rowCount = 0;
    int m_caret = 0;
    int m_top = 0;
    int m_visible = 1;
    int m_rowHeight = 0;
    bool m_redraw = true;
    int m_anchor = -1;
    bool m_caretShown = false;
    bool m_setUp = false;
    bool m_measuring = false;
    bool m_settingBar = false;
    int m_trackRow = -1;
    bool m_trackToggle = false;
    TDragTracker m_drag{viewport(),
                        [this](QPoint p, TDragTracker::Side side) { return trackTo(p, side); }};
    TSelectionSet m_selection;
    TSelectionSet::Iterator m_iterator{m_selection};
};

} // namespace ui
