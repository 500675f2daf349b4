/*
 * Narrows a product's parts to the rows matching a criterion and builds their cells and command
 * states. SelectProduct sets the selection and count of both scopes, SetScope chooses the cursor
 * the rest works on, and Search decides which rows are shown. ReadRow then turns a shown row into
 * a cursor row and makes its record current for the functions that read fields. SelectProduct and
 * SetScope leave no rows shown until Search runs again. The texts of the last scanned field may be
 * kept, so that a further search by the same criterion needs no records.
 */
#include "pages/parts/parts1.h"

#include "pages/parts/codes.h"
#include "pages/product/prodinfo.h"

#include <cstdlib>
#include <new>

namespace parts1 {
namespace {

constexpr int READ_AHEAD_CLASSES = 30;
// The read-ahead of a cell never reaches further than this many rows.
constexpr int READ_AHEAD_LIMIT = 200;
// The largest scope whose criterion texts a scan keeps.
constexpr std::uint32_t TEXT_CACHE_LIMIT = 20000;

std::string cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

inline char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The caller must ensure that at + text.size() does not pass the end of field; the length test and
// the loop bound in Matches do so.
bool equalAt(std::string_view field, std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper(field[at + i]) != upper(text[i]))
            return false;
    return true;
}

} // namespace

bool Matches(std::string_view field, std::string_view text, bool prefixOnly) {
    // A text longer than the field cannot be empty, so this gives false. It also keeps the
    // unsigned sizes below within the field.
    if (text.size() > field.size())
        return text.empty();
    if (prefixOnly)
        return equalAt(field, 0, text);
    // The last start tried is the one where text ends with the field: "TOR" in "RESISTOR" is tried
    // at 0 to 5 and found at 5.
    for (std::size_t at = 0; at + text.size() <= field.size(); ++at)
        if (equalAt(field, at, text))
            return true;
    return false;
}

bool IsPrefixOnly(Criterion criterion) {
    return criterion != Criterion::Description;
}

int CriterionField(Scope scope, Criterion criterion) {
    const bool full = scope == Scope::Full;
    switch (criterion) {
    case Criterion::Reference:
        return full ? 3 : -1;
    case Criterion::Description:
        return full ? 5 : 3;
    case Criterion::PartNumber:
        return full ? 4 : 1;
    case Criterion::Classification:
        return full ? -1 : 2;
    }
    return -1;
}

Criterion DefaultCriterion(Scope scope) {
    return scope == Scope::Full ? Criterion::Reference : Criterion::Description;
}

std::string BoardCell(std::string_view board) {
    // atoi stops at the first character that is no digit, so "12A" reads as 12 and gives an empty
    // cell, while "A12" reads as 0 and is kept.
    if (board.size() == 3 && std::atoi(std::string(board).c_str()) != 0)
        return {};
    return std::string(board);
}

std::string ListCodeCell(std::string_view partNumber, std::string_view listKey) {
    std::string_view code;
    // A list key "ABCDEFG01" gives the code "01"; a key of 7 characters or fewer leaves the
    // brackets empty.
    if (listKey.size() > MANUAL_KEY_LENGTH)
        code = listKey.substr(MANUAL_KEY_LENGTH, LIST_CODE_LENGTH);
    return std::string(partNumber) + " [" + std::string(code) + "]";
}

std::string OrderedPartNumber(std::string_view cell) {
    std::string number = cut(cell, ORDER_LIMIT);
    // The blank that ListCodeCell puts before the bracket ends the number: "X123 [01]" orders
    // "X123". The length limit is applied first, so a longer number loses its tail.
    if (std::size_t blank = number.find(' '); blank != std::string::npos)
        number.resize(blank);
    return number;
}

std::vector<Classification> Classifications(TDatabase& database, int language) {
    std::vector<Classification> out;
    CursorKeycode classes(database.Keycode());
    classes.SelectAll();
    classes.SetPosition(0);
    while (classes.ReadAhead(READ_AHEAD_CLASSES, 0))
        out.push_back({classes.TextOr(1 + language, 1), cut(classes.TextField(0), 3)});
    return out;
}

// ---- the row map ----

RowMap::RowMap(std::size_t limit) : m_limit(limit) {}

// Dropping the mapped state as well makes CursorRow return its argument again, which an unfiltered
// list relies on.
void RowMap::Clear() {
    m_rows.clear();
    m_mapped = false;
}

