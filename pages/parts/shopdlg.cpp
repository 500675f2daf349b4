/*
 * Shows the order list file sorted by part number or date, lets the user edit, erase, archive and
 * print its lines, and starts an external ordering system. Load reads the settings and the file
 * into the list and m_total. An edit or erasure changes the memory copy and the display first and
 * the file afterwards, where the old text of the line identifies what to replace. When the file
 * turns out to differ, the list is loaded again. Erasing everything and printing both end in
 * EraseLines.
 */
#include "pages/parts/shopdlg.h"

#include "fw/controls.h"
#include "fw/date.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "notes/notetree.h"
#include "pages/parts/partsorder.h"
#include "pages/parts/prnshop.h"
#include "plat/beep.h"
#include "plat/process.h"
#include "plat/profile.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "ui/btnctl.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstring>

namespace {

constexpr std::size_t ORDA_PATH_WIDTH = 259;
constexpr int COLUMNS = 6;
const char* const TITLE = "Parts Order";

} // namespace

// ---- the list ----

TShoppingListBox::TShoppingListBox(ShoppingDialog& page, int id) : ui::TCellListBox(&page, id) {}

void TShoppingListBox::GetCellText(int row, int column, char* buffer, int size) {
    // Without room for even the terminator nothing may be written.
    if (size <= 0)
        return;
    buffer[0] = '\0';
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size() || column < 0)
        return;
    // The column number is used as the field number of the tab-separated line, so the list's
    // columns must keep the order of the file's fields.
    std::string_view text = plat::nthField(m_entries[static_cast<std::size_t>(row)].line, '\t',
                                           static_cast<std::size_t>(column));
    // One byte is kept for the terminator: a 12-character field in a buffer of 8 shows its first
    // 7.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void TShoppingListBox::SetEntries(std::vector<TOrderRef> entries) {
    m_entries = std::move(entries);
    SetRowCount(static_cast<int>(m_entries.size()));
}

// ---- the page ----

ShoppingDialog::ShoppingDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_list(new TShoppingListBox(*this, IDC_ORDER_LINES)) {
    for (int id : {IDC_ORDERING_SYSTEM, IDC_ERASE_ALL, IDC_ERASE_LINE, IDC_EDIT_LINE})
        m_buttons.push_back(new ui::TBmpButton(this, id, static_cast<unsigned>(id)));

    // The parts menu's "Parts Details/Ordering..." opens the part dialog on the highlighted line.
    for (int id : {CM_EDIT_LINE, CM_PART_ORDER, IDC_EDIT_LINE, int(fw::IDOK)})
        onCommand(id, [this] { EditLine(); });
    onNotify(IDC_ORDER_LINES, ui::TListViewer::DblClk, [this](const fw::Command&) { EditLine(); });
    for (int id : {CM_ERASE_LINE, IDC_ERASE_LINE})
        onCommand(id, [this] { EraseLine(); });
    for (int id : {CM_ERASE_ALL, IDC_ERASE_ALL})
        onCommand(id, [this] { EraseAll(); });
    for (int id : {CM_PRINT, IDC_PRINT_LIST})
        onCommand(id, [this] { Print(); });
    onCommand(IDC_ORDERING_SYSTEM, [this] { OrderingSystem(); });
    for (int radio : {IDC_SORT_BY_PART, IDC_SORT_BY_DATE})
        onCommand(radio, [this, radio] {
            // Only the radio that ends up checked reloads the list, so the one being switched off
            // causes no second load.
            if (isDlgButtonChecked(radio) == 1)
                Activate();
        });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
    onNotify(IDC_ORDER_LINES, ui::TListViewer::SelChange,
             [this](const fw::Command&) { Controls(); });

    auto rowHighlighted = [this](fw::TCommandEnabler& ce) {
        ce.enable(m_list->GetSelectedRow() >= 0);
    };
    onEnable(CM_EDIT_LINE, rowHighlighted);
    onEnable(CM_PART_ORDER, rowHighlighted);
    onEnable(CM_ERASE_LINE, rowHighlighted);
    onEnable(CM_ERASE_ALL,
             [this](fw::TCommandEnabler& ce) { ce.enable(m_list->GetRowCount() > 0); });
    // Printing needs a reference typed in and at least one line; Print tests both again.
    onEnable(CM_PRINT, [this](fw::TCommandEnabler& ce) {
        ce.enable(!itemText(IDC_REFERENCE).empty() && m_list->GetRowCount() > 0);
    });
    // Nothing on this page is annotated.
    onEnable(CM_ANNOTATE, [](fw::TCommandEnabler& ce) {
        ce.enable(false);
        ce.setCheck(0);
    });
}

ShoppingDialog::~ShoppingDialog() = default;

