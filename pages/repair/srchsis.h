// ServiceDialog: service data: bulletins and repair tips.
// Until its own issue builds it, the page is its template (IDD_SERVICE_DATA): the page title, which
// the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class ServiceDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SERVICE_DATA;

    explicit ServiceDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ServiceDialog() override;

    void Activate() override;

    // Makes the next Activate search for the shell's current model (CM_PRODUCT_SERVICE_DATA).
    virtual void SearchCurrentModel();
    // Makes the next Activate search the data set for a bulletin reference (go to element,
    // at most 31 characters).
    virtual void GoToReference(const char* reference);
    // After a confirmed system setup while the page is current: reloads what depends on the
    // settings (the local tips, whose directory may have changed) and searches again.
    virtual void RefreshAfterSetup();

protected:
    bool m_searchCurrentModel = false;
    char m_pendingReference[32] = {};
};
