/*
 * Turns typed criteria into engine searches on a bulletin cursor or into word tests on local tips,
 * and turns the records found into cells, sheets and lists. SearchDataSet leaves its result in the
 * caller's cursor, while SearchLocal returns a bit set and gets the record texts through a
 * callback, so it opens no store itself. Nothing is kept between calls. BulletinLines replaces the
 * selection of the cursor it is given, so a caller must not pass one whose rows are still on show.
 */
#include "pages/repair/service.h"

#include "data/database.h"
#include "data/fsiutil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace service {
namespace {

// TDatabase::IndexName numbers of the criteria, the part numbers and the product table's
// bulletin references.
constexpr std::array<int, CRITERION_COUNT> CRITERION_INDEXES = {8, 9, 12, 10};
constexpr int PART_NUMBER_INDEX = 11;
constexpr int PRODUCT_BULLETIN_INDEX = 7;

// The text of a field for the word test: a leading blank, line breaks and tabs as blanks, no
// hyphens, capitals.
std::string Normalise(std::string_view text) {
    // The leading blank lets the first word match a search text that also starts with a blank. A
    // hyphen vanishes without leaving a blank: "AB-12" becomes " AB12", so it matches a typed
    // "ab12".
    std::string out(1, ' ');
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n' || c == '\v' || c == '\r' || c == '\t')
            out += ' ';
        else if (c != '-')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

bool LessSubject(const TTipRef& a, const TTipRef& b) {
    // Both subjects must end in a zero: the loop stops at the first difference or at the common
    // end. The shorter of "Fan" and "Fan noise" comes first, because its zero is lower than the
    // blank.
    for (std::size_t i = 0;; ++i) {
        // The cast keeps characters above 127 from reaching tolower as negative values, which it
        // does not accept.
        int ca = std::tolower(static_cast<unsigned char>(a.subject[i]));
        int cb = std::tolower(static_cast<unsigned char>(b.subject[i]));
        if (ca != cb)
            return ca < cb;
        // Equal subjects must give false both ways, as the sort needs a strict order.
        if (ca == 0)
            return false;
    }
}

} // namespace

void Criteria::Set(Criterion criterion, std::string_view value) {
    text[criterion] = Cut(value, CRITERION_LIMITS[criterion]);
    // The mark follows the cut text; a caller that has a check box of its own overwrites it
    // afterwards.
    checked[criterion] = !text[criterion].empty();
}

bool Criteria::Active(Criterion criterion) const {
    return checked[criterion] && !text[criterion].empty();
}

SearchValue MakeSearchValue(Criterion criterion, std::string_view typed) {
    std::string value = Cut(typed, CRITERION_LIMITS[criterion]);
    // For a symptom, "310" becomes "31*" and finds the whole group, while "311" stays as it is.
    if (criterion == SYMPTOM && !value.empty() && value.back() == '0')
        value.back() = '*';
    SearchValue result;
    // The star is looked for after the change above, so a symptom group is also searched as
    // inexact.
    result.exact = value.find('*') == std::string::npos;
    result.pattern = Pattern(value, true, true);
    return result;
}

std::string IndexName(TDatabase& database, Criterion criterion) {
    return database.IndexName(CRITERION_INDEXES[criterion]);
}

DataSetResult SearchDataSet(TDatabase& database, CursorSvrep& bulletins, const Criteria& criteria) {
    DataSetResult result;
    bulletins.SelectAll();
    // While this is false a search replaces the selection. It turns true after the first criterion
    // that succeeds, so the later ones search only within what is left.
    bool narrow = false;
    for (int i = 0; i < CRITERION_COUNT; ++i) {
        auto criterion = static_cast<Criterion>(i);
        if (!criteria.Active(criterion))
            continue;
        SearchValue value = MakeSearchValue(criterion, criteria.text[criterion]);
        if (!bulletins.SearchWildcard(IndexName(database, criterion).c_str(), value.pattern.c_str(),
                                      value.exact, narrow)) {
            result.failed = criterion;
            break;
        }
        narrow = true;
    }
    // With no active criterion this counts the whole table, selected at the start.
    result.count = bulletins.Count();
    return result;
}

bool WordMatch(std::string_view typed, std::string_view field) {
    // Typed "supply" becomes " SUPPLY " and must end at a blank, while "sup*" becomes " SUP" and
    // may go on. A lone "*" becomes a single blank, which each normalised field contains.
    std::string t(typed);
    if (!t.empty() && t.back() == '*')
        t.pop_back();
    else
        t += ' ';
    // The blank at the end lets the last word of the field match a whole-word search.
    std::string f = Normalise(field);
    f += ' ';
    return f.find(Normalise(t)) != std::string::npos;
}

std::vector<TTipRef> SortBySubject(std::vector<TTipRef> tips) {
    std::stable_sort(tips.begin(), tips.end(), LessSubject);
    return tips;
}

TipBits SearchLocal(const std::vector<TTipRef>& tips, const Criteria& criteria,
                    const TipFetch& fetch) {
    // All bits start set, so a search without active criteria returns every tip and fetches no
    // record.
    TipBits bits(tips.size(), true);
    bool any = false;
    for (int c = 0; c < CRITERION_COUNT; ++c)
        any = any || criteria.Active(static_cast<Criterion>(c));
    if (!any)
        return bits;
    for (std::size_t i = 0; i < tips.size(); ++i) {
        std::optional<std::string> record = fetch(tips[i].reference);
        if (!record) {
            bits.SetBit(i, false);
            continue;
        }
        TTipRecord tip = TTipRecord::Split(*record);
        std::string text = Cut(tip.text, TIP_TEXT_SEARCHED);
        // The symptom code is cut to what the summary's field can hold, less its terminating zero.
        std::string iris = Cut(tip.iris, sizeof tips[i].iris - 1);
        bool match = true;
        if (criteria.Active(MODEL))
            match = match && WordMatch(criteria.text[MODEL], tip.models);
        if (criteria.Active(REFERENCE))
            match = match && WordMatch(criteria.text[REFERENCE], tips[i].reference);
        // Subject and text are tested apart, so a typed phrase must lie wholly within one of them.
        if (criteria.Active(TEXT))
            match = match && (WordMatch(criteria.text[TEXT], tip.subject) ||
                              WordMatch(criteria.text[TEXT], text));
        if (criteria.Active(SYMPTOM))
            match = match && WordMatch(criteria.text[SYMPTOM], iris);
        bits.SetBit(i, match);
    }
    return bits;
}

std::string BulletinCell(CursorSvrep& bulletins, int language, int column) {
    switch (column) {
    case REFERENCE_COLUMN:
        return bulletins.TextField(0);
    case TITLE_COLUMN:
        // Titles start at field 3, one field for each language: language 2 reads field 5 and falls
        // back to field 3.
        return bulletins.TextOr(3 + language, 3);
    case MODELS_COLUMN:
        return bulletins.Flag(1) ? bulletins.TextField(8) : "";
    default:
        return {};
    }
}

std::string TipCell(const TTipRef& tip, int column) {
    switch (column) {
    case REFERENCE_COLUMN:
        return tip.reference;
    case TITLE_COLUMN:
        return tip.subject;
    case MODELS_COLUMN: {
        std::string_view models(tip.models);
        // Without a line break find_first_of gives npos, and substr then takes the whole text.
        return std::string(models.substr(0, models.find_first_of("\n\r\v")));
    }
    default:
        return {};
    }
}

std::string AnnotationKey(std::string_view reference) {
    std::string key;
    for (char c : reference)
        if (c != ' ' && key.size() < KEY_LENGTH)
            key += c;
    return key;
}

std::string DocumentName(std::string_view field9, std::string_view reference) {
    // With field 9 empty, "AB 12 345" gives "AB12345".
    return Cut(field9.empty() ? AnnotationKey(reference) : std::string(field9), 11);
}

bool DoubleClickViews(bool dataSetMode, std::string_view reference, int disc) {
    // The comparison is unsigned, so accented capitals, which lie above 127, count as above 'A'; a
    // reference that starts with a digit is read instead.
    return dataSetMode && !reference.empty() && static_cast<unsigned char>(reference[0]) >= 'A' &&
           disc != 0;
}

std::string TrimTrailingBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t blanks = 0; // the run of blanks and tabs at the end of out
    for (char c : text) {
        if (c == '\r') {
            // For "ab  \r\n" two blanks are counted, so out shrinks from 4 characters to 2 before
            // the return is added. Blanks before a line feed without a return stay.
            out.resize(out.size() - blanks);
            blanks = 0;
        } else if (c == ' ' || c == '\t') {
            ++blanks;
        } else {
            blanks = 0;
        }
        out += c;
    }
    out.resize(out.size() - blanks);
    return out;
}

