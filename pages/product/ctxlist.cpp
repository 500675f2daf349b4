/*
 * Two controls for dialog pages: a list box that paints its own rows, with an optional tick and
 * tab columns, and opens a popup menu on a right click, and a text box that can be read and copied
 * from but not edited. The list paints through a callback set in its constructor, which reads text
 * and item data afresh for each row. A right click is first replayed as a left click, so selection
 * takes one path whichever button is used. Both controls attach themselves to their dialog under
 * their id and accept a null parent.
 */
#include "pages/product/ctxlist.h"

#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/muldiv.h"
#include "plat/qt/cp1252.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

// ---- TContextListBox ----

TContextListBox::TContextListBox(fw::TDialog* parent, int id) : fw::TListBox(parent, id) {
    // The callback captures this, so it is tied to this list box. The focus frame also requires
    // that the list itself has the focus, not just that the row is the current one.
    setOwnerDraw([this](QPainter& painter, const QStyleOptionViewItem& option, int index) {
        DrawRow(painter, option.rect, index, option.state & QStyle::State_Selected,
                (option.state & QStyle::State_HasFocus) && hasFocus());
    });
    if (parent != nullptr)
        parent->attachControl(id, this);
}

void TContextListBox::SetTabStops(const std::vector<int>& dialogUnits, int baseUnitX) {
    m_stops.clear();
    // A horizontal dialog unit is a quarter of the base unit: 40 units at a base of 6 give a stop
    // at 60 pixels. The stops are stored in pixels, so a change of font needs a new call.
    for (int du : dialogUnits)
        m_stops.push_back(fw::MulDiv(du, baseUnitX, 4));
    viewport()->update();
}

void TContextListBox::DrawRow(QPainter& painter, const QRect& rect, int index, bool selected,
                              bool focused) const {
    const QPalette& pal = palette();
    // The whole row is cleared first and the highlight later covers only the text area, so the
    // tick keeps the plain background. The Active colours are used throughout, so a selection does
    // not fade when the window is inactive.
    painter.fillRect(rect, pal.color(QPalette::Active, QPalette::Base));
    if (getItemData(index) & TICK) {
        QPen pen(Qt::black, 2);
        painter.save();
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const int left = rect.left();
        const int middle = rect.top() + rect.height() / 2;
        // Both strokes start at the tick's lowest point. In a row 16 pixels high starting at 0,
        // middle is 8, and the lines run from (5, 10) to (2, 7) and to (8, 3).
        painter.drawLine(QPoint(left + 5, middle + 2), QPoint(left + 2, middle - 1));
        painter.drawLine(QPoint(left + 5, middle + 2), QPoint(left + 8, rect.top() + 3));
        painter.restore();
    }
    QRect textArea(rect.left() + TEXT_INDENT, rect.top(), rect.width() - TEXT_INDENT,
                   rect.height());
    if (selected)
        painter.fillRect(textArea, pal.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(
        pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    if (!m_stops.empty()) {
        QList<qreal> stops;
        for (int stop : m_stops)
            stops.push_back(stop);
        // Qt measures these stops from the left edge of the text area, not of the row, so
        // TEXT_INDENT is not part of them.
        option.setTabArray(stops);
    }
    painter.save();
    painter.setClipRect(textArea);
    painter.drawText(QRectF(textArea), plat::toQt(getString(index)), option);
    painter.restore();
    if (focused) {
        QPen dotted(pal.color(QPalette::Active, QPalette::Text), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom edges just outside the rectangle given, so it
        // is made one pixel smaller to stay within the row.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void TContextListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        fw::TListBox::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // As a left click: the row under the mouse becomes the selected one, and the page hears
    // of it before the menu asks for its commands' states.
    QMouseEvent left(QEvent::MouseButtonPress, e->position(), e->scenePosition(),
                     e->globalPosition(), Qt::LeftButton, Qt::LeftButton, e->modifiers());
    fw::TListBox::mousePressEvent(&left);
    // The release must follow before the menu opens, or the list would still take the left button
    // as held down while the menu is up.
    QMouseEvent release(QEvent::MouseButtonRelease, e->position(), e->scenePosition(),
                        e->globalPosition(), Qt::LeftButton, Qt::NoButton, e->modifiers());
    fw::TListBox::mouseReleaseEvent(&release);
    if (m_menu != 0) {
        QWidget* owner = fw::mainWindow() != nullptr ? fw::mainWindow() : parentWidget();
        fw::trackPopupMenu(m_menu, e->globalPosition().toPoint(), owner);
    }
}

// ---- TReadOnlyEdit ----

TReadOnlyEdit::TReadOnlyEdit(fw::TDialog* parent, int id) : fw::TMultiLineEdit(parent, id) {
    setReadOnly(true);
    // Must come after setReadOnly, which resets the interaction flags in Qt; this adds selecting
    // by keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (parent != nullptr)
        parent->attachControl(id, this);
}

void TReadOnlyEdit::applyTemplate(const fw::DlgItemTemplate& item) {
    fw::TMultiLineEdit::applyTemplate(item);
    // Repeated after the base class has applied the template, so that both settings hold whatever
    // it changed.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TReadOnlyEdit::keyPressEvent(QKeyEvent* e) {
    // Keys move, select and copy; nothing that would change the text gets through.
    const bool navigation = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ||
                            e->key() == Qt::Key_Left || e->key() == Qt::Key_Right ||
                            e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown ||
                            e->key() == Qt::Key_Home || e->key() == Qt::Key_End;
    // Modifiers are not looked at for the navigation keys, so Shift with an arrow key still
    // extends the selection.
    if (navigation || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) {
        fw::TMultiLineEdit::keyPressEvent(e);
        return;
    }
    // An ignored key goes on to the parent widget, so keys such as Escape can still reach the
    // dialog.
    e->ignore();
}
