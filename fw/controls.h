// The controls of the dialog templates. Each widget made from a template item carries its
// window class and control id; the standard classes Button, Edit, Static, ListBox, ComboBox
// and ScrollBar are made by their style bits, custom classes by the factories registered for
// them (compared without regard to case), and an unknown class becomes an empty hidden window
// so that the widgets still match the template items one for one.
// The standard controls send the classic notification codes to their parent window's command
// chain (fw/command.h) at once, as the system's controls do. Texts are CP-1252.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include "fw/dlgtemplate.h"

class QComboBox;
class QPainter;
class QStyleOptionViewItem;

namespace fw {

// Notification codes of the standard controls.
enum ButtonNotify : int { BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };
enum EditNotify : int {
    EN_SETFOCUS = 0x100,
    EN_KILLFOCUS = 0x200,
    EN_CHANGE = 0x300,
    EN_UPDATE = 0x400,
    EN_MAXTEXT = 0x501,
};
enum ListBoxNotify : int {
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SELCANCEL = 3,
    LBN_SETFOCUS = 4,
    LBN_KILLFOCUS = 5,
};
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

// Style bits the controls read (the same values as resources/resource.h).
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
inline constexpr std::uint32_t WS_GROUP = 0x00020000u;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000u;

// Window class, control id and window text of any widget of a dialog.
void setWindowClass(QWidget* w, std::string_view className);
// The class a widget was made as; for a widget not made from a template, the class of the
// standard control it is ("Edit", "Button", "Static", "ListBox", "ComboBox"), else "".
std::string windowClass(const QWidget* w);
bool isWindowClass(const QWidget* w, std::string_view className); // without regard to case
void setControlId(QWidget* w, int id);
int controlId(const QWidget* w);             // 0 when the widget has none
std::uint32_t windowStyle(const QWidget* w); // the template style it was made with
void setWindowStyle(QWidget* w, std::uint32_t style);
std::string windowText(const QWidget* w);
void setWindowText(QWidget* w, std::string_view text);

// Buttons: the check state (0, 1, 2) of check boxes and radio buttons.
int buttonCheck(const QWidget* w);
void setButtonCheck(QWidget* w, int state);

// What a control answers to the dialog manager's code query.
enum DialogCode : unsigned {
    DLGC_WANTARROWS = 0x1,
    DLGC_WANTTAB = 0x2,
    DLGC_WANTALLKEYS = 0x4,
    DLGC_HASSETSEL = 0x8,
    DLGC_DEFPUSHBUTTON = 0x10,
    DLGC_UNDEFPUSHBUTTON = 0x20,
    DLGC_RADIOBUTTON = 0x40,
    DLGC_WANTCHARS = 0x80,
    DLGC_STATIC = 0x100,
    DLGC_BUTTON = 0x2000,
};
class DialogCodeQuery {
public:
    virtual ~DialogCodeQuery() = default;
    virtual unsigned dialogCode() const = 0;
};
// The code of any widget (the standard push buttons answer as push buttons).
unsigned dialogCode(const QWidget* w);

// A control of the system's own that takes its settings from its template item. applyTemplate
// runs once, when the dialog makes or attaches the control, after id, class and geometry are
// set; setupWindow runs when all controls of the dialog exist, before the dialog's own set-up
// code (or at once for a control attached later).
class TemplateControl {
public:
    virtual ~TemplateControl() = default;
    virtual void applyTemplate(const DlgItemTemplate& item) = 0;
    virtual void setupWindow() {}
};

// The factory of a custom window class: makes the widget for a template item.
using ControlFactory = std::function<QWidget*(QWidget* parent, const DlgItemTemplate& item)>;
void registerControlClass(std::string_view className, ControlFactory factory);
bool isControlClassRegistered(std::string_view className);

// The widget for a template item, with class, id and style bits applied; geometry is the
// dialog's business.
QWidget* createControl(QWidget* parent, const DlgItemTemplate& item);
// Applies the style bits and text of a standard class's item to a widget that a page made for
// the item (an edit of its own kind, say). Widgets of other kinds are left as they are.
void applyStandardStyle(QWidget* w, const DlgItemTemplate& item);

// A check box that toggles itself only with the automatic styles.
class TCheckBox : public QCheckBox {
public:
    explicit TCheckBox(QWidget* parent = nullptr);
    void setAutomatic(bool automatic) { m_automatic = automatic; }

protected:
    void nextCheckState() override;

private:
    bool m_automatic = true;
};

// A radio button; the automatic ones of a group are exclusive (the dialog groups them).
class TRadioButton : public QRadioButton {
public:
    explicit TRadioButton(QWidget* parent = nullptr);
    void setAutomatic(bool automatic) { m_automatic = automatic; }
    bool isAutomatic() const { return m_automatic; }

protected:
    void nextCheckState() override;

private:
    bool m_automatic = true;
};

// The single-line edit control: text limit, upper-case style, change and focus notifications.
class TEdit : public QLineEdit, public TemplateControl {
public:
    // textLimit counts the terminator, as the fixed fields do: at most textLimit - 1 characters;
    // 0 keeps the default limit.
    explicit TEdit(QWidget* parent = nullptr, int id = 0, int textLimit = 0);
    void setTextLimit(int textLimit);
    std::string text8() const;
    void setText8(std::string_view text);
    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_upper = false;
};

// The multi-line edit control. Without ES_WANTRETURN, Enter goes to the dialog.
class TMultiLineEdit : public QPlainTextEdit, public TemplateControl {
public:
    explicit TMultiLineEdit(QWidget* parent = nullptr, int id = 0, int textLimit = 0);
    void setTextLimit(int textLimit) { m_limit = textLimit > 0 ? textLimit - 1 : 0; }
    std::string text8() const;
    void setText8(std::string_view text);
    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_wantReturn = false;
    int m_limit = 0;
    bool m_limiting = false;
};

// The list box: CP-1252 strings with 32-bit item data, sorted and notifying styles, tab stops
// in dialog units, owner drawing. Programmatic changes never notify; the user's do (with
// LBS_NOTIFY).
class TListBox : public QListWidget, public TemplateControl {
public:
    explicit TListBox(QWidget* parent = nullptr, int id = 0);

