// The rules of the service data search without any widget: the search values of the four
// criteria and the data-set search that narrows the bulletin cursor criterion by criterion, the
// word test and the bit set of the local tips that match, the cells of a result row, whether a
// double click views or reads a row, and what the bulletin sheet and the bulletin list of a part
// number show. The search page (srchsis.h), the bulletin sheet and the bulletin list
// (bulletins.h) show what these give; the tests drive them on small data sets. Texts are
// CP-1252. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "fw/bitvect.h"
#include "notes/tiptree.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDatabase;

namespace service {

// The criteria in the order the search applies them.
enum Criterion : int { MODEL = 0, REFERENCE = 1, TEXT = 2, SYMPTOM = 3, CRITERION_COUNT = 4 };

// How many characters each criterion's edit takes.
inline constexpr std::array<std::size_t, CRITERION_COUNT> CRITERION_LIMITS = {14, 14, 126, 3};
// How much of a tip's text the local text criterion reads.
inline constexpr std::size_t TIP_TEXT_SEARCHED = 512;
// The longest pending reference and annotation key.
inline constexpr std::size_t KEY_LENGTH = 31;
// The most model names the bulletin sheet lists.
inline constexpr std::size_t MODELS_LISTED = 200;

// The criteria as the page holds them: a criterion takes part when it is checked and its text
// is not empty. Texts longer than the criterion's limit are cut to it.
struct Criteria {
    std::array<bool, CRITERION_COUNT> checked = {};
    std::array<std::string, CRITERION_COUNT> text;

    void Set(Criterion criterion, std::string_view value);
    bool Active(Criterion criterion) const;
};

// What a data-set criterion sends to the search engine.
struct SearchValue {
    std::string pattern; // "$", the text in capitals without '-', ' ' and '/', "$"
    bool exact = true;   // false when the text holds a '*'
};
// The value of typed for criterion: a symptom code ending in '0' stands for its group and
// ends in '*' instead.
SearchValue MakeSearchValue(Criterion criterion, std::string_view typed);

// The search index of criterion, by its engine name (the text index in the set's language).
std::string IndexName(TDatabase& database, Criterion criterion);

// The outcome of a data-set search.
struct DataSetResult {
    // The first criterion that found nothing (the ones after it did not run); none when all ran.
    std::optional<Criterion> failed;
    std::uint32_t count = 0; // what the cursor holds afterwards
};
// Selects the whole bulletin table, then each active criterion in order: the first replaces
// the selection, each later one narrows it; the first that finds nothing stops the search and
// the cursor keeps the result of those before it.
DataSetResult SearchDataSet(TDatabase& database, CursorSvrep& bulletins, const Criteria& criteria);

// Whether typed occurs in field as whole words ("supply" in "Power supply fails"), or as a word
// prefix when typed ends in '*' ("sup*"); case, line breaks, tabs and hyphens do not count.
bool WordMatch(std::string_view typed, std::string_view field);

// A bit set over the positions of the local tips; bit i stands for the i-th tip.
using TipBits = fw::TDihVect;

// The local tips as the page keeps them: the summaries sorted by subject without regard to
// case, a tip after those with an equal subject.
std::vector<TTipRef> SortBySubject(std::vector<TTipRef> tips);

// Fetches the record text of a tip by its reference; none when it is not there.
using TipFetch = std::function<std::optional<std::string>(const char* reference)>;
// The bits of the tips that satisfy the active criteria: models, reference, subject or text,
// symptom code, each by the word test (the typed symptom code as typed). A tip whose record
// cannot be read satisfies no criterion while one is active.
TipBits SearchLocal(const std::vector<TTipRef>& tips, const Criteria& criteria,
                    const TipFetch& fetch);

// The columns of the result list.
enum Column : int { REFERENCE_COLUMN = 0, TITLE_COLUMN = 1, MODELS_COLUMN = 2 };
// The cell of the cursor's current bulletin: reference, title in language (field 3 when that
// is empty), and the models summary when flag 1 is set.
std::string BulletinCell(CursorSvrep& bulletins, int language, int column);
// The cell of a local tip: reference, subject, models up to the first line break.
std::string TipCell(const TTipRef& tip, int column);

// The annotation key of a bulletin reference: without blanks, at most KEY_LENGTH characters.
std::string AnnotationKey(std::string_view reference);
// The document name of a bulletin: field 9, else its annotation key; at most 11 characters.
std::string DocumentName(std::string_view field9, std::string_view reference);

// Whether a double click on a row views the bulletin's document (else it reads the text):
// data-set rows whose reference starts with 'A' or above and whose disc is not 0.
bool DoubleClickViews(bool dataSetMode, std::string_view reference, int disc);

// What the bulletin sheet shows of the cursor's current record.
struct Sheet {
    std::string reference, subject, iris, date;
    std::string body;                // trailing blanks removed
    std::vector<std::string> models; // sorted, at most MODELS_LISTED, then "... (n)"
};
Sheet ReadSheet(TDatabase& database, CursorSvrep& bulletins);

// text without the blanks and tabs that stand before a carriage return or at its end.
std::string TrimTrailingBlanks(std::string_view text);

// The lines of the bulletin list of a part number: "reference\ttitle", sorted, each with the
// record's position in the cursor, which is searched on the part-number index on its own.
struct BulletinLine {
    std::string text;
    std::uint32_t position = 0;
};
std::vector<BulletinLine> BulletinLines(TDatabase& database, CursorSvrep& bulletins,
                                        std::string_view partNumber);

} // namespace service
