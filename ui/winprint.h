// TWindowPrintout prints what a window shows: under a title on every page, the texts of its
// edit fields, combo boxes, labels, buttons and list boxes and its pictures, one after another
// down the page, walking either all children of the window (in template order) or the window
// alone. Command buttons ("Print...", anything with "...") are left out; a list prints its
// first 50 items and "..."; a picture larger than the page is scaled to it; a text that does
// not fit goes on at the next page from the line that did not fit. Windows that are hidden are
// not printed. The printout refers to the windows; they must outlive the print job.
#pragma once

#include <string>
#include <vector>

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "fw/printer.h"

namespace ui {

class TWindowPrintout : public fw::TPrintout {
public:
    static constexpr std::size_t kTextLimit = 4096;
    static constexpr int kListItems = 50;
    static constexpr int kSideMargin = 10;

    TWindowPrintout(std::string title, QWidget* window, bool allChildren);

    bool hasPage(int page) override;
    void printPage(int page, QPainter& painter, const QRect& pageRect) override;
    bool isDone() const { return m_done; }

    // The windows a printout of window walks, in order.
    static std::vector<QWidget*> ChildWindows(QWidget* window);

private:
    // Fills the text from the next window; false when that window is a picture that must wait.
    bool fillFromNext(QPainter& painter, const QRect& page, int& y, bool pageEmpty);
    bool printPicture(QPainter& painter, const QRect& page, int& y, bool pageEmpty, QWidget* w);

    std::vector<QPointer<QWidget>> m_windows;
    std::size_t m_next = 0;
    std::string m_text;
    std::size_t m_pos = 0;
    bool m_bold = false;
    bool m_done = false;
    QFont m_normal;
    QFont m_boldFont;
};

} // namespace ui
