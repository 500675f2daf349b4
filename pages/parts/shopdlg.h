// ShoppingDialog: the shopping list of parts ordered so far.
// Until its own issue builds it, the page is its template (dialog 7015): the page title, which
// the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"

class ShoppingDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = 7015;

    explicit ShoppingDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ShoppingDialog() override;

    void Activate() override;
};
