// The rules of the semiconductor replacement guide without any widget: the cells of a
// semiconductor record, the wildcard value of a typed type, which row commands a row allows,
// and what the detail sheet of a semiconductor shows (its type, part number, pin layout and
// static mark, and those of the replacement record that follows it). The guide page
// (semidlg.h) and the detail sheet (semiinfodlg.h) show what these give; the tests drive them
// on small data sets. ReadSemiRow reads the cursor's current record and leaves its position
// alone; ReadDetails and ReadPinLayout use cursors of their own. Texts are CP-1252.
// User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "data/memfile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TDatabase;

namespace semis {

// How much of the type field the position and the wildcard search read.
inline constexpr std::size_t POSITION_TEXT_LIMIT = 255;
inline constexpr std::size_t WILDCARD_TEXT_LIMIT = 252;
// The longest semiconductor key a go to element keeps (the pending key).
inline constexpr std::size_t PENDING_KEY_LENGTH = 31;

// A space and the Windows-1252 right-pointing double angle quotation mark: the lead of a
// replacement row.
inline constexpr const char* REPLACEMENT_LEAD = " \xBB";

// The search index of semiconductor types, by document-type number (TDatabase::IndexName).
inline constexpr int SEMICONDUCTOR_INDEX = 1;

// The columns of the list.
enum Column : int { TYPE = 0, PART_NUMBER = 1, FIGURE = 2, BULLETINS = 3 };

// What the guide uses of a semiconductor record.
struct SemiRow {
    std::string key;               // field 0: the type as searched
    std::string type;              // field 1: the type as displayed
    std::string pinLayout;         // field 2: picture key
    std::string replacementLayout; // field 3: picture key of the replacement's pin layout
    std::string partNumber;        // field 4
    bool staticSensitive = false;  // field 5 not empty
    bool replacement = false;      // flag 0: the replacement of the record before it
    bool bulletins = false;        // flag 1
    bool orderable = false;        // flag 2
};
// The cursor's current record. REQUIRES: a record was read.
SemiRow ReadSemiRow(CursorSemicon& semis);

// The text of a cell of row: " \xBB" and the displayed type on a replacement row, the key
// otherwise; the part number; the pin-layout figure; "*0" (the check mark) with bulletins.
std::string CellText(const SemiRow& row, int column);

// The value of a typed type for the semiconductor index: "$", the text (its first
// WILDCARD_TEXT_LIMIT characters), "$", upper-cased, without '-', blanks and '/'.
std::string WildcardValue(std::string_view text);

// Which row commands are enabled for the highlighted row; none is when no row is highlighted.
struct RowCommands {
    bool details = false;   // the detail sheet of the row's key
    bool bulletins = false; // bulletins and tips of the part number: flag 1
    bool order = false;     // ordering: flag 2 and a part number to order
};
RowCommands EnabledCommands(const SemiRow* highlighted);

// What the detail sheet of a key shows. Nothing is found for a key that is not in the table;
// the replacement parts are empty unless the record after the key's is its replacement.
struct Details {
    bool found = false;
    std::string type;
    std::string partNumber;
    std::string pinLayout; // picture key
    bool staticSensitive = false;
    bool replaced = false;
    std::string replacementType;
    std::string replacementPartNumber;
    std::string replacementLayout; // picture key, from the replaced record's field 3
};
Details ReadDetails(TDatabase& database, const std::string& key);

// The pin-layout picture of a picture key as a file for the bitmap window; none when the key
// is empty, not in the picture table or its picture cannot be read.
std::unique_ptr<tMemFile> ReadPinLayout(TDatabase& database, const std::string& pictureKey);

} // namespace semis
