#include "pages/parts/shopdlg.h"

ShoppingDialog::ShoppingDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

ShoppingDialog::~ShoppingDialog() = default;

void ShoppingDialog::Activate() {}
