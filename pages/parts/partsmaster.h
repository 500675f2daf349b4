// The rules of the spare parts master page without any widget: the search values it gives the
// part-number, category and description indexes, the cells of a parts master record, the part
// number a row orders and which row commands a row allows. The page (prtmsdlg.h) shows what
// these give; the tests drive them on small data sets. Functions that take a cursor read its
// current record (the one last read) and leave its position alone, except the category look-up,
// which moves the category cursor. Texts are CP-1252. User-interface thread only.
#pragma once

#include "data/cursors.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace partsmaster {

// How much of each edit's text the searches read.
inline constexpr std::size_t POSITION_TEXT_LIMIT = 255;
inline constexpr std::size_t WILDCARD_TEXT_LIMIT = 252;
inline constexpr std::size_t DESCRIPTION_TEXT_LIMIT = 62;

// The Windows-1252 right-pointing double angle quotation mark that leads a replacement number.
inline constexpr char REPLACEMENT_MARK = '\xBB';

// The columns of the result list.
enum Column : int { PART_NUMBER = 0, DESCRIPTION = 1, CATEGORY = 2, BULLETINS = 3 };

// The wildcard value of a typed part number for the part-number index: "$", the text (its
// first WILDCARD_TEXT_LIMIT characters), "$", upper-cased, without '-', blanks and '/'.
std::string WildcardValue(std::string_view text);

// The value of a category code for the category index, in the same form.
std::string CategoryValue(std::string_view code);

// A description search: the value for the description index and whether it is an exact
// search (no '*' in it). An empty value means "the whole master".
struct DescriptionQuery {
    std::string value;
    bool exact = false;
};
// Built from the typed text (its first DESCRIPTION_TEXT_LIMIT characters): '*' first when
// wide, else '$'; the text; "$" when exactWords, else "*$"; every blank, '.', '-', ',' and '/'
// made '$', upper-cased.
DescriptionQuery DescriptionValue(std::string_view text, bool exactWords, bool wide);

// What the page uses of a parts master record.
struct PartRow {
    std::string number;        // field 0
    std::string ordered;       // field 1: the replacement, or the part itself
    std::string description;   // field 2
    std::string category;      // field 5: the category code
    std::string semiconductor; // field 6
    bool replacement = false;  // flag 0: the record lists a replacement of the part before it
    bool bulletins = false;    // flag 1
};
// The cursor's current record. REQUIRES: a record was read.
PartRow ReadPartRow(CursorPrtmstr& parts);

// The description of a category code in language (field 1 as the fall-back): an exact look-up
// in the category table; empty when the code is empty or not there.
std::string CategoryDescription(CursorPrtcat& categories, std::string_view code, int language);

// The text of a cell of row; the category column looks the code up in categories.
std::string CellText(const PartRow& row, int column, CursorPrtcat& categories, int language);

// The part number that ordering row orders, and that its notes are kept under: field 1, whole
// (a cut number could name another part).
std::string OrderedPartNumber(const PartRow& row);

// Which row commands are enabled for the highlighted row; none is when no row is highlighted.
struct RowCommands {
    bool order = false;         // part information and ordering
    bool semiconductor = false; // semiconductor details: the record names a semiconductor
    bool bulletins = false;     // bulletins and tips: flag 1
    bool annotate = false;
};
RowCommands EnabledCommands(const PartRow* highlighted);

} // namespace partsmaster
