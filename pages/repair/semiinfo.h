// Semiconductor details: the information dialog of one semiconductor (dialog 7018) with its
// replacement, its pin layouts and the static warning, opened from the semiconductor guide and
// from the parts pages for a row's semiconductor code.
#pragma once

#include <string>

class QWidget;
class TPageShell;

// Runs the semiconductor information dialog over owner for a semiconductor code; false when
// the code is not in the semiconductor table.
bool ShowSemiconductorDetails(TPageShell& shell, QWidget* owner, const std::string& code);
