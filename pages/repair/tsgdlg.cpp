#include "pages/repair/tsgdlg.h"

TSGDialog::TSGDialog(TPageShell& shell, QWidget* parent) : TLocalDialog(shell, parent, TEMPLATE) {}

TSGDialog::~TSGDialog() = default;

void TSGDialog::Activate() {}

bool TSGDialog::ChooseChart(const char* model) {
    return model != nullptr;
}

void TSGDialog::Start() {}
