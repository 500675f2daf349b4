// PartsMasterDialog: the spare parts master page (IDD_PARTS_MASTER), every part of the catalogue
// independently of the current product. The technician positions the list on a part number as
// it is typed, runs a wildcard search on it, filters by part category or searches words of the
// description; a replacement record is listed under the part it replaces. From the highlighted
// row the part is ordered (OrderPart), and its notes are kept under the number it orders. The
// page owns a parts master cursor for its life; the list (TPartsListBox) shows exactly the
// cursor's selection, reading rows on demand, so the master is never copied. Activate always
// starts from the whole master, then positions on a pending part number once. The rules are
// pages/parts/partsmaster.h. The page is made by the shell after the data manager has started
// and destroyed before it. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "pages/localdlg.h"
#include "pages/parts/partsmaster.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fw {
class TComboBox;
class TCommandEnabler;
} // namespace fw
namespace ui {
class TABCEdit;
class TBmpButton;
} // namespace ui

class PartsMasterDialog;

// The result list: the cells of the parts master cursor's rows.
class TPartsListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TPartsListBox(PartsMasterDialog& page, int id);
    // Columns 0-3: part number (with " \xBB" and the replacement number on a replacement
    // record), description, category, bulletins check mark. size counts the terminator.
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    PartsMasterDialog& m_page;
};

class PartsMasterDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_MASTER;
    // The "   (All)" entry of the category combo carries this item data.
    static constexpr std::uint32_t ALL_CATEGORIES = 0x7FFFFFFF;

    explicit PartsMasterDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~PartsMasterDialog() override;

    // Disables the wildcard button and shows the whole master; then, when a part number is
    // pending, puts it into the part-number field, positions on it and forgets it.
    void Activate() override;

    // The part number that the next Activate positions on (go to element for parts, at most
    // 31 characters); Activate clears it.
    virtual void SetPendingPartNumber(const char* partNumber);

    // The page's steps, as its controls raise them.
    void ShowAll();
    // Highlights the first part at or after the part-number text in the present result set
    // (nothing when that row is highlighted already, or when every part sorts before it);
    // then the wildcard button is enabled exactly when the text holds '*'.
    void Position();
    void WildcardSearch();
    void CategoryFilter();
    void DescriptionSearch();
    // A click on "&Exact" (IDC_EXACT_WORDS) or "&Wide" (IDC_WIDE_WORDS): a checked box unchecks
    // the other, then the description search runs again.
    void WordsBoxClicked(int id);

    // The highlighted row's record; none when no row is highlighted (or it cannot be read).
    std::optional<partsmaster::PartRow> HighlightedRow();
    // Command 3010 for the highlighted row; false (with a beep) when there is none.
    bool OrderHighlighted();
    // Command 3012: the details of the highlighted row's semiconductor; a beep without one.
    void SemiconductorDetails();

    TPartsListBox& List() const { return *m_list; }
    CursorPrtmstr& Cursor() { return m_cursor; }

protected:
    void setupWindow() override;

private:
    friend class TPartsListBox;

    void FillCategories();
    void PublishRow();
    void ShowRows();
    // Replaces the result set by the records that value matches on search index index (not
    // narrowing); when nothing matches (or value is empty) the set stays and IDD_NOT_FOUND says
    // so. False then.
    bool Search(int index, const std::string& value, bool exact);
    void SelectAllCategories();
    bool ReadRow(int row, int ahead = 0);
    void CellText(int row, int column, char* buffer, int size);
    void EnableRowCommand(fw::TCommandEnabler& ce);
    std::string EditText(int id, std::size_t limit) const;
    fw::TComboBox* CategoryCombo() const;

    CursorPrtmstr m_cursor;
    CursorPrtcat m_categories;
    TPartsListBox* m_list;
    ui::TBmpButton* m_wildcard;
    ui::TABCEdit* m_partNumber;
    ui::TABCEdit* m_description;
    char m_pendingPart[32] = {};
};
