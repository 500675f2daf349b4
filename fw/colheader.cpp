/*
 * A Qt header view over a private model that has columns but no rows, used only to hold the
 * titles. Widths live in the view's sections. A resize counts as the user's when the mouse button
 * is down and m_quiet is zero; the press starts such a drag, the resize signal records the column,
 * and the release posts one notification for it.
 */
#include "fw/colheader.h"

#include "fw/command.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"

#include <QMouseEvent>
#include <QStandardItemModel>

namespace fw {

TColumnHeader::TColumnHeader(QWidget* parent, int id)
    : QHeaderView(Qt::Horizontal, parent), m_model(new QStandardItemModel(0, 0, this)) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "OWL_ColumnHeader");
    setModel(m_model);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets the user drag a column down to no width at all.
    setMinimumSectionSize(0);
    setFocusPolicy(Qt::NoFocus);
    // Fires for each step of a drag and for the program's resizes too; only the column is kept, so
    // many steps end in one notification.
    connect(this, &QHeaderView::sectionResized, this, [this](int column) {
        if (m_quiet == 0 && m_pressed)
            m_dragged = column;
    });
}

// Appends at the end; a negative width becomes 0. m_quiet covers the insertion as well as the
// resize, since both can change section sizes.
int TColumnHeader::AddItem(std::string_view title, int width) {
    int column = m_model->columnCount();
    ++m_quiet;
    m_model->insertColumn(column);
    m_model->setHeaderData(column, Qt::Horizontal, plat::toQt(title));
    resizeSection(column, std::max(width, 0));
    --m_quiet;
    return column;
}

void TColumnHeader::Clear() {
    ++m_quiet;
    m_model->setColumnCount(0);
    --m_quiet;
}

int TColumnHeader::ItemCount() const {
    return m_model->columnCount();
}

int TColumnHeader::ItemWidth(int column) const {
    return column >= 0 && column < ItemCount() ? sectionSize(column) : 0;
}

void TColumnHeader::SetItemWidth(int column, int width) {
    if (column < 0 || column >= ItemCount())
        return;
    ++m_quiet;
    resizeSection(column, std::max(width, 0));
    --m_quiet;
}

// An index out of range gives an empty title, as the model has no header data for it.
std::string TColumnHeader::ItemTitle(int column) const {
    return plat::fromQt(m_model->headerData(column, Qt::Horizontal).toString());
}

void TColumnHeader::applyTemplate(const DlgItemTemplate&) {}

void TColumnHeader::mousePressEvent(QMouseEvent* e) {
    m_pressed = true;
    m_dragged = -1;
    QHeaderView::mousePressEvent(e);
}

// The base class goes first, while m_pressed still holds. A click without a resize leaves
// m_dragged at -1 and posts nothing; dragging column 2 posts HDN_ENDTRACK with 2.
void TColumnHeader::mouseReleaseEvent(QMouseEvent* e) {
    QHeaderView::mouseReleaseEvent(e);
    m_pressed = false;
    if (m_dragged >= 0) {
        int column = m_dragged;
        m_dragged = -1;
        postNotify(this, HDN_ENDTRACK, column);
    }
}

} // namespace fw
