// The combo box of the templates (class "ComboBox"): simple, drop-down or drop-down list, with
// CP-1252 entries and 32-bit data, 0-based indexes (out of range: empty, no change). The
// program's changes never notify; the user's send CBN_ codes at once. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QWidget>

#include "fw/ctlfactory.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace fw {

// Notification codes of the combo box.
enum ComboBoxNotify : int {
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
};

// The user's typing, choices and the opening and closing of the list are told to the parent
// window's command chain (fw/command.h), as are the focus changes.
class TComboBox : public QWidget, public TemplateControl {
public:
    // Simple: an edit over a list that is always shown; drop-down: an edit with a list that
    // opens; drop-down list: a choice only.
    enum Kind { Simple = 1, DropDown = 2, DropDownList = 3 };
    // The kind a template's style asks for (drop-down when it names none).
    static Kind kindOf(std::uint32_t style);
    explicit TComboBox(QWidget* parent = nullptr, int id = 0, Kind kind = DropDown);

    Kind kind() const { return m_kind; }
    // Changes the kind (the template's style decides it when the dialog makes the control).
    void setKind(Kind kind);

    int addString(std::string_view text);
    int insertString(int index, std::string_view text);
    bool deleteString(int index);
    void clearList();
    int count() const;
    std::string getString(int index) const;
    void setItemData(int index, std::uint32_t data);
    std::uint32_t getItemData(int index) const;
    int getSelIndex() const;
    bool setSelIndex(int index); // also sets the edit text; no notification
    int findString(int start, std::string_view prefix) const;
    int findStringExact(int start, std::string_view text) const;

    std::string editText() const;
    void setEditText(std::string_view text); // no notification
    void setTextLimit(int textLimit);

    // With the extended interface the Down key opens the list instead of stepping through it.
    void setExtendedUI(bool extended) { m_extendedUI = extended; }
    void showDropDown(bool show);
    void setSorted(bool sorted) { m_sorted = sorted; }

    QComboBox* comboBox() const { return m_combo; }  // drop-down kinds
    QLineEdit* lineEdit() const;                     // none for a drop-down list
    QListWidget* listView() const { return m_list; } // simple kind
    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void notify(int code);

    Kind m_kind;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_edit = nullptr; // simple kind
    QListWidget* m_list = nullptr;
    bool m_sorted = false;
    bool m_extendedUI = false;
    int m_quiet = 0;
    int m_limit = 0;
};

} // namespace fw
