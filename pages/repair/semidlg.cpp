#include "pages/repair/semidlg.h"

#include "plat/util.h"

SemiconductorDialog::SemiconductorDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

SemiconductorDialog::~SemiconductorDialog() = default;

void SemiconductorDialog::Activate() {}

void SemiconductorDialog::GoToSemiconductor(const char* key) {
    plat::copyField(m_pendingKey, key != nullptr ? key : "");
}
