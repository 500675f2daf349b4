// ProductABCDialog: the product search page, the first page of every run (level 1 of the page
// stack): the technician finds a product model and chooses it as the shell's current product. Until
// its own issue builds it, the page is its template (dialog 7010): the page title, which the title
// band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "app/localdlg.h"

class ProductABCDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = 7010;

    explicit ProductABCDialog(QWidget* parent = nullptr);
    ~ProductABCDialog() override;

    void Activate() override;

    // The operations the shell calls. A page with no highlighted row answers false; the product
    // search builds them on its list:
    // Commits the highlighted product as the shell's current product: makes its category's
    // disc available (false when that fails), stores its record number in the whole product
    // table and its model name, and records the model in the history. False when no row is
    // highlighted.
    virtual bool SelectProduct();
    // The model name of the highlighted row into buffer[length] (cut to fit); false when no
    // row is highlighted. The shell enables its product commands from it.
    virtual bool GetSelectedModel(char* buffer, int length);
    // Readies the page for a model that the shell makes current from outside (go to element):
    // the list shows the whole product table again, so that Activate can position on it.
    virtual void Prepare();
};
