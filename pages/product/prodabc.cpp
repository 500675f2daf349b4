/*
 * Lets the user find a product and commit it as the current one, through one cursor that the
 * searches and the list share. Typing and history choices only move the highlight within the
 * cursor's selection, whereas the wildcard search and the category filter replace that selection,
 * after which the row count is set anew. The list asks for its cells on demand, so drawing also
 * moves the cursor's current record; code that needs the highlighted row therefore reads it again
 * first. Highlighting a row publishes its model, and SelectProduct commits it and records it in
 * the history.
 */
#include "pages/product/prodabc.h"

#include "data/datamgr.h"
#include "data/fsiutil.h"
#include "fw/colheader.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/fonts.h"
#include "fw/msgbox.h"
#include "fw/muldiv.h"
#include "fw/waitcursor.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/check.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "ui/btnctl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* HISTORY_SECTION = "History";
constexpr const char* ALL_TEXT = "   (All)";
// Texts read from the model combo: its edit text, and a chosen entry of its list.
constexpr std::size_t EDIT_TEXT_LIMIT = 255;
constexpr std::size_t CHOSEN_TEXT_LIMIT = 254;
// Category keys are the two key parts of a product written one after the other.
constexpr std::size_t CATEGORY_KEY_LIMIT = 79;
// The list reads at most this many records in one batch.
constexpr int READ_AHEAD_LIMIT = 200;

// Two digits, so entry 0 is HISTORY00 and entry 9 is HISTORY09.
std::string historyKey(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "HISTORY%02d", i);
    return key;
}

std::string cut(std::string text, std::size_t limit) {
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Bold Arial of points, as the page's banners use it.
QFont boldArial(int points) {
    fw::LogFont font;
    font.face = "Arial";
    // A negative height asks for the character height, as in a Win32 LOGFONT; at 96 pixels per
    // inch, 14 points give 14 * 96 / 72, about 19 pixels.
    font.height = -fw::MulDiv(points, fw::screenLogPixelsY(), 72);
    font.weight = 700;
    return fw::makeFont(font);
}

} // namespace

// ---- the result list ----

TProdABCListBox::TProdABCListBox(ProductABCDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TProdABCListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

ProductABCDialog::ProductABCDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_cursor(shell.Database().Sebasic()),
      m_categories(shell.Database().Secat()), m_list(new TProdABCListBox(*this, IDC_CELL_LIST)),
      m_wildcard(new ui::TBmpButton(this, IDC_WILDCARD, IDC_WILDCARD)) {
    m_cursor.SelectAll();
    shell.Product().AddObserver(this);

    onNotify(IDC_MODEL, fw::CBN_EDITCHANGE, [this](const fw::Command&) { Typing(); });
    onNotify(IDC_MODEL, fw::CBN_SELCHANGE, [this](const fw::Command&) { ChooseFromHistory(); });
    onCommand(IDC_WILDCARD, [this] { WildcardSearch(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishRow(); });
    // Double click and OK take the same route: a command sent out through the framework.
    // SelectProduct is not called here but left to whoever handles that command.
    auto productInfo = [] {
        fw::dispatchCommand(nullptr, fw::Command{CM_PRODUCT_INFO, 0, nullptr, 0});
    };
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk,
             [productInfo](const fw::Command&) { productInfo(); });
    onCommand(fw::IDOK, productInfo);
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
    onNotify(IDC_CATEGORY, fw::CBN_SELCHANGE, [this](const fw::Command&) { CategoryFilter(); });
    // Selecting a new product is what this page is for.
    onEnable(CM_NEW_PRODUCT, [](fw::TCommandEnabler& ce) { ce.enable(false); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_PRODUCT_SEARCH); });
    onEnable(CM_ANNOTATE, [](fw::TCommandEnabler& ce) { notes::EnableAnnotate(ce, true); });
}

