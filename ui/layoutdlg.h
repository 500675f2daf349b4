// TLayoutDialog: a dialog made from a template that follows the size of its window. Invisible
// constraint items of class "Layout" in the template ("T0L0R100B0": percentages of the growth
// for the top, left, right and bottom edges) govern the controls that follow them; when the
// window is larger than its template the governed controls move and stretch by those shares of
// the growth, when it is smaller the page scrolls instead. Every page of the system derives
// from it (through the page base); a derived class that handles resizing itself calls
// TLayoutDialog::resizeEvent first. The arithmetic is exposed as plain functions for tests.
#pragma once

#include <string_view>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "fw/dialog.h"

class QScrollBar;

namespace ui {

// The four percentages of a constraint text, each kept in 8 bits.
struct LayoutConstraint {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const LayoutConstraint&) const = default;
};

// Reads "T0L0R100B0" and its variants: a letter L, T, R or B (either case) and the decimal
// number after it, OR-ed into that edge's 8 bits; the character after a letter always goes
// with it, anything else is skipped.
LayoutConstraint ParseConstraint(std::string_view text);

// The size the controls are laid out for and the scroll ranges, from the window's full size
// (no scroll bars), its reduced size (both scroll bars shown) and the template's minimum size.
struct LayoutSize {
    QSize layout;
    int rangeX = 0;
    int rangeY = 0;
};
LayoutSize ComputeLayoutSize(QSize full, QSize reduced, QSize minimum);

// The rectangle of a template item (dialog units) under a constraint for the growth dx, dy.
QRect ConstrainedRect(int x, int y, int cx, int cy, fw::BaseUnits units, int dx, int dy,
                      const LayoutConstraint& c);

class TLayoutDialog : public fw::TDialog {
    Q_OBJECT
public:
    TLayoutDialog(QWidget* parent, unsigned templateId,
                  const fw::ResourceModule& module = fw::ResourceModule::application());
    ~TLayoutDialog() override;

    // The template's size converted with the base units: the layout never goes below it.
    QSize minimumLayoutSize() const { return m_minimum; }
    QSize layoutSize() const { return m_layout; }
    QPoint scrollPosition() const { return m_scroll; }
    QPoint scrollRange() const { return m_range; }
    // Scrolls the content to position (clamped to the ranges).
    void ScrollTo(QPoint position);

    // The font every control gets at set-up: 8 points of the template face, weight 500.
    static QFont controlFont(const fw::DlgTemplateHeader& header);

protected:
    // The dialog's set-up, then the control font for all controls, then the scroller.
    void setupWindow() override;
    // Size handling: layout size, scroll ranges, the layout pass, one repaint.
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

    // Moves the governed controls for the present layout size and scroll position.
    void LayoutPass();

private:
    void updateScrollBars();

    QSize m_minimum;
    QSize m_layout;
    QPoint m_scroll;
    QPoint m_range;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    bool m_inSize = false;
};

} // namespace ui
