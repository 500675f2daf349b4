/*
 * Turns what the user types, picks or clicks into a selection on one cursor and fills the list
 * from that same cursor as cells are asked for. A search replaces the selection, ShowRows then
 * gives the list the new count and highlights row 0, and PublishRow hands the highlighted part's
 * key to the notes. Cell painting, the row commands and Position all move this cursor, so a record
 * has to be copied out, or an index taken, before anything else reads. Position comes last after a
 * category or description search, because it works inside the selection they leave.
 */
#include "pages/parts/prtmsdlg.h"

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

constexpr const char* ALL_TEXT = "   (All)";
// The list reads at most this many records in one batch; the category combo this many.
constexpr int READ_AHEAD_LIMIT = 200;
constexpr int CATEGORY_READ_AHEAD = 30;

// The search indexes by document-type number (TDatabase::IndexName): part number,
// category, description words.
constexpr int PART_NUMBER_INDEX = 6;
constexpr int CATEGORY_INDEX = 5;
constexpr int DESCRIPTION_INDEX = 4;

// An edit's limit (terminator included) that lets in no more than the searches read, so
// that what the field shows is what is searched.
constexpr int PART_NUMBER_LIMIT = static_cast<int>(partsmaster::WILDCARD_TEXT_LIMIT) + 1;
constexpr int DESCRIPTION_LIMIT = static_cast<int>(partsmaster::DESCRIPTION_TEXT_LIMIT) + 1;

} // namespace

// ---- the result list ----

