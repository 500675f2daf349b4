// Bounded string helpers for the fixed-width, always terminated text fields of records and
// settings. Every helper writes at most the given number of bytes, terminator included, and
// always terminates a non-empty destination; nothing ever writes past it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Copies src into dst[n]; a source of n or more characters is cut to n - 1.
void copyBounded(char* dst, std::size_t n, std::string_view src);

// Appends src to the terminated text in dst[n], within n.
void appendBounded(char* dst, std::size_t n, std::string_view src);

// Copies src into the fixed field dst[n] and fills the rest of the field with zero bytes.
void copyPadded(char* dst, std::size_t n, std::string_view src);

template <std::size_t N> void copyField(char (&dst)[N], std::string_view src) {
    copyBounded(dst, N, src);
}
template <std::size_t N> void appendField(char (&dst)[N], std::string_view src) {
    appendBounded(dst, N, src);
}
template <std::size_t N> void padField(char (&dst)[N], std::string_view src) {
    copyPadded(dst, N, src);
}

// The text of a fixed field up to its terminator (or the whole width when there is none).
template <std::size_t N> std::string_view fieldText(const char (&field)[N]) {
    std::size_t len = 0;
    while (len < N && field[len] != '\0')
        ++len;
    return std::string_view(field, len);
}

// Joins name to path with a separator, unless path is empty or already ends in '\', '/' or
// ':'. The separator is this platform's '/'.
std::string joinPath(std::string_view path, std::string_view name);

// Joins in place within dst[n].
void joinPathBounded(char* dst, std::size_t n, std::string_view name);

// Field number `index` (0-based) of text split at `separator`; empty when there are fewer.
std::string_view nthField(std::string_view text, char separator, std::size_t index);

// ASCII upper-casing, as the data set's keys use it.
char upperAscii(char c);
std::string upperAscii(std::string_view text);
// Windows-1252 upper-casing: the ASCII letters and the accented letters of the code page
// (\xE0-\xFE but the division sign, \x9A, \x9C, \x9E, \xFF), as titles typed by users hold them.
char upperCp1252(char c);

// Comparison that ignores the case of ASCII letters only.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace plat
