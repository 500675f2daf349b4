#include "pages/parts/prts2dlg.h"

Parts2Dialog::Parts2Dialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

Parts2Dialog::~Parts2Dialog() = default;

void Parts2Dialog::Activate() {}
