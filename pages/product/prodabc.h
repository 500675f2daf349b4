// ProductABCDialog: the product search page (IDD_PRODUCT_SEARCH), the first page of every run
// (level 1 of the page stack). The technician finds a product model by typing its name (the list
// follows the typing), by a wildcard search on the model index or by a category filter, and chooses
// it; the chosen model becomes the current product (TProductContext), and the last ten models
// chosen are kept in [History] of KORA.INI. The page owns a product cursor over the whole product
// table for its life; the result list (TProdABCListBox) shows exactly the cursor's selection,
// reading rows from it on demand, so a filter or wildcard result stays in force when the user comes
// back to the page. Every change of the highlighted row publishes its model as the product
// context's highlighted model (the shell's observers show it in the title band and make it the
// annotation key); when another page makes a product current, the page follows it, so that the
// shell's product commands, which commit the highlighted row, work on that product. The page is
// made by the shell after the data manager has started and destroyed before it. User-interface
// thread only.
#pragma once

#include "data/cursors.h"
#include "pages/localdlg.h"
#include "pages/prodctx.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <QFont>

namespace fw {
class TComboBox;
}
namespace ui {
class TBmpButton;
}

class ProductABCDialog;

// The result list: the cells of the product cursor's rows.
class TProdABCListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TProdABCListBox(ProductABCDialog& page, int id);
    // Columns 0-7: model, description, category, year, and check marks for SP (flag 6),
    // SM (flag 11), SI (flag 10 or 13) and KC (flag 7). size counts the terminator.
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    ProductABCDialog& m_page;
};

class ProductABCDialog : public TLocalDialog, public TProductObserver {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PRODUCT_SEARCH;
    // The "   (All)" entry of the category combo carries this item data.
    static constexpr std::uint32_t ALL_CATEGORIES = 0x7FFFFFFF;
    // [History] keeps this many models, HISTORY00 the most recent.
    static constexpr int HISTORY_SIZE = 10;

    explicit ProductABCDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ProductABCDialog() override;

    // Shows the cursor's selection as it is, "   (All)" in the category combo and the current
    // model in the model field, positioned on it, and publishes the highlighted row.
    void Activate() override;
    // A product made current elsewhere is followed (see Follow).
    void ProductChanged(const TProductContext& product, TProductChange change) override;

    // The operations the shell calls.
    // Commits the highlighted product as the current product: makes its category's disc
    // available (false, with a beep, when that is refused), makes its record number in the
    // whole product table and its model name current, and records the model in the history.
    // False when no row is highlighted.
    virtual bool SelectProduct();
    // The model name of the highlighted row into buffer[length] (cut to fit); false when no
    // row is highlighted. The shell enables its product commands from it.
    virtual bool GetSelectedModel(char* buffer, int length);
    // Readies the page for a model that the shell makes current from outside (go to element):
    // the list shows the whole product table again, so that Activate can position on it.
    virtual void Prepare();
    // Highlights model, the product another page has made current, so that the shell's product
    // commands commit it: within the present selection when it holds the model, else in the
    // whole table.
    void Follow(std::string_view model);

    // The page's steps, as its controls raise them.
    // Positions the list on the first model at or after text; without force nothing happens
    // when that row is already highlighted. Nothing either when every model sorts before text.
    void Position(const std::string& text, bool force);
    void WildcardSearch();
    void CategoryFilter();

    TProdABCListBox& List() const { return *m_list; }
    CursorSebasic& Cursor() { return m_cursor; }

protected:
    void setupWindow() override;

private:
    friend class TProdABCListBox;

    void ReadHistory();
    void WriteHistory();
    void FillCategories();
    void Typing();
    void ChooseFromHistory();
    void PublishRow();
    void ShowRows(int highlight);
    // Reads row into the cursor's current record; ahead more rows come with it when they
    // are not cached.
    bool ReadRow(int row, int ahead = 0);
    void CellText(int row, int column, char* buffer, int size);
    fw::TComboBox* ModelCombo() const;
    fw::TComboBox* CategoryCombo() const;

    CursorSebasic m_cursor;
    CursorSecat m_categories;
    TProdABCListBox* m_list;
    ui::TBmpButton* m_wildcard;
    QFont m_bannerFont;
};
