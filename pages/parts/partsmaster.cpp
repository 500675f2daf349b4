/*
 * Turns typed search text into index values and a parts master record into what a result list
 * shows and allows. The part-number and category values go through Pattern, while the description
 * search makes its own substitutions. On the result side, ReadPartRow copies the cursor's current
 * record into a PartRow, and the cell, order number and command functions work from that copy, so
 * they need no further read of the master.
 */
#include "pages/parts/partsmaster.h"

#include "data/fsiutil.h"
#include "pages/parts/codes.h"
#include "plat/util.h"

namespace partsmaster {

namespace {

std::string_view cut(std::string_view text, std::size_t limit) {
    return text.substr(0, std::min(text.size(), limit));
}

bool isWordBreak(char c) {
    return c == ' ' || c == '.' || c == '-' || c == ',' || c == '/';
}

} // namespace

std::string WildcardValue(std::string_view text) {
    return Pattern(cut(text, WILDCARD_TEXT_LIMIT), true, true);
}

std::string CategoryValue(std::string_view code) {
    return Pattern(code, true, true);
}

DescriptionQuery DescriptionValue(std::string_view text, bool exactWords, bool wide) {
    DescriptionQuery query;
    text = cut(text, DESCRIPTION_TEXT_LIMIT);
    if (text.empty())
        return query;
    std::string value;
    value += wide ? '*' : '$';
    value += text;
    value += exactWords ? "$" : "*$";
    // The '*' is no word break, so it survives this step: "o-ring" with both options off goes from
    // "$o-ring*$" to "$O$RING*$", and with exactWords to "$O$RING$".
    for (char& c : value)
        c = isWordBreak(c) ? '$' : plat::upperAscii(c);
    // Judged on the finished value, so a '*' typed by the user also makes the search inexact.
    query.exact = value.find('*') == std::string::npos;
    query.value = std::move(value);
    return query;
}

PartRow ReadPartRow(CursorPrtmstr& parts) {
    PartRow row;
    row.number = parts.TextField(0);
    row.ordered = parts.TextField(1);
    row.description = parts.TextField(2);
    row.category = parts.TextField(5);
    row.semiconductor = parts.TextField(6);
    row.replacement = parts.Flag(0);
    row.bulletins = parts.Flag(1);
    return row;
}

std::string CategoryDescription(CursorPrtcat& categories, std::string_view code, int language) {
    return CodeDescription(categories, code, language);
}

std::string CellText(const PartRow& row, int column, CursorPrtcat& categories, int language) {
    switch (column) {
    case PART_NUMBER:
        if (row.replacement)
            return row.number + ' ' + REPLACEMENT_MARK + row.ordered;
        return row.number;
    case DESCRIPTION:
        return row.description;
    case CATEGORY:
        return CategoryDescription(categories, row.category, language);
    case BULLETINS:
        return row.bulletins ? "*0" : "";
    default:
        return {};
    }
}

std::string OrderedPartNumber(const PartRow& row) {
    return row.ordered;
}

RowCommands EnabledCommands(const PartRow* highlighted) {
    RowCommands commands;
    if (highlighted == nullptr)
        return commands;
    commands.order = true;
    commands.annotate = true;
    commands.semiconductor = !highlighted->semiconductor.empty();
    commands.bulletins = highlighted->bulletins;
    return commands;
}

} // namespace partsmaster
