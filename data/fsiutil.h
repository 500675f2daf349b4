// Helpers for record texts and search keys: splitting a record's tab-separated text in place,
// a read-only view of the fields of a text that must stay unchanged, and the two search-key
// forms (Pattern for search-index values, Compact for model keys). Text is CP-1252; only
// ASCII letters change case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Splits text into stringsCount fields in place: each tab that ends one of the first
// stringsCount - 1 fields becomes a terminator. pointers[0] is text; missing fields point at
// the text's terminator (empty); tabs after the last field stay in it.
void SplitFields(char** pointers, int stringsCount, char* text);

// The first n fields of a tab-separated text as (start, length) pairs, without changing it.
// Fields that are not there are empty; a null text gives n empty fields.
class TField {
public:
    TField(const char* text, int n);

    int Count() const { return static_cast<int>(m_fields.size()); }
    std::string_view Field(int i) const;
    // Copies min(length of field i, maximum) characters and a terminator into buffer, which
    // holds maximum + 1 bytes; returns the characters copied. Field numbers outside 0 ... n - 1
    // give an empty text.
    std::size_t Get(int i, char* buffer, std::size_t maximum) const;

private:
    const char* m_text;
    std::vector<std::pair<std::size_t, std::size_t>> m_fields;
};

// A search value: upper-cased; with strip, '-', ' ' and '/' dropped; with wrap, enclosed in
// '$' at both ends.
std::string Pattern(std::string_view key, bool strip, bool wrap);

// The first n tab-separated fields of key with the tabs between them (the n-th tab ends the
// result), upper-cased, without '-', ' ' and '/'. n <= 0 gives an empty text.
std::string Compact(std::string_view key, int n);