ProductABCDialog::~ProductABCDialog() {
    // Undoes the AddObserver of the constructor; otherwise the product context would go on
    // notifying a destroyed page.
    Shell().Product().RemoveObserver(this);
}

void ProductABCDialog::ProductChanged(const TProductContext& product, TProductChange change) {
    if (change == TProductChange::MadeCurrent)
        Follow(product.Model());
}

fw::TComboBox* ProductABCDialog::ModelCombo() const {
    return control<fw::TComboBox>(IDC_MODEL);
}

fw::TComboBox* ProductABCDialog::CategoryCombo() const {
    return control<fw::TComboBox>(IDC_CATEGORY);
}

void ProductABCDialog::setupWindow() {
    TLocalDialog::setupWindow();
    m_bannerFont = boldArial(14);
    if (QWidget* banner = control(IDC_BANNER))
        banner->setFont(m_bannerFont);
    if (fw::TComboBox* model = ModelCombo()) {
        model->setExtendedUI(true);
        model->setTextLimit(static_cast<int>(EDIT_TEXT_LIMIT) + 1);
    }
    ReadHistory();
    FillCategories();
    m_list->SetContextMenu(IDM_PRODUCT_SEARCH);
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
}

void ProductABCDialog::ReadHistory() {
    fw::TComboBox* model = ModelCombo();
    if (model == nullptr)
        return;
    plat::ProfileSection history(HISTORY_SECTION, plat::koraIniPath());
    for (int i = 0; i < HISTORY_SIZE; ++i) {
        std::string entry = history.readString(historyKey(i), "", 31);
        // The first empty key ends the list, so entries after a gap are not read.
        if (entry.empty())
            break;
        model->insertString(i, entry);
    }
}

void ProductABCDialog::WriteHistory() {
    fw::TComboBox* model = ModelCombo();
    if (model == nullptr)
        return;
    plat::ProfileSection history(HISTORY_SECTION, plat::koraIniPath());
    // Only the first ten entries are stored: when a new model is put in front of ten others, the
    // last one drops out of the file, though it stays in the combo.
    for (int i = 0; i < HISTORY_SIZE && i < model->count(); ++i) {
        std::string entry = model->getString(i);
        if (entry.empty())
            break;
        history.writeString(historyKey(i), entry);
    }
}

void ProductABCDialog::FillCategories() {
    fw::TComboBox* combo = CategoryCombo();
    if (combo == nullptr)
        return;
    combo->clearList();
    // Activate and the end of this method pick this entry by index 0, so it has to be the first in
    // the combo.
    combo->setItemData(combo->addString(ALL_TEXT), ALL_CATEGORIES);
    m_categories.SelectAll();
    m_categories.SetPosition(0);
    while (m_categories.ReadAhead(30, 0)) {
        if (m_categories.CurrentRecord().DiscNumber() == 0 || !m_categories.HasText(1))
            continue;
        const char* description = m_categories.TextField(1);
        // A description that an entry already begins with adds nothing the user could choose.
        if (combo->findString(0, description) >= 0)
            continue;
        // After the read the cursor stands one past the record, so the record at index 4 is kept
        // as 5 - 1 = 4; CategoryFilter sets that position and calls Next to read it again. Using
        // the index that addString returns keeps data and text together wherever the combo placed
        // the entry.
        combo->setItemData(combo->addString(description), m_categories.CurrentIndex() - 1);
    }
    combo->setSelIndex(0);
}

void ProductABCDialog::Activate() {
    const std::string current = Shell().Product().Model();
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
    if (fw::TComboBox* category = CategoryCombo())
        category->setSelIndex(0);
    if (fw::TComboBox* model = ModelCombo())
        model->setEditText(current);
    m_wildcard->setEnabled(false);
    Position(current, true);
    // Position publishes nothing when its seek finds no row, for instance because a filter left
    // only models that sort before the current one; the row still highlighted is then published
    // here.
    PublishRow();
}

