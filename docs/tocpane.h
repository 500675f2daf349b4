// TLocalTocViewer: the outline pane of the manual viewer. It shows a manual's outline (TTOCFile,
// not owned; it must outlive the pane) from its top level, with a tool tip of the whole text
// over every row, and takes its own choice of a page entry: it calls the GoTo it was given with
// the entry's page (1-based) and display mode; the second press of a double click chooses
// nothing more. SelectPageEntry follows the document instead: it selects quietly, so that it
// never causes a GoTo. User-interface thread only.
#pragma once

#include "docs/tocfile.h"
#include "fw/command.h"
#include "ui/tocviewer.h"

#include <functional>

namespace docs {

class TLocalTocViewer : public ui::TTOCViewer, public fw::CommandTarget {
    Q_OBJECT
public:
    using GoToPage = std::function<void(int page, char mode)>;
    // The left margin, in pixels.
    static constexpr int MARGIN = 30;

    TLocalTocViewer(QWidget* parent, TTOCFile* outline, GoToPage goTo = {});

    TTOCFile* Outline() const { return m_outline; }
    void SetGoTo(GoToPage goTo) { m_goTo = std::move(goTo); }

    // Makes the last entry whose page is at most page (entry 0 when none) current, opening the
    // branches that lead to it when it is hidden, without choosing it.
    void SelectPageEntry(int page);

    // The rich text of the tool tip over entry's row: its whole text, shown as it is.
    QString RowTip(int entry);
    // The entry whose tool tip shows now, -1 for none.
    int TipEntry() const { return m_tipEntry; }

    bool command(const fw::Command& c) override;

protected:
    bool viewportEvent(QEvent* e) override;

private:
    void EntryChosen();

    TTOCFile* m_outline;
    GoToPage m_goTo;
    int m_tipEntry = -1;
};

} // namespace docs