void ShoppingDialog::setupWindow() {
    TLocalDialog::setupWindow();
    for (int id : {IDC_REFERENCE, IDC_PRINT_DATE})
        if (auto* edit = control<fw::TEdit>(id))
            edit->setTextLimit(EDIT_LIMIT);
    // Preset once, when the window is set up, so a date the user types over it survives later
    // activations.
    setItemText(IDC_PRINT_DATE, fw::TDate::Today().AsString());
    checkRadioButton(IDC_SORT_BY_PART, IDC_SORT_BY_DATE, IDC_SORT_BY_PART);
    m_list->SetContextMenu(IDM_SHOPPING_LIST);
}

std::string ShoppingDialog::ListPath() const {
    // A path set in m_listPath takes precedence; otherwise the default is asked for at each use.
    return m_listPath.empty() ? shopfile::FilePath() : m_listPath;
}

shopfile::SortBy ShoppingDialog::Sort() const {
    return isDlgButtonChecked(IDC_SORT_BY_DATE) == 1 ? shopfile::SortBy::Date
                                                     : shopfile::SortBy::PartNumber;
}

void ShoppingDialog::Activate() {
    // The window must exist first, because Load fills its fields and reads the sort radio.
    if (!isCreated())
        create();
    // Nothing on this page is annotated: the indicator shows the plain state.
    notes::ShowIndicator(0);
    Load();
}

void ShoppingDialog::FillAddresses() {
    // The settings are read again at every load, so a changed address or ordering path takes
    // effect at the next activation.
    const std::string ini = plat::koraIniPath();
    LoadSystemSettings(m_settings, ini);
    plat::ProfileSection path("Path", ini);
    m_ordaPath = path.readString("ORDAPath", "", ORDA_PATH_WIDTH);
    const TAddressBlock& yours = m_settings.yourCompany;
    const TAddressBlock& destination = m_settings.destinationCompany;
    setItemText(IDC_YOUR_NAME, yours.name);
    setItemText(IDC_YOUR_ADDRESS, yours.address);
    setItemText(IDC_YOUR_CITY, yours.city);
    setItemText(IDC_YOUR_FAX, yours.fax);
    setItemText(IDC_DEST_NAME, destination.name);
    setItemText(IDC_DEST_ADDRESS, destination.address);
    setItemText(IDC_DEST_CITY, destination.city);
    setItemText(IDC_DEST_FAX, destination.fax);
    setItemText(IDC_ACCOUNT_NUMBER, m_settings.user.account);
}

void ShoppingDialog::Load() {
    FillAddresses();
    shopfile::ShoppingList list = shopfile::Load(ListPath(), Sort());
    // The total comes from the file here; EditLine and EraseLine then only add or subtract
    // differences until the next load.
    m_total = list.total;
    m_list->SetEntries(std::move(list.entries));
    m_list->viewport()->update();
    // Comes last, since it depends on the ordering path, the rows and the total set above.
    Controls();
}

void ShoppingDialog::Controls() {
    const bool rows = m_list->GetRowCount() > 0;
    const bool highlighted = m_list->GetSelectedRow() >= 0;
    // Depends on the configured path alone: the ordering system can be started with an empty list.
    enableItem(IDC_ORDERING_SYSTEM, !m_ordaPath.empty());
    enableItem(IDC_ERASE_ALL, rows);
    enableItem(IDC_ERASE_LINE, highlighted);
    enableItem(IDC_EDIT_LINE, highlighted);
    setItemText(IDC_TOTAL, std::to_string(m_total));
}

void ShoppingDialog::Saved(shopfile::SaveResult result) {
    // Other results need no action, because the callers have already changed the list in memory.
    if (result == shopfile::SaveResult::Failed) {
        fw::messageBoxId(this, IDS_FILE_IN_USE, fw::kDefaultCaption, fw::MB_OK);
    } else if (result == shopfile::SaveResult::Missing) {
        // Another workstation changed or erased the line: show the file as it is now.
        plat::beep();
        Load();
    }
}

void ShoppingDialog::EditLine() {
    const int row = m_list->GetSelectedRow();
    // Both bounds are tested because the row comes from the list control and indexes the entries
    // directly.
    if (row < 0 || row >= static_cast<int>(m_list->Entries().size())) {
        plat::beep();
        return;
    }
    shopfile::TOrderRef& entry = m_list->Entries()[static_cast<std::size_t>(row)];
    // A copy is needed: entry.line is overwritten below, while ReplaceLine still has to find the
    // line in the file by its old text.
    const std::string oldLine = entry.line;
    shopfile::OrderFields fields = shopfile::SplitLine(oldLine);
    PartsOrder dialog(this, Shell().Database(), false, fields.partNumber, fields.quantity,
                      fields.comment, fields.date, fields.user);
    if (dialog.Run() != fw::IDOK)
        return;
    const std::string newLine = shopfile::OrderLine(dialog.Order(), false);
    // Only the difference is applied: with a total of 12, raising a quantity from 2 to 5 gives 15.
    m_total += shopfile::LineQuantity(newLine) - shopfile::LineQuantity(oldLine);
    entry.line = newLine; // the sort key stays until the next reload
    m_list->viewport()->update();
    Controls();
    // This stays the last step: Saved may reload the list, which replaces the entries and leaves
    // the reference entry dangling.
    Saved(shopfile::ReplaceLine(ListPath(), oldLine, newLine));
}

