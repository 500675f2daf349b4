// The annotate command (CM_ANNOTATE) as every annotating page offers it: the page publishes the key
// of its current item (notes::SetCurrentKey), raises Annotate from its command handler and answers
// the command's enabler with EnableAnnotate. The enabler is also what lights the annotation
// indicator: it checks the store only when the current key has changed since the last check, so an
// annotated item beeps once, when it becomes current. User-interface thread only.
#pragma once

#include "resources/ids.h"

#include <string_view>

class QWidget;

namespace fw {
class TCommandEnabler;
}

namespace notes {

// The item kinds pages store with their notes; the annotation search page leads back to the
// item by them.
inline constexpr std::string_view KIND_BULLETIN_PAGE = "0";
inline constexpr std::string_view KIND_PRODUCT_SEARCH = "1";
inline constexpr std::string_view KIND_PARTS_CRITERIA = "2";
inline constexpr std::string_view KIND_PARTS_EXPLODED = "3";
inline constexpr std::string_view KIND_PARTS_MASTER = "4";
inline constexpr std::string_view KIND_SEMICONDUCTOR = "5";
inline constexpr std::string_view KIND_MANUAL_PAGE = "6";
inline constexpr std::string_view KIND_SERVICE_DATA = "7";
inline constexpr std::string_view KIND_PRODUCT_INFO = "8";
inline constexpr std::string_view KIND_CONNECTIONS = "9";
inline constexpr std::string_view KIND_TROUBLESHOOTING = "10";

// CM_ANNOTATE: the notes manager for the current item key with the page's kind, owned by
// page; afterwards the next enabler checks the item again. With no current item it beeps.
void Annotate(QWidget* page, std::string_view kind);

// The enabler of CM_ANNOTATE: enabled when the page has a current item. When the current key has
// changed since the last check, the item is checked (notes::CheckCurrentItem, on a read
// connection kept between checks): the indicator shows the result, an annotated item beeps
// (BEEP switch), and the command is checked when the item has notes. A file that cannot be
// opened or read within the check's short wait marks the key as checked all the same, so
// that a locked file is not waited for at every idle moment; the next page or item tries
// again.
void EnableAnnotate(fw::TCommandEnabler& ce, bool hasCurrentItem);

} // namespace notes
