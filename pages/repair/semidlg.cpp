#include "pages/repair/semidlg.h"

#include "plat/util.h"

SemiconductorDialog::SemiconductorDialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

SemiconductorDialog::~SemiconductorDialog() = default;

void SemiconductorDialog::Activate() {}

void SemiconductorDialog::GoToSemiconductor(const char* key) {
    plat::copyField(m_pendingKey, key != nullptr ? key : "");
}
