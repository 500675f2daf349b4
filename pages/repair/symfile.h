// The symptom codes as an outline for the table-of-contents viewer: TSymFile reads the whole
// symptom code table once for the entries' level bytes and keeps their shown state; an entry's
// text and code are read from its record when asked. The table must outlive the outline.
// User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "data/database.h"
#include "docs/tocfile.h"
#include "ui/tocfile.h"

#include <cstdint>
#include <string>
#include <vector>

// The outline level byte of a symptom code record: its first byte plus 127, modulo 256
// (0x81 is a top-level group, 0x82 the level below, 0x01 a top-level page).
std::uint8_t SymptomLevelByte(std::uint8_t firstByte);

class TSymFile : public ui::TTOCFileBase {
public:
    // The whole table, descriptions in language (the first description when that one is empty).
    TSymFile(TableSymcodes& table, int language);

    // "code-description", cut to size - 1 characters.
    void Text(int i, char* buffer, int size) override;
    bool IsShown(int i) override { return m_shown.Test(i); }
    void Show(int i) override;
    void Hide(int i) override;
    int ShownCount() override;
    int NextShown(int i) override { return m_shown.Next(i); }
    int PrevShown(int i) override { return m_shown.Prev(i); }
    // REQUIRES: 0 <= i < Length().
    unsigned char& LevelByte(int i) override;

    // The code of entry i (text field 0), whole; empty when the entry does not exist or its
    // record cannot be read.
    std::string Code(int i);

private:
    bool ReadEntry(int i);

    CursorSymcodes m_cursor;
    int m_language;
    std::vector<unsigned char> m_levels;
    docs::TResultSet m_shown;
    int m_shownCount = 0;
    bool m_countStale = true;
};
