/*
 * Lays out and draws a cell list page by page on a print device. printPage does the work: it has
 * Measure scale the margins and line height to the device, counts the pages from the list's
 * current rows, then draws cells, column frames, titles and footer. The count is kept in m_pages,
 * which hasPage reads, so the real number is known only once a page has been laid out.
 */
#include "pages/parts/prncell.h"

#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "plat/qt/cp1252.h"
#include "ui/celllist.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstdio>

PrnCellLOut::PrnCellLOut(std::string title, ui::TCellListBox& list)
    : TPrintout(std::move(title)), m_list(list) {}

void PrnCellLOut::getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) {
    minPage = fromPage = 1;
    maxPage = toPage = 100;
}

int PrnCellLOut::RowsPerPage(int printableHeight, int lineHeight) {
    if (lineHeight <= 0)
        return 1;
    return std::max(printableHeight / lineHeight, 1);
}

int PrnCellLOut::PageCount(int rows, int rowsPerPage) {
    rowsPerPage = std::max(rowsPerPage, 1);
    // Rounds up: at 25 rows a page, 50 rows give (50 + 24) / 25 = 2 pages and 51 give 3, while 0
    // rows come out as 0 and are raised to 1.
    return std::max((rows + rowsPerPage - 1) / rowsPerPage, 1);
}

bool PrnCellLOut::hasPage(int page) {
    // Page 1 is always printed; it measures how many there are.
    return page <= m_pages;
}

namespace {
int dpiX(const QPaintDevice* device) {
    return device ? device->logicalDpiX() : fw::screenLogPixelsX();
}
int dpiY(const QPaintDevice* device) {
    return device ? device->logicalDpiY() : fw::screenLogPixelsY();
}
} // namespace

QFont PrnCellLOut::Font(const QPaintDevice* device) {
    fw::LogFont description;
    description.face = "Arial";
    // Scaled from screen pixels, so 14 becomes 28 at twice the screen's resolution; the minus sign
    // follows the Windows LOGFONT convention for character height instead of cell height.
    description.height = -fw::MulDiv(FONT_HEIGHT, dpiX(device), fw::screenLogPixelsX());
    description.weight = 400;
    return fw::makeFont(description, device);
}

PrnCellLOut::Geometry PrnCellLOut::Measure(const QPaintDevice* device, const QSize& pageSize) {
    using fw::MulDiv;
    const int screenX = fw::screenLogPixelsX();
    const int screenY = fw::screenLogPixelsY();
    Geometry g;
    g.left = MulDiv(LEFT_MARGIN, dpiX(device), screenX);
    g.right = MulDiv(RIGHT_MARGIN, dpiX(device), screenX);
    g.top = MulDiv(TOP_MARGIN, dpiY(device), screenY);
    g.bottom = MulDiv(BOTTOM_MARGIN, dpiY(device), screenY);
    QFontMetrics metrics(Font(device), device);
    g.line = metrics.height() + metrics.leading();
    if (g.line <= 0)
        g.line = DEFAULT_LINE;
    g.rowsPerPage = RowsPerPage(pageSize.height() - g.top - g.bottom, g.line);
    return g;
}

void PrnCellLOut::printPage(int page, QPainter& painter, const QRect& pageRect) {
    using fw::MulDiv;
    QPaintDevice* device = painter.device();
    const Geometry g = Measure(device, pageRect.size());
    const int left = g.left;
    const int top = g.top;
    const int bottom = g.bottom;
    const int line = g.line;
    const int rowsPerPage = g.rowsPerPage;
    const int W = pageRect.width();
    const int H = pageRect.height();
    const int width = std::max(W - left - g.right, 1);
    painter.setFont(Font(device));

    const int rows = m_list.GetRowCount();
    m_pages = PageCount(rows, rowsPerPage);

    // The column edges on the page, scaled from the list's client width.
    const int columns = m_list.ColumnCount();
    const int client = std::max(m_list.viewport()->width(), 1);
    // Holds one edge more than there are columns, so edges[c + 1] exists for the last one. With a
    // client width of 400 and a page width of 2000, a column of 100 takes 500. Edges past the
    // right margin are held there, which leaves columns beyond it with no width.
    std::vector<int> edges{left};
    for (int c = 0; c < columns; ++c)
        edges.push_back(
            std::min(edges.back() + MulDiv(m_list.ColumnWidth(c), width, client), left + width));

    painter.setPen(Qt::black);
    // drawText clips to the rectangle it is given.
    auto clipped = [&](const QRect& cell, int flags, const std::string& text) {
        painter.drawText(cell, flags | Qt::TextSingleLine, plat::toQt(text));
    };

    char text[ui::TCellListBox::kCellTextSize + 1];
    const int first = (page - 1) * rowsPerPage;
    for (int i = 0; i < rowsPerPage && first + i < rows; ++i) {
        const int y = top + i * line;
        for (int c = 0; c < columns; ++c) {
            // Cleared first so that a cell the list does not fill in prints empty instead of
            // repeating the one before.
            text[0] = '\0';
            m_list.GetCellText(first + i, c, text, sizeof text);
            QRect cell(edges[c] + line / 2, y, std::max(edges[c + 1] - edges[c] - line / 2, 0),
                       line);
            clipped(cell, Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    // The frames run down to the bottom margin whatever the number of rows, so a partly filled
    // page keeps full-height columns.
    for (int c = 0; c < columns; ++c)
        painter.drawRect(QRect(edges[c], top, edges[c + 1] - edges[c], H - bottom - top));

    clipped(QRect(0, 0, W, line), Qt::AlignHCenter | Qt::AlignTop, title());
    for (int c = 0; c < columns; ++c) {
        text[0] = '\0';
        m_list.GetColumnTitle(c, text, sizeof text);
        // The column titles start halfway down the top margin, between the page title at 0 and the
        // first row at top.
        QRect cell(edges[c] + line / 2, top / 2, std::max(edges[c + 1] - edges[c] - line / 2, 0),
                   line);
        clipped(cell, Qt::AlignLeft | Qt::AlignTop, text);
    }
    char footer[24];
    std::snprintf(footer, sizeof footer, "- %d -", page);
    clipped(QRect(0, H - line, W, line), Qt::AlignHCenter | Qt::AlignBottom, footer);
}
