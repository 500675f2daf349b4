/*
 * Finds parts of the current product by one criterion at a time; m_rules holds the search state
 * and the list draws its cells from there. Activate selects the product and enters a scope,
 * EnterScope enables the fields that scope allows and starts its default search, and Search reads
 * the field, runs the query, resets the list and publishes the key for the notes. The order
 * matters, since the scope counts need the product and the search needs the scope. Row commands
 * ask m_rules about the highlighted row both when the menu is enabled and when they run.
 */
#include "pages/parts/prts1dlg.h"

#include "fw/buttons.h"
#include "fw/colheader.h"
#include "fw/combobox.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/parts/ordering.h"
#include "pages/parts/prncell.h"
#include "pages/prodctx.h"
#include "pages/product/modellst.h"
#include "pages/repair/bulletins.h"
#include "pages/repair/semiinfo.h"
#include "plat/beep.h"
#include "plat/util.h"
#include "ui/abcedit.h"

using parts1::Criterion;
using parts1::RowCommand;
using parts1::Scope;

namespace {

// The search fields hold at most the search text and a terminator.
constexpr int EDIT_LIMIT = static_cast<int>(parts1::TEXT_LIMIT) + 1;

// Each criterion's radio button and the field its text comes from.
struct CriterionControls {
    Criterion criterion;
    int radio;
    int field;
};
// The constructor connects its handlers from this table and Search sets the radio buttons from it,
// so a new criterion needs a row here. The first row is also what controlsOf falls back on.
constexpr CriterionControls CONTROLS[] = {
    {Criterion::Reference, IDC_BY_REFERENCE, IDC_REFERENCE_TEXT},
    {Criterion::Description, IDC_BY_DESCRIPTION, IDC_WORD_TEXT},
    {Criterion::PartNumber, IDC_BY_PART_NUMBER, IDC_PART_NUMBER_TEXT},
    {Criterion::Classification, IDC_BY_CLASSIFICATION, IDC_CLASSIFICATION},
};

const CriterionControls& controlsOf(Criterion criterion) {
    for (const CriterionControls& c : CONTROLS)
        if (c.criterion == criterion)
            return c;
    return CONTROLS[0];
}

} // namespace

// ---- the result list ----

