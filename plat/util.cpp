/*
 * Cuts, joins, splits and compares text held in fixed-width char fields and in strings. The
 * bounded writers take a destination with its full width, do nothing for a null pointer or zero
 * width, and otherwise leave a terminator within that width. Appending is a copy into the
 * remaining room, and joining in place is one or two appends. Case folding works byte by byte
 * without the C locale; the comparisons use the ASCII folding.
 */
#include "plat/util.h"

#include <algorithm>
#include <cstring>

namespace plat {

void copyBounded(char* dst, std::size_t n, std::string_view src) {
    if (dst == nullptr || n == 0)
        return;
    // One byte is kept for the terminator: with n = 4, "ABCDE" is stored as "ABC".
    std::size_t len = std::min(src.size(), n - 1);
    if (len > 0) // an empty view may have no data at all
        std::memmove(dst, src.data(), len);
    dst[len] = '\0';
}

void appendBounded(char* dst, std::size_t n, std::string_view src) {
    if (dst == nullptr || n == 0)
        return;
    std::size_t used = ::strnlen(dst, n);
    if (used >= n) { // unterminated field: terminate at its width
        dst[n - 1] = '\0';
        return;
    }
    copyBounded(dst + used, n - used, src);
}

void copyPadded(char* dst, std::size_t n, std::string_view src) {
    if (dst == nullptr || n == 0)
        return;
    std::size_t len = std::min(src.size(), n - 1);
    if (len > 0)
        std::memmove(dst, src.data(), len);
    // len is at most n - 1, so at least one zero is written and nothing of an earlier, longer text
    // stays in the field.
    std::memset(dst + len, 0, n - len);
}

static bool endsWithSeparator(std::string_view path) {
    // An empty path counts as ended: joining "" and "a" must give "a", not "/a" in the root
    // directory.
    if (path.empty())
        return true;
    char last = path.back();
    return last == '\\' || last == '/' || last == ':';
}

std::string joinPath(std::string_view path, std::string_view name) {
    std::string result(path);
    if (!endsWithSeparator(path))
        result += '/';
    result += name;
    return result;
}

void joinPathBounded(char* dst, std::size_t n, std::string_view name) {
    if (dst == nullptr || n == 0)
        return;
    std::string_view path(dst, ::strnlen(dst, n));
    if (!endsWithSeparator(path))
        appendBounded(dst, n, "/");
    appendBounded(dst, n, name);
}

std::string_view nthField(std::string_view text, char separator, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        std::size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos)
            return {};
        // For "a;b;c" and index 2, start goes 0, 2, 4. After a trailing separator start equals the
        // size, which substr accepts and answers with an empty field.
        start = pos + 1;
    }
    std::size_t end = text.find(separator, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = upperAscii(c);
    return result;
}

char upperCp1252(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - ('a' - 'A'));
    // 0xE9 becomes 0xC9, for example; 0xF7 is the division sign and has no capital.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<char>(u - 0x20);
    switch (u) {
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
        return static_cast<char>(u - 0x10);
    case 0xFF: // y diaeresis
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

int compareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        auto ca = static_cast<unsigned char>(upperAscii(a[i]));
        auto cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

} // namespace plat