// A negative row fails before the cursor is touched, so callers can use this as their test for a
// highlighted row. The batch is the row itself plus at most 199 more, 200 in all.
bool ProductABCDialog::ReadRow(int row, int ahead) {
    return row >= 0 &&
           m_cursor.ReadRow(static_cast<uint32_t>(row), std::min(ahead, READ_AHEAD_LIMIT - 1),
                            m_list->GetVisibleRows());
}

void ProductABCDialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // Emptied first, so that a row that cannot be read gives a blank cell.
    buffer[0] = '\0';
    // Rows down to the bottom of the window come in one batch: with top row 40, 20 visible rows
    // and row 45, 15 more are asked for, up to row 60.
    int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
    if (!ReadRow(row, ahead))
        return;
    auto put = [&](std::string_view text) {
        plat::copyBounded(buffer, static_cast<std::size_t>(size), text);
    };
    auto check = [&](bool on) { put(on ? "*0" : ""); };
    switch (column) {
    case 0:
        put(m_cursor.TextField(0));
        break;
    case 1:
        put(m_cursor.TextField(3));
        break;
    case 2: {
        std::string key =
            cut(std::string(m_cursor.TextField(1)) + m_cursor.TextField(2), CATEGORY_KEY_LIMIT);
        // The category cursor is a second cursor: the product's record stays current.
        if (m_categories.SeekExact(key.c_str()) && m_categories.Next())
            put(m_categories.TextField(1));
        break;
    }
    case 3: {
        int maxlength = size;
        // Room for the four characters of the year and the terminator.
        TECORA_ASSERT(maxlength > 4);
        put(std::string_view(m_cursor.TextField(5)).substr(0, 4));
        break;
    }
    case 4:
        check(m_cursor.Flag(6));
        break;
    case 5:
        check(m_cursor.Flag(11));
        break;
    case 6:
        check(m_cursor.Flag(10) || m_cursor.Flag(13));
        break;
    case 7:
        check(m_cursor.Flag(7));
        break;
    default:
        break;
    }
}

void ProductABCDialog::PublishRow() {
    int row = m_list->GetSelectedRow();
    // Read again, because drawing cells may have left another row as the cursor's current record.
    if (!ReadRow(row))
        return;
    Shell().Product().Highlight(m_cursor.TextField(0), this);
}

void ProductABCDialog::Position(const std::string& text, bool force) {
    if (!m_cursor.Seek(text.c_str()))
        return;
    int found = static_cast<int>(m_cursor.CurrentIndex());
    // A further typed letter often leads to the same row, and then nothing is selected or
    // published again. Follow passes force because after Prepare the same row number can stand for
    // another product.
    if (!force && found == m_list->GetSelectedRow())
        return;
    m_list->SetSelectedRow(found);
    PublishRow();
}

void ProductABCDialog::Typing() {
    fw::WaitCursor wait;
    fw::TComboBox* model = ModelCombo();
    if (model == nullptr)
        return;
    std::string text = cut(model->editText(), EDIT_TEXT_LIMIT);
    // Plain text is already followed by the list, so the search button works only while the text
    // has an asterisk.
    m_wildcard->setEnabled(text.find('*') != std::string::npos);
    Position(text, false);
}

void ProductABCDialog::ChooseFromHistory() {
    fw::TComboBox* model = ModelCombo();
    if (model == nullptr)
        return;
    int index = model->getSelIndex();
    if (index < 0)
        return;
    Position(cut(model->getString(index), CHOSEN_TEXT_LIMIT), false);
}

void ProductABCDialog::ShowRows(int highlight) {
    // The count comes first, so that the highlighted row lies within the new selection.
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
    if (highlight >= 0 && m_cursor.Count() > 0)
        m_list->SetSelectedRow(highlight);
}

