// TTOCViewer (window class "TTocViewer"): shows an outline model (TTOCFileBase, not owned; it
// must outlive the viewer), one line per shown entry, indented by depth, with the branch and
// page glyphs (bitmaps IDB_GLYPH_CLOSED to IDB_GLYPH_PAGE, each a strip of two cells), and
// lets the user move, open and close branches with the keyboard and mouse. It posts notification
// 100 to its parent when a page entry becomes current and 101 for a click in the left margin, as
// commands with the control's id (a derived control that handles commands gets them first).
// The tool tip over an entry's glyph shows the entry's text.
// User-interface thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>

#include "fw/ctlfactory.h"
#include "fw/dialog.h"
#include "resources/ids.h"
#include "ui/dragtrack.h"
#include "ui/tocfile.h"

namespace ui {

class TTOCViewer : public QAbstractScrollArea, public fw::TemplateControl {
    Q_OBJECT
public:
    enum Notify : int { PageChosen = 100, MarginClicked = 101 };
    enum Glyph : unsigned {
        kClosedBranch = IDB_GLYPH_CLOSED,
        kOpenBranch = IDB_GLYPH_OPEN,
        kOpenSubBranch = IDB_GLYPH_OPEN_SUB,
        kClosedSubBranch = IDB_GLYPH_CLOSED_SUB,
        kPageEntry = IDB_GLYPH_PAGE,
    };

    TTOCViewer(QWidget* parent, TTOCFileBase* model, const QRect& geometry);
    TTOCViewer(fw::TDialog* parent, int id, TTOCFileBase* model);
    explicit TTOCViewer(QWidget* parent = nullptr, int id = 0);
    ~TTOCViewer() override;

    TTOCFileBase* Model() const { return m_model; }
    // A new model: the viewer resets it to its top level and starts at its first entry.
    void SetModel(TTOCFileBase* model);

    int GetCurrent() const { return m_current; }
    int GetTop() const { return m_top; }
    int FullLines() const { return m_fullLines; }
    int Lines() const { return m_lines; }
    int LineHeight() const { return m_lineHeight; }
    int Indent() const { return m_indent; }
    void SetLeftMargin(int pixels);
    int LeftMargin() const { return m_leftMargin; }

    // Hides every entry deeper than level, shows the others, reveals entry and makes it current
    // (with quiet, without notification).
    void ShowLevel(int entry, int level, bool quiet);
    void SetCurrent(int entry, bool force, bool quiet = false);

    // The glyph rectangle of entry on line row, and the tool tip (rich text) shown for entry.
    QRect GlyphRect(int entry, int row);
    QString ToolTipText(int entry);
    // The entry on the line at y, or -1.
    int EntryAt(int y);

    void VScroll(int scrollCode, int thumbPosition = 0); // SB_* codes as TListViewer's
    void applyTemplate(const fw::DlgItemTemplate& item) override;
    void setupWindow() override;

protected:
    // Draws the left margin from line row down (TLocalTocViewer marks entries there).
    virtual void PaintMargin(QPainter& painter, const QRect& area);

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void init();
    void computeLines();
    void updateScrollBar();
    int lastTop();
    void scrollToEntry(int entry);
    void redrawEntry(int entry);
    void redrawFrom(int entry);
    void ensureCurrentVisible();
    void afterTreeChange();
    bool trackTo(QPoint p, TDragTracker::Side side);
    void post(int code);
    int rowOf(int entry);
    void drawLine(QPainter& painter, int row, int entry);

    TTOCFileBase* m_model = nullptr;
    int m_top = 0;
    int m_current = 0;
    int m_fullLines = 1;
    int m_lines = 1;
    int m_leftMargin = 0;
    int m_tipEntry = -1;
    QFont m_bold;
    QFont m_normal;
    int m_externalLeading = 0;
    int m_fontHeight = 0;
    int m_avgCharWidth = 0;
    int m_lineHeight = 1;
    int m_indent = 0;
    QImage m_glyphs[5]; // bitmaps IDB_GLYPH_CLOSED ... IDB_GLYPH_PAGE
    bool m_inLines = false;
    bool m_setUp = false;
    bool m_settingBar = false;
    TDragTracker m_drag{viewport(),
                        [this](QPoint p, TDragTracker::Side side) { return trackTo(p, side); }};
};

} // namespace ui
