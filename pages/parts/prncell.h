// PrnCellLOut prints a column list as it is shown: the title centred at the top of every page,
// the column titles, one line per row with each cell clipped to its column (the widths scaled
// from the list to the page), every column framed, and "- %d -" at the foot of the page. Pages
// hold as many rows as fit between the margins; a list whose rows fill its pages exactly gets no
// blank page after them, an empty list one page of titles, and a page too small for a single
// line still one row per page (no row is left out). The list must outlive the print job.
#pragma once

#include "fw/printer.h"

#include <string>

#include <QFont>
#include <QSize>

class QPaintDevice;
class QPainter;

namespace ui {
class TCellListBox;
}

class PrnCellLOut : public fw::TPrintout {
public:
    // Margins in screen pixels, and the text height of the rows.
    static constexpr int LEFT_MARGIN = 10;
    static constexpr int TOP_MARGIN = 50;
    static constexpr int RIGHT_MARGIN = 20;
    static constexpr int BOTTOM_MARGIN = 90;
    static constexpr int FONT_HEIGHT = 14;
    // The line height in printer pixels when the font's metrics cannot be read.
    static constexpr int DEFAULT_LINE = 75;

    PrnCellLOut(std::string title, ui::TCellListBox& list);

    void getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) override;
    bool hasPage(int page) override;
    void printPage(int page, QPainter& painter, const QRect& pageRect) override;

    // The page geometry on a device, in its pixels: the margins, the line height and the rows a
    // page of pageSize holds.
    struct Geometry {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int line = DEFAULT_LINE;
        int rowsPerPage = 1;
    };
    static Geometry Measure(const QPaintDevice* device, const QSize& pageSize);
    // The font of the printout on device.
    static QFont Font(const QPaintDevice* device);

    // The rows that fit into printable height at lineHeight (at least 1), and the pages that
    // rows take at rowsPerPage (at least 1).
    static int RowsPerPage(int printableHeight, int lineHeight);
    static int PageCount(int rows, int rowsPerPage);

private:
    ui::TCellListBox& m_list;
    // Known once the first page has been laid out on the device.
    int m_pages = 1;
};
