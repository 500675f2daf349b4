/*
 * Connects the criteria controls and the result list with two searches, one over the data set's
 * bulletins and one over the local tips. Search leaves its result in m_cursor or in m_bits, a bit
 * set over m_tips, and the list fetches its texts through CellText. Drawing and commands share the
 * one cursor, so the bulletin commands read the selected row again through ReadSelected before
 * using its record. The list holds the current mode, and m_pendingOtherMode tells SetLocalMode
 * whether the other side still has to run the last search.
 */
#include "pages/repair/srchsis.h"

#include "data/database.h"
#include "data/datamgr.h"
#include "data/docref.h"
#include "fw/colheader.h"
#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "fw/waitcursor.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/prodctx.h"
#include "pages/repair/bulletins.h"
#include "pages/repair/symdlg.h"
#include "pages/repair/tipdlg.h"
#include "pages/shell.h"
#include "plat/beep.h"
#include "plat/util.h"

#include <algorithm>
#include <array>

namespace {

// The list reads at most this many records in one batch.
constexpr int READ_AHEAD_LIMIT = 200;

// Check box and edit of each criterion, in the search's order.
constexpr std::array<int, service::CRITERION_COUNT> CHECKS = {
    IDC_SERVICE_MODEL_CHECK, IDC_SERVICE_REFERENCE_CHECK, IDC_SERVICE_TEXT_CHECK,
    IDC_SERVICE_SYMPTOM_CHECK};
// Both arrays are indexed by service::Criterion, so their order must change together with that
// enumeration.
constexpr std::array<int, service::CRITERION_COUNT> EDITS = {
    IDC_SERVICE_MODEL, IDC_SERVICE_REFERENCE_EDIT, IDC_SERVICE_TEXT, IDC_SERVICE_SYMPTOM};

// The disc mask of a bulletin's disc number (1-16); 0 for none.
uint16_t DiscMask(int disc) {
    // Disc 1 gives 1, disc 3 gives 4 and disc 16 gives 0x8000. The range test also keeps the shift
    // count from going negative for disc 0.
    return disc >= 1 && disc <= 16 ? static_cast<uint16_t>(1u << (disc - 1)) : 0;
}

} // namespace

// ---- the list ----

