// ShoppingDialog: the shopping list of parts ordered so far.
// Until its own issue builds it, the page is its template (IDD_SHOPPING_LIST): the page title,
// which the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class ShoppingDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SHOPPING_LIST;

    explicit ShoppingDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~ShoppingDialog() override;

    void Activate() override;
};
