/*
 * Prints tab-separated lines as a table on numbered pages, the first with a framed heading above
 * it. printPage measures the device, works out how many lines page 1 and the later pages hold,
 * derives the page count and this page's slice of m_lines from that, and hands the slice to
 * PrintTable. beginPrinting resets the state shared between calls: m_pages, which hasPage checks,
 * and m_printed, the end of the furthest slice drawn.
 */
#include "pages/parts/prnshop.h"

#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <numeric>

// Page 1 holds capacity.first rows and the rest are divided among later pages, rounding up: with
// capacities 20 and 30, 50 rows give 2 pages and 51 give 3. A later capacity of 0 returns 1 before
// it could become a divisor.
int ShopPageCount(std::size_t rows, ShopPageCapacity capacity) {
    const std::size_t first = static_cast<std::size_t>(std::max(capacity.first, 0));
    if (rows <= first || capacity.other <= 0)
        return 1;
    const std::size_t other = static_cast<std::size_t>(capacity.other);
    return 1 + static_cast<int>((rows - first + other - 1) / other);
}

int RowsBetween(int top, int bottom, int h) {
    if (h <= 0 || bottom <= top)
        return 0;
    return (bottom - top) / h;
}

namespace {

QFont arial(int screenPixels, double scale) {
    QFont font("Arial");
    // Rounds to the nearest pixel and keeps at least 1, as Qt does not accept a pixel size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(screenPixels * scale + 0.5)));
    return font;
}

} // namespace

PrnShopOut::PrnShopOut(std::string title, std::string date, std::string reference,
                       const TSystemSettings& settings, std::vector<std::string> columnTitles,
                       std::vector<int> columnWidths, std::vector<std::string> lines)
    : fw::TPrintout(std::move(title)), m_date(std::move(date)), m_reference(std::move(reference)),
      m_settings(settings), m_columnTitles(std::move(columnTitles)),
      m_columnWidths(std::move(columnWidths)), m_lines(std::move(lines)) {}

void PrnShopOut::getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) {
    minPage = fromPage = 1;
    maxPage = toPage = MAX_PAGES;
}

void PrnShopOut::beginPrinting() {
    m_printed = 0;
    // Lets hasPage admit page 1, whose layout then sets the real count.
    m_pages = 1;
}

bool PrnShopOut::hasPage(int page) {
    return page >= 1 && page <= std::min(m_pages, MAX_PAGES);
}

PrnShopOut::Geometry PrnShopOut::Measure(QPainter& painter, const QRect& pageRect) const {
    Geometry g{};
    QPaintDevice* device = painter.device();
    g.sx = static_cast<double>(device->logicalDpiX()) / fw::screenLogPixelsX();
    g.sy = static_cast<double>(device->logicalDpiY()) / fw::screenLogPixelsY();
    g.left = static_cast<int>(LEFT_MARGIN * g.sx);
    g.top = static_cast<int>(TOP_MARGIN * g.sy);
    g.right = pageRect.width() - static_cast<int>(RIGHT_MARGIN * g.sx);
    g.bottom = pageRect.height() - static_cast<int>(BOTTOM_MARGIN * g.sy);
    g.width = std::max(g.right - g.left, 1);
    // The row height comes from LINE_FONT, while printPage draws the text in TEXT_FONT.
    QFontMetrics metrics(arial(LINE_FONT, g.sy), device);
    g.h = metrics.height() + metrics.leading();
    if (g.h <= 0)
        g.h = FALLBACK_LINE;
    return g;
}

