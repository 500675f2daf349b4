#include "pages/repair/srchsis.h"

#include "plat/util.h"

ServiceDialog::ServiceDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

ServiceDialog::~ServiceDialog() = default;

void ServiceDialog::Activate() {}

void ServiceDialog::SearchCurrentModel() {
    m_searchCurrentModel = true;
}

void ServiceDialog::GoToReference(const char* reference) {
    plat::copyField(m_pendingReference, reference != nullptr ? reference : "");
}

void ServiceDialog::RefreshAfterSetup() {}