void ShoppingDialog::EraseLine() {
    const int row = m_list->GetSelectedRow();
    if (row < 0 || row >= static_cast<int>(m_list->Entries().size())) {
        plat::beep();
        return;
    }
    if (fw::messageBoxId(this, IDS_ERASE_ITEM, fw::kDefaultCaption,
                         fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    std::vector<shopfile::TOrderRef>& entries = m_list->Entries();
    const std::string oldLine = entries[static_cast<std::size_t>(row)].line;
    // Uses the copied text, as the entry itself is removed in the next step.
    m_total -= shopfile::LineQuantity(oldLine);
    entries.erase(entries.begin() + row);
    m_list->SetRowCount(static_cast<int>(entries.size()));
    // After the removal the same index holds the following line, which becomes highlighted.
    // Erasing row 4 of five leaves four entries, so row 4 no longer exists and the highlight is
    // cleared.
    if (row < static_cast<int>(entries.size()))
        m_list->SetSelectedRow(row);
    else
        m_list->ClearHighlight();
    Controls();
    // No replacement text means that the line is removed from the file.
    shopfile::SaveResult result = shopfile::ReplaceLine(ListPath(), oldLine, std::nullopt);
    if (result != shopfile::SaveResult::Missing) // a line already gone is erased all the same
        Saved(result);
}

void ShoppingDialog::EraseAll() {
    // The texts are copied because EraseLines empties the list before it archives them.
    std::vector<std::string> lines;
    for (const shopfile::TOrderRef& entry : m_list->Entries())
        lines.push_back(entry.line);
    EraseLines(lines);
}

// Works on the lines it is given, which after printing can be fewer than the list holds. Answering
// anything but yes leaves both list and file as they are.
void ShoppingDialog::EraseLines(const std::vector<std::string>& lines) {
    if (fw::messageBoxId(this, IDS_ERASE_ALL_ITEMS, fw::kDefaultCaption,
                         fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    // The whole list is emptied even when only some lines are to go; the ones kept in the file
    // come back through the Load at the end.
    m_list->SetEntries({});
    m_total = 0;
    Controls();
    shopfile::ArchiveResult archived = shopfile::Archive(ListPath(), lines, plat::koraIniPath());
    if (!archived.ok)
        fw::messageBoxId(this, IDS_FILE_IN_USE, fw::kDefaultCaption, fw::MB_OK);
    // Lines that stayed (appended meanwhile, or not archived) are shown again.
    if (!archived.ok || archived.kept > 0)
        Load();
}

void ShoppingDialog::Print() {
    fw::TPrinter* printer = Shell().Printer();
    // Checked here as well as in the enabler, which covers CM_PRINT but not the IDC_PRINT_LIST
    // button. A missing printer is caught only here.
    if (m_list->GetRowCount() == 0 || itemText(IDC_REFERENCE).empty() || printer == nullptr) {
        plat::beep();
        return;
    }
    std::vector<std::string> titles;
    std::vector<int> widths;
    // Titles and widths are taken from the list on screen, so the printout follows the columns as
    // they stand there.
    for (int c = 0; c < COLUMNS; ++c) {
        char title[64] = {};
        m_list->GetColumnTitle(c, title, sizeof title);
        titles.emplace_back(title);
        widths.push_back(m_list->ColumnWidth(c));
    }
    std::vector<std::string> lines;
    for (const shopfile::TOrderRef& entry : m_list->Entries())
        lines.push_back(entry.line);
    PrnShopOut printout(TITLE, itemText(IDC_PRINT_DATE).substr(0, PRINT_FIELD),
                        itemText(IDC_REFERENCE).substr(0, PRINT_FIELD), m_settings, titles, widths,
                        lines);
    // A print that does not succeed ends here, before the question about erasing.
    if (!printer->print(this, printout, true))
        return;
    // Only printed lines are offered for erasing: with 40 lines and 25 rows printed, the first 25
    // remain. The minimum keeps resize from adding empty lines when the row count is larger.
    lines.resize(std::min(lines.size(), printout.RowsPrinted()));
    EraseLines(lines);
}

void ShoppingDialog::OrderingSystem() {
    const shopfile::OrderingLaunch launch = shopfile::ParseOrderingPath(m_ordaPath);
    bool started = false;
    if (launch.url) {
        // The address is opened only if the desktop has a handler for its scheme; otherwise
        // openUrl is not called and started stays false.
        started = plat::desktopHandles("x-scheme-handler/" + launch.scheme) &&
                  QDesktopServices::openUrl(QUrl(plat::toQt(m_ordaPath).trimmed()));
    } else if (!launch.argv.empty()) {
        started = plat::startDetached(launch.argv);
    }
    // One message covers a failed start and a path that yields neither an address nor a command.
    if (!started)
        fw::messageBoxId(this, IDS_NO_SUPPORT, fw::kDefaultCaption, fw::MB_OK);
}
