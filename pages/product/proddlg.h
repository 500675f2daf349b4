// ProductDialog: the product information page of the current product. The shell makes a new one
// each time product information is opened from another page, with the view it opens on
// (2032 specifications, 2033 documents, 2034 accessories, 2035 systems, 2036 photograph).
// Until its own issue builds it, the page is its template (dialog 7011): the page title, which
// the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "app/localdlg.h"

class ProductDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = 7011;

    explicit ProductDialog(QWidget* parent, int view);
    ~ProductDialog() override;

    void Activate() override;

    int View() const { return m_view; }

    // Called by the shell before the commands that open the product's documents: sets the
    // shell's service-manual and connections references to those of the current product.
    // Without data there is nothing to set, and the references stay as they are.
    virtual void RefreshDocuments();

private:
    int m_view;
};
