// Property sheets: a modal dialog with one tab per page and the buttons OK, Cancel and Apply.
// Each page is a TPropertyPage, a dialog made from a child template whose controls exchange
// their values with a record through TDialog's transfer bindings. The pages are made when they
// are added, so their controls hold the record's values from the start.
// OK asks every page, in order, whether its values may be taken (canApply); the first page that
// refuses becomes the shown tab and the sheet stays open. Otherwise every page takes its values
// back (apply), the sheet's apply handler runs, and the sheet ends with IDOK. Apply does the same
// without closing (it is available once a control was changed); Cancel and the window's close
// box end with IDCANCEL and take nothing. The sheet owns its pages. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "fw/command.h"
#include "fw/dialog.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace fw {

class TPropertySheet;

class TPropertyPage : public TDialog {
    Q_OBJECT
public:
    // A page on child template templateId; the tab shows title, or the template's caption when
    // title is empty.
    explicit TPropertyPage(unsigned templateId, std::string title = {},
                           const ResourceModule& module = ResourceModule::application());

    const std::string& title() const { return m_title; }
    TPropertySheet* sheet() const { return m_sheet; }

    // Whether the page's values may be taken; a page that refuses tells the user why (a
    // message box owned by the page). The default asks canClose().
    virtual bool canApply() { return canClose(); }
    // Takes the controls' values back into the record. The default transfers the bound data.
    virtual void apply() { transferData(Transfer::GetData); }

    // Tells the sheet that a value changed, which makes Apply available.
    void setModified();

private:
    friend class TPropertySheet;
    std::string m_title;
    TPropertySheet* m_sheet = nullptr;
};

class TPropertySheet : public QDialog, public CommandTarget {
    Q_OBJECT
public:
    TPropertySheet(QWidget* parent, std::string title);
    ~TPropertySheet() override;

    // Adds page as the last tab; the sheet takes it over and makes its controls.
    void addPage(TPropertyPage* page);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    TPropertyPage* page(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);

    // Runs after the pages took their values back, on OK and on Apply.
    void setApplyHandler(std::function<void()> handler) { m_applyHandler = std::move(handler); }

    // Shows the sheet modally through the one modal entry; IDOK or IDCANCEL.
    int execute();

    // The buttons. pressOk and pressApply return false when a page refused.
    bool pressOk();
    bool pressApply();
    void pressCancel();

    // Whether Apply has taken the pages' values at least once during this showing.
    bool applied() const { return m_applied; }
    QPushButton* applyButton() const { return m_applyButton; }

    // OK (IDOK) and Cancel (IDCANCEL) as the pages' Enter and Esc raise them.
    bool command(const Command& c) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool takeValues();
    void watchControls(TPropertyPage* page);

    std::vector<TPropertyPage*> m_pages;
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_applyButton = nullptr;
    std::function<void()> m_applyHandler;
    bool m_applied = false;
};

} // namespace fw
