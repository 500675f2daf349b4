#include "pages/parts/prts1dlg.h"

Parts1Dialog::Parts1Dialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

Parts1Dialog::~Parts1Dialog() = default;

void Parts1Dialog::Activate() {}
