/*
 * Holds the logic of the note search as free functions over a vector of summaries. Loading copies
 * the summaries out of the store and sorts them; filtering a list that is not empty then yields
 * one bit per summary at the same index, so the bits fit only the vector they were made from, in
 * that order and size. Typed text and titles go through the same normalising before they are
 * compared. The rest takes a note's key and kind field apart to find the topic it leads to.
 */
#include "pages/notes/notelist.h"

#include "plat/util.h"

#include <algorithm>
#include <charconv>

namespace notesearch {

namespace {

// Titles are compared as unsigned CP-1252 capitals up to the first NUL or the end of the field, so
// a title that fills its field without a NUL is still read within bounds.
bool LessTitle(const TLinkRef& a, const TLinkRef& b) {
    for (std::size_t i = 0; i < sizeof a.title; ++i) {
        auto ca = static_cast<unsigned char>(plat::upperCp1252(a.title[i]));
        auto cb = static_cast<unsigned char>(plat::upperCp1252(b.title[i]));
        if (ca != cb)
            return ca < cb;
        if (ca == 0)
            return false;
    }
    return false;
}

bool IsDocumentKind(int kind) {
    return kind == 0 || kind == 6 || kind == 9;
}

} // namespace

std::string Normalise(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n':
        case '\v':
        case '\r':
        case '\t':
            normal += ' ';
            break;
        case '-':
            break;
        default:
            normal += plat::upperCp1252(c);
            break;
        }
    }
    return normal;
}

namespace {

// Whether the normalised typed text occurs in the title with one blank appended.
bool Holds(std::string_view title, const std::string& wanted) {
    // The added blank lets a typed "set " match a title that ends in "set".
    return (Normalise(title) + ' ').find(wanted) != std::string::npos;
}

} // namespace

bool TitleMatches(std::string_view typed, std::string_view title) {
    return Holds(title, Normalise(typed));
}

std::vector<TLinkRef> SortByTitle(std::vector<TLinkRef> summaries) {
    // A stable sort keeps equal titles in the order given, as inserting each after its equals
    // would.
    std::stable_sort(summaries.begin(), summaries.end(), LessTitle);
    return summaries;
}

std::vector<TLinkRef> LoadSummaries(const TNoteTree& store) {
    std::vector<TLinkRef> summaries;
    store.ForEach([&summaries](const TLinkRef& summary) { summaries.push_back(summary); });
    return SortByTitle(std::move(summaries)); // visited in key order
}

fw::TDihVect Filter(const std::vector<TLinkRef>& summaries, std::string_view typed) {
    if (summaries.empty())
        return fw::TDihVect(1, false);
    fw::TDihVect bits(summaries.size(), true);
    std::string wanted = Normalise(typed);
    if (wanted.empty())
        return bits;
    for (std::size_t i = 0; i < summaries.size(); ++i)
        if (!Holds(plat::fieldText(summaries[i].title), wanted))
            bits.SetBit(i, false);
    return bits;
}

TLinkRef Rebuilt(std::string_view noteKey, std::string_view record) {
    TLinkRef summary;
    summary.Fill(noteKey, record);
    if (std::string_view(summary.title).size() > REBUILT_TITLE_LIMIT)
        summary.title[REBUILT_TITLE_LIMIT] = '\0';
    return summary;
}

std::string ItemKey(std::string_view noteKey) {
    std::size_t hash = noteKey.rfind('#');
    return std::string(hash == std::string_view::npos ? noteKey : noteKey.substr(0, hash));
}

std::optional<int> Kind(const TLinkRef& summary) {
    std::string_view field = plat::fieldText(summary.kind);
    int kind = 0;
    // The whole field has to be the number: "6" gives 6, while "6x", a number too large for int
    // and an empty field give none.
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), kind);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || kind < 0)
        return std::nullopt;
    return kind;
}

bool Dispatched(int kind) {
    return kind >= 0 && kind <= HIGHEST_DISPATCHED_KIND;
}

Topic TopicOf(std::string_view itemKey, int kind) {
    Topic topic{std::string(itemKey), 0};
    if (!IsDocumentKind(kind))
        return topic;
    std::size_t slash = itemKey.rfind('/');
    if (slash == std::string_view::npos)
        return topic;
    std::string_view number = itemKey.substr(slash + 1);
    int page = 0;
    // The result needs no check, since page stays 0 when no number is read: "CONN12/x" gives
    // CONN12 at page 0 and "CONN12/4b" gives page 4. A negative number is turned into 0 below.
    std::from_chars(number.data(), number.data() + number.size(), page);
    topic.key = std::string(itemKey.substr(0, slash));
    topic.page = page > 0 ? page : 0;
    return topic;
}

} // namespace notesearch
