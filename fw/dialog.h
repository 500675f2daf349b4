// TDialog: a dialog or page made from a dialog template of the resources. It makes one widget
// per template item, in template order (fw/ctlfactory.h), places it by dialog units converted
// with the template font's base units, and keeps the widgets reachable by control id. A page
// may construct its own object for an item before the dialog is made (attachControl, as the
// list and button classes of ui/ do in their constructors); the dialog then uses that object
// for the item. The controls are made when the dialog is first shown or executed, or by
// create(); setupWindow() runs once right after.
// Keyboard: Tab follows the template order of the tab-stop controls, Enter is the focused push
// button or else the default button (IDOK when there is none), Esc is command 2. A template
// with WS_CHILD makes a child window (a page), else a top-level dialog.
// Data transfer: bind controls to fields of a record with transfer(); the fields go into the
// controls at set-up and come back on OK, or whenever transferData() is called.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "fw/command.h"
#include "fw/dlgtemplate.h"
#include "fw/fonts.h"
#include "fw/resmodule.h"

class QPainter;

namespace fw {

// Owner drawing asked of a control's parent, as the owner-drawn lists ask for their rows.
struct DrawItemStruct {
    enum Action : unsigned { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
    enum State : unsigned { ODS_SELECTED = 1, ODS_GRAYED = 2, ODS_DISABLED = 4, ODS_FOCUS = 16 };
    unsigned ctlType = 2; // owner-drawn list box
    int ctlId = 0;
    int itemId = 0;
    std::intptr_t itemData = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    QWidget* control = nullptr;
    QPainter* painter = nullptr;
    QRect rect;
};

class OwnerDrawParent {
public:
    virtual ~OwnerDrawParent() = default;
    // The height of an item of control ctlId; 0 lets the control use its font.
    virtual int measureItem(int ctlId, int itemId) {
        (void)ctlId;
        (void)itemId;
        return 0;
    }
    // True when the parent drew the item.
    virtual bool drawItem(int ctlId, DrawItemStruct& item) {
        (void)ctlId;
        (void)item;
        return false;
    }
};

// The contents of a list box or combo box for data transfer.
struct ListBoxData {
    std::vector<std::string> strings;
    std::vector<std::uint32_t> itemData;
    std::vector<int> selected; // indexes into strings
    void addString(std::string_view text, std::uint32_t data = 0, bool select = false);
    void clear();
    int selIndex() const { return selected.empty() ? -1 : selected.front(); }
    std::string selectedString() const;
};

struct ComboBoxData {
    std::vector<std::string> strings;
    std::vector<std::uint32_t> itemData;
    int selIndex = -1;
    std::string selection; // the edit text
    void addString(std::string_view text, std::uint32_t data = 0, bool select = false);
    void clear();
};

class TDialog : public QDialog, public CommandTarget, public OwnerDrawParent {
    Q_OBJECT
public:
    struct Item {
        QPointer<QWidget> widget;
        DlgItemTemplate item;
    };

    // The dialog on template templateId of module. A missing template is a programming error.
    TDialog(QWidget* parent, unsigned templateId,
            const ResourceModule& module = ResourceModule::application());
    ~TDialog() override;

    unsigned templateId() const { return m_templateId; }
    const ResourceModule& module() const { return m_module; }
    const DlgTemplateHeader& templateHeader() const { return m_header; }
    bool isChild() const;

    // Makes the controls and runs setupWindow(), once.
    void create();
    bool isCreated() const { return m_created; }

    // Runs the dialog modally through the one modal entry (fw::execModal) and returns its
    // result (IDOK, IDCANCEL, or what closeDialog gave).
    int execute();
    bool isModalRunning() const { return m_modal; }
    // Ends a modal dialog with result (hides a modeless one).
    void closeDialog(int result);

    // Uses control for item id instead of making one. Before create() it is simply used; after,
    // it replaces the widget made for the item.
    void attachControl(int id, QWidget* control);

    // The widget of item id, or none.
    QWidget* control(int id) const;
    template <class T> T* control(int id) const { return dynamic_cast<T*>(control(id)); }
    // The template's items with their widgets, in template order.
    const std::vector<Item>& items() const { return m_items; }

    BaseUnits baseUnits() const { return m_units; }
    // A rectangle in dialog units as pixels: left = MulDiv(x, bx, 4), top = MulDiv(y, by, 8),
    // width = MulDiv(cx, bx, 4), height = MulDiv(cy, by, 8).
    QRect mapDialogRect(int x, int y, int cx, int cy) const;
    // The dialog's size in pixels for its template.
    QSize templateSize() const;

    // Convenience by id; nothing happens for a missing id.
    std::string itemText(int id) const;
    void setItemText(int id, std::string_view text);
    int isDlgButtonChecked(int id) const;
    void checkDlgButton(int id, int state);
    void checkRadioButton(int firstId, int lastId, int checkId);
    void enableItem(int id, bool enabled);
    void showItem(int id, bool shown);

    // The default push button's id: the template's BS_DEFPUSHBUTTON, or what was set.
    int defaultId() const { return m_defaultId; }
    void setDefaultId(int id);

    // Data transfer bindings.
    enum class Transfer { SetData, GetData };
    void transfer(int id, std::string& text);
    void transfer(int id, char* field, std::size_t size);
    template <std::size_t N> void transfer(int id, char (&field)[N]) { transfer(id, field, N); }
    void transfer(int id, int& checkOrIndex); // buttons: check state; lists, combos: selection
    void transfer(int id, ListBoxData& data);
    void transfer(int id, ComboBoxData& data);
    void transferData(Transfer direction);

protected:
    // Runs once the controls exist. The default sets up the controls of the system's own and
    // transfers the bound data into the controls; an override calls it first.
    virtual void setupWindow();
    // Whether an OK may close the dialog; the default says yes.
    virtual bool canClose() { return true; }
    // Base units other than the template font's, for dialogs that measure their own; only
    // before create().
    void setBaseUnits(BaseUnits units);

    // IDOK: canClose, data back from the controls, end with IDOK; IDCANCEL: end with IDCANCEL.
    // Only top-level dialogs handle them by default; a page passes them on.
    bool command(const Command& c) override;

    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void makeControls();
    void placeControl(QWidget* w, const DlgItemTemplate& item, bool madeHere);
    void groupRadioButtons();
    void chainTabOrder();
    void enterPressed();
    QWidget* firstTabStop() const;

    unsigned m_templateId;
    const ResourceModule& m_module;
    DlgTemplateHeader m_header;
    QFont m_templateFont;
    BaseUnits m_units;
    bool m_created = false;
    bool m_creating = false;
    bool m_modal = false;
    int m_defaultId = 0;
    std::vector<Item> m_items;
    std::vector<std::pair<int, QPointer<QWidget>>> m_aliases;
    std::vector<std::function<void(Transfer)>> m_transfers;
    QPointer<QWidget> m_lastFocus;
};

} // namespace fw
