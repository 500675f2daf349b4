// SemiconductorDialog: the semiconductor replacement guide.
// Until its own issue builds it, the page is its template (IDD_SEMICONDUCTOR_GUIDE): the page
// title, which the title band shows, and a line saying what the page is. Activate has nothing to
// refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class SemiconductorDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SEMICONDUCTOR_GUIDE;

    explicit SemiconductorDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~SemiconductorDialog() override;

    void Activate() override;

    // The semiconductor that the next Activate positions on (go to element, at most 31
    // characters); Activate clears it.
    virtual void GoToSemiconductor(const char* key);

protected:
    char m_pendingKey[32] = {};
};
