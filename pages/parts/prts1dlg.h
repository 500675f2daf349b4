// Parts1Dialog: the parts-by-criteria page (IDD_PARTS_CRITERIA) of the current product. Two
// scopes, the full parts list of the product's service manual and the key components of its
// model, each narrowed by one criterion at a time (reference, description word, part number,
// classification); the rules are parts1::TPartsCriteria (parts1.h), the page shows them. Each
// Activate selects both scopes for the current product and enters the full list when it has
// parts, else the key components; the texts typed in the search fields stay between
// activations and the search runs again with them. From the highlighted row the technician
// orders the part (OrderPart), sees the models of a key component, annotates a part with the PM
// mark, or prints the list (PrnCellLOut). The highlighted row's part number is the annotation
// key. The page is made by the shell after the data manager has started and destroyed before
// it. User-interface thread only.
#pragma once

#include "pages/localdlg.h"
#include "pages/parts/parts1.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {
class TABCEdit;
}

class Parts1Dialog;

// The result list: the cells of the scope's rows through the row map.
class TParts1ListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TParts1ListBox(Parts1Dialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    Parts1Dialog& m_page;
};

class Parts1Dialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_CRITERIA;

    explicit Parts1Dialog(TPageShell& shell, QWidget* parent = nullptr);
    ~Parts1Dialog() override;

    void Activate() override;

    // The page's steps, as its controls and commands raise them.
    void EnterScope(parts1::Scope scope);
    // Checks the criterion's radio and searches with its field's text (the classification:
    // the chosen entry's code; nothing without a chosen entry).
    void Search(parts1::Criterion criterion);
    void OrderHighlighted();
    // Command 3012: the details of the highlighted row's semiconductor; a beep without one.
    void SemiconductorDetails();
    void AssociatedModels();
    void Print();

    // A classification code as the combo's item data carries it (up to 3 characters and a
    // terminator in 32 bits), and back.
    static std::uint32_t PackCode(std::string_view code);
    static std::string UnpackCode(std::uint32_t data);

    parts1::TPartsCriteria& Rules() { return m_rules; }
    TParts1ListBox& List() const { return *m_list; }
    int HighlightedRow() const;

protected:
    void setupWindow() override;

private:
    friend class TParts1ListBox;

    void FillClassifications();
    void PublishRow();
    void EnableRowCommand(int command, parts1::RowCommand rule);
    void CellText(int row, int column, char* buffer, int size);
    std::string FieldText(int id) const;

    parts1::TPartsCriteria m_rules;
    TParts1ListBox* m_list;
    ui::TABCEdit* m_referenceEdit;
    ui::TABCEdit* m_wordEdit;
    ui::TABCEdit* m_numberEdit;
};
