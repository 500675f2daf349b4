#include "pages/parts/prts1dlg.h"

Parts1Dialog::Parts1Dialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

Parts1Dialog::~Parts1Dialog() = default;

void Parts1Dialog::Activate() {}
