// Text helpers of the sample catalogue: record texts (fields joined by tabs), the key
// forms the pages search with, and the search-index terms of each index kind. Text is
// CP-1252 bytes in std::string, as everywhere in the program.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Fields joined with tabs: the text part of a record.
std::string joinFields(std::initializer_list<std::string_view> fields);
std::string joinFields(const std::vector<std::string>& fields);

// Upper-cased, without '-', ' ' and '/': the compact key form (model keys, part numbers).
std::string compact(std::string_view text);

// "$" + compact + "$": the term of the model, part number, semiconductor, reference and
// symptom indexes.
std::string wrappedTerm(std::string_view text);

// The description index term: the whole text upper-cased, every blank . - , / turned into
// '$', wrapped in '$' ("POWER CORD, 2M" gives "$POWER$CORD$$2M$").
std::string descriptionTerm(std::string_view text);

// The distinct words of a text (runs of letters and digits), upper-cased, each as "$WORD$",
// in order of first appearance.
std::vector<std::string> wordTerms(std::string_view text);

// Page numbers in the table of contents and the parts lists: three digits, so that the
// records of one manual sort by page.
std::string pageText(int page);

// A hash of a text that is the same on every machine (FNV-1a), for seeding drawings.
std::uint64_t hashText(std::string_view text);

} // namespace sample
