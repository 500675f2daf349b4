/*
 * Turns the symptom code table into an outline for a tree viewer. The constructor walks the table
 * once and keeps a level byte per readable record, which fixes the length; text and codes are
 * fetched later by moving the one shared cursor to the entry's record. Entry numbers are therefore
 * record positions.
 */
#include "pages/repair/symfile.h"

#include "plat/check.h"
#include "plat/util.h"

#include <new>

namespace {

constexpr int READ_AHEAD = 30;
constexpr int READ_EXTRA = 10;
constexpr int TEXT_CODE = 0;
constexpr int TEXT_DESCRIPTION = 1;

} // namespace

std::uint8_t SymptomLevelByte(std::uint8_t firstByte) {
    // A first byte of 2 gives 129 (0x81); 130 gives 257, which wraps to 1 (0x01).
    return static_cast<std::uint8_t>((firstByte + 127) % 256);
}

TSymFile::TSymFile(TableSymcodes& table, int language) : m_cursor(table), m_language(language) {
    std::uint32_t n = m_cursor.Count();
    try {
        m_levels.reserve(n);
    } catch (const std::bad_alloc&) {
        // Without memory for the levels the loop reads nothing and the outline stays empty.
        n = 0;
    }
    m_cursor.SetPosition(0);
    // A record that cannot be read ends the outline there: every entry shown has its record.
    for (std::uint32_t i = 0; i < n && m_cursor.ReadAhead(READ_AHEAD, READ_EXTRA); ++i)
        m_levels.push_back(SymptomLevelByte(m_cursor.CurrentRecord().head[0]));
    SetLength(static_cast<int>(m_levels.size()));
    m_shown = docs::TResultSet(Length());
}

// Leaves the cursor on record i, so Text and Code must call it before they take a field.
bool TSymFile::ReadEntry(int i) {
    if (i < 0 || i >= Length())
        return false;
    m_cursor.SetPosition(static_cast<std::uint32_t>(i));
    return m_cursor.Next();
}

void TSymFile::Text(int i, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = '\0';
    if (!ReadEntry(i))
        return;
    // Language 0 uses field 1, language 2 field 3; a language outside the record's fields falls
    // back to the first description.
    int field = TEXT_DESCRIPTION + m_language;
    if (m_language < 0 || field >= TSymcodes::FORMAT::size)
        field = TEXT_DESCRIPTION;
    std::string text =
        std::string(m_cursor.TextField(TEXT_CODE)) + "-" + m_cursor.TextOr(field, TEXT_DESCRIPTION);
    plat::copyBounded(buffer, static_cast<std::size_t>(size), text);
}

std::string TSymFile::Code(int i) {
    if (!ReadEntry(i))
        return {};
    return m_cursor.TextField(TEXT_CODE);
}

void TSymFile::Show(int i) {
    m_shown.Set(i);
    m_countStale = true;
}

void TSymFile::Hide(int i) {
    m_shown.Clear(i);
    m_countStale = true;
}

int TSymFile::ShownCount() {
    if (m_countStale) {
        m_shownCount = m_shown.Count();
        m_countStale = false;
    }
    return m_shownCount;
}

unsigned char& TSymFile::LevelByte(int i) {
    TECORA_ASSERT((i >= 0) && (i < Length()));
    return m_levels[static_cast<std::size_t>(i)];
}
