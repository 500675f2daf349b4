/*
 * Cuts tab-separated record text into fields and normalises search keys. SplitFields writes
 * terminators into the caller's text, while TField records only offsets and leaves it unchanged.
 * Both hand out pointers into that text, so it must outlive them.
 */
#include "data/fsiutil.h"

#include "plat/check.h"
#include "plat/util.h"

#include <algorithm>
#include <cstring>

void SplitFields(char** pointers, int stringsCount, char* text) {
    TECORA_ASSERT(stringsCount > 0);
    pointers[0] = text;
    int found = 1;
    char* p = text;
    // With two fields, "A\tB\tC" becomes "A" and "B\tC": the scan stops once the last pointer is
    // set.
    while (found < stringsCount && *p != '\0') {
        if (*p == '\t') {
            *p = '\0';
            pointers[found++] = p + 1;
        }
        ++p;
    }
    if (found < stringsCount) {
        // Reaching this point with fields missing means the loop stopped at the terminator, so end
        // is that terminator and each missing field is empty.
        char* end = p + std::strlen(p);
        while (found < stringsCount)
            pointers[found++] = end;
    }
}

TField::TField(const char* text, int n) : m_text(text) {
    if (n <= 0)
        return;
    m_fields.assign(static_cast<std::size_t>(n), {0, 0});
    if (text == nullptr)
        return;
    std::size_t pos = 0;
    // "AB\t\tC" with n = 4 gives (0,2), (3,0), (4,1), and the last pair keeps its initial (0,0).
    for (int i = 0; i < n; ++i) {
        std::size_t start = pos;
        while (text[pos] != '\0' && text[pos] != '\t')
            ++pos;
        m_fields[static_cast<std::size_t>(i)] = {start, pos - start};
        // Leaves before the step past the tab, which would otherwise run beyond the terminator.
        if (text[pos] == '\0')
            break;
        ++pos; // past the tab
    }
}

std::string_view TField::Field(int i) const {
    if (i < 0 || i >= Count() || m_text == nullptr)
        return {};
    const auto& f = m_fields[static_cast<std::size_t>(i)];
    return std::string_view(m_text + f.first, f.second);
}

std::size_t TField::Get(int i, char* buffer, std::size_t maximum) const {
    std::string_view field = Field(i);
    std::size_t n = std::min(field.size(), maximum);
    if (n > 0) // an empty field may have no text behind it
        std::memcpy(buffer, field.data(), n);
    // When the field is cut, n equals maximum, so this writes the last of the maximum + 1 bytes.
    buffer[n] = '\0';
    return n;
}

namespace {
bool isStripped(char c) {
    return c == '-' || c == ' ' || c == '/';
}
} // namespace

std::string Pattern(std::string_view key, bool strip, bool wrap) {
    std::string out;
    out.reserve(key.size() + 2);
    if (wrap)
        out += '$';
    for (char c : key) {
        // "ab-12" with strip and wrap gives "$AB12$"; the '$' marks are added outside this loop
        // and are not filtered.
        if (strip && isStripped(c))
            continue;
        out += plat::upperAscii(c);
    }
    if (wrap)
        out += '$';
    return out;
}

std::string Compact(std::string_view key, int n) {
    std::string out;
    if (n <= 0)
        return out;
    int tabs = 0;
    for (char c : key) {
        // The counter advances only on a tab. "ab-1\tc\td" with n = 2 gives "AB1\tC", and a key
        // with fewer than n tabs is used to its end.
        if (c == '\t' && ++tabs == n)
            break;
        if (isStripped(c))
            continue;
        out += plat::upperAscii(c);
    }
    return out;
}