void PrnShopOut::printPage(int page, QPainter& painter, const QRect& pageRect) {
    const Geometry g = Measure(painter, pageRect);
    // Page 1's table starts below the heading with a line of titles; later pages' below the
    // title line.
    const int firstTop = g.top + HEAD_LINES * g.h;
    const int otherTop = g.top + g.h;
    // One row fewer, since the column titles take the first line of page 1's table; a page without
    // room gives 0, not -1.
    m_capacity.first = std::max(RowsBetween(firstTop, g.bottom, g.h) - 1, 0);
    m_capacity.other = RowsBetween(otherTop, g.bottom, g.h);
    m_pages = std::min(ShopPageCount(m_lines.size(), m_capacity), MAX_PAGES);

    painter.setPen(Qt::black);
    painter.setFont(arial(TEXT_FONT, g.sy));
    if (page == 1)
        PrintHeading(painter, g);

    std::size_t first = 0, count = 0;
    if (page == 1) {
        count = static_cast<std::size_t>(m_capacity.first);
    } else {
        // Skips page 1's rows and those of the later pages before this one: with capacities 20 and
        // 30, page 3 starts at 20 + 1 * 30 = 50.
        first = static_cast<std::size_t>(m_capacity.first) +
                static_cast<std::size_t>(page - 2) * static_cast<std::size_t>(m_capacity.other);
        count = static_cast<std::size_t>(m_capacity.other);
    }
    // Clamping first to the size keeps the unsigned subtraction on the next line from wrapping
    // round, and a page past the end gets no rows.
    first = std::min(first, m_lines.size());
    count = std::min(count, m_lines.size() - first);
    PrintTable(painter, g, page == 1 ? firstTop : otherTop, page == 1, first, count);
    m_printed = std::max(m_printed, first + count);

    const QRect top(0, 0, pageRect.width(), std::max(g.top, g.h));
    painter.drawText(top, Qt::AlignHCenter | Qt::AlignTop, plat::toQt(title()));
    char number[24];
    std::snprintf(number, sizeof number, "- %d -", page);
    const QRect bottom(0, pageRect.height() - g.h, pageRect.width(), g.h);
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignBottom, QString::fromLatin1(number));
}

void PrnShopOut::PrintHeading(QPainter& painter, const Geometry& g) {
    const TUserBlock& user = m_settings.user;
    std::string centre = m_date + ", " + std::string(plat::fieldText(user.userName)) + " (" +
                         std::string(plat::fieldText(user.account)) + ")";
    painter.drawText(QRect(g.left, g.top + g.h, g.width, g.h), Qt::AlignHCenter | Qt::AlignTop,
                     plat::toQt(centre));
    auto block = [&](const TAddressBlock& a, int x) {
        const char* lines[] = {a.name, a.contact, a.address, a.city, a.telephone, a.fax};
        int y = g.top + 4 * g.h;
        for (const char* line : lines) {
            painter.drawText(QRect(x, y, g.width / 2 - 10, g.h), Qt::AlignLeft | Qt::AlignTop,
                             plat::toQt(line));
            y += g.h;
        }
    };
    block(m_settings.yourCompany, g.left + 10);
    block(m_settings.destinationCompany, g.left + g.width / 2);
    painter.drawText(QRect(g.left + 10, g.top + 10 * g.h, g.width - 10, g.h),
                     Qt::AlignLeft | Qt::AlignTop, plat::toQt("Ref. " + m_reference));
    // The frame ends at HEAD_LINES * g.h, which is g.top above the table's start.
    painter.drawRect(QRect(g.left, g.top, g.width, HEAD_LINES * g.h - g.top));
}

void PrnShopOut::PrintTable(QPainter& painter, const Geometry& g, int tableTop, bool titles,
                            std::size_t first, std::size_t count) {
    const std::size_t columns = m_columnWidths.size();
    const long total =
        std::max(1L, std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0L,
                                     [](long s, int w) { return s + std::max(w, 0); }));
    std::vector<int> lefts(columns + 1, g.left);
    long sum = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        sum += std::max(m_columnWidths[c], 0);
        // Each edge is scaled from the running sum, so rounding does not add up across columns:
        // widths 100, 200 and 100 on 1000 pixels give edges 250, 750 and 1000 from the left.
        lefts[c + 1] = g.left + static_cast<int>(sum * g.width / total);
    }
    auto row = [&](int y, auto cellText) {
        for (std::size_t c = 0; c < columns; ++c) {
            QRect cell(lefts[c] + g.h / 2, y, std::max(lefts[c + 1] - lefts[c] - g.h / 2, 0), g.h);
            // Saved and restored so that the clip of one cell does not cut off the next.
            painter.save();
            painter.setClipRect(cell);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, plat::toQt(cellText(c)));
            painter.restore();
        }
    };
    int y = tableTop;
    if (titles) {
        row(y, [this](std::size_t c) {
            return c < m_columnTitles.size() ? m_columnTitles[c] : std::string();
        });
        y += g.h;
    }
    for (std::size_t i = first; i < first + count; ++i, y += g.h) {
        // Relies on printPage having limited first + count to the number of lines.
        const std::string& line = m_lines[i];
        row(y, [&line](std::size_t c) { return std::string(plat::nthField(line, '\t', c)); });
    }
    for (std::size_t c = 0; c < columns; ++c)
        painter.drawRect(QRect(lefts[c], tableTop, lefts[c + 1] - lefts[c], g.bottom - tableTop));
}
