// The description of a code in a table of codes (part categories, key-component classes):
// field 0 is the code, fields 1 onwards its description by language, field 1 standing in for a
// language without one. Empty when the code is empty or not in the table. The cursor is left on
// the code's record; it must be another cursor than the one whose record holds the code.
#pragma once

#include <string>
#include <string_view>

template <class Cursor>
std::string CodeDescription(Cursor& codes, std::string_view code, int language) {
    if (code.empty())
        return {};
    const std::string key(code);
    if (!codes.SeekExact(key.c_str()) || !codes.Next())
        return {};
    return codes.TextOr(1 + language, 1);
}
