// Parts2Dialog: the parts of the current product on its exploded-view drawings.
// Until its own issue builds it, the page is its template (IDD_PARTS_EXPLODED): the page title,
// which the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class Parts2Dialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_EXPLODED;

    explicit Parts2Dialog(TPageShell& shell, QWidget* parent = nullptr);
    ~Parts2Dialog() override;

    void Activate() override;
};
