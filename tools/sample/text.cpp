/*
 * Builds the strings the catalogue stores and searches by, plus a text hash; no state outlives a
 * call. The index terms share upper(), so stored text and typed text end up in the same case.
 * wrappedTerm() squeezes separators out, descriptionTerm() keeps their places as '$', and
 * wordTerms() splits the text at them.
 */
#include "tools/sample/text.h"

#include <cstdio>
#include <set>

namespace sample {

std::string format(const char* fmt, ...) {
    char small[512];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own list.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n leaves out the terminator: 511 characters still fit, while 512 take the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        // One byte more for the terminator vsnprintf writes, cut off again below.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, copy);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(copy);
    return out;
}

std::string joinFields(std::initializer_list<std::string_view> fields) {
    std::string out;
    bool first = true;
    for (std::string_view f : fields) {
        if (!first)
            out += '\t';
        out += f;
        first = false;
    }
    return out;
}

std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += '\t';
        out += fields[i];
    }
    return out;
}

static char upper(char c) {
    // Only ASCII letters change ('a' 97 becomes 65); accented bytes pass through.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string compact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '-' || c == ' ' || c == '/')
            continue;
        // "ab-12/c" gives "AB12C".
        out += upper(c);
    }
    return out;
}

std::string wrappedTerm(std::string_view text) {
    return "$" + compact(text) + "$";
}

std::string descriptionTerm(std::string_view text) {
    std::string out = "$";
    for (char c : text) {
        if (c == ' ' || c == '.' || c == '-' || c == ',' || c == '/')
            out += '$';
        else
            out += upper(c);
    }
    out += '$';
    return out;
}

static bool wordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

std::vector<std::string> wordTerms(std::string_view text) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !wordChar(static_cast<unsigned char>(text[i])))
            ++i;
        std::string word;
        while (i < text.size() && wordChar(static_cast<unsigned char>(text[i])))
            word += upper(text[i++]);
        // The set rejects repeats and the vector keeps the order: "Red red-2" gives "$RED$",
        // "$2$".
        if (!word.empty() && seen.insert(word).second)
            out.push_back("$" + word + "$");
    }
    return out;
}

std::string pageText(int page) {
    // 7 gives "007"; 1234 keeps its four digits.
    return format("%03d", page);
}

std::uint64_t hashText(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the hash.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace sample
