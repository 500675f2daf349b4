// SemiconductorDialog: the semiconductor replacement guide (IDD_SEMICONDUCTOR_GUIDE), every
// semiconductor of the data set with its part number, pin-layout figure and bulletin mark; a
// replacement record is listed, marked " \xBB", under the type it replaces. The technician
// positions the list on a type as it is typed and runs a wildcard search on a type with '*'.
// From the highlighted row the detail sheet opens (ShowSemiconductorDetails), the part is
// ordered (OrderPart), and notes are kept under the row's key. The page owns a semiconductor
// cursor for its life; the list (TICListBox) shows exactly the cursor's selection, reading rows
// on demand. Activate always starts from the whole table, then positions on a pending key once.
// The rules are pages/repair/semis.h. The page is made by the shell after the data manager has
// started and destroyed before it. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "pages/localdlg.h"
#include "pages/repair/semis.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <optional>
#include <string>

namespace fw {
class TCommandEnabler;
} // namespace fw
namespace ui {
class TABCEdit;
class TBmpButton;
} // namespace ui

class SemiconductorDialog;

// The list: the cells of the semiconductor cursor's rows.
class TICListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TICListBox(SemiconductorDialog& page, int id);
    // Columns 0-3: type (" \xBB" and the displayed type on a replacement record), part number,
    // figure, bulletins check mark. size counts the terminator.
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    SemiconductorDialog& m_page;
};

class SemiconductorDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SEMICONDUCTOR_GUIDE;

    explicit SemiconductorDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~SemiconductorDialog() override;

    // Disables the wildcard button and shows the whole table with its first row highlighted;
    // then, when a key is pending, puts it into the type field, positions on it and forgets it.
    void Activate() override;

    // The semiconductor that the next Activate positions on (go to element, at most 31
    // characters); Activate clears it.
    virtual void GoToSemiconductor(const char* key);
    const char* PendingKey() const { return m_pendingKey; }

    // The page's steps, as its controls raise them.
    // Highlights the first type at or after the typed text in the present result set (nothing
    // when that row is highlighted already, or when every type sorts before it); then the
    // wildcard button is enabled exactly when the text holds '*'.
    void Position();
    // Lists the types the typed text matches on the semiconductor index; when none does,
    // IDD_NOT_FOUND says so and the list stays.
    void WildcardSearch();

    // The highlighted row's record; none when no row is highlighted (or it cannot be read).
    std::optional<semis::SemiRow> HighlightedRow();
    // The detail sheet of the highlighted row's key; false (with a beep) without a row.
    bool ShowDetails();
    // Command 3010 for the highlighted row's part number; false (with a beep) when the row
    // cannot be ordered.
    bool OrderHighlighted();

    TICListBox& List() const { return *m_list; }
    CursorSemicon& Cursor() { return m_cursor; }

protected:
    void setupWindow() override;

private:
    friend class TICListBox;

    void PublishRow();
    void ShowRows();
    bool ReadRow(int row, int ahead = 0);
    void CellText(int row, int column, char* buffer, int size);
    void EnableRowCommand(fw::TCommandEnabler& ce);
    std::string TypeText(std::size_t limit) const;

    CursorSemicon m_cursor;
    TICListBox* m_list;
    ui::TBmpButton* m_wildcard;
    ui::TABCEdit* m_type;
    char m_pendingKey[semis::PENDING_KEY_LENGTH + 1] = {};
};
