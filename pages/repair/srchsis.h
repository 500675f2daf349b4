// ServiceDialog: the service data search (IDD_SERVICE_DATA): the maker's bulletins and tips of
// the data set, or the workshop's local tips, found by model, reference, text and symptom code
// at once. The page owns a bulletin cursor (the data-set result) and the local tips' summaries
// with a bit set (the local result); each mode keeps its last result, and a search made in one
// mode is repeated when the other is shown next. From a row a bulletin opens as its document or
// as its text sheet, a local tip in the tip editor. The rules are pages/repair/service.h. The
// page is made by the shell after the data manager has started and destroyed before it.
// User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "pages/localdlg.h"
#include "pages/repair/service.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <string>
#include <vector>

namespace fw {
class TCommandEnabler;
} // namespace fw

class ServiceDialog;

// The result list: the bulletin cursor's rows in data-set mode, the tips of the set bits in
// local mode.
class TServiceListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TServiceListBox(ServiceDialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

    bool LocalMode() const { return m_local; }
    void SetLocalMode(bool local) { m_local = local; }

private:
    ServiceDialog& m_page;
    bool m_local = false;
};

class ServiceDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SERVICE_DATA;

    explicit ServiceDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ServiceDialog() override;

    // Reloads the local tips; then searches for the current model when asked to, and for the
    // pending reference when there is one; publishes the row's annotation key.
    void Activate() override;

    // Makes the next Activate search for the shell's current model (CM_PRODUCT_SERVICE_DATA).
    virtual void SearchCurrentModel();
    // Makes the next Activate search the data set for a bulletin reference (go to element,
    // at most 31 characters); the page switches to the data set now.
    virtual void GoToReference(const char* reference);
    // After a confirmed system setup while the page is current: reloads what depends on the
    // settings (the local tips, whose directory may have changed) and searches again.
    virtual void RefreshAfterSetup();

    // The page's steps, as its controls raise them.
    void Search();
    void SetLocalMode(bool local);
    void View();
    void Read();
    void DoubleClick();
    void AddTip();
    void ModifyTip();
    void PickSymptom();

    bool LocalMode() const { return m_list->LocalMode(); }
    TServiceListBox& List() const { return *m_list; }
    CursorSvrep& Cursor() { return m_cursor; }
    const std::vector<TTipRef>& Tips() const { return m_tips; }
    const service::TipBits& Bits() const { return m_bits; }
    const char* PendingReference() const { return m_pendingReference; }

protected:
    void setupWindow() override;

private:
    friend class TServiceListBox;
    void ReloadTips();
    // Switches to the data set for a pending reference, without the search pending there.
    void SwitchForReference();
    void SearchDataSet();
    void SearchLocal();
    service::Criteria ReadCriteria() const;
    void CriterionChanged(int check, int edit);
    void PublishKey();
    void EnableModify();
    const TTipRef* SelectedTip() const;
    bool ReadSelected();
    // Makes the disc of the selected record current when it has one; false when it cannot be.
    bool MakeDiscAvailable();
    void ShowSheet();
    void CellText(int row, int column, char* buffer, int size);
    void EnableCommand(fw::TCommandEnabler& ce);

    CursorSvrep m_cursor;
    TServiceListBox* m_list;
    std::vector<TTipRef> m_tips;
    service::TipBits m_bits;
    std::uint32_t m_dataSetCount = 0;
    bool m_pendingOtherMode = true;
    bool m_searchCurrentModel = false;
    char m_pendingReference[service::KEY_LENGTH + 1] = {};
};
