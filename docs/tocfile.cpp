/*
 * Builds a manual's outline from one unbroken run of table records and answers questions about its
 * entries. The constructor walks the run once, keeping a level byte for each record taken and the
 * index of the first; titles and pages are read again from the table on demand through ReadEntry.
 * Because entry i is found by adding i to that first index, the run may have no gaps. Text, Page
 * and EntryForPage share one cursor, so each positions it before reading. The shown state lives in
 * a bit set, whose count is cached until Show or Hide marks it stale.
 */
#include "docs/tocfile.h"

#include "plat/check.h"
#include "plat/util.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace docs {

namespace {

// Built at compile time by adding up the low bits as the value is shifted right: 5 is binary 101
// and gives 2.
constexpr std::array<std::uint8_t, 256> BIT_COUNTS = [] {
    std::array<std::uint8_t, 256> counts{};
    for (int b = 0; b < 256; ++b)
        for (int v = b; v != 0; v >>= 1)
            counts[static_cast<std::size_t>(b)] =
                static_cast<std::uint8_t>(counts[static_cast<std::size_t>(b)] + (v & 1));
    return counts;
}();

// The highest bit comes first: entry 10 is in byte 1 under mask 0x80 >> 2, which is 0x20.
constexpr std::uint8_t mask(int i) {
    return static_cast<std::uint8_t>(0x80u >> (i % 8));
}

struct Section {
    const char* code;
    const char* name;
};

const Section SECTIONS[] = {
    {"FRP", "Front Page"},
    {"SVC", "Service Notes"},
    {"OPE", "Operating Instructions"},
    {"DES", "Circuit Description"},
    {"DIS", "Disassembly"},
    {"INT", "Internal Views"},
    {"LOC", "Circuit Board Location"},
    {"WIR", "Wiring Diagrams"},
    {"BLK", "Block Diagrams"},
    {"LSI", "LSI Pin Function Tables"},
    {"SYS", "System Control Tables"},
    {"PIN", "Semiconductor Pin Layout"},
    {"SBL", "Semiconductor Block Diag"},
    {"WAV", "Waveforms"},
    {"ADJ", "Adjustment - general"},
    {"SAD", "Set-up Adjustment"},
    {"MAD", "Mechanical Adjustment"},
    {"CAD", "Camera Adjustment"},
    {"VAD", "VTR Electrical Adjustmen"},
    {"MCB", "MCB Layouts"},
    {"CCT", "Circuit Diagrams"},
    {"EXP", "Exploded Views"},
    {"MEC", "Mechanical Parts Lists"},
    {"ELE", "Electrical Parts Lists"},
    {"HWR", "Hardware List"},
    {"TEM", "Templates"},
    {"CCA", "Circuit Adjustment"},
    {"INF", "General Information"},
};

// The depth a level byte can hold.
constexpr int MAX_DEPTH = 0x0F;
constexpr std::uint8_t CHOOSABLE = 0x80;

// The reads of the outline: the window a list control reads ahead, and the spare cache entries.
constexpr int READ_AHEAD = 30;
constexpr int READ_EXTRA = 10;

constexpr int TEXT_KEY = 0;
constexpr int TEXT_PAGE = 1;
constexpr int TEXT_MODE = 2;
constexpr int TEXT_SECTION = 3;
constexpr int TEXT_TITLE = 4;

int pageNumber(const char* text) {
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

} // namespace

// A negative n counts as 0, and the byte count is rounded up: 9 entries need 2 bytes. m_bytes is
// sized from m_size, so m_size must stay declared before it.
TResultSet::TResultSet(int n)
    : m_size(std::max(n, 0)), m_bytes(static_cast<std::size_t>((m_size + 7) / 8), 0) {}

bool TResultSet::Test(int i) const {
    return i >= 0 && i < m_size && (m_bytes[static_cast<std::size_t>(i / 8)] & mask(i)) != 0;
}

void TResultSet::Set(int i) {
    if (i >= 0 && i < m_size)
        m_bytes[static_cast<std::size_t>(i / 8)] |= mask(i);
}

void TResultSet::Clear(int i) {
    if (i >= 0 && i < m_size)
        m_bytes[static_cast<std::size_t>(i / 8)] &= static_cast<std::uint8_t>(~mask(i));
}

int TResultSet::Count() const {
    int whole = m_size / 8;
    int count = 0;
    for (int b = 0; b < whole; ++b)
        count += BIT_COUNTS[m_bytes[static_cast<std::size_t>(b)]];
    // With 19 entries, two bytes go through the table and bits 16 to 18 are tested singly.
    for (int i = whole * 8; i < m_size; ++i)
        count += Test(i) ? 1 : 0;
    return count;
}

// An i of -1 starts the search at entry 0. Since i itself comes back when nothing follows, a
// caller stepping through the set must stop when the result equals its argument.
int TResultSet::Next(int i) const {
    int j = std::max(i + 1, 0);
    while (j < m_size) {
        if (j % 8 == 0 && m_bytes[static_cast<std::size_t>(j / 8)] == 0) {
            j += 8;
            continue;
        }
        if (Test(j))
            return j;
        ++j;
    }
    return i;
}

int TResultSet::Prev(int i) const {
    int j = std::min(i, m_size) - 1;
    while (j >= 0) {
        // Going down, a whole byte can be skipped only from its last bit, index 7, 15 and so on; a
        // skip from byte 0 gives -1 and ends the loop.
        if (j % 8 == 7 && m_bytes[static_cast<std::size_t>(j / 8)] == 0) {
            j -= 8;
            continue;
        }
        if (Test(j))
            return j;
        --j;
    }
    return i;
}

// The match is exact, case included, and the result points to static text that the caller must not
// free.
const char* SectionName(std::string_view code) {
    for (const Section& s : SECTIONS)
        if (code == s.code)
            return s.name;
    return nullptr;
}

std::optional<std::uint8_t> EntryLevel(int recordLevel, bool filtered) {
    if (filtered && recordLevel <= 1)
        return std::nullopt;
    if (recordLevel <= 1)
        return std::uint8_t{0};
    // A record of level 3 gives depth 2 and byte 0x82 unfiltered, but depth 1 and 0x81 filtered. A
    // filtered level 2 gives 0x80, which still differs from a chapter's 0.
    int depth = std::min(recordLevel - (filtered ? 2 : 1), MAX_DEPTH);
    return static_cast<std::uint8_t>(CHOOSABLE | depth);
}

TTOCFile::TTOCFile(TableMantoc& table, const char* key, const char* filter) : m_cursor(table) {
    m_levels.reserve(256);
    if (key == nullptr || !m_cursor.Seek(key))
        return;
    m_first = m_cursor.CurrentIndex();
    while (m_cursor.ReadAhead(READ_AHEAD, READ_EXTRA)) {
        if (!plat::equalsNoCase(m_cursor.TextField(TEXT_KEY), key))
            break;
        std::optional<std::uint8_t> level;
        // Without a filter, every record of the manual is taken, as EntryLevel then always gives a
        // level.
        if (filter == nullptr || std::strcmp(m_cursor.TextField(TEXT_SECTION), filter) == 0)
            level = EntryLevel(m_cursor.CurrentRecord().head[0], filter != nullptr);
        if (level) {
            try {
                m_levels.push_back(*level);
            } catch (const std::bad_alloc&) {
                break; // an outline as long as memory allows
            }
        } else if (!m_levels.empty()) {
            break;
        } else {
            // Skipped records move the start along: if the manual begins at record 100 and the
            // first match is 103, m_first ends at 103 and is entry 0.
            ++m_first;
        }
    }
    SetLength(static_cast<int>(m_levels.size()));
    m_shown = TResultSet(Length());
}

bool TTOCFile::ReadEntry(int i) {
    if (i < 0 || i >= Length())
        return false;
    m_cursor.SetPosition(m_first + static_cast<std::uint32_t>(i));
    return m_cursor.Next();
}

void TTOCFile::Text(int i, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // Emptied first, so that a failed read leaves an empty string rather than old contents.
    buffer[0] = '\0';
    if (!ReadEntry(i))
        return;
    const char* title = m_cursor.TextField(TEXT_TITLE);
    // A three-character title that is no known code is shown as it stands.
    const char* name = std::strlen(title) == 3 ? SectionName(title) : nullptr;
    plat::copyBounded(buffer, static_cast<std::size_t>(size), name != nullptr ? name : title);
}

void TTOCFile::Show(int i) {
    m_shown.Set(i);
    m_countStale = true;
}

void TTOCFile::Hide(int i) {
    m_shown.Clear(i);
    m_countStale = true;
}

int TTOCFile::ShownCount() {
    if (m_countStale) {
        m_shownCount = m_shown.Count();
        m_countStale = false;
    }
    return m_shownCount;
}

// The reference stays valid while the outline lives, because m_levels grows only in the
// constructor.
unsigned char& TTOCFile::LevelByte(int i) {
    TECORA_ASSERT((i >= 0) && (i < Length()));
    return m_levels[static_cast<std::size_t>(i)];
}

std::optional<TTOCFile::EntryPage> TTOCFile::Page(int i) {
    if (!ReadEntry(i))
        return std::nullopt;
    return EntryPage{pageNumber(m_cursor.TextField(TEXT_PAGE)), m_cursor.TextField(TEXT_MODE)[0]};
}

int TTOCFile::EntryForPage(int page) {
    int found = 0;
    if (Length() == 0)
        return found;
    m_cursor.SetPosition(m_first);
    // The scan does not stop at the first larger page, since pages need not ascend: with pages 1,
    // 5, 3, 9 and page 4 the result is entry 2. A failed read ends it with the best entry so far.
    for (int i = 0; i < Length() && m_cursor.ReadAhead(READ_AHEAD, READ_EXTRA); ++i)
        if (pageNumber(m_cursor.TextField(TEXT_PAGE)) <= page)
            found = i;
    return found;
}

} // namespace docs