Sheet ReadSheet(TDatabase& database, CursorSvrep& bulletins) {
    Sheet sheet;
    int language = database.Language();
    if (auto body = bulletins.ReadText(language))
        sheet.body = TrimTrailingBlanks(std::string_view(
            reinterpret_cast<const char*>(body->Data()), static_cast<std::size_t>(body->Size())));
    sheet.reference = bulletins.TextField(0);
    sheet.subject = bulletins.TextOr(3 + language, 3);
    sheet.date = bulletins.TextField(2);
    sheet.iris = bulletins.TextField(1);

    // The products have a cursor of their own, so listing the models leaves the bulletin cursor on
    // its record.
    CursorSebasic products(database.Sebasic());
    std::string value = Pattern(sheet.reference, true, true);
    if (!products.SearchWildcard(database.IndexName(PRODUCT_BULLETIN_INDEX).c_str(), value.c_str(),
                                 true, false))
        return sheet;
    std::uint32_t count = products.Count();
    products.SetPosition(0);
    for (std::uint32_t i = 0; i < count && i < MODELS_LISTED; ++i) {
        // Each batch is at most 20 records and never reaches past the count: with 45 found, index
        // 40 asks for 5.
        if (!products.ReadAhead(static_cast<int>(std::min<std::uint32_t>(count - i, 20)), 0))
            break;
        sheet.models.push_back(products.TextField(0));
    }
    // Only the names already read are sorted: with more than MODELS_LISTED products, these are the
    // first in cursor order, not the first by name.
    std::sort(sheet.models.begin(), sheet.models.end());
    // The remainder line goes in after the sort so that it stays last; 230 products give 200 names
    // and "... (30)".
    if (count > MODELS_LISTED) {
        char line[40];
        std::snprintf(line, sizeof line, "... (%ld)", static_cast<long>(count - MODELS_LISTED));
        sheet.models.push_back(line);
    }
    return sheet;
}

std::vector<BulletinLine> BulletinLines(TDatabase& database, CursorSvrep& bulletins,
                                        std::string_view partNumber) {
    std::vector<BulletinLine> lines;
    std::string value = Pattern(partNumber, true, true);
    // An empty part number is turned away before the search, which leaves the cursor's selection
    // untouched.
    if (partNumber.empty() ||
        !bulletins.SearchWildcard(database.IndexName(PART_NUMBER_INDEX).c_str(), value.c_str(),
                                  true, false))
        return lines;
    int language = database.Language();
    std::uint32_t count = bulletins.Count();
    bulletins.SetPosition(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!bulletins.ReadAhead(static_cast<int>(std::min<std::uint32_t>(count - i, 20)), 0))
            break;
        // The position is taken before the lines are sorted, so a chosen line still leads to its
        // record in the cursor.
        lines.push_back(
            {std::string(bulletins.TextField(0)) + "\t" + bulletins.TextOr(3 + language, 3), i});
    }
    // Lines with equal text keep their cursor order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const BulletinLine& a, const BulletinLine& b) { return a.text < b.text; });
    return lines;
}

} // namespace service
