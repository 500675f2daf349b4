/*
 * Connects the outline pane to the document in both directions. A choice made in the pane arrives
 * as a command from itself, and EntryChosen passes the entry's page and mode to the callback;
 * SelectPageEntry moves the selection to match a page without calling it. Tool tips are worked out
 * from the mouse position on each tool tip event.
 */
#include "docs/tocpane.h"

#include "plat/qt/cp1252.h"

#include <QHelpEvent>
#include <QToolTip>

namespace docs {

namespace {
// A title is a field of a 256-byte record; this holds any of them whole.
constexpr int TIP_MAX = 511;
} // namespace

TLocalTocViewer::TLocalTocViewer(QWidget* parent, TTOCFile* outline, GoToPage goTo)
    : ui::TTOCViewer(parent, outline, QRect()), m_outline(outline), m_goTo(std::move(goTo)) {
    SetLeftMargin(MARGIN);
    setFrameShape(QFrame::StyledPanel);
}

bool TLocalTocViewer::command(const fw::Command& c) {
    if (c.source == this && c.code == PageChosen) {
        EntryChosen();
        return true;
    }
    return fw::CommandTarget::command(c);
}

void TLocalTocViewer::EntryChosen() {
    if (m_outline == nullptr || m_outline->Length() == 0)
        return;
    int entry = GetCurrent();
    // When Mark returns false, the choice ends here: no record is read and the callback is not
    // called.
    if (!m_outline->Mark(entry))
        return;
    std::optional<TTOCFile::EntryPage> page = m_outline->Page(entry);
    if (page && m_goTo)
        m_goTo(page->page, page->mode);
}

void TLocalTocViewer::SelectPageEntry(int page) {
    if (m_outline == nullptr || m_outline->Length() == 0)
        return;
    int entry = m_outline->EntryForPage(page);
    // A hidden entry has no row to select, so its branches are opened through ShowLevel instead.
    if (m_outline->IsShown(entry))
        SetCurrent(entry, true, true);
    else
        ShowLevel(entry, 0, true);
}

QString TLocalTocViewer::RowTip(int entry) {
    if (m_outline == nullptr || entry < 0 || entry >= m_outline->Length())
        return {};
    char text[TIP_MAX + 1];
    m_outline->Text(entry, text, sizeof text);
    // Rich text, so that '&', '<' and the like show as themselves.
    return QStringLiteral("<p style='white-space:pre'>") + plat::toQt(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

bool TLocalTocViewer::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return ui::TTOCViewer::viewportEvent(e);
    auto* help = static_cast<QHelpEvent*>(e);
    int entry = EntryAt(help->pos().y());
    if (entry < 0) {
        m_tipEntry = -1;
        QToolTip::hideText();
        return true;
    }
    // Rounds down to the row under the mouse: at y 50 with lines of 16 pixels, row 3 starts at 48.
    // Qt hides the tip once the mouse leaves this rectangle.
    int row = help->pos().y() / LineHeight();
    QRect rowRect(0, row * LineHeight(), viewport()->width(), LineHeight());
    if (entry != m_tipEntry)
        QToolTip::hideText();
    m_tipEntry = entry;
    QToolTip::showText(help->globalPos(), RowTip(entry), viewport(), rowRect);
    return true;
}

} // namespace docs
