/*
 * Prints the contents of a window's controls down successive pages, resuming on each page where
 * the last one stopped. The constructor collects the widgets, and each page call draws the title,
 * then alternates between drawing lines of the current text and loading the next widget. The read
 * position, pending text and widget index persist between calls and the page number is ignored, so
 * pages must be printed once each, in order, until the done flag is set.
 */
#include "ui/winprint.h"

#include "fw/dialog.h"
#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "ui/bitmapwin.h"

#include <QListWidget>
#include <QPaintDevice>
#include <QPainter>

namespace ui {

using fw::MulDiv;

namespace {
// Used for both measuring and drawing, so the height reserved for a line matches how it wraps.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;

// A line as the page shows it: a carriage return inside it breaks it as a line feed would.
QString shownLine(std::string_view line) {
    QString s = plat::toQt(line);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}
} // namespace

std::vector<QWidget*> TWindowPrintout::ChildWindows(QWidget* window) {
    std::vector<QWidget*> out;
    if (window == nullptr)
        return out;
    // A dialog supplies its own item order; entries whose widget is gone are skipped.
    if (auto* dialog = dynamic_cast<fw::TDialog*>(window)) {
        for (const fw::TDialog::Item& it : dialog->items())
            if (it.widget)
                out.push_back(it.widget.data());
        return out;
    }
    // Children that are windows in their own right, such as popups, are left out.
    for (QObject* child : window->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            out.push_back(w);
    return out;
}

TWindowPrintout::TWindowPrintout(std::string title, QWidget* window, bool allChildren)
    : fw::TPrintout(std::move(title)) {
    if (window) {
        if (allChildren) {
            for (QWidget* w : ChildWindows(window))
                m_windows.emplace_back(w);
        } else {
            m_windows.emplace_back(window);
        }
    }
    // With nothing to walk, the job is done before its first page.
    m_done = m_windows.empty();
}

bool TWindowPrintout::hasPage(int) {
    return !m_done;
}

bool TWindowPrintout::printPicture(QPainter& painter, const QRect& page, int& y, bool pageEmpty,
                                   QWidget* w) {
    auto* picture = dynamic_cast<BitmapWindow*>(w);
    if (!picture || !picture->HasImage())
        return true;
    const QImage& image = picture->Image();
    int W = page.width();
    int H = page.height();
    QSize size = image.size();
    if (size.width() > W || size.height() > H) {
        // Percentage by which the picture exceeds the page, taking the worse direction to keep
        // proportions: 2000x500 on a 1000x800 page gives 200 from the width, hence 1000x250.
        int scale = std::max(MulDiv(size.width(), 100, W), MulDiv(size.height(), 100, H));
        size = QSize(MulDiv(size.width(), 100, scale), MulDiv(size.height(), 100, scale));
    }
    if (y + size.height() > H) {
        // The caller has not advanced its index yet, so the same picture is tried again on the
        // next page.
        if (!pageEmpty)
            return false; // on the next page
        // Below the title a page-sized picture never fits: it takes the room there is.
        int room = std::max(H - y, 1);
        size = size.scaled(QSize(W, room), Qt::KeepAspectRatio);
    }
    QRect target((W - size.width()) / 2, y, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    y += size.height();
    return true;
}

bool TWindowPrintout::fillFromNext(QPainter& painter, const QRect& page, int& y, bool pageEmpty) {
    QWidget* w = m_windows[m_next].data();
    // Cleared first, so a hidden, deleted or unrecognised window leaves no text and the page loop
    // simply moves on.
    m_text.clear();
    m_pos = 0;
    m_bold = false;
    if (w && !w->isHidden()) {
        std::string cls = fw::windowClass(w);
        auto is = [&cls](const char* name) { return plat::equalsNoCase(cls, name); };
        if (is("Edit") || is("combobox")) {
            // The carriage return before the tab becomes a line break when shown, so "Name" prints
            // as "Name" followed by a line holding only a tab, which spaces it from the next
            // control.
            m_text = fw::windowText(w) + "\r\t\n";
        } else if (is("Static")) {
            m_text = fw::windowText(w) + "\r\t\n";
            m_bold = true;
        } else if (is("Button")) {
            std::string caption = fw::windowText(w);
            if (caption.find("...") == std::string::npos)
                m_text = caption + "\r\t\n";
            m_bold = true;
        } else if (is("Listbox")) {
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                int n = list->count();
                for (int i = 0; i < n && i < kListItems; ++i)
                    m_text += plat::fromQt(list->item(i)->text()) + "\n";
                if (n > kListItems)
                    m_text += "...\n";
            }
            m_text += "\r\t\n";
        } else if (is("accubmp")) {
            if (!printPicture(painter, page, y, pageEmpty, w))
                return false;
        }
        // The cut can remove the final line feed; printPage then takes the end of the text as the
        // line's end.
        if (m_text.size() > kTextLimit)
            m_text.resize(kTextLimit);
    }
    ++m_next;
    return true;
}

void TWindowPrintout::printPage(int, QPainter& painter, const QRect& page) {
    if (m_done)
        return;
    QPaintDevice* device = painter.device();
    int printerDpi = device ? device->logicalDpiX() : 96;
    fw::LogFont normal;
    // Scales from screen to device resolution: at 600 dpi against a 96 dpi screen, 12 becomes 75.
    normal.height = -MulDiv(12, printerDpi, fw::screenLogPixelsX());
    normal.weight = 400;
    fw::LogFont bold;
    bold.height = -MulDiv(14, printerDpi, fw::screenLogPixelsX());
    bold.weight = 700;
    bold.italic = true;
    bold.underline = true;
    m_normal = fw::makeFont(normal, device);
    m_boldFont = fw::makeFont(bold, device);

    int W = page.width();
    int H = page.height();
    QRect area(kSideMargin, 0, std::max(W - 2 * kSideMargin, 1), H);
    int y = 0;
    if (!title().empty()) {
        painter.setFont(m_boldFont);
        QString t = plat::toQt(title());
        int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
        QRect r = painter.boundingRect(QRect(area.left(), y, area.width(), H), flags, t);
        painter.drawText(QRect(area.left(), y, area.width(), r.height()), flags, t);
        y += r.height();
    }
    // Marks where the body starts; y still equal to it means nothing has been placed below the
    // title.
    int top = y;
    for (;;) {
        if (m_pos < m_text.size()) {
            std::size_t lf = m_text.find('\n', m_pos);
            std::size_t end = lf == std::string::npos ? m_text.size() : lf;
            // Drops the carriage return of a CR LF pair, which would otherwise show as an extra
            // line break.
            std::size_t cut = end > m_pos && m_text[end - 1] == '\r' ? end - 1 : end;
            QString line = shownLine(std::string_view(m_text).substr(m_pos, cut - m_pos));
            painter.setFont(m_bold ? m_boldFont : m_normal);
            QRect r =
                painter.boundingRect(QRect(area.left(), y, area.width(), H), kTextFlags, line);
            // An empty string has no measured height, so a blank line takes the font's height.
            int h = line.isEmpty() ? QFontMetrics(painter.font()).height() : r.height();
            // A line too tall for a whole page is drawn anyway when it comes first; otherwise
            // m_pos would never advance and the pages would never end.
            if (y + h > H && y > top)
                return; // the rest goes on the next page
            painter.drawText(QRect(area.left(), y, area.width(), std::min(h, H - y)), kTextFlags,
                             line);
            y += h;
            m_pos = lf == std::string::npos ? m_text.size() : lf + 1;
            continue;
        }
        if (m_next >= m_windows.size()) {
            // Reached on the same page that drew the last item, so no page with only a title
            // follows.
            m_done = true;
            return;
        }
        // A waiting picture ends the page with m_text empty and m_next unchanged, so the next page
        // starts with that picture.
        if (!fillFromNext(painter, page, y, y == top))
            return;
    }
}

} // namespace ui
