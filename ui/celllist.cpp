/*
 * Draws list rows as cells whose widths are read from a column header at each paint, so the header
 * is the single store of the column layout. Set-up finds or makes that header and fills it from
 * the virtual title and width queries; until then there are no columns and rows draw nothing.
 * DrawItem then asks GetCellText for one cell after another. Header drags and window resizes both
 * end in FitColumns, which rewrites the widths to the right of a given column.
 */
#include "ui/celllist.h"

#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <cctype>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>

namespace ui {

using fw::DrawItemStruct;

void PaintCellText(QPainter& painter, const QRect& cell, const QString& text,
                   const QPalette& palette, bool selected, bool disabled, bool focus) {
    QColor background =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    QColor foreground =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    // A disabled text colour of plain black counts as no grey at all, and the Mid or Midlight
    // tones below take over.
    bool hasGrey = grey.isValid() && grey != QColor(Qt::black);
    painter.save();
    painter.setClipRect(cell);
    painter.fillRect(cell, background);
    if (disabled && !selected && hasGrey) {
        foreground = grey;
    } else if (disabled) {
        // Greyed over the background: a lighter tone of the text's colour.
        foreground = selected ? palette.color(QPalette::Active, QPalette::Midlight)
                              : palette.color(QPalette::Active, QPalette::Mid);
    }
    painter.setPen(foreground);
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (focus) {
        QPen pen(foreground, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // shrunk to keep the right and bottom edges inside the clip.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

TCellListBox::TCellListBox(fw::TDialog* parent, int id) : TListViewer(parent, id) {
    init();
    // The end of a column drag in the dialog's header gives the list its new column widths.
    if (parent != nullptr) {
        // The handler is held by the dialog and may be called after the list is gone; the guarded
        // pointer turns null then. The command's param is used as the last column to leave
        // unchanged.
        QPointer<TCellListBox> self = this;
        parent->onNotify(kHeaderId, fw::HDN_ENDTRACK, [self](const fw::Command& c) {
            if (!self)
                return;
            self->FitColumns(static_cast<int>(c.param));
            self->viewport()->update();
        });
    }
}

TCellListBox::TCellListBox(QWidget* parent, int id, std::uint32_t style)
    : TListViewer(parent, id, style) {
    init();
}

TCellListBox::~TCellListBox() = default;

void TCellListBox::init() {
    fw::setWindowClass(this, "TCELLLISTBOX");
    m_checkMark = fw::ResourceModule::application().bitmap(kCheckMarkBitmap);
}

void TCellListBox::SetHeader(fw::TColumnHeader* header) {
    // Without this, resizing a header that was replaced would still repaint the list.
    if (m_header)
        disconnect(m_header.data(), nullptr, this, nullptr);
    m_header = header;
    if (header)
        connect(header, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

// The columns are filled here and not in the constructor, where a derived class's GetColumnTitle
// and GetColumnWidth would not yet be reached. The header must be set before addColumns, which
// uses it without a null test.
void TCellListBox::setupWindow() {
    TListViewer::setupWindow();
    if (!m_header) {
        auto* dialog = dynamic_cast<fw::TDialog*>(parentWidget());
        fw::TColumnHeader* header =
            dialog ? dialog->control<fw::TColumnHeader>(kHeaderId) : nullptr;
        if (!header) {
            // Without a header in the template the columns still need a home.
            m_ownHeader = new fw::TColumnHeader(this);
            m_ownHeader->hide();
            header = m_ownHeader;
        }
        SetHeader(header);
    }
    addColumns();
}

void TCellListBox::addColumns() {
    m_header->Clear();
    char title[256];
    // The first empty title ends the columns: titles "Name", "", "Price" give one column.
    for (int column = 0;; ++column) {
        title[0] = '\0';
        int length = GetColumnTitle(column, title, sizeof title);
        if (length <= 0)
            break;
        m_header->AddItem(std::string_view(title, static_cast<std::size_t>(length)),
                          GetColumnWidth(column));
    }
}

int TCellListBox::ColumnCount() const {
    return m_header ? m_header->ItemCount() : 0;
}

int TCellListBox::ColumnWidth(int column) const {
    return m_header ? m_header->ItemWidth(column) : 0;
}

int TCellListBox::GetColumnWidth(int column) {
    auto* dialog = dynamic_cast<fw::TDialog*>(parentWidget());
    QWidget* item = dialog ? dialog->control(kFirstTitleId + column) : nullptr;
    return item ? item->width() : 0;
}

// Here size counts the whole buffer with its terminator, unlike in GetCellText, where the
// terminator comes on top.
int TCellListBox::GetColumnTitle(int column, char* buffer, int size) {
    if (size <= 0)
        return 0;
    buffer[0] = '\0';
    auto* dialog = dynamic_cast<fw::TDialog*>(parentWidget());
    QWidget* item = dialog ? dialog->control(kFirstTitleId + column) : nullptr;
    if (!item)
        return 0;
    plat::copyBounded(buffer, static_cast<std::size_t>(size), fw::windowText(item));
    return static_cast<int>(std::strlen(buffer));
}

bool TCellListBox::IsRowGrayed(int) {
    return false;
}

// With widths 100, 50 and 150, a view of 400 and k = 0, 300 pixels are left for columns that total
// 200, so they become 75 and 225. The total is summed before any width is changed, which keeps the
// proportions. Nothing happens when k is the last column or beyond.
void TCellListBox::FitColumns(int k) {
    int n = ColumnCount();
    if (n == 0 || k >= n - 1)
        return;
    int available = viewport()->width();
    for (int i = 0; i <= k; ++i)
        available -= ColumnWidth(i);
    int total = 0;
    for (int j = k + 1; j < n; ++j)
        total += ColumnWidth(j);
    if (total <= 0)
        return; // nothing to spread in proportion to
    // If the kept columns already fill more than the view, the others get width 0, not a negative
    // one.
    available = std::max(available, 0);
    for (int j = k + 1; j < n; ++j)
        m_header->SetItemWidth(j, fw::MulDiv(ColumnWidth(j), available, total));
    viewport()->update();
}

void TCellListBox::DrawItem(DrawItemStruct& item) {
    if (item.itemId == 0xFFFF || item.painter == nullptr)
        return;
    unsigned state = item.itemState & ~static_cast<unsigned>(DrawItemStruct::ODS_FOCUS);
    int row = static_cast<int>(item.itemData);
    if (IsRowGrayed(row))
        state |= DrawItemStruct::ODS_DISABLED;
    // An action that only moves the focus draws nothing, and no focus rectangle is requested from
    // PaintCellText below.
    if (!(item.itemAction & (DrawItemStruct::ODA_DRAWENTIRE | DrawItemStruct::ODA_SELECT)))
        return;
    bool selected = state & DrawItemStruct::ODS_SELECTED;
    bool disabled = state & DrawItemStruct::ODS_DISABLED;
    QPainter& painter = *item.painter;
    const QPalette pal = palette();
    int edge = item.rect.left();
    int top = item.rect.top();
    int height = item.rect.height();
    char text[kCellTextSize + 1];
    for (int column = 0; column < ColumnCount(); ++column) {
        int width = ColumnWidth(column);
        QRect cell(edge, top, width, height);
        text[0] = '\0';
        GetCellText(row, column, text, kCellTextSize);
        // Ends the text even if an override filled all 255 characters without a terminator.
        text[kCellTextSize] = '\0';
        // "*1" shows the mark, while "*" or "*a" is drawn as text. The cast is needed because
        // isdigit is undefined for negative char values.
        if (text[0] == '*' && std::isdigit(static_cast<unsigned char>(text[1]))) {
            // The mark's cell keeps the base colour even in a selected row.
            painter.fillRect(cell, pal.color(QPalette::Active, QPalette::Base));
            if (!m_checkMark.isNull()) {
                painter.save();
                painter.setClipRect(cell);
                // Combining by AND lets white parts of the picture leave the background as it is,
                // while black parts stay black.
                painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                painter.drawImage(cell.topLeft(), m_checkMark);
                painter.restore();
            }
        } else {
            PaintCellText(painter, cell, plat::toQt(text), pal, selected, disabled);
        }
        painter.setPen(Qt::black);
        // The divider lies on the last pixel of the column to the left, so it must be drawn after
        // that cell is filled; this cell's own fill starts one pixel further right.
        painter.drawLine(edge - 1, top, edge - 1, top + height - 1);
        edge += width;
    }
}

void TCellListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        TListViewer::mousePressEvent(e);
        return;
    }
    // A right press while the left button is held is swallowed, so no menu opens during a drag.
    if (e->buttons() & Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    int row = RowFromPoint(e->position().toPoint());
    // The selection moves before the menu opens, so its commands find the clicked row selected; a
    // click off the rows clears it.
    if (row >= 0)
        MoveTo(row);
    else
        ClearSelection();
    if (m_menu != 0) {
        QWidget* owner = fw::mainWindow() ? fw::mainWindow() : parentWidget();
        fw::trackPopupMenu(m_menu, e->globalPosition().toPoint(), owner);
    }
}

void TCellListBox::resizeEvent(QResizeEvent* e) {
    TListViewer::resizeEvent(e);
    // Before set-up the columns do not exist yet; their template widths stay until the first
    // resize after it.
    if (IsSetUp())
        FitColumns(-1);
}

void TCellFunctionList::SetCellText(CellText cellText) {
    m_cellText = std::move(cellText);
    viewport()->update();
}

void TCellFunctionList::GetCellText(int row, int column, char* buffer, int size) {
    if (size <= 0)
        return;
    // One is added because size leaves out the terminator. With no function set, the cells are
    // empty.
    plat::copyBounded(buffer, static_cast<std::size_t>(size) + 1,
                      m_cellText ? m_cellText(row, column) : std::string());
}

} // namespace ui
