// The static controls of the templates (class "Static"): a QLabel set up from a template item
// for its kind (text, icon, bitmap, filled rectangle, frame, etched line) and its styles. A
// text static keeps its window text with the mnemonic marks; it shows the mnemonic once the
// dialog has given it a buddy, and until then the text without the marks (unless SS_NOPREFIX).
// Texts are CP-1252; pictures come from the application's resources. User-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "fw/dlgtemplate.h"

class QLabel;

namespace fw {

// Sets label up as the static of item (the dialog makes the label; a page may make its own).
void configureStatic(QLabel* label, const DlgItemTemplate& item);

// The window text of a static, mnemonic marks included, and setting it.
std::string staticText(const QLabel* label);
void setStaticText(QLabel* label, std::string_view text);

} // namespace fw
