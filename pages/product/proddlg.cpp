#include "pages/product/proddlg.h"

ProductDialog::ProductDialog(QWidget* parent, int view)
    : TLocalDialog(parent, TEMPLATE), m_view(view) {}

ProductDialog::~ProductDialog() = default;

void ProductDialog::Activate() {}

void ProductDialog::RefreshDocuments() {}
