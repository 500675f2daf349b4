// The list selection dialog "Select an item" (template IDD_LIST_SELECTION): the user picks one row
// of a list. ListDialog is the modal dialog over a list data record; TListSelectionWindow is its
// driver: rows are added with their 32-bit item data and Run answers the data of the row chosen, or
// none when the user cancelled. "Select" is enabled only while a row is selected; a double
// click on a row selects it. The dialog is owned by the main window and runs through the one
// modal entry (fw::execModal), so tests can answer it. User-interface thread only.
#pragma once

#include "resources/ids.h"

#include "fw/dialog.h"
#include "ui/layoutdlg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class ListDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_LIST_SELECTION;
    // The list's one tab stop, in dialog units.
    static constexpr int TAB_STOP = 100;

    ListDialog(QWidget* parent, fw::ListBoxData& data);

protected:
    void setupWindow() override;

private:
    void SelectionChanged();
    void DoubleClicked();

    fw::ListBoxData& m_data;
};

class TListSelectionWindow {
public:
    TListSelectionWindow() = default;
    ~TListSelectionWindow();
    TListSelectionWindow(const TListSelectionWindow&) = delete;
    TListSelectionWindow& operator=(const TListSelectionWindow&) = delete;

    // A dialog owned by the main window, with an empty list.
    void Create();
    // Adds a row; an empty text shows as "...".
    void Add(std::string_view text, std::uint32_t itemData);
    // Runs the dialog; the item data of the row chosen with "Select", none otherwise.
    std::optional<std::uint32_t> Run();
    void Destroy();

    const fw::ListBoxData& Data() const { return *m_data; }

private:
    std::unique_ptr<fw::ListBoxData> m_data;
    std::unique_ptr<ListDialog> m_dialog;
};