TPartsListBox::TPartsListBox(PartsMasterDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TPartsListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

PartsMasterDialog::PartsMasterDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_cursor(shell.Database().Prtmstr()),
      m_categories(shell.Database().Prtcat()), m_list(new TPartsListBox(*this, IDC_CELL_LIST)),
      m_wildcard(new ui::TBmpButton(this, IDC_WILDCARD, IDC_WILDCARD)),
      m_partNumber(new ui::TABCEdit(this, IDC_MASTER_PART_NUMBER, PART_NUMBER_LIMIT)),
      m_description(new ui::TABCEdit(this, IDC_MASTER_DESCRIPTION, DESCRIPTION_LIMIT)) {
    m_cursor.SelectAll();

    // Both fields report kSearchNow, but with different effect: the part number moves the
    // highlight inside the present selection, while the description replaces the selection.
    onNotify(IDC_MASTER_PART_NUMBER, ui::TABCEdit::kSearchNow,
             [this](const fw::Command&) { Position(); });
    onNotify(IDC_MASTER_DESCRIPTION, ui::TABCEdit::kSearchNow,
             [this](const fw::Command&) { DescriptionSearch(); });
    onCommand(IDC_WILDCARD, [this] { WildcardSearch(); });
    onNotify(IDC_PART_CATEGORY, fw::CBN_SELCHANGE,
             [this](const fw::Command&) { CategoryFilter(); });
    onCommand(IDC_EXACT_WORDS, [this] { WordsBoxClicked(IDC_EXACT_WORDS); });
    onCommand(IDC_WIDE_WORDS, [this] { WordsBoxClicked(IDC_WIDE_WORDS); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishRow(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk,
             [this](const fw::Command&) { OrderHighlighted(); });
    onCommand(fw::IDOK, [this] { OrderHighlighted(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });

    onCommand(CM_PART_ORDER, [this] { OrderHighlighted(); });
    onCommand(CM_SEMICONDUCTOR_DETAILS, [this] { SemiconductorDetails(); });
    onCommand(CM_VIEW_BULLETIN, [this] {
        // The row is read again when the command runs, as the highlight may have moved since the
        // menu was enabled. Without a row EnabledCommands gets null and must report bulletins as
        // false, since row is dereferenced right after this check.
        std::optional<partsmaster::PartRow> row = HighlightedRow();
        if (!partsmaster::EnabledCommands(row ? &*row : nullptr).bulletins) {
            plat::beep();
            return;
        }
        ShowBulletins(Shell(), this,
                      row->ordered.substr(0, std::min<std::size_t>(row->ordered.size(), 31)));
    });
    // One handler serves these commands and tells them apart by the enabler's id, so a command
    // added here also needs a case in EnableRowCommand.
    for (int command : {CM_PART_ORDER, CM_SEMICONDUCTOR_DETAILS, CM_VIEW_BULLETIN})
        onEnable(command, [this](fw::TCommandEnabler& ce) { EnableRowCommand(ce); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_PARTS_MASTER); });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) { EnableRowCommand(ce); });
}

// Stops the edits' pending reports first, so that none can start a search on cursors that are
// being destroyed.
PartsMasterDialog::~PartsMasterDialog() {
    m_partNumber->StopTimer();
    m_description->StopTimer();
}

fw::TComboBox* PartsMasterDialog::CategoryCombo() const {
    return control<fw::TComboBox>(IDC_PART_CATEGORY);
}

// The cut comes off the end: with limit 3, "ABCDE" gives "ABC". Callers pass the limit of the
// search they are about to run, so one field may be cut differently for positioning and for a
// wildcard search.
std::string PartsMasterDialog::EditText(int id, std::size_t limit) const {
    std::string text = itemText(id);
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

void PartsMasterDialog::setupWindow() {
    TLocalDialog::setupWindow();
    m_partNumber->SetTarget(m_list);
    m_description->SetTarget(m_list);
    FillCategories();
    m_list->SetContextMenu(IDM_PART);
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
}

void PartsMasterDialog::FillCategories() {
    fw::TComboBox* combo = CategoryCombo();
    if (combo == nullptr)
        return;
    const int language = Shell().Database().Language();
    combo->clearList();
    combo->setItemData(combo->addString(ALL_TEXT), ALL_CATEGORIES);
    m_categories.SelectAll();
    m_categories.SetPosition(0);
    while (m_categories.ReadAhead(CATEGORY_READ_AHEAD, 0)) {
        // Field 0 is the category code and the descriptions follow from field 1, one for each
        // language: language 2 reads field 3. Field 1 is passed as the fallback.
        std::string description = m_categories.TextOr(1 + language, 1);
        // A category without a description gets no entry, so combo indexes and record positions
        // can differ. That is why the position is kept as item data.
        if (description.empty())
            continue;
        // After the read the cursor stands one past the record, hence the minus 1: the first
        // record stores 0, which CategoryFilter hands to SetPosition before Next reads the record
        // again.
        combo->setItemData(combo->addString(description), m_categories.CurrentIndex() - 1);
    }
    combo->setSelIndex(0);
}

void PartsMasterDialog::Activate() {
    m_wildcard->setEnabled(false);
    ShowAll();
    if (m_pendingPart[0] == '\0')
        return;
    setItemText(IDC_MASTER_PART_NUMBER, m_pendingPart);
    m_partNumber->StopTimer(); // the text is positioned on now, not again after the pause
    Position();
    m_pendingPart[0] = '\0';
}

// Null is stored as an empty string, which Activate takes as nothing pending.
void PartsMasterDialog::SetPendingPartNumber(const char* partNumber) {
    plat::copyField(m_pendingPart, partNumber != nullptr ? partNumber : "");
}

// Moves the shared cursor to the row. The negative test comes before the cast, since -1 as an
// unsigned value would ask for row 4294967295. ahead is capped at 199, so that the row itself and
// those after it make a batch of at most 200.
bool PartsMasterDialog::ReadRow(int row, int ahead) {
    return row >= 0 &&
           m_cursor.ReadRow(static_cast<uint32_t>(row), std::min(ahead, READ_AHEAD_LIMIT - 1),
                            m_list->GetVisibleRows());
}

void PartsMasterDialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = '\0';
    // Asks for the rows down to the bottom of the visible part in one go: with top row 100, 20
    // visible rows and row 105, ahead is 15.
    int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
    if (!ReadRow(row, ahead))
        return;
    partsmaster::PartRow part = partsmaster::ReadPartRow(m_cursor);
    std::string text =
        partsmaster::CellText(part, column, m_categories, Shell().Database().Language());
    plat::copyBounded(buffer, static_cast<std::size_t>(size), text);
}

// The record is copied out of the cursor, so it stays valid when a repaint moves the cursor on.
std::optional<partsmaster::PartRow> PartsMasterDialog::HighlightedRow() {
    if (!ReadRow(m_list->GetSelectedRow()))
        return std::nullopt;
    return partsmaster::ReadPartRow(m_cursor);
}

void PartsMasterDialog::PublishRow() {
    std::optional<partsmaster::PartRow> row = HighlightedRow();
    // Without a row no item of this page is current: a key left by another page must not be
    // annotated as a part.
    notes::SetCurrentKey(row ? partsmaster::OrderedPartNumber(*row) : std::string());
}

void PartsMasterDialog::EnableRowCommand(fw::TCommandEnabler& ce) {
    std::optional<partsmaster::PartRow> row = HighlightedRow();
    partsmaster::RowCommands enabled = partsmaster::EnabledCommands(row ? &*row : nullptr);
    switch (ce.id()) {
    case CM_PART_ORDER:
        ce.enable(enabled.order);
        break;
    case CM_SEMICONDUCTOR_DETAILS:
        ce.enable(enabled.semiconductor);
        break;
    case CM_VIEW_BULLETIN:
        ce.enable(enabled.bulletins);
        break;
    case CM_ANNOTATE:
        notes::EnableAnnotate(ce, enabled.annotate);
        break;
    default:
        break;
    }
}

// Beeps here only for a missing row; otherwise the result is what OrderPart returns. The number
// ordered is the one PublishRow uses as the notes key.
bool PartsMasterDialog::OrderHighlighted() {
    std::optional<partsmaster::PartRow> row = HighlightedRow();
    if (!row) {
        plat::beep();
        return false;
    }
    return OrderPart(Shell(), this, partsmaster::OrderedPartNumber(*row));
}

void PartsMasterDialog::SemiconductorDetails() {
    std::optional<partsmaster::PartRow> row = HighlightedRow();
    if (!partsmaster::EnabledCommands(row ? &*row : nullptr).semiconductor) {
        plat::beep();
        return;
    }
    ShowSemiconductorDetails(Shell(), this, row->semiconductor);
}

// An empty result gets no highlight, as it has no row 0. Callers follow with PublishRow, because
// row 0 of a new selection is another part even if row 0 was highlighted before.
void PartsMasterDialog::ShowRows() {
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
    if (m_cursor.Count() > 0)
        m_list->SetSelectedRow(0);
}

void PartsMasterDialog::SelectAllCategories() {
    if (fw::TComboBox* combo = CategoryCombo())
        combo->setSelIndex(0);
}

bool PartsMasterDialog::Search(int index, const std::string& value, bool exact) {
    bool found = false;
    if (!value.empty()) {
        // The wait cursor ends with this block, before the not-found box opens.
        fw::WaitCursor wait;
        found = m_cursor.SearchWildcard(Shell().Database().IndexName(index).c_str(), value.c_str(),
                                        exact, false);
    }
    // A server that did not answer is told by the connection message, not as a search that
    // found nothing.
    if (!found && !m_cursor.Failed()) {
        fw::TDialog box(this, IDD_NOT_FOUND);
        box.execute();
    }
    return found;
}

void PartsMasterDialog::ShowAll() {
    fw::WaitCursor wait;
    m_cursor.SelectAll();
    ShowRows();
    SelectAllCategories();
    PublishRow();
}

void PartsMasterDialog::Position() {
    fw::WaitCursor wait;
    std::string text = EditText(IDC_MASTER_PART_NUMBER, partsmaster::POSITION_TEXT_LIMIT);
    if (m_cursor.Seek(text.c_str())) {
        // The index is taken before the list is touched: scrolling can make the list read cells,
        // which moves this cursor.
        int found = static_cast<int>(m_cursor.CurrentIndex());
        if (found != m_list->GetSelectedRow()) {
            m_list->SelectAndShow(found);
            PublishRow();
        }
    }
    m_wildcard->setEnabled(text.find('*') != std::string::npos);
}

void PartsMasterDialog::WildcardSearch() {
    std::string value = partsmaster::WildcardValue(
        EditText(IDC_MASTER_PART_NUMBER, partsmaster::WILDCARD_TEXT_LIMIT));
    if (!Search(PART_NUMBER_INDEX, value, false))
        return;
    // The result is taken from the whole master, whatever category was chosen.
    SelectAllCategories();
    ShowRows();
    PublishRow();
}

void PartsMasterDialog::CategoryFilter() {
    fw::TComboBox* combo = CategoryCombo();
    if (combo == nullptr)
        return;
    int index = combo->getSelIndex();
    if (index < 0)
        return;
    std::uint32_t data = combo->getItemData(index);
    if (data == ALL_CATEGORIES) {
        ShowAll();
        return;
    }
    std::string code;
    // The item data is a record position: SetPosition goes there and Next reads the record. If
    // either fails, code stays empty and Search treats it as not found without running a query.
    if (m_categories.SetPosition(data) && m_categories.Next())
        code = m_categories.TextField(0);
    // Found or not, the list is counted and highlighted again.
    Search(CATEGORY_INDEX, code.empty() ? std::string() : partsmaster::CategoryValue(code), true);
    ShowRows();
    m_list->setFocus();
    PublishRow();
    // Comes last because ShowRows has highlighted row 0: part-number text still in the field then
    // moves the highlight on within the rows listed.
    Position();
}

void PartsMasterDialog::DescriptionSearch() {
    partsmaster::DescriptionQuery query = partsmaster::DescriptionValue(
        EditText(IDC_MASTER_DESCRIPTION, partsmaster::DESCRIPTION_TEXT_LIMIT),
        isDlgButtonChecked(IDC_EXACT_WORDS) != 0, isDlgButtonChecked(IDC_WIDE_WORDS) != 0);
    // No words to search for means no filter, so the whole master comes back without a not-found
    // box.
    if (query.value.empty()) {
        m_cursor.SelectAll();
    } else if (!Search(DESCRIPTION_INDEX, query.value, query.exact)) {
        return; // the list and the category it was filtered by stay as they were
    }
    SelectAllCategories();
    ShowRows();
    PublishRow();
    Position();
}

// Unchecking a box leaves the other alone, so both may be off, but a click never leaves both on
// when the search reads them.
void PartsMasterDialog::WordsBoxClicked(int id) {
    if (isDlgButtonChecked(id) != 0)
        checkDlgButton(id == IDC_EXACT_WORDS ? IDC_WIDE_WORDS : IDC_EXACT_WORDS, 0);
    DescriptionSearch();
}
