/*
 * Runs the modal order dialog: the constructor fills an order record, setupWindow puts it into the
 * controls, and from then on the controls hold the working values. LookUp reads the part number
 * back from its edit, replaces m_part and refreshes what is derived from it, including whether Yes
 * is enabled. Run executes the dialog and then calls Close, which copies the edits into the record
 * and, for an accepted order in append mode, writes it to the shopping list.
 */
#include "pages/parts/partsorder.h"

#include "fw/controls.h"
#include "fw/msgbox.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "remote/syssettings.h"

namespace {

// One more than the widths of the shopping list's fields; the constructor and Close cut the texts
// to the widths themselves.
constexpr int PART_NUMBER_LIMIT = static_cast<int>(shopfile::PART_NUMBER_WIDTH) + 1;
constexpr int QUANTITY_LIMIT = static_cast<int>(shopfile::QUANTITY_WIDTH) + 1;
constexpr int COMMENT_LIMIT = static_cast<int>(shopfile::COMMENT_WIDTH) + 1;

std::string setupUser() {
    TSystemSettings settings;
    LoadSystemSettings(settings, plat::koraIniPath());
    return std::string(plat::fieldText(settings.user.userName)).substr(0, shopfile::USER_WIDTH);
}

} // namespace

PartsOrder::PartsOrder(QWidget* parent, TDatabase& database, bool append, std::string partNumber,
                       std::string quantity, std::string comment, std::optional<std::string> date,
                       std::optional<std::string> user, std::string listPath,
                       partinfo::PriceText price)
    : ui::TLayoutDialog(parent, TEMPLATE), m_database(database), m_append(append),
      m_listPath(std::move(listPath)), m_price(std::move(price)) {
    m_order.partNumber = partNumber.substr(0, shopfile::PART_NUMBER_WIDTH);
    m_order.quantity = quantity.substr(0, shopfile::QUANTITY_WIDTH);
    m_order.comment = comment.substr(0, shopfile::COMMENT_WIDTH);
    m_order.date = date ? *date : partinfo::OrderDate();
    m_order.user = user ? *user : setupUser();
    if (!m_price)
        m_price = partinfo::IniPriceText;
    onNotify(IDC_PART_NUMBER, fw::EN_CHANGE, [this](const fw::Command&) { LookUp(); });
    onNotify(IDC_QUANTITY, fw::EN_CHANGE, [this](const fw::Command&) { LookUp(); });
    onNotify(IDC_REPLACEMENTS, fw::LBN_DBLCLK, [this](const fw::Command&) { ReplacementChosen(); });
    onCommand(fw::IDOK, [this] {
        // Yes asks the same question that enables its button, so the command leaves the dialog
        // open when the part or the quantity does not qualify.
        if (partinfo::CanOrder(m_part, itemText(IDC_QUANTITY)))
            closeDialog(fw::IDOK);
    });
    onCommand(fw::IDCANCEL, [this] { closeDialog(fw::IDCANCEL); });
}

void PartsOrder::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* edit = control<fw::TEdit>(IDC_PART_NUMBER))
        edit->setTextLimit(PART_NUMBER_LIMIT);
    if (auto* edit = control<fw::TEdit>(IDC_QUANTITY))
        edit->setTextLimit(QUANTITY_LIMIT);
    if (auto* edit = control<fw::TEdit>(IDC_COMMENT))
        edit->setTextLimit(COMMENT_LIMIT);
    if (auto* list = control<fw::TListBox>(IDC_REPLACEMENTS))
        list->setTabStops({TAB_STOP_PRICE_CODE, TAB_STOP_PRICE}, baseUnits().x);
    setItemText(IDC_ORDER_DATE, m_order.date);
    setItemText(IDC_ORDER_USER, m_order.user);
    setItemText(IDC_QUANTITY, m_order.quantity);
    setItemText(IDC_COMMENT, m_order.comment);
    setItemText(IDC_PART_NUMBER, m_order.partNumber);
    // Runs last because it reads the part number and the quantity from the edits, and its result
    // decides whether Yes starts out enabled.
    LookUp();
}

void PartsOrder::LookUp() {
    auto* list = control<fw::TListBox>(IDC_REPLACEMENTS);
    if (list != nullptr)
        list->clearList();
    // m_part is replaced as a whole, so the rows, description, price and stock mark shown below
    // belong to the same part number.
    m_part = partinfo::LookUp(m_database, itemText(IDC_PART_NUMBER), m_price);
    if (list != nullptr)
        for (const std::string& row : m_part.replacements)
            list->addString(row);
    setItemText(IDC_PART_DESCRIPTION, m_part.description);
    setItemText(IDC_PRICE, m_part.price);
    checkDlgButton(IDC_STOCK_ITEM, m_part.stock.empty() ? 0 : 1);
    enableItem(fw::IDOK, partinfo::CanOrder(m_part, itemText(IDC_QUANTITY)));
}

void PartsOrder::ReplacementChosen() {
    auto* list = control<fw::TListBox>(IDC_REPLACEMENTS);
    if (list == nullptr || list->getSelIndex() < 0)
        return;
    // The number is taken from the selected row before LookUp empties the list.
    setItemText(IDC_PART_NUMBER, partinfo::ReplacementNumber(list->getString(list->getSelIndex())));
    LookUp();
}

int PartsOrder::Run() {
    int result = execute();
    Close(result);
    return result;
}

// Reads the controls after execute has returned, so they must still exist then. The record is
// brought up to date for No as well; just the file is left alone.
void PartsOrder::Close(int result) {
    m_order.partNumber = itemText(IDC_PART_NUMBER).substr(0, shopfile::PART_NUMBER_WIDTH);
    m_order.quantity = itemText(IDC_QUANTITY).substr(0, shopfile::QUANTITY_WIDTH);
    m_order.comment = itemText(IDC_COMMENT).substr(0, shopfile::COMMENT_WIDTH);
    m_order.description = m_part.found ? m_part.description : std::string();
    // Yes counts only as the dialog allows it, also when a test answers for the user.
    if (result != fw::IDOK || !m_append || !partinfo::CanOrder(m_part, m_order.quantity))
        return;
    const std::string path = m_listPath.empty() ? shopfile::FilePath() : m_listPath;
    m_written = shopfile::Append(path, shopfile::OrderLine(m_order, true));
    if (!m_written)
        fw::messageBoxId(this, IDS_FILE_IN_USE, fw::kDefaultCaption, fw::MB_OK);
}