void ProductABCDialog::WildcardSearch() {
    fw::TComboBox* model = ModelCombo();
    if (model == nullptr)
        return;
    std::string value = Pattern(cut(model->editText(), EDIT_TEXT_LIMIT), true, true);
    bool found = false;
    {
        // The inner block ends the wait cursor before the message box can appear.
        fw::WaitCursor wait;
        found = m_cursor.SearchWildcard(Shell().Database().IndexName(2).c_str(), value.c_str(),
                                        false, false);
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
    ShowRows(0);
    PublishRow();
}

void ProductABCDialog::CategoryFilter() {
    fw::TComboBox* combo = CategoryCombo();
    if (combo == nullptr)
        return;
    int index = combo->getSelIndex();
    if (index < 0)
        return;
    fw::WaitCursor wait;
    std::uint32_t data = combo->getItemData(index);
    if (data == ALL_CATEGORIES) {
        m_cursor.SelectAll();
        ShowRows(0);
        PublishRow();
        return;
    }
    std::string code;
    // The first two characters of the record's first field form the search text, so categories
    // that share them give the same result.
    if (m_categories.SetPosition(data) && m_categories.Next())
        code = std::string(m_categories.TextField(0)).substr(0, 2);
    if (!code.empty()) {
        // On no result the selection stays as it was.
        m_cursor.SearchWildcard(Shell().Database().IndexName(0).c_str(),
                                Pattern(code, true, false).c_str(), true, false);
    }
    ShowRows(0);
    m_list->setFocus();
    PublishRow();
    // Moves the highlight to the model field's text within the new selection; when no model sorts
    // at or after it, the first row, already published, stays.
    Typing();
}

bool ProductABCDialog::SelectProduct() {
    int row = m_list->GetSelectedRow();
    if (!ReadRow(row))
        return false;
    std::string model = m_cursor.TextField(0);
    std::string part1 = m_cursor.TextField(1);
    std::string part2 = m_cursor.TextField(2);
    // Asked before anything is made current, so that a refusal leaves the current product and the
    // history as they were.
    if (!Shell().DataManager().MakeCategoryAvailable(part1.c_str(), part2.c_str())) {
        // A category on no disc of the set (or a disc the user did not insert): the product
        // cannot be worked on, and the command that asked for it does nothing.
        plat::beep();
        return false;
    }

    // m_cursor counts rows within its own selection: row 3 of a filtered list need not be record 3
    // of the table. A separate cursor supplies the number in the whole table.
    CursorSebasic whole(Shell().Database().Sebasic());
    if (!whole.Seek(model.c_str()))
        return false;
    TProductContext& product = Shell().Product();
    product.MakeCurrent(whole.CurrentIndex(), model, this);

    if (fw::TComboBox* combo = ModelCombo()) {
        std::string current(product.Model());
        // A model already listed is not inserted twice; a new one goes in front.
        if (combo->findStringExact(-1, current) < 0)
            combo->insertString(0, current);
        WriteHistory();
        combo->setSelIndex(combo->findStringExact(-1, current));
    }
    return true;
}

bool ProductABCDialog::GetSelectedModel(char* buffer, int length) {
    // Emptied even when the call then fails, so the caller has a terminated text to read.
    if (buffer != nullptr && length > 0)
        buffer[0] = '\0';
    int row = m_list->GetSelectedRow();
    if (buffer == nullptr || length <= 0 || !ReadRow(row))
        return false;
    plat::copyBounded(buffer, static_cast<std::size_t>(length), m_cursor.TextField(0));
    return true;
}

void ProductABCDialog::Prepare() {
    m_cursor.SelectAll();
    m_list->SetRowCount(static_cast<int>(m_cursor.Count()));
}

void ProductABCDialog::Follow(std::string_view model) {
    std::string text(model);
    // Seek alone does not prove a match, since it stops at the next model when the name is
    // missing; the record is therefore read and its name compared, ignoring case.
    bool held = m_cursor.Seek(text.c_str()) && m_cursor.Next() &&
                plat::equalsNoCase(m_cursor.TextField(0), text);
    if (!held)
        Prepare();
    Position(text, true);
}
