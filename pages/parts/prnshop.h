// PrnShopOut: the shopping list printed as a parts order form. Page 1 carries the heading: the
// date, user and account centred, the user's company at the left and the destination company
// in the middle (six lines each), the reference, all in a black frame; under it the table of the
// lines with a line of column titles, continued on as many pages as it needs. Every page has the
// title centred at its top and "- n -" at its bottom. Geometry is given in screen pixels and
// scaled to the printer. The page count follows the real capacity of each page (see
// ShopPageCount); the printout records how many rows it printed, so that only those are
// archived. It copies what it prints; any thread that prints (the user-interface thread).
#pragma once

#include "fw/printer.h"
#include "remote/syssettings.h"

#include <string>
#include <vector>

#include <QFont>

// The rows of a table on each page: the first page's (below its heading and the column titles)
// and every later page's.
struct ShopPageCapacity {
    int first = 0;
    int other = 0;
};

// The pages that rows need: 1 when they fit on page 1 (also when there are none), else enough
// later pages for the rest; when a later page holds no row at all, only page 1 is printed.
int ShopPageCount(std::size_t rows, ShopPageCapacity capacity);

// Rows of height h between top and bottom (0 when none fits or h is not positive).
int RowsBetween(int top, int bottom, int h);

class PrnShopOut : public fw::TPrintout {
public:
    // Margins and the heading in screen pixels.
    static constexpr int LEFT_MARGIN = 10;
    static constexpr int TOP_MARGIN = 10;
    static constexpr int RIGHT_MARGIN = 20;
    static constexpr int BOTTOM_MARGIN = 60;
    static constexpr int LINE_FONT = 16; // Arial, its height and leading give the line
    static constexpr int TEXT_FONT = 14;
    static constexpr int FALLBACK_LINE = 75; // printer pixels
    // The heading takes this many lines of page 1 below the top margin.
    static constexpr int HEAD_LINES = 15;
    static constexpr int MAX_PAGES = 100;

    // lines: the list's lines in its order; columnWidths: the list's column widths, spread over
    // the printable width in proportion.
    PrnShopOut(std::string title, std::string date, std::string reference,
               const TSystemSettings& settings, std::vector<std::string> columnTitles,
               std::vector<int> columnWidths, std::vector<std::string> lines);

    void getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) override;
    void beginPrinting() override;
    bool hasPage(int page) override;
    void printPage(int page, QPainter& painter, const QRect& pageRect) override;

    // The rows printed so far, from the first: the list's lines 0 ... RowsPrinted() - 1.
    std::size_t RowsPrinted() const { return m_printed; }
    int PageCount() const { return m_pages; }
    // The rows page 1 and every later page hold, as the last page printed measured them.
    ShopPageCapacity Capacity() const { return m_capacity; }

private:
    struct Geometry {
        int left, top, right, bottom, h, width;
        double sx, sy;
    };
    Geometry Measure(QPainter& painter, const QRect& pageRect) const;
    void PrintHeading(QPainter& painter, const Geometry& g);
    void PrintTable(QPainter& painter, const Geometry& g, int tableTop, bool titles,
                    std::size_t first, std::size_t count);

    std::string m_date;
    std::string m_reference;
    TSystemSettings m_settings;
    std::vector<std::string> m_columnTitles;
    std::vector<int> m_columnWidths;
    std::vector<std::string> m_lines;
    int m_pages = 1;
    std::size_t m_printed = 0;
    ShopPageCapacity m_capacity;
};
