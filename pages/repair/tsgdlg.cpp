#include "pages/repair/tsgdlg.h"

TSGDialog::TSGDialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

TSGDialog::~TSGDialog() = default;

void TSGDialog::Activate() {}

bool TSGDialog::ChooseChart(const char* model) {
    return model != nullptr;
}

void TSGDialog::Start() {}
