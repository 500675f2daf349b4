// The rules of the parts-by-criteria page, without any widget: the two scopes of a product (the
// full parts list of its service manual, the key components of its model), the criterion search
// that narrows a scope to a row map, the seven cells of a row, the part number a row orders and
// which row commands a row allows. The page (prts1dlg.h) shows what these give; tests drive them
// on small data sets. TPartsCriteria owns its two cursors on the tables of the database it is
// made with, which must outlive it. Texts are CP-1252. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "data/database.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace parts1 {

enum class Scope { Full, KeyComponents };
enum class Criterion { Reference, Description, PartNumber, Classification };

inline constexpr int COLUMNS = 7;
// Read-ahead of the criterion scan over each scope.
inline constexpr int READ_AHEAD_FULL = 100;
inline constexpr int READ_AHEAD_KEYS = 30;
// The full parts list is filed under the first characters of the service-manual reference;
// the list code follows them in the same key field.
inline constexpr std::size_t MANUAL_KEY_LENGTH = 7;
inline constexpr std::size_t LIST_CODE_LENGTH = 2;
// The longest search text, the part number a row orders, the annotation key of a row.
inline constexpr std::size_t TEXT_LIMIT = 255;
inline constexpr std::size_t ORDER_LIMIT = 15;
inline constexpr std::size_t KEY_LIMIT = 31;
inline constexpr std::size_t SEMICONDUCTOR_LIMIT = 79;
// The classification code carried as the combo's item data.
inline constexpr std::size_t CLASS_CODE_LENGTH = 3;

// Whether text occurs in field, ASCII letters compared without regard to case: only at its
// start with prefixOnly, else anywhere. An empty text occurs in every field; a text longer
// than the field occurs nowhere.
bool Matches(std::string_view field, std::string_view text, bool prefixOnly);
// Every criterion but the description word matches at the start of its field.
bool IsPrefixOnly(Criterion criterion);
// The record field a criterion reads in a scope; -1 where the scope does not offer it.
int CriterionField(Scope scope, Criterion criterion);
// What entering a scope searches by: the reference for the full list, else the description.
Criterion DefaultCriterion(Scope scope);

// The board cell: empty when the board is exactly 3 characters long and reads as a non-zero
// number ("012"), else the board as it is ("000", "12").
std::string BoardCell(std::string_view board);
// The part-number cell of the full list: "%s [%2.2s]" of the part number and the two
// characters after the manual reference in the list key (empty when the key has none).
std::string ListCodeCell(std::string_view partNumber, std::string_view listKey);
// The part number a row orders: its part-number cell, at most ORDER_LIMIT characters, up to
// its first blank.
std::string OrderedPartNumber(std::string_view cell);

// The classifications in table order: description (language-dependent, with fall-back) and
// code (the first CLASS_CODE_LENGTH characters of field 0).
struct Classification {
    std::string description;
    std::string code;
};
std::vector<Classification> Classifications(TDatabase& database, int language);

// Maps the shown rows to rows of the scope's cursor while mapped; unmapped, row n is cursor row
// n. The map grows by 16 entries beyond the needed one when it can, else by one; it never holds
// more than limit entries (the memory there is, by default).
class RowMap {
public:
    static constexpr std::size_t GROWTH = 16;
    explicit RowMap(std::size_t limit = std::numeric_limits<std::size_t>::max());

    void Clear();
    // Appends a cursor row; false when the map cannot grow.
    bool Append(std::uint32_t cursorRow);
    void SetMapped(bool mapped) { m_mapped = mapped; }
    bool Mapped() const { return m_mapped; }
    std::size_t Size() const { return m_rows.size(); }
    std::uint32_t CursorRow(int row) const;

private:
    std::vector<std::uint32_t> m_rows;
    std::size_t m_limit;
    bool m_mapped = false;
};

// The row commands, whose enabling depends on the highlighted row.
enum class RowCommand { Order, SemiconductorDetails, ViewBulletin, Models, Annotate };

class TPartsCriteria {
public:
    // mapLimit bounds the row map (see RowMap).
    explicit TPartsCriteria(TDatabase& database,
                            std::size_t mapLimit = std::numeric_limits<std::size_t>::max());
    TPartsCriteria(const TPartsCriteria&) = delete;
    TPartsCriteria& operator=(const TPartsCriteria&) = delete;

    // Selects the scopes of a product: the full parts list filed under the first
    // MANUAL_KEY_LENGTH characters of manualRef (none when the reference is shorter), and the
    // key components whose model key is exactly the model's. Clears the row map.
    void SelectProduct(std::string_view manualRef, std::string_view model);
    std::uint32_t ScopeCount(Scope scope) const;

    void SetScope(Scope scope);
    Scope GetScope() const { return m_scope; }

    // Searches the scope by criterion for text (cut to TEXT_LIMIT): an empty text shows the
    // whole scope; otherwise the rows whose criterion field matches. A criterion the scope
    // does not offer shows nothing. False, with no rows shown, when the row map cannot hold
    // the hits: a partial or unfiltered list is never passed off as the result.
    bool Search(Criterion criterion, std::string_view text);
    int RowCount() const { return m_rowCount; }
    const RowMap& Map() const { return m_map; }
    std::uint32_t CursorRow(int row) const { return m_map.CursorRow(row); }

    // Reads shown row into the scope's cursor, with ahead more rows when not cached.
    bool ReadRow(int row, int ahead = 0);
    // The cell of row and column (0 to COLUMNS - 1); empty when the row cannot be read.
    std::string Cell(int row, int column, int ahead = 0);
    // The part number of row (full list field 4, key components field 1), at most KEY_LIMIT
    // characters: the annotation key and the bulletins' part number.
    std::string PartNumber(int row);
    std::string OrderNumber(int row) { return OrderedPartNumber(Cell(row, 0)); }
    std::string SemiconductorCode(int row);
    bool Flag(int row, int flag);

    // Whether a command may run on row (-1: none highlighted).
    bool Enabled(RowCommand command, int row);

    CursorModplst& FullCursor() { return m_full; }
    CursorReplg& KeyCursor() { return m_keys; }

private:
    template <class F> decltype(auto) WithCursor(F&& f);
    std::string CategoryDescription(const char* code);
    std::string ClassDescription(const char* code);

    // The criterion field of every record of a scope, as the last scan read them.
    struct FieldTexts {
        Scope scope = Scope::Full;
        int field = -1;
        std::vector<std::string> texts;
    };

    TDatabase& m_database;
    CursorModplst m_full;
    CursorReplg m_keys;
    CursorPrtcat m_categories;
    CursorKeycode m_classes;
    std::uint32_t m_fullCount = 0;
    std::uint32_t m_keysCount = 0;
    Scope m_scope = Scope::Full;
    RowMap m_map;
    int m_rowCount = 0;
    FieldTexts m_texts;
};

} // namespace parts1
