// Ordering a part from any page: the part information dialog for a part number, with quantity
// "1" and an empty comment, appending the order to the shopping list when the user answers
// Yes. Pages that order call this; the dialog itself is PartsOrder (pages/parts/partsorder.h).
#pragma once

#include <string>

class QWidget;
class TPageShell;

// Runs the part information dialog over owner for partNumber; true when a line was ordered.
bool OrderPart(TPageShell& shell, QWidget* owner, const std::string& partNumber);
