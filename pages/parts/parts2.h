// The rules of the exploded-views page, without any widget: which entries of a manual's table of
// contents are exploded views and how the combo names them, the parts of a view, the jump to a
// reference, the cells of a part, the part number a row orders and which row commands a row
// allows, and, for the live drawing, which words of the drawing are a part's reference. The
// functions work on the cursors they are given (they move them; a record read stays the
// cursor's current record). Texts are CP-1252. User-interface thread only.
#pragma once

#include "data/cursors.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace parts2 {

// The service-manual reference is the first characters of every entry key of its manual.
inline constexpr std::size_t MANUAL_KEY_LENGTH = 7;
// The entries offered as views: their type and their level in the outline.
inline constexpr std::string_view VIEW_TYPE = "EXP";
inline constexpr int VIEW_LEVEL = 2;
// Reads of the table of contents and of the view's parts go this many records ahead.
inline constexpr int READ_AHEAD = 30;
// Texts taken from the controls and from records.
inline constexpr std::size_t TITLE_LIMIT = 255;
inline constexpr std::size_t REFERENCE_LIMIT = 255;
inline constexpr std::size_t ORDER_NUMBER_LIMIT = 15;
inline constexpr std::size_t ANNOTATION_KEY_LIMIT = 31;
inline constexpr std::size_t SEMICONDUCTOR_LIMIT = 79;
inline constexpr std::size_t CELL_LIMIT = 255;

// Fields of the records.
inline constexpr int TOC_KEY = 0, TOC_PAGE = 1, TOC_TYPE = 3, TOC_TITLE = 4;
inline constexpr int PART_REFERENCE = 3, PART_NUMBER = 4, PART_DESCRIPTION = 5, PART_CATEGORY = 7,
                     PART_SEMICONDUCTOR = 8;
inline constexpr int FLAG_BULLETINS = 0, FLAG_PM = 1;

// The list's columns.
enum Column { COL_PART_NUMBER, COL_REFERENCE, COL_DESCRIPTION, COL_CATEGORY, COL_SB, COL_PM };
inline constexpr int COLUMN_COUNT = 6;

// A view as the combo offers it: its text and its row in the table of contents.
struct ViewChoice {
    std::string text;
    std::uint32_t tocRow = 0;
};

// The exploded views of the manual whose reference begins manualRef (its first 7 characters):
// the level-2 entries of type "EXP" in reading order, each its title followed, when the entry
// key is longer than the manual's key, by " [%2.2s]" of the characters after it. An empty
// reference has no manual and no view.
std::vector<ViewChoice> ViewList(CursorMantoc& toc, std::string_view manualRef);

// Where a view is: its entry key (a page-document reference) and its page number as the
// table of contents writes it, and the 0-based page index the viewer shows.
struct ViewPlace {
    std::string entryKey;
    std::string pageText;
    int pageIndex = 0;
};
// The place of the view at row of the table of contents; false when the row cannot be read.
bool ReadView(CursorMantoc& toc, std::uint32_t row, ViewPlace& place);

// Selects on parts exactly the parts of view: the records whose first two fields are the entry
// key and the page number (page 1 does not take pages 10-19). The number of the view's rows:
// 0 also when the engine could not select them (the cursor's selection is then not the view's).
std::uint32_t SelectViewParts(CursorModplst& parts, const ViewPlace& view);

// The first of the view's rows (the first rows of the selection) whose reference begins with
// text, ignoring ASCII case; an empty text gives row 0; -1 when nothing matches or there is no
// row.
int JumpRow(CursorModplst& parts, std::uint32_t rows, std::string_view text);

// Reads row of the selection into the cursor's current record (ahead more rows with it when
// they are not cached); false when there is no such row.
bool ReadRow(CursorModplst& parts, int row, int ahead = 0);

// The cell text of column for the current record of parts (at most 255 characters):
// part number, reference, description, the category's description in language (empty when
// the category table lacks it), and "*0" / "*1" check marks for bulletins and the PM mark.
std::string CellText(CursorModplst& parts, CursorPrtcat& categories, int column, int language);

// The part number that ordering from a row takes: its part-number cell, at most 15 characters.
std::string OrderNumber(std::string_view partNumberCell);
// The annotation key of the current record: its part number, at most 31 characters.
std::string AnnotationKey(CursorModplst& parts);

// Which row commands the highlighted row allows; none without a highlighted row.
struct RowCommands {
    bool order = false;         // any highlighted row
    bool semiconductor = false; // the part has a semiconductor code
    bool bulletin = false;      // bulletins name the part
    bool annotate = false;      // the PM mark
};
RowCommands Commands(CursorModplst& parts, int row);

// References compared as the drawing and the list may write them: ASCII letters in upper case.
std::string ReferenceKey(std::string_view text);
// For every reference of the view's rows (by ReferenceKey), its first row.
std::map<std::string, int> ReferenceRows(CursorModplst& parts, std::uint32_t rows);
// The words of a drawing by ReferenceKey: the indexes of every occurrence of each word. A word
// between two "-" is the page number of the footer ("- 17 -"), not a reference of the drawing.
std::map<std::string, std::vector<int>> WordIndex(const std::vector<std::string>& words);

} // namespace parts2
