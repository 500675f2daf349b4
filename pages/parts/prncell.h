// PrnCellLOut prints a column list as it is shown: the title centred at the top of every page,
// the column titles, one line per row with each cell clipped to its column (the widths scaled
// from the list to the page), every column framed, and "- %d -" at the foot of the page. The
// list must outlive the print job.
#pragma once

#include "fw/printer.h"

#include <string>

namespace ui {
class TCellListBox;
}

class PrnCellLOut : public fw::TPrintout {
public:
    PrnCellLOut(std::string title, ui::TCellListBox& list);

    void getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) override;
    bool hasPage(int page) override;
    void printPage(int page, QPainter& painter, const QRect& pageRect) override;

private:
    ui::TCellListBox& m_list;
};
