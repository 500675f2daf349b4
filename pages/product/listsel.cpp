/*
 * Runs a modal pick-one list whose rows and result live in one shared record. Add fills the
 * record, Run executes the dialog over it, and the chosen index comes back through the same record
 * to be turned into that row's item data. Add and Run create what is missing, so an explicit
 * Create is needed only to start again with an empty list.
 */
#include "pages/product/listsel.h"

#include "fw/controls.h"
#include "fw/msgbox.h"

ListDialog::ListDialog(QWidget* parent, fw::ListBoxData& data)
    : ui::TLayoutDialog(parent, TEMPLATE), m_data(data) {
    transfer(IDC_SELECTION_LIST, m_data);
    onNotify(IDC_SELECTION_LIST, fw::LBN_SELCHANGE,
             [this](const fw::Command&) { SelectionChanged(); });
    onNotify(IDC_SELECTION_LIST, fw::LBN_DBLCLK, [this](const fw::Command&) { DoubleClicked(); });
}

void ListDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* list = control<fw::TListBox>(IDC_SELECTION_LIST)) {
        list->setTabStops({TAB_STOP}, baseUnits().x);
        if (list->count() > 0)
            list->setSelIndex(0);
    }
    // Called directly, so that an empty list leaves the button disabled.
    SelectionChanged();
}

void ListDialog::SelectionChanged() {
    auto* list = control<fw::TListBox>(IDC_SELECTION_LIST);
    enableItem(fw::IDOK, list != nullptr && list->getSelIndex() >= 0);
}

void ListDialog::DoubleClicked() {
    auto* list = control<fw::TListBox>(IDC_SELECTION_LIST);
    if (list != nullptr && list->getSelIndex() >= 0) {
        // The selection has to reach m_data before the dialog closes, because Run reads the chosen
        // index from there.
        transferData(Transfer::GetData);
        closeDialog(fw::IDOK);
    } else {
        closeDialog(fw::IDCANCEL);
    }
}

TListSelectionWindow::~TListSelectionWindow() {
    Destroy();
}

void TListSelectionWindow::Create() {
    Destroy();
    m_data = std::make_unique<fw::ListBoxData>();
    m_dialog = std::make_unique<ListDialog>(fw::mainWindow(), *m_data);
}

void TListSelectionWindow::Add(std::string_view text, std::uint32_t itemData) {
    if (!m_data)
        Create();
    m_data->addString(text.empty() ? std::string_view("...") : text, itemData);
}

std::optional<std::uint32_t> TListSelectionWindow::Run() {
    if (!m_dialog)
        Create();
    if (m_dialog->execute() != fw::IDOK)
        return std::nullopt;
    int selected = m_data->selIndex();
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_data->itemData.size())
        return std::nullopt;
    return m_data->itemData[static_cast<std::size_t>(selected)];
}

void TListSelectionWindow::Destroy() {
    // The dialog holds a reference to the record, so it goes first.
    m_dialog.reset();
    m_data.reset();
}
