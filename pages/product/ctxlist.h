// Two controls of the product information page.
// TContextListBox: an owner-drawn list whose rows are tab-separated texts with one byte of item
// data. Bit 0x10 of the data draws a tick before the text; the text starts 12 pixels in, on one
// line, its tabs at the list's tab stops. A right click selects the row under the mouse as a
// left click does (notifying the page) and opens the list's context menu, whose commands go to
// the main window and from it to the current page.
// TReadOnlyEdit: a multi-line edit whose text the user can select, scroll and copy, not change.
// Both are made on their dialog item by the page before the dialog is created.
// User-interface thread only.
#pragma once

#include "fw/controls.h"

#include <cstdint>
#include <vector>

namespace fw {
class TDialog;
}

class TContextListBox : public fw::TListBox {
public:
    static constexpr std::uint8_t TICK = 0x10;
    // Width of the box that holds the tick; the text starts this far in.
    static constexpr int TICK_BOX = 10;
    static constexpr int TEXT_INDENT = 12;

    TContextListBox(fw::TDialog* parent, int id);

    void SetContextMenu(unsigned menuId) { m_menu = menuId; }
    unsigned GetContextMenu() const { return m_menu; }
    // Tab stops in dialog units, measured from the start of the text.
    void SetTabStops(const std::vector<int>& dialogUnits, int baseUnitX);
    const std::vector<int>& TabStopPixels() const { return m_stops; }

    // Draws row index into painter within rect, as the list shows it.
    void DrawRow(QPainter& painter, const QRect& rect, int index, bool selected,
                 bool focused) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    unsigned m_menu = 0;
    std::vector<int> m_stops;
};

class TReadOnlyEdit : public fw::TMultiLineEdit {
public:
    TReadOnlyEdit(fw::TDialog* parent, int id);
    void applyTemplate(const fw::DlgItemTemplate& item) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