TServiceListBox::TServiceListBox(ServiceDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TServiceListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

ServiceDialog::ServiceDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_cursor(shell.Database().Svrep()),
      m_list(new TServiceListBox(*this, IDC_CELL_LIST)), m_bits(1, false) {
    // The list starts with the whole bulletin table, and m_bits with one clear bit, which stands
    // for no tips.
    m_cursor.SelectAll();
    for (int i = 0; i < service::CRITERION_COUNT; ++i) {
        // The template's edit, with the criterion's limit.
        attachControl(EDITS[i], new fw::TEdit(this, EDITS[i],
                                              static_cast<int>(service::CRITERION_LIMITS[i]) + 1));
        int check = CHECKS[i];
        int edit = EDITS[i];
        onNotify(edit, fw::EN_CHANGE,
                 [this, check, edit](const fw::Command&) { CriterionChanged(check, edit); });
    }
    onCommand(IDC_SERVICE_SEARCH, [this] { Search(); });
    onCommand(fw::IDOK, [this] { Search(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
    onCommand(IDC_SERVICE_SYMPTOMS, [this] { PickSymptom(); });
    onCommand(IDC_SERVICE_DATA_SET, [this] { SetLocalMode(false); });
    onCommand(IDC_SERVICE_LOCAL, [this] { SetLocalMode(true); });
    onCommand(IDC_SERVICE_ADD_TIP, [this] { AddTip(); });
    onCommand(IDC_SERVICE_MODIFY_TIP, [this] { ModifyTip(); });
    onCommand(CM_VIEW_BULLETIN, [this] { View(); });
    onCommand(CM_READ_BULLETIN, [this] { Read(); });
    // One handler serves the three commands and tells them apart by their id.
    for (int command : {CM_VIEW_BULLETIN, CM_READ_BULLETIN, CM_ANNOTATE})
        onEnable(command, [this](fw::TCommandEnabler& ce) { EnableCommand(ce); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_SERVICE_DATA); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishKey(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk, [this](const fw::Command&) { DoubleClick(); });
}

ServiceDialog::~ServiceDialog() = default;

void ServiceDialog::setupWindow() {
    TLocalDialog::setupWindow();
    fw::WaitCursor wait;
    m_list->SetContextMenu(IDM_PART);
    // The mode is kept by the list, so set-up follows it instead of assuming the data set.
    if (m_list->LocalMode()) {
        checkRadioButton(IDC_SERVICE_DATA_SET, IDC_SERVICE_LOCAL, IDC_SERVICE_LOCAL);
        m_list->SetRowCount(static_cast<int>(m_bits.Count()));
    } else {
        // This drops an earlier search result, so the count and the rows both describe the full
        // table.
        m_cursor.SelectAll();
        m_dataSetCount = m_cursor.Count();
        m_list->SetRowCount(static_cast<int>(m_dataSetCount));
        checkRadioButton(IDC_SERVICE_DATA_SET, IDC_SERVICE_LOCAL, IDC_SERVICE_DATA_SET);
    }
    enableItem(IDC_SERVICE_ADD_TIP, m_list->LocalMode());
    enableItem(IDC_SERVICE_MODIFY_TIP, false);
}

void ServiceDialog::Activate() {
    // The tips come first: the reload sets the bit for each tip again, and a search below must
    // work on the new list.
    ReloadTips();
    // When both requests are pending, the model search runs first and the reference search then
    // replaces its result.
    if (m_searchCurrentModel) {
        m_searchCurrentModel = false;
        setItemText(EDITS[service::MODEL], Shell().Product().Model());
        Search();
    }
    // The pending reference is searched at this activation only: searching it again at every
    // later one would throw away what the technician has typed and found since.
    if (m_pendingReference[0] != '\0') {
        SwitchForReference();
        // The other criteria are only unchecked; their texts stay in the edits, ready to be
        // checked again.
        for (int i = 0; i < service::CRITERION_COUNT; ++i)
            if (i != service::REFERENCE)
                checkDlgButton(CHECKS[i], 0);
        setItemText(EDITS[service::REFERENCE], m_pendingReference);
        checkDlgButton(CHECKS[service::REFERENCE], 1);
        m_pendingReference[0] = '\0';
        Search();
    }
    PublishKey();
}

void ServiceDialog::SearchCurrentModel() {
    m_searchCurrentModel = true;
}

void ServiceDialog::GoToReference(const char* reference) {
    // A null reference is stored as an empty one, which cancels a pending search, since Activate
    // tests the first character.
    plat::copyField(m_pendingReference, reference != nullptr ? reference : "");
    SwitchForReference();
}

void ServiceDialog::SwitchForReference() {
    // The reference is searched next: the search left pending for the data set would only
    // show what the other criteria find, or a "not found" box, before it.
    if (!m_list->LocalMode())
        return;
    // This must be cleared before the switch, because SetLocalMode searches at once while it is
    // set.
    m_pendingOtherMode = false;
    SetLocalMode(false);
}

void ServiceDialog::RefreshAfterSetup() {
    ReloadTips();
    Search();
}

void ServiceDialog::CriterionChanged(int check, int edit) {
    // Typing checks the criterion and emptying the edit unchecks it, but the user may still
    // uncheck one that has text.
    checkDlgButton(check, itemText(edit).empty() ? 0 : 1);
}

service::Criteria ServiceDialog::ReadCriteria() const {
    service::Criteria criteria;
    for (int i = 0; i < service::CRITERION_COUNT; ++i) {
        criteria.Set(static_cast<service::Criterion>(i), itemText(EDITS[i]));
        // Set has marked the criterion by its text alone; the check box has the last word, so an
        // unchecked text takes no part.
        criteria.checked[i] = isDlgButtonChecked(CHECKS[i]) != 0;
    }
    return criteria;
}

void ServiceDialog::ReloadTips() {
    // The old summaries go first, so the list is empty, not stale, when the file cannot be read.
    // Pointers from SelectedTip end here.
    m_tips.clear();
    std::optional<std::vector<TTipRef>> tips = ReadTipSummaries();
    if (!tips)
        fw::messageBoxId(this, IDS_FILE_IN_USE);
    else
        m_tips = service::SortBySubject(std::move(*tips));
    // A reload shows all tips and forgets the last local search, so callers that want the criteria
    // applied must search again. Without tips, one clear bit makes the count 0.
    m_bits = m_tips.empty() ? service::TipBits(1, false) : service::TipBits(m_tips.size(), true);
    if (m_list->LocalMode())
        m_list->SetRowCount(static_cast<int>(m_bits.Count()));
    EnableModify();
}

void ServiceDialog::Search() {
    fw::WaitCursor wait;
    // The mode not on show has not seen these criteria yet; SetLocalMode reads this to search once
    // on the next switch.
    m_pendingOtherMode = true;
    if (m_list->LocalMode())
        SearchLocal();
    else
        SearchDataSet();
}

void ServiceDialog::SearchDataSet() {
    service::DataSetResult result =
        service::SearchDataSet(Shell().Database(), m_cursor, ReadCriteria());
    // The box does not end the work: if the model leaves 12 bulletins and the text finds none
    // among them, the list shows those 12.
    if (result.failed) {
        fw::TDialog box(this, IDD_NOT_FOUND);
        box.execute();
    }
    m_dataSetCount = result.count;
    m_list->SetRowCount(static_cast<int>(m_dataSetCount));
    m_list->viewport()->update();
    // The selection goes back to the first row, as the old row number may lie beyond the new
    // result, and the annotation key follows it.
    m_list->SetSelectedRow(0);
    PublishKey();
}

void ServiceDialog::SearchLocal() {
    bool opened = false;
    {
        TTipTree store(TTipTree::FilePath(), true);
        opened = store.IsOpen();
        if (opened)
            m_bits = service::SearchLocal(m_tips, ReadCriteria(), [&store](const char* reference) {
                return store.Fetch(reference);
            });
    }
    // The store is closed before any box is shown.
    if (!opened) {
        // Clearing the bits keeps an earlier result from passing for the answer to this search.
        m_bits.Clear();
        fw::messageBoxId(this, IDS_FILE_IN_USE);
    }
    // With no tips the search returns a bit set of length zero; the one clear bit that stands for
    // no tips takes its place.
    if (m_tips.empty())
        m_bits = service::TipBits(1, false);
    if (m_bits.Count() == 0) {
        fw::TDialog box(this, IDD_NOT_FOUND);
        box.execute();
    }
    EnableModify();
    m_list->SetRowCount(static_cast<int>(m_bits.Count()));
    m_list->SetSelectedRow(0);
    m_list->viewport()->update();
}

void ServiceDialog::SetLocalMode(bool local) {
    checkRadioButton(IDC_SERVICE_DATA_SET, IDC_SERVICE_LOCAL,
                     local ? IDC_SERVICE_LOCAL : IDC_SERVICE_DATA_SET);
    enableItem(IDC_SERVICE_ADD_TIP, local);
    // The list must change mode before the search or the row count below, as Search and CellText
    // ask it which source to use.
    m_list->SetLocalMode(local);
    if (m_pendingOtherMode) {
        Search();
        // Search has just set this again, so it can only be cleared afterwards. After a data-set
        // search, the first switch to the local tips searches and the switch back merely shows the
        // kept rows.
        m_pendingOtherMode = false;
    } else {
        m_list->SetRowCount(static_cast<int>(local ? m_bits.Count() : m_dataSetCount));
        m_list->SetSelectedRow(0);
        m_list->viewport()->update();
    }
    EnableModify();
    PublishKey();
}

void ServiceDialog::EnableModify() {
    enableItem(IDC_SERVICE_MODIFY_TIP, m_list->LocalMode() && m_bits.Count() > 0);
}

const TTipRef* ServiceDialog::SelectedTip() const {
    int row = m_list->GetSelectedRow();
    if (!m_list->LocalMode() || row < 0)
        return nullptr;
    // Rows count only the set bits: with tips 0, 3 and 5 matching, row 1 stands for tip 3. The
    // bound check covers the single bit kept when there are no tips.
    std::optional<std::size_t> position = m_bits.Position(static_cast<std::size_t>(row));
    return position && *position < m_tips.size() ? &m_tips[*position] : nullptr;
}

bool ServiceDialog::ReadSelected() {
    int row = m_list->GetSelectedRow();
    // Reading again is needed even if the row has not changed, because CellText moves the same
    // cursor while the list draws. False means local mode, no selection or a failed read, and the
    // current record must not be used then.
    return !m_list->LocalMode() && row >= 0 && m_cursor.ReadRow(static_cast<uint32_t>(row), 0, 0);
}

void ServiceDialog::PublishKey() {
    // The key stays empty for a local tip or without a selection, which also clears the key of the
    // row selected before.
    std::string key;
    if (ReadSelected())
        key = service::AnnotationKey(m_cursor.TextField(0));
    notes::SetCurrentKey(key);
}

void ServiceDialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // The buffer is ended first, so each early return below leaves an empty cell.
    buffer[0] = '\0';
    std::string text;
    if (m_list->LocalMode()) {
        std::optional<std::size_t> position = m_bits.Position(static_cast<std::size_t>(row));
        if (row < 0 || !position || *position >= m_tips.size())
            return;
        text = service::TipCell(m_tips[*position], column);
    } else {
        // Counts the rows from this one to the bottom of the view: with top row 40, 20 visible
        // rows and row 45, it is 15. The clamp keeps it within 0 to 199 for rows outside the view.
        int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
        if (row < 0 ||
            !m_cursor.ReadRow(static_cast<uint32_t>(row),
                              std::clamp(ahead, 0, READ_AHEAD_LIMIT - 1), m_list->GetVisibleRows()))
            return;
        text = service::BulletinCell(m_cursor, Shell().Database().Language(), column);
    }
    plat::copyBounded(buffer, static_cast<std::size_t>(size), text);
}

void ServiceDialog::EnableCommand(fw::TCommandEnabler& ce) {
    bool selected = m_list->GetSelectedRow() >= 0;
    switch (ce.id()) {
    case CM_VIEW_BULLETIN:
        ce.enable(!m_list->LocalMode() && selected);
        break;
    case CM_READ_BULLETIN:
        ce.enable(selected);
        break;
    case CM_ANNOTATE:
        // Annotations belong to bulletins, so a selected local tip does not enable the command.
        notes::EnableAnnotate(ce, !m_list->LocalMode() && m_dataSetCount > 0 && selected);
        break;
    default:
        break;
    }
}

void ServiceDialog::View() {
    if (!ReadSelected()) {
        plat::beep();
        return;
    }
    // Disc number 0 means that there is no document to open, and the text sheet is shown straight
    // away.
    if (m_cursor.CurrentRecord().DiscNumber() != 0) {
        if (!MakeDiscAvailable())
            return;
        std::string key = service::AnnotationKey(m_cursor.TextField(0));
        // The name is built after MakeDiscAvailable, which has read the record again.
        TDocRefSb document(service::DocumentName(m_cursor.TextField(9), m_cursor.TextField(0)));
        if (Shell().OpenDocument(document, key.c_str(), nullptr, 0, nullptr))
            return;
        // The document did not open; the row is read again because the cursor may have moved
        // meanwhile, and the sheet shows its current record.
        ReadSelected();
    }
    ShowSheet();
}

bool ServiceDialog::MakeDiscAvailable() {
    uint16_t mask = DiscMask(m_cursor.CurrentRecord().DiscNumber());
    if (m_cursor.CurrentRecord().DiscNumber() == 0)
        return true;
    // A mask of 0 here means a number outside 1 to 16, as number 0 has already returned true; such
    // a bulletin is not shown.
    if (mask == 0 || !Shell().DataManager().RequireDisc(mask))
        return false;
    return ReadSelected(); // the record again: a disc change rebinds the tables
}

void ServiceDialog::ShowSheet() {
    ServiceInfoDialog sheet(this, Shell(), m_cursor);
    sheet.execute();
}

void ServiceDialog::Read() {
    // A tip is only returned in local mode, so the code below handles data-set rows and the case
    // of no selection.
    if (const TTipRef* tip = SelectedTip()) {
        EditLocalTip(this, Shell(), tip->reference, true);
        return;
    }
    if (!ReadSelected()) {
        plat::beep();
        return;
    }
    // The sheet needs the disc as well; if it is not made available, nothing is shown.
    if (MakeDiscAvailable())
        ShowSheet();
}

void ServiceDialog::DoubleClick() {
    // ReadSelected comes first, so the fields are looked at only when a record was read. It fails
    // for local tips, which therefore go to Read.
    bool views =
        ReadSelected() && service::DoubleClickViews(!m_list->LocalMode(), m_cursor.TextField(0),
                                                    m_cursor.CurrentRecord().DiscNumber());
    if (views)
        View();
    else
        Read();
}

void ServiceDialog::AddTip() {
    if (!EditLocalTip(this, Shell(), std::string(), false))
        return;
    // The reload replaces the summaries and the bits, so the search must follow it to apply the
    // criteria to the new tip.
    ReloadTips();
    Search();
}

void ServiceDialog::ModifyTip() {
    const TTipRef* tip = SelectedTip();
    if (tip == nullptr) {
        plat::beep();
        return;
    }
    // The reference is copied because tip points into m_tips, which ReloadTips empties.
    std::string reference = tip->reference;
    if (!EditLocalTip(this, Shell(), reference, false))
        return;
    ReloadTips();
    Search();
}

void ServiceDialog::PickSymptom() {
    std::optional<std::string> code = PickSymptomCode(this, Shell().Database());
    // Without a chosen code the edit keeps its text; a longer code is cut to the three characters
    // the criterion takes.
    if (code)
        setItemText(EDITS[service::SYMPTOM],
                    code->substr(0, service::CRITERION_LIMITS[service::SYMPTOM]));
}
