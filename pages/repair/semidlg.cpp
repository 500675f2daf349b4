/*
 * Runs the semiconductor guide page: a list drawn on demand from one cursor, a type field that
 * positions it, and a wildcard search that narrows it. A list row number is an index into the
 * cursor's present selection, so a changed selection must be followed by ShowRows. The list asks
 * for its cells through CellText, and the commands read the highlighted record through
 * HighlightedRow; both go through ReadRow on the same cursor. PublishRow then passes the
 * highlighted key to the notes, so that an annotation goes to the row on show.
 */
#include "pages/repair/semidlg.h"

#include "data/database.h"
#include "fw/colheader.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/waitcursor.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/parts/ordering.h"
#include "pages/repair/bulletins.h"
#include "pages/repair/semiinfo.h"
#include "plat/beep.h"
#include "plat/util.h"
#include "ui/abcedit.h"
#include "ui/btnctl.h"

#include <algorithm>

namespace {

// The list reads at most this many records in one batch.
constexpr int READ_AHEAD_LIMIT = 200;
// The type field lets in no more than the searches read, so that what it shows is searched.
constexpr int TYPE_LIMIT = static_cast<int>(semis::WILDCARD_TEXT_LIMIT) + 1;

} // namespace

// ---- the list ----

TICListBox::TICListBox(SemiconductorDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TICListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

SemiconductorDialog::SemiconductorDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_cursor(shell.Database().Semicon()),
      m_list(new TICListBox(*this, IDC_CELL_LIST)),
      m_wildcard(new ui::TBmpButton(this, IDC_WILDCARD, IDC_WILDCARD)),
      m_type(new ui::TABCEdit(this, IDC_SEMI_TYPE_EDIT, TYPE_LIMIT)) {
    // Selected here already because setupWindow takes the list's row count from the cursor before
    // the first Activate.
    m_cursor.SelectAll();

    onNotify(IDC_SEMI_TYPE_EDIT, ui::TABCEdit::kSearchNow,
             [this](const fw::Command&) { Position(); });
    onCommand(IDC_WILDCARD, [this] { WildcardSearch(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishRow(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk, [this](const fw::Command&) { ShowDetails(); });
    onCommand(fw::IDOK, [this] { ShowDetails(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });

    onCommand(CM_SEMICONDUCTOR_DETAILS, [this] { ShowDetails(); });
    onCommand(CM_PART_ORDER, [this] { OrderHighlighted(); });
    onCommand(CM_VIEW_BULLETIN, [this] {
        std::optional<semis::SemiRow> row = HighlightedRow();
        // A missing row is passed as a null pointer. The row is dereferenced further down, so
        // EnabledCommands must report no bulletins for null.
        if (!semis::EnabledCommands(row ? &*row : nullptr).bulletins) {
            plat::beep();
            return;
        }
        ShowBulletins(Shell(), this, row->partNumber);
    });
    for (int command : {CM_SEMICONDUCTOR_DETAILS, CM_PART_ORDER, CM_VIEW_BULLETIN, CM_ANNOTATE})
        onEnable(command, [this](fw::TCommandEnabler& ce) { EnableRowCommand(ce); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_SEMICONDUCTOR); });
}

SemiconductorDialog::~SemiconductorDialog() {
    // A search still waiting for the typing pause must not call Position while the page and its
    // cursor are being destroyed.
    m_type->StopTimer();
}

// The caller gives the limit because positioning and the wildcard search accept different lengths;
// longer text is cut, not refused.
std::string SemiconductorDialog::TypeText(std::size_t limit) const {
    std::string text = itemText(IDC_SEMI_TYPE_EDIT);
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

void SemiconductorDialog::setupWindow() {
    TLocalDialog::setupWindow();
    m_type->SetTarget(m_list);
    m_list->SetContextMenu(IDM_PART);
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
}

void SemiconductorDialog::Activate() {
    m_wildcard->setEnabled(false);
    {
        fw::WaitCursor wait;
        // Drops the result of an earlier wildcard search. This has to come before Position, which
        // seeks within the present selection and could miss the pending key in a narrowed one.
        m_cursor.SelectAll();
        ShowRows();
        PublishRow();
    }
    if (m_pendingKey[0] == '\0')
        return;
    setItemText(IDC_SEMI_TYPE_EDIT, m_pendingKey);
    m_type->StopTimer(); // the key is positioned on now, not again after the pause
    Position();
    // Cleared after use, so the next Activate without a new key stays on the first row.
    m_pendingKey[0] = '\0';
}

// A null key counts as empty and so cancels a pending one.
void SemiconductorDialog::GoToSemiconductor(const char* key) {
    plat::copyField(m_pendingKey, key != nullptr ? key : "");
}

bool SemiconductorDialog::ReadRow(int row, int ahead) {
    // Refuses a negative row, such as no selection, before the cast to unsigned. The row itself
    // counts towards the batch, so the records ahead stop at 199: a request for 250 becomes 199,
    // 200 with the row.
    return row >= 0 &&
           m_cursor.ReadRow(static_cast<uint32_t>(row), std::min(ahead, READ_AHEAD_LIMIT - 1),
                            m_list->GetVisibleRows());
}

void SemiconductorDialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // Emptied first, so a row that cannot be read shows a blank cell and not what the buffer held
    // before.
    buffer[0] = '\0';
    // Reads on to the bottom of the view, so the rows drawn next come with the same batch. With
    // top row 40, 20 visible rows and row 45, this gives 40 + 20 - 45 = 15.
    int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
    if (!ReadRow(row, ahead))
        return;
    plat::copyBounded(buffer, static_cast<std::size_t>(size),
                      semis::CellText(semis::ReadSemiRow(m_cursor), column));
}

// Reads the record again on each call, so the result follows the list's selection and nothing has
// to be refreshed when that changes.
std::optional<semis::SemiRow> SemiconductorDialog::HighlightedRow() {
    if (!ReadRow(m_list->GetSelectedRow()))
        return std::nullopt;
    return semis::ReadSemiRow(m_cursor);
}

// Activate, Position and WildcardSearch call this after moving the highlight themselves; new code
// that moves it needs to do the same, or notes would go to the former row.
void SemiconductorDialog::PublishRow() {
    std::optional<semis::SemiRow> row = HighlightedRow();
    // Without a row no semiconductor is current: a key left by another page must not be
    // annotated as one.
    notes::SetCurrentKey(row ? row->key : std::string());
}

// Serves the four row commands, using the same rules that the commands check again when they run.
void SemiconductorDialog::EnableRowCommand(fw::TCommandEnabler& ce) {
    std::optional<semis::SemiRow> row = HighlightedRow();
    semis::RowCommands enabled = semis::EnabledCommands(row ? &*row : nullptr);
    switch (ce.id()) {
    case CM_SEMICONDUCTOR_DETAILS:
        ce.enable(enabled.details);
        break;
    case CM_PART_ORDER:
        ce.enable(enabled.order);
        break;
    case CM_VIEW_BULLETIN:
        ce.enable(enabled.bulletins);
        break;
    case CM_ANNOTATE:
        notes::EnableAnnotate(ce, row.has_value());
        break;
    default:
        break;
    }
}

bool SemiconductorDialog::ShowDetails() {
    std::optional<semis::SemiRow> row = HighlightedRow();
    if (!row) {
        plat::beep();
        return false;
    }
    return ShowSemiconductorDetails(Shell(), this, row->key);
}

bool SemiconductorDialog::OrderHighlighted() {
    std::optional<semis::SemiRow> row = HighlightedRow();
    // The order flag also covers the missing row: it must be false for null, since the part number
    // is read from row below.
    semis::RowCommands enabled = semis::EnabledCommands(row ? &*row : nullptr);
    if (!enabled.order) {
        plat::beep();
        return false;
    }
    return OrderPart(Shell(), this, row->partNumber);
}

void SemiconductorDialog::ShowRows() {
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
    // An empty selection has no row 0 to highlight, so the highlight is left alone.
    if (m_cursor.Count() > 0)
        m_list->SetSelectedRow(0);
}

void SemiconductorDialog::Position() {
    fw::WaitCursor wait;
    std::string text = TypeText(semis::POSITION_TEXT_LIMIT);
    // The seek runs in the present selection, so after a wildcard search it lands among the
    // matches. The cursor index found is used directly as the list row.
    if (m_cursor.Seek(text.c_str())) {
        int found = static_cast<int>(m_cursor.CurrentIndex());
        // With the row already highlighted, the list is not scrolled and the key is not published
        // again.
        if (found != m_list->GetSelectedRow()) {
            m_list->SelectAndShow(found);
            PublishRow();
        }
    }
    // Set whether or not the seek found a row, as a pattern need not match the start of a type.
    m_wildcard->setEnabled(text.find('*') != std::string::npos);
}

void SemiconductorDialog::WildcardSearch() {
    std::string value = semis::WildcardValue(TypeText(semis::WILDCARD_TEXT_LIMIT));
    bool found;
    {
        // The inner block ends the wait cursor before the message box below opens.
        fw::WaitCursor wait;
        found = m_cursor.SearchWildcard(
            Shell().Database().IndexName(semis::SEMICONDUCTOR_INDEX).c_str(), value.c_str(), false,
            false);
    }
    if (!found) {
        // A server that did not answer is told by the connection message, not as a search
        // that found nothing.
        if (!m_cursor.Failed()) {
            fw::TDialog box(this, IDD_NOT_FOUND);
            box.execute();
        }
        return;
    }
    // The cursor now holds the matches alone, so the list needs the new row count before a row is
    // read and published. The whole table comes back with the next Activate.
    ShowRows();
    PublishRow();
}
