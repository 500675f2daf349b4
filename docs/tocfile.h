// The outline of one service manual, read from the manual table-of-contents table: TTOCFile
// keeps one level byte per entry and the shown state (TResultSet), and reads an entry's text and
// page from its record when asked. Entry i is record First() + i of the table; the records of
// one manual are read with a cursor of the outline's own, so the table must outlive it.
// User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "data/database.h"
#include "ui/tocfile.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace docs {

// The shown state of n entries: bit i in byte i / 8 under mask 0x80 >> (i % 8), all clear at
// first. Stepping skips whole zero bytes.
class TResultSet {
public:
    explicit TResultSet(int n = 0);

    int Size() const { return m_size; }
    bool Test(int i) const;
    // Out-of-range entries are ignored.
    void Set(int i);
    void Clear(int i);
    // The set bits: whole bytes through a table of bit counts, the last byte bit by bit.
    int Count() const;
    // The first set bit after i, or i itself when there is none.
    int Next(int i) const;
    // The last set bit before i (i may be Size()), or i itself when there is none.
    int Prev(int i) const;

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    int m_size;
    std::vector<std::uint8_t> m_bytes;
};

// The name a section code stands for (at most 24 characters), none for any other text.
const char* SectionName(std::string_view code);

// The level byte of an entry made from a record of level recordLevel (1 = top), none when the
// record is not taken: without a filter a top record is a chapter (0) and deeper ones are
// pages of depth level - 1 (bit 7 set); with a filter top records are never taken and the
// depth is level - 2. A damaged level 0 counts as top; depths stop at 15, the byte's four bits.
std::optional<std::uint8_t> EntryLevel(int recordLevel, bool filtered);

class TTOCFile : public ui::TTOCFileBase {
public:
    // The outline of manual key: its records from the first whose key is at or after key, for
    // as long as field 0 is key (compared without regard to case, as the engine's keys are).
    // With a filter only one run of records of that section code is taken: the records before
    // the first taken one are skipped, the first one not taken after it ends the outline.
    TTOCFile(TableMantoc& table, const char* key, const char* filter = nullptr);

    // The entry's title (field 4) or, for a section code, its name; cut to size - 1 characters.
    void Text(int i, char* buffer, int size) override;
    bool IsShown(int i) override { return m_shown.Test(i); }
    void Show(int i) override;
    void Hide(int i) override;
    int ShownCount() override;
    int NextShown(int i) override { return m_shown.Next(i); }
    int PrevShown(int i) override { return m_shown.Prev(i); }
    // REQUIRES: 0 <= i < Length().
    unsigned char& LevelByte(int i) override;

    struct EntryPage {
        int page = 0;  // 1-based, as the record has it
        char mode = 0; // the display mode character, 0 when the record has none
    };
    // The page of entry i; none when the entry does not exist or its record cannot be read.
    std::optional<EntryPage> Page(int i);
    // The last entry whose page is at most page; entry 0 when there is none.
    int EntryForPage(int page);

    std::uint32_t First() const { return m_first; }
    const TResultSet& ShownSet() const { return m_shown; }

private:
    bool ReadEntry(int i);

    CursorMantoc m_cursor;
    std::uint32_t m_first = 0;
    std::vector<unsigned char> m_levels;
    TResultSet m_shown;
    int m_shownCount = 0;
    bool m_countStale = true;
};

} // namespace docs
