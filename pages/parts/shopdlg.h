// ShoppingDialog: the shopping list page (IDD_SHOPPING_LIST, "Shopping List"). It shows the
// shopping list file (shopfile.h) as a list sorted by part number or by date with the total
// quantity, under the user's and the destination company's addresses and the account number.
// Every activation and every change of the sort re-reads the file, so orders appended meanwhile
// by other pages or workstations appear. Edit line runs the part information dialog on the
// highlighted line without appending; Erase line and Erase all ask first; each change is saved
// into the file as it is at that moment (a failure shows IDS_FILE_IN_USE and keeps the list's
// change). Print (the reference must not be empty) prints the order form (PrnShopOut) and then
// offers to erase the list, archiving the lines that were printed. The ordering system button
// opens the [Path] ORDAPath of KORA.INI: a web address in the desktop's browser
// (IDS_NO_SUPPORT when the desktop has none), anything else as a program with its arguments.
// The list file is shopfile::FilePath() unless SetListPath names another. Made once by the
// shell; user-interface thread only.
#pragma once

#include "pages/localdlg.h"
#include "pages/parts/shopfile.h"
#include "remote/syssettings.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <memory>
#include <string>
#include <vector>

class ShoppingDialog;
namespace ui {
class TBmpButton;
}

// The list of the page: entry n is row n, the cell of column c is tab field c of its line.
class TShoppingListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    using TOrderRef = shopfile::TOrderRef;

    TShoppingListBox(ShoppingDialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

    void SetEntries(std::vector<TOrderRef> entries);
    // Leaves no row highlighted (until the row count changes again).
    void ClearHighlight() { ClearSelection(); }
    const std::vector<TOrderRef>& Entries() const { return m_entries; }
    std::vector<TOrderRef>& Entries() { return m_entries; }

private:
    std::vector<TOrderRef> m_entries;
};

class ShoppingDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SHOPPING_LIST;
    static constexpr int EDIT_LIMIT = 255; // reference and date: 254 characters
    // What the printout takes of the reference and the date.
    static constexpr std::size_t PRINT_FIELD = 31;

    explicit ShoppingDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ShoppingDialog() override;

    // Fills the addresses and reloads the file.
    void Activate() override;

    // The page's steps, as its buttons, menu and keys raise them.
    void Load();
    void EditLine();
    void EraseLine();
    void EraseAll();
    void Print();
    void OrderingSystem();

    void SetListPath(std::string path) { m_listPath = std::move(path); }
    std::string ListPath() const;
    shopfile::SortBy Sort() const;
    long Total() const { return m_total; }
    TShoppingListBox& List() const { return *m_list; }

protected:
    void setupWindow() override;

private:
    void Controls();
    void FillAddresses();
    // Erase all, archiving lines: the question first, then the list empties and the lines go
    // to the archive.
    void EraseLines(const std::vector<std::string>& lines);
    void Saved(shopfile::SaveResult result);

    TShoppingListBox* m_list;
    std::vector<ui::TBmpButton*> m_buttons;
    TSystemSettings m_settings;
    std::string m_ordaPath;
    std::string m_listPath;
    long m_total = 0;
};