bool RowMap::Append(std::uint32_t cursorRow) {
    if (m_rows.size() >= m_limit)
        return false;
    if (m_rows.size() == m_rows.capacity()) {
        // At least 1, since a full map has already returned. With a limit of 20, the first reserve
        // asks for 17 entries; at 17 entries only 3 are left, so growth continues one entry at a
        // time.
        std::size_t room = m_limit - m_rows.size();
        try {
            m_rows.reserve(m_rows.size() + (room > GROWTH ? GROWTH + 1 : 1));
        } catch (const std::bad_alloc&) {
            // When memory does not allow the larger step, room for just this entry is tried before
            // giving up.
            try {
                m_rows.reserve(m_rows.size() + 1);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
    }
    // The capacity was secured above, so this does not allocate and Append reports lack of memory
    // only through its result.
    m_rows.push_back(cursorRow);
    return true;
}

std::uint32_t RowMap::CursorRow(int row) const {
    if (!m_mapped)
        return static_cast<std::uint32_t>(row);
    // A row outside the map gives the largest 32-bit value instead of reading past the vector.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return std::numeric_limits<std::uint32_t>::max();
    return m_rows[static_cast<std::size_t>(row)];
}

// ---- the scopes and the search ----

TPartsCriteria::TPartsCriteria(TDatabase& database, std::size_t mapLimit)
    : m_database(database), m_full(database.Modplst()), m_keys(database.Replg()),
      m_categories(database.Prtcat()), m_classes(database.Keycode()), m_map(mapLimit) {}

// The two cursors have different types, so f is a generic callable instantiated for both, and the
// scope picks one at run time. Both calls must return the same type, or the deduced return type
// does not compile.
template <class F> decltype(auto) TPartsCriteria::WithCursor(F&& f) {
    if (m_scope == Scope::Full)
        return f(m_full);
    return f(m_keys);
}

void TPartsCriteria::SelectProduct(std::string_view manualRef, std::string_view model) {
    m_map.Clear();
    m_rowCount = 0;
    // The kept texts belong to the previous product's records; left in place, they would give hits
    // at rows of the wrong selection.
    m_texts = {};
    // A reference too short to name a parts list (a product without a service manual) would
    // select every list of the disc.
    m_fullCount = 0;
    if (manualRef.size() >= MANUAL_KEY_LENGTH &&
        m_full.Select(cut(manualRef, MANUAL_KEY_LENGTH).c_str()))
        m_fullCount = m_full.Count();
    // The model key is the whole first key field: KT2112 must not take KT2112S.
    m_keysCount = 0;
    std::string key = prodinfo::ModelKey(model);
    if (!key.empty() && m_keys.SelectPrefix(key.c_str()))
        m_keysCount = m_keys.Count();
}

std::uint32_t TPartsCriteria::ScopeCount(Scope scope) const {
    return scope == Scope::Full ? m_fullCount : m_keysCount;
}

// The kept texts may stay, because they carry their scope and field and Search compares both
// before using them.
void TPartsCriteria::SetScope(Scope scope) {
    m_scope = scope;
    m_map.Clear();
    m_rowCount = 0;
}

bool TPartsCriteria::Search(Criterion criterion, std::string_view text) {
    m_map.Clear();
    m_rowCount = 0;
    const std::uint32_t count = ScopeCount(m_scope);
    const int field = CriterionField(m_scope, criterion);
    // An empty scope or a criterion it does not offer is a successful search with no rows; false
    // is kept for a map that cannot hold the hits.
    if (count == 0 || field < 0)
        return true;
    std::string wanted = cut(text, TEXT_LIMIT);
    // The map stays unmapped here, so shown row n is cursor row n and no record has to be read.
    if (wanted.empty()) {
        m_rowCount = static_cast<int>(count);
        return true;
    }
    const bool prefixOnly = IsPrefixOnly(criterion);
    bool room = true;
    // The texts were collected from position 0, one for each record, so an index into them is also
    // the cursor row to map.
    if (m_texts.scope == m_scope && m_texts.field == field) {
        for (std::size_t row = 0; room && row < m_texts.texts.size(); ++row)
            if (Matches(m_texts.texts[row], wanted, prefixOnly))
                room = m_map.Append(static_cast<std::uint32_t>(row));
    } else {
        // The scan keeps the field's texts of a scope of moderate size: the next search by
        // the same criterion, as the user types on, reads no record again.
        m_texts = {};
        const bool keep = count <= TEXT_CACHE_LIMIT;
        std::vector<std::string> texts;
        if (keep)
            texts.reserve(count);
        const int ahead = m_scope == Scope::Full ? READ_AHEAD_FULL : READ_AHEAD_KEYS;
        // The lambda returns false only when the map is full. A read that ends early also leaves
        // the loop, which is why the number of texts is compared with count before they are kept.
        room = WithCursor([&](auto& cursor) {
            cursor.SetPosition(0);
            while (cursor.ReadAhead(ahead, 0)) {
                const char* text = cursor.TextField(field);
                if (keep)
                    texts.emplace_back(text);
                // CurrentIndex() is one past the record just read: after the first record it is 1,
                // and the row to map is 0.
                if (Matches(text, wanted, prefixOnly) && !m_map.Append(cursor.CurrentIndex() - 1))
                    return false;
            }
            return true;
        });
        // A scan cut short (no room, or a read the engine refused) keeps nothing.
        if (room && keep && texts.size() == count)
            m_texts = {m_scope, field, std::move(texts)};
    }
    // The row count is still 0 from the start of the search, so dropping the partial map leaves
    // nothing shown.
    if (!room) {
        m_map.Clear();
        return false;
    }
    // Needed even without hits: the map must stop passing row numbers through unchanged. With hits
    // at cursor rows 4 and 9, shown row 1 now reads row 9.
    m_map.SetMapped(true);
    m_rowCount = static_cast<int>(m_map.Size());
    return true;
}

bool TPartsCriteria::ReadRow(int row, int ahead) {
    if (row < 0 || row >= m_rowCount)
        return false;
    const std::uint32_t at = CursorRow(row);
    // Mapped rows are not consecutive in the cursor: read them one by one, cached.
    const int batch = m_map.Mapped() ? 0 : std::min(ahead, READ_AHEAD_LIMIT - 1);
    return WithCursor([&](auto& cursor) { return cursor.ReadRow(at, batch, READ_AHEAD_LIMIT); });
}

std::string TPartsCriteria::CategoryDescription(const char* code) {
    return CodeDescription(m_categories, code, m_database.Language());
}

std::string TPartsCriteria::ClassDescription(const char* code) {
    return CodeDescription(m_classes, code, m_database.Language());
}

std::string TPartsCriteria::Cell(int row, int column, int ahead) {
    if (!ReadRow(row, ahead))
        return {};
    const bool full = m_scope == Scope::Full;
    // Category and class descriptions are looked up with cursors of their own, so the row's record
    // stays current while its cell is built.
    std::string text = WithCursor([&](auto& cursor) -> std::string {
        switch (column) {
        case 0:
            return full ? ListCodeCell(cursor.TextField(4), cursor.TextField(0))
                        : std::string(cursor.TextField(1));
        case 1:
            return full ? std::string(cursor.TextField(3)) : ClassDescription(cursor.TextField(2));
        case 2:
            return cursor.TextField(full ? 5 : 3);
        case 3:
            return CategoryDescription(cursor.TextField(7));
        case 4:
            return full ? BoardCell(cursor.TextField(6)) : std::string(cursor.TextField(4));
        case 5:
            // This column and the next show flags 0 and 1, the same ones that Enabled tests for
            // ViewBulletin and Annotate.
            return cursor.Flag(0) ? "*0" : "";
        case 6:
            return cursor.Flag(1) ? "*1" : "";
        default:
            return {};
        }
    });
    return cut(text, TEXT_LIMIT);
}

std::string TPartsCriteria::PartNumber(int row) {
    if (!ReadRow(row))
        return {};
    const int field = CriterionField(m_scope, Criterion::PartNumber);
    return WithCursor([&](auto& cursor) { return cut(cursor.TextField(field), KEY_LIMIT); });
}

std::string TPartsCriteria::SemiconductorCode(int row) {
    if (!ReadRow(row))
        return {};
    return WithCursor([&](auto& cursor) { return cut(cursor.TextField(8), SEMICONDUCTOR_LIMIT); });
}

bool TPartsCriteria::Flag(int row, int flag) {
    if (!ReadRow(row))
        return false;
    return WithCursor([&](auto& cursor) { return cursor.Flag(flag); });
}

bool TPartsCriteria::Enabled(RowCommand command, int row) {
    // This also turns away -1 and rows past the end, so without a readable row no command is
    // enabled, not even Order.
    if (!ReadRow(row))
        return false;
    switch (command) {
    case RowCommand::Order:
        return true;
    case RowCommand::SemiconductorDetails:
        return !SemiconductorCode(row).empty();
    case RowCommand::ViewBulletin:
        return Flag(row, 0);
    case RowCommand::Models:
        return m_scope == Scope::KeyComponents && !PartNumber(row).empty();
    case RowCommand::Annotate:
        return Flag(row, 1);
    }
    return false;
}

} // namespace parts1
