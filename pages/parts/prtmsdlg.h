// PartsMasterDialog: the parts master: every part of the catalogue.
// Until its own issue builds it, the page is its template (IDD_PARTS_MASTER): the page title, which
// the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class PartsMasterDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_MASTER;

    explicit PartsMasterDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~PartsMasterDialog() override;

    void Activate() override;

    // The part number that the next Activate positions on (go to element for parts, at most
    // 31 characters); Activate clears it.
    virtual void SetPendingPartNumber(const char* partNumber);

protected:
    char m_pendingPart[32] = {};
};
