#include "pages/parts/prncell.h"

#include "ui/celllist.h"

// The printout is built with the parts by criteria page; until then it prints one empty page.
PrnCellLOut::PrnCellLOut(std::string title, ui::TCellListBox& list)
    : TPrintout(std::move(title)), m_list(list) {}

void PrnCellLOut::getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) {
    minPage = fromPage = 1;
    maxPage = toPage = 100;
}

bool PrnCellLOut::hasPage(int page) {
    return page == 1;
}

void PrnCellLOut::printPage(int, QPainter&, const QRect&) {}
