#include "pages/parts/prtmsdlg.h"

#include "plat/util.h"

PartsMasterDialog::PartsMasterDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

PartsMasterDialog::~PartsMasterDialog() = default;

void PartsMasterDialog::Activate() {}

void PartsMasterDialog::SetPendingPartNumber(const char* partNumber) {
    plat::copyField(m_pendingPart, partNumber != nullptr ? partNumber : "");
}