    int addString(std::string_view text); // the index it got (sorted lists sort it in)
    int insertString(int index, std::string_view text); // -1: at the end
    bool deleteString(int index);
    void clearList();
    int count() const { return QListWidget::count(); }
    std::string getString(int index) const;
    void setItemData(int index, std::uint32_t data);
    std::uint32_t getItemData(int index) const;

    // Single selection: the selected index or -1; setting never notifies.
    int getSelIndex() const;
    bool setSelIndex(int index);
    // Multiple selection.
    std::vector<int> getSelIndexes() const;
    void setSel(int index, bool selected);

    // The first item after start (wrapping; -1: from the first) whose text begins with prefix /
    // equals text, without regard to case; -1 when none.
    int findString(int start, std::string_view prefix) const;
    int findStringExact(int start, std::string_view text) const;

    // Tab stops in dialog units, converted with the dialog's horizontal base unit.
    void setTabStops(const std::vector<int>& dialogUnits, int baseUnitX);

    // Owner drawing: the painter, the item's rectangle and state, the index. Without a drawing
    // function an owner-drawn list (LBS_OWNERDRAWFIXED) asks its parent dialog
    // (OwnerDrawParent::drawItem) and draws the text itself when the parent does not.
    using DrawItem =
        std::function<void(QPainter& painter, const QStyleOptionViewItem& option, int index)>;
    void setOwnerDraw(DrawItem draw);

    void setSorted(bool sorted) { m_sorted = sorted; }
    void setNotify(bool notify) { m_notify = notify; }

    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    class Delegate;
    friend class Delegate;
    Delegate* m_delegate;
    DrawItem m_draw;
    std::vector<qreal> m_tabStops;
    bool m_sorted = false;
    bool m_notify = false;
    bool m_ownerDrawn = false;
    int m_quiet = 0;
};

// The combo box in its three kinds: simple (an edit over a list that is always shown),
// drop-down (an edit with a list that opens) and drop-down list (a choice only).
class TComboBox : public QWidget, public TemplateControl {
public:
    enum Kind { Simple = 1, DropDown = 2, DropDownList = 3 };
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
    int sortedPosition(const QString& text) const;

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