TParts1ListBox::TParts1ListBox(Parts1Dialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TParts1ListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

Parts1Dialog::Parts1Dialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_rules(shell.Database()),
      m_list(new TParts1ListBox(*this, IDC_CELL_LIST)),
      m_referenceEdit(new ui::TABCEdit(this, IDC_REFERENCE_TEXT, EDIT_LIMIT)),
      m_wordEdit(new ui::TABCEdit(this, IDC_WORD_TEXT, EDIT_LIMIT)),
      m_numberEdit(new ui::TABCEdit(this, IDC_PART_NUMBER_TEXT, EDIT_LIMIT)) {
    for (const CriterionControls& c : CONTROLS) {
        const Criterion criterion = c.criterion;
        const int report =
            criterion == Criterion::Classification ? fw::CBN_SELCHANGE : ui::TABCEdit::kSearchNow;
        onNotify(c.field, report, [this, criterion](const fw::Command&) { Search(criterion); });
        // Radio button and field lead to the same search: a click on the button searches with the
        // text already in its field, and a report from the field checks its button.
        onNotify(c.radio, fw::BN_CLICKED,
                 [this, criterion](const fw::Command&) { Search(criterion); });
    }
    onNotify(IDC_FULL_LIST, fw::BN_CLICKED,
             [this](const fw::Command&) { EnterScope(Scope::Full); });
    onNotify(IDC_KEY_COMPONENTS, fw::BN_CLICKED,
             [this](const fw::Command&) { EnterScope(Scope::KeyComponents); });

    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishRow(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk,
             [this](const fw::Command&) { OrderHighlighted(); });

    onCommand(CM_PART_ORDER, [this] { OrderHighlighted(); });
    onCommand(fw::IDOK, [this] { OrderHighlighted(); });
    EnableRowCommand(CM_PART_ORDER, RowCommand::Order);
    onCommand(CM_SEMICONDUCTOR_DETAILS, [this] { SemiconductorDetails(); });
    onCommand(CM_VIEW_BULLETIN, [this] {
        int row = HighlightedRow();
        if (!m_rules.Enabled(RowCommand::ViewBulletin, row)) {
            plat::beep();
            return;
        }
        ShowBulletins(Shell(), this, m_rules.PartNumber(row));
    });
    EnableRowCommand(CM_SEMICONDUCTOR_DETAILS, RowCommand::SemiconductorDetails);
    EnableRowCommand(CM_VIEW_BULLETIN, RowCommand::ViewBulletin);
    // A bulletin's text is read from the sheet of the bulletin list (View Bulletin/Tip); the
    // menus' "Read Bulletin/Tip (text)..." is carried out neither here nor by the shell, so it
    // is shown disabled rather than offered and refused.
    onEnable(CM_READ_BULLETIN, [](fw::TCommandEnabler& ce) { ce.enable(false); });
    onCommand(CM_ASSOCIATED_MODELS, [this] { AssociatedModels(); });
    EnableRowCommand(CM_ASSOCIATED_MODELS, RowCommand::Models);
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_PARTS_CRITERIA); });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) {
        notes::EnableAnnotate(ce, m_rules.Enabled(RowCommand::Annotate, HighlightedRow()));
    });
    onCommand(CM_PRINT, [this] { Print(); });
    onEnable(CM_PRINT, [](fw::TCommandEnabler& ce) { ce.enable(true); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
}

Parts1Dialog::~Parts1Dialog() {
    for (ui::TABCEdit* edit : {m_referenceEdit, m_wordEdit, m_numberEdit})
        edit->StopTimer();
}

// The rule is looked up when the menu asks, not when the handler is registered, so the answer
// follows the highlight.
void Parts1Dialog::EnableRowCommand(int command, RowCommand rule) {
    onEnable(command, [this, rule](fw::TCommandEnabler& ce) {
        ce.enable(m_rules.Enabled(rule, HighlightedRow()));
    });
}

void Parts1Dialog::setupWindow() {
    TLocalDialog::setupWindow();
    for (ui::TABCEdit* edit : {m_referenceEdit, m_wordEdit, m_numberEdit})
        edit->SetTarget(m_list);
    m_list->SetContextMenu(IDM_PART);
    FillClassifications();
}

// Fits a code into a combo entry's item data, first character in the lowest byte: "AB" gives 0x41
// + 0x42 * 256 = 0x4241. Characters past CLASS_CODE_LENGTH are dropped, and that length must not
// exceed 4, the bytes of the 32-bit value.
std::uint32_t Parts1Dialog::PackCode(std::string_view code) {
    std::uint32_t data = 0;
    // The step through unsigned char matters above 0x7F: where char is signed, 0xE9 would widen to
    // 0xFFFFFFE9 and fill the bytes of the characters after it.
    for (std::size_t i = 0; i < code.size() && i < parts1::CLASS_CODE_LENGTH; ++i)
        data |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
    return data;
}

// Reverses PackCode: 0x4241 gives 'A', then 'B', and the zero byte after them ends a code shorter
// than the full length. A code with a zero byte inside would be cut there.
std::string Parts1Dialog::UnpackCode(std::uint32_t data) {
    std::string code;
    for (std::size_t i = 0; i < parts1::CLASS_CODE_LENGTH; ++i) {
        char c = static_cast<char>((data >> (8 * i)) & 0xFF);
        if (c == '\0')
            break;
        code += c;
    }
    return code;
}

void Parts1Dialog::FillClassifications() {
    auto* combo = control<fw::TComboBox>(IDC_CLASSIFICATION);
    if (combo == nullptr)
        return;
    combo->clearList();
    for (const parts1::Classification& c :
         parts1::Classifications(Shell().Database(), Shell().Database().Language())) {
        int index = combo->addString(c.description);
        // A negative index means that no entry was added, so there is none to carry the code.
        if (index >= 0)
            combo->setItemData(index, PackCode(c.code));
    }
    // No classification is chosen until the user picks one.
    combo->setSelIndex(-1);
}

std::string Parts1Dialog::FieldText(int id) const {
    std::string text = fw::windowText(control(id));
    if (text.size() > parts1::TEXT_LIMIT)
        text.resize(parts1::TEXT_LIMIT);
    return text;
}

int Parts1Dialog::HighlightedRow() const {
    return m_list->GetSelectedRow();
}

void Parts1Dialog::Activate() {
    const TProductContext& product = Shell().Product();
    // Comes first, as the counts below are those of the selected product.
    m_rules.SelectProduct(product.ManualRef(), product.Model());
    const bool full = m_rules.ScopeCount(Scope::Full) > 0;
    const bool keys = m_rules.ScopeCount(Scope::KeyComponents) > 0;
    if (QWidget* radio = control(IDC_FULL_LIST))
        radio->setEnabled(full);
    if (QWidget* radio = control(IDC_KEY_COMPONENTS))
        radio->setEnabled(keys);
    // Drops the previous product's rows. Search can return without setting a count, when no
    // classification is chosen, and would otherwise leave them standing.
    m_list->SetRowCount(0);
    // The full list is preferred whenever it has parts; the key components are entered otherwise,
    // even when both counts are 0.
    EnterScope(full ? Scope::Full : Scope::KeyComponents);
}

void Parts1Dialog::EnterScope(Scope scope) {
    fw::setButtonCheck(control(IDC_FULL_LIST), scope == Scope::Full ? 1 : 0);
    fw::setButtonCheck(control(IDC_KEY_COMPONENTS), scope == Scope::KeyComponents ? 1 : 0);
    m_rules.SetScope(scope);
    const bool full = scope == Scope::Full;
    // Searching by reference goes with the full list and by classification with the key
    // components. The description and part-number controls are not touched, as both scopes use
    // them.
    for (int id : {IDC_BY_REFERENCE, IDC_REFERENCE_TEXT})
        if (QWidget* w = control(id))
            w->setEnabled(full);
    for (int id : {IDC_BY_CLASSIFICATION, IDC_CLASSIFICATION})
        if (QWidget* w = control(id))
            w->setEnabled(!full);
    Search(parts1::DefaultCriterion(scope));
}

void Parts1Dialog::Search(Criterion criterion) {
    std::string text;
    if (criterion == Criterion::Classification) {
        auto* combo = control<fw::TComboBox>(IDC_CLASSIFICATION);
        int index = combo ? combo->getSelIndex() : -1;
        // Without a chosen classification there is nothing to search for, so the list and the
        // notes key stay as they are.
        if (index < 0)
            return;
        text = UnpackCode(combo->getItemData(index));
    } else {
        text = FieldText(controlsOf(criterion).field);
    }
    // Set here because a search can also start from a field or from EnterScope, where no criterion
    // button was clicked. One button ends up checked and the other three cleared.
    for (const CriterionControls& c : CONTROLS)
        fw::setButtonCheck(control(c.radio), c.criterion == criterion ? 1 : 0);
    bool complete = false;
    {
        fw::WaitCursor wait;
        complete = m_rules.Search(criterion, text);
    }
    m_list->SetRowCount(m_rules.RowCount());
    if (m_rules.RowCount() > 0)
        m_list->SetSelectedRow(0);
    PublishRow();
    // The hits did not fit in memory: the list stays empty rather than show a part of them.
    if (!complete)
        fw::messageBoxId(this, IDS_OUT_OF_MEMORY);
}

void Parts1Dialog::PublishRow() {
    notes::SetCurrentKey(m_rules.PartNumber(HighlightedRow()));
}

void Parts1Dialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // Rows from this one to the bottom of the visible part: with top row 40, 12 visible rows and
    // row 45, ahead is 7.
    int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
    plat::copyBounded(buffer, static_cast<std::size_t>(size), m_rules.Cell(row, column, ahead));
}

