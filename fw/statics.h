// The static controls of the templates (class "Static"): a QLabel set up for its kind (text,
// icon, bitmap, rectangle, frame, etched line). A text keeps its mnemonic marks and shows the
// mnemonic once the dialog gives the label a buddy. CP-1252; user-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "fw/dlgtemplate.h"

class QLabel;

namespace fw {

// Sets label up as the static of item (the dialog makes the label; a page may make its own).
// Without SS_NOPREFIX a text shows without its marks ("&&" as one '&') until it has a buddy.
void configureStatic(QLabel* label, const DlgItemTemplate& item);

// The window text of a static, mnemonic marks included, and setting it.
std::string staticText(const QLabel* label);
void setStaticText(QLabel* label, std::string_view text);

} // namespace fw
