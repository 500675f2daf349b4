// Parts1Dialog: the parts of the current product, searched by criteria.
// Until its own issue builds it, the page is its template (IDD_PARTS_CRITERIA): the page title,
// which the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class Parts1Dialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_CRITERIA;

    explicit Parts1Dialog(TPageShell& shell, QWidget* parent = nullptr);
    ~Parts1Dialog() override;

    void Activate() override;
};
