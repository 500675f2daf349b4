// The rules of the annotation search without any widget: the summaries of every note sorted by
// title, the title filter and its bit set, the summary rebuilt after a note was modified, and
// where "Go To Topic..." leads: the item key and kind of a note, and the key and page that the
// shell's go to element takes for each kind. The search page (notesearch.h) shows what these
// give; the tests drive them on small stores. Texts are CP-1252. User-interface thread only.
#pragma once

#include "fw/bitvect.h"
#include "notes/notetree.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notesearch {

// How many characters the typed word (or title) takes.
inline constexpr std::size_t TYPED_LIMIT = 254;
// How much of a modified note's title its rebuilt summary keeps.
inline constexpr std::size_t REBUILT_TITLE_LIMIT = 200;
// The highest kind that "Go To Topic..." hands to the shell; the shell beeps for kinds above the
// ones it knows, and nothing happens above this one.
inline constexpr int HIGHEST_DISPATCHED_KIND = 98;

// The filter's form of a text: line feed, vertical tab, carriage return and tab become blanks,
// hyphens are dropped, every other character is put in capitals.
std::string Normalise(std::string_view text);
// Whether the normalised typed text occurs anywhere in the normalised title with one blank
// appended ("p-ower" in "Powerless set"); an empty text matches every title.
bool TitleMatches(std::string_view typed, std::string_view title);

// The summaries sorted by title without regard to case; equal titles keep their order.
std::vector<TLinkRef> SortByTitle(std::vector<TLinkRef> summaries);
// The summary of every note of the store, visited in key order, sorted by title.
std::vector<TLinkRef> LoadSummaries(const TNoteTree& store);

// The bits of the summaries whose titles match typed; a list without summaries has one bit,
// clear, so that it shows nothing.
fw::TDihVect Filter(const std::vector<TLinkRef>& summaries, std::string_view typed);

// The summary of a note after it was modified: rebuilt from its record, the title cut to
// REBUILT_TITLE_LIMIT characters, the note key kept.
TLinkRef Rebuilt(std::string_view noteKey, std::string_view record);

// The item key of a note key: what stands before its last '#', so that an item key that holds
// '#' itself keeps it. A key without '#' is its own item.
std::string ItemKey(std::string_view noteKey);
// The kind of a summary: the decimal number of its kind field; none when the field is not one
// (a note written by hand or damaged), which leads nowhere.
std::optional<int> Kind(const TLinkRef& summary);
// Whether "Go To Topic..." hands a note of kind to the shell.
bool Dispatched(int kind);

// What the shell's go to element opens for an item key of a kind.
struct Topic {
    std::string key;
    int page = 0; // the page of a document, 0 when the key names none
};
// The document kinds (bulletin 0, manual page 6, connection 9) take a page after the last '/'
// of the key ("CONN12/4" opens CONN12 at page 4; no '/' is page 0); every other kind's key is
// taken whole, so that a model "KT-2112/B" stays KT-2112/B.
Topic TopicOf(std::string_view itemKey, int kind);

} // namespace notesearch
