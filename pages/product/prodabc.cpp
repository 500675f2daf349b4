#include "pages/product/prodabc.h"

ProductABCDialog::ProductABCDialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

ProductABCDialog::~ProductABCDialog() = default;

void ProductABCDialog::Activate() {}

bool ProductABCDialog::SelectProduct() {
    return false;
}

bool ProductABCDialog::GetSelectedModel(char* buffer, int length) {
    if (buffer != nullptr && length > 0)
        buffer[0] = '\0';
    return false;
}

void ProductABCDialog::Prepare() {}
