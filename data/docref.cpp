/*
 * Turns a document key into a file name under a disc's root and into the mask of discs that carry
 * the document. The base class holds the key and the shared table lookup, and each derived kind
 * supplies its folder layout and its table. Disc 0 gives a folder name without a disc number.
 */
#include "data/docref.h"

#include "data/cursors.h"
#include "data/database.h"
#include "plat/util.h"

#include <cstdio>
#include <cstring>

char LanguageLetter(int language) {
    return (language >= 0 && language <= 4) ? LANGUAGE_LETTERS[language] : LANGUAGE_LETTERS[0];
}

TDocRef::TDocRef(std::string_view key) {
    plat::copyField(m_key, key);
}

int16_t TDocRef::MaskFromTable(TableDoc& table) const {
    if (m_key[0] == '\0')
        return 0;
    CursorDoc cursor(table);
    // The seek only positions the cursor; Next has to succeed before CurrentRecord is read.
    // Failure of either counts as not in the table.
    if (!cursor.SeekExact(m_key) || !cursor.Next())
        return 0;
    // The cast keeps the 16 bits but may change the sign: 0xFFFF becomes -1, which also means any
    // disc.
    return static_cast<int16_t>(cursor.CurrentRecord().DiscMask());
}

namespace {

std::string format(const char* fmt, auto... args) {
    char text[300];
    // Longer results are cut to 299 characters and still terminated.
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// The name and extension parts of a page or connection key: characters 1-7, and the rest.
const char* extensionOf(const char* key) {
    // The length test keeps the pointer inside the key. "ABCDEFG01" gives "01", so on disc 3 the
    // page file is "PAGES3\ABCDEFG.01".
    return std::strlen(key) > 7 ? key + 7 : "";
}

} // namespace

std::string TDocRefSb::RelativePath(int disc, int language) const {
    // Key "X1" on disc 2 in language 1 gives "SBF2\X1.PDF".
    if (disc != 0)
        return format("SB%c%d\\%s.PDF", LanguageLetter(language), disc, m_key);
    return format("SB%c\\%s.PDF", LanguageLetter(language), m_key);
}
int16_t TDocRefSb::DiscMask(TDatabase& database) const {
    return MaskFromTable(database.Sb());
}

std::string TDocRefPages::RelativePath(int disc, int /*language*/) const {
    if (disc != 0)
        return format("PAGES%d\\%7.7s.%s", disc, m_key, extensionOf(m_key));
    return format("PAGES\\%7.7s.%s", m_key, extensionOf(m_key));
}
int16_t TDocRefPages::DiscMask(TDatabase& database) const {
    return MaskFromTable(database.Pages());
}

std::string TDocRefSeconn::RelativePath(int disc, int /*language*/) const {
    if (disc != 0)
        return format("SECONN%d\\%7.7s.%s", disc, m_key, extensionOf(m_key));
    return format("SECONN\\%7.7s.%s", m_key, extensionOf(m_key));
}
int16_t TDocRefSeconn::DiscMask(TDatabase& database) const {
    return MaskFromTable(database.Seconn());
}

TDocRefWavepict::TDocRefWavepict(std::string_view name) : TDocRef(name) {
    plat::copyField(m_name, name);
}

std::string TDocRefWavepict::RelativePath(int /*disc*/, int /*language*/) const {
    return format("WAVEPICT\\%s.PDF", m_name);
}
int16_t TDocRefWavepict::DiscMask(TDatabase& /*database*/) const {
    // No table is consulted; as an unsigned mask, -1 has all 16 bits set, the same as ALL_DISCS.
    return -1;
}