void Parts1Dialog::OrderHighlighted() {
    int row = HighlightedRow();
    // Tested again although the menu command is enabled by the same rule, because a double click
    // and IDOK come here without passing through the menu.
    if (!m_rules.Enabled(RowCommand::Order, row)) {
        plat::beep();
        return;
    }
    // The order goes by OrderNumber, while the notes key, the bulletins and the models go by
    // PartNumber of the same row.
    OrderPart(Shell(), this, m_rules.OrderNumber(row));
}

void Parts1Dialog::SemiconductorDetails() {
    int row = HighlightedRow();
    if (!m_rules.Enabled(RowCommand::SemiconductorDetails, row)) {
        plat::beep();
        return;
    }
    ShowSemiconductorDetails(Shell(), this, m_rules.SemiconductorCode(row));
}

void Parts1Dialog::AssociatedModels() {
    int row = HighlightedRow();
    if (!m_rules.Enabled(RowCommand::Models, row)) {
        plat::beep();
        return;
    }
    fw::WaitCursor wait;
    ModelList models(this, Shell().Database(), m_rules.PartNumber(row));
    models.execute();
}

void Parts1Dialog::Print() {
    std::string title = fw::windowText(this);
    // A window text "Parts" and a model "X1" give "Parts - X1"; with an empty model the window
    // text stands alone. Model() must not return null, since its first character is read at once.
    if (const char* model = Shell().Product().Model(); model[0] != '\0')
        title += std::string(" - ") + model;
    PrnCellLOut printout(title, *m_list);
    // Without a printer object nothing is printed and no message appears.
    if (fw::TPrinter* printer = Shell().Printer())
        printer->print(this, printout, true);
}
