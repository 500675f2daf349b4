#include "pages/parts/shopdlg.h"

ShoppingDialog::ShoppingDialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

ShoppingDialog::~ShoppingDialog() = default;

void ShoppingDialog::Activate() {}
