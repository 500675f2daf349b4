#include "pages/parts/prts2dlg.h"

Parts2Dialog::Parts2Dialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

Parts2Dialog::~Parts2Dialog() = default;

void Parts2Dialog::Activate() {}
