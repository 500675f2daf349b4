/*
 * Lists the views of a manual and gives access to the parts of a chosen one. ViewList walks the
 * table of contents and notes each view's row, ReadView turns such a row into a key and a page,
 * and SelectViewParts narrows the parts cursor to them. The remaining cursor functions share that
 * cursor: CellText and AnnotationKey use its current record, so ReadRow must come first, while
 * JumpRow and ReferenceRows scan it and leave it on another record.
 */
#include "pages/parts/parts2.h"

#include "pages/parts/codes.h"
#include "plat/util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace parts2 {
namespace {

std::string cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           plat::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

std::vector<ViewChoice> ViewList(CursorMantoc& toc, std::string_view manualRef) {
    std::vector<ViewChoice> views;
    const std::string key = cut(manualRef, MANUAL_KEY_LENGTH);
    if (key.empty())
        return views;
    toc.SelectAll();
    if (!toc.Seek(key.c_str()))
        return views;
    while (toc.ReadAhead(READ_AHEAD, 0)) {
        const std::string_view entryKey = toc.TextField(TOC_KEY);
        // The walk relies on a manual's entries lying together: the first key that does not begin
        // with the manual's ends it. The size test keeps memcmp inside a shorter key.
        if (entryKey.size() < key.size() ||
            std::memcmp(entryKey.data(), key.data(), key.size()) != 0)
            break;
        // Taken as signed, so a byte of 0xFF compares as -1 and not as 255.
        const auto level = static_cast<signed char>(toc.CurrentRecord().head[0]);
        // Other entries can lie between the views of a manual, so they are skipped without ending
        // the walk.
        if (level != VIEW_LEVEL || toc.TextField(TOC_TYPE) != VIEW_TYPE)
            continue;
        ViewChoice view;
        view.text = cut(toc.TextField(TOC_TITLE), TITLE_LIMIT);
        if (entryKey.size() > key.size()) {
            char code[8];
            // With the manual key "ABCDEFG", the entry key "ABCDEFG01" adds " [01]". At most two
            // characters are taken, so the text fits the buffer with its terminator.
            std::snprintf(code, sizeof code, " [%2.2s]", entryKey.data() + key.size());
            view.text += code;
        }
        view.tocRow = toc.CurrentIndex() - 1;
        views.push_back(std::move(view));
    }
    return views;
}

bool ReadView(CursorMantoc& toc, std::uint32_t row, ViewPlace& place) {
    if (!toc.SetPosition(row) || !toc.Next())
        return false;
    place.entryKey = toc.TextField(TOC_KEY);
    place.pageText = toc.TextField(TOC_PAGE);
    // Page texts count from 1 and the index from 0: "12" gives 11. A text that does not start with
    // a number gives -1.
    place.pageIndex = std::atoi(place.pageText.c_str()) - 1;
    return true;
}

std::uint32_t SelectViewParts(CursorModplst& parts, const ViewPlace& view) {
    parts.SelectAll();
    // No view is selected in this case, so callers must go by the returned 0 and not by the
    // cursor's own count.
    if (view.entryKey.empty() || view.pageText.empty())
        return 0;
    if (!parts.SelectPrefix(view.entryKey.c_str(), view.pageText.c_str()))
        return 0;
    return parts.Count();
}

bool ReadRow(CursorModplst& parts, int row, int ahead) {
    return row >= 0 && parts.ReadRow(static_cast<std::uint32_t>(row), ahead, 0);
}

int JumpRow(CursorModplst& parts, std::uint32_t rows, std::string_view text) {
    rows = std::min(rows, parts.Count());
    if (rows == 0)
        return -1;
    text = text.substr(0, REFERENCE_LIMIT);
    if (text.empty())
        return 0;
    parts.SetPosition(0);
    // The index is tested before each read, so with rows at 3 only records 0 to 2 are compared.
    // The first reference that begins with the text wins: "R1" stops at "R10" if that comes before
    // "R1".
    while (parts.CurrentIndex() < rows && parts.ReadAhead(READ_AHEAD, 0))
        if (startsWithNoCase(parts.TextField(PART_REFERENCE), text))
            return static_cast<int>(parts.CurrentIndex()) - 1;
    return -1;
}

std::string CellText(CursorModplst& parts, CursorPrtcat& categories, int column, int language) {
    std::string text;
    switch (column) {
    case COL_PART_NUMBER:
        text = parts.TextField(PART_NUMBER);
        break;
    case COL_REFERENCE:
        text = parts.TextField(PART_REFERENCE);
        break;
    case COL_DESCRIPTION:
        text = parts.TextField(PART_DESCRIPTION);
        break;
    case COL_CATEGORY:
        // A second cursor: the part's record stays current.
        text = CodeDescription(categories, parts.TextField(PART_CATEGORY), language);
        break;
    case COL_SB:
        text = parts.Flag(FLAG_BULLETINS) ? "*0" : "";
        break;
    case COL_PM:
        text = parts.Flag(FLAG_PM) ? "*1" : "";
        break;
    default:
        break;
    }
    return cut(text, CELL_LIMIT);
}

std::string OrderNumber(std::string_view partNumberCell) {
    // The cell holds the bare part number with no list code behind it, so limiting its length is
    // enough.
    return cut(partNumberCell, ORDER_NUMBER_LIMIT);
}

std::string AnnotationKey(CursorModplst& parts) {
    return cut(parts.TextField(PART_NUMBER), ANNOTATION_KEY_LIMIT);
}

RowCommands Commands(CursorModplst& parts, int row) {
    RowCommands commands;
    // A row that cannot be read, including -1, gets the default commands.
    if (!ReadRow(parts, row))
        return commands;
    commands.order = true;
    commands.semiconductor = parts.HasText(PART_SEMICONDUCTOR);
    commands.bulletin = parts.Flag(FLAG_BULLETINS);
    commands.annotate = parts.Flag(FLAG_PM);
    return commands;
}

std::string ReferenceKey(std::string_view text) {
    return plat::upperAscii(text);
}

std::map<std::string, int> ReferenceRows(CursorModplst& parts, std::uint32_t rows) {
    std::map<std::string, int> found;
    rows = std::min(rows, parts.Count());
    parts.SetPosition(0);
    while (parts.CurrentIndex() < rows && parts.ReadAhead(READ_AHEAD, 0)) {
        std::string key = ReferenceKey(parts.TextField(PART_REFERENCE));
        // emplace keeps the entry already there, so a reference on rows 2 and 7 maps to 2, the
        // first. Parts without a reference are left out.
        if (!key.empty())
            found.emplace(std::move(key), static_cast<int>(parts.CurrentIndex()) - 1);
    }
    return found;
}

std::map<std::string, std::vector<int>> WordIndex(const std::vector<std::string>& words) {
    std::map<std::string, std::vector<int>> index;
    auto pageNumber = [&words](std::size_t i) {
        // A word between two lone dashes is taken as a page number: in "-", "12", "-" the 12 is
        // not indexed. The bounds tests come first, so the first and last words never look outside
        // the list.
        return i > 0 && i + 1 < words.size() && words[i - 1] == "-" && words[i + 1] == "-";
    };
    // Words get the same key form as in ReferenceRows, so the two maps can be matched by key. "R1"
    // at 0 and "r1" at 4 give one entry with 0 and 4, in ascending order.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!words[i].empty() && !pageNumber(i))
            index[ReferenceKey(words[i])].push_back(static_cast<int>(i));
    return index;
}

} // namespace parts2
