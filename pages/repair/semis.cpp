/*
 * Reads semiconductor and picture records through cursors and turns them into plain values. A
 * replacement has no link field: it is the record straight after the one it replaces, marked by
 * flag 0, so ReadDetails depends on the order of the table. The picture keys it returns are
 * resolved later by ReadPinLayout.
 */
#include "pages/repair/semis.h"

#include "data/database.h"
#include "data/fsiutil.h"

#include <algorithm>

namespace semis {

SemiRow ReadSemiRow(CursorSemicon& semis) {
    SemiRow row;
    row.key = semis.TextField(0);
    row.type = semis.TextField(1);
    row.pinLayout = semis.TextField(2);
    row.replacementLayout = semis.TextField(3);
    row.partNumber = semis.TextField(4);
    row.staticSensitive = semis.HasText(5);
    row.replacement = semis.Flag(0);
    row.bulletins = semis.Flag(1);
    row.orderable = semis.Flag(2);
    return row;
}

std::string CellText(const SemiRow& row, int column) {
    switch (column) {
    case TYPE:
        // A replacement row with type "BC547" reads " \xBB" followed by "BC547"; its search key is
        // not shown.
        return row.replacement ? REPLACEMENT_LEAD + row.type : row.key;
    case PART_NUMBER:
        return row.partNumber;
    case FIGURE:
        return row.pinLayout;
    case BULLETINS:
        return row.bulletins ? "*0" : "";
    default:
        return {};
    }
}

std::string WildcardValue(std::string_view text) {
    // The text is cut before Pattern adds its two "$" signs, so 252 characters give at most 254.
    return Pattern(text.substr(0, std::min(text.size(), WILDCARD_TEXT_LIMIT)), true, true);
}

RowCommands EnabledCommands(const SemiRow* highlighted) {
    RowCommands commands;
    if (highlighted == nullptr)
        return commands;
    commands.details = true;
    commands.bulletins = highlighted->bulletins;
    // An orderable mark without a number would open ordering on nothing.
    commands.order = highlighted->orderable && !highlighted->partNumber.empty();
    return commands;
}

Details ReadDetails(TDatabase& database, const std::string& key) {
    Details details;
    CursorSemicon semis(database.Semicon());
    // SeekExact only positions the cursor; Next reads the record, and both must succeed before a
    // field is used.
    if (key.empty() || !semis.SeekExact(key.c_str()) || !semis.Next())
        return details;
    // The row holds copies of the texts, so it stays valid when Next moves the cursor on.
    SemiRow row = ReadSemiRow(semis);
    details.found = true;
    details.type = row.type;
    details.partNumber = row.partNumber;
    details.pinLayout = row.pinLayout;
    details.staticSensitive = row.staticSensitive;
    // When the next record lacks flag 0 it is another semiconductor, and the sheet shows no
    // replacement.
    if (semis.Next() && semis.Flag(0)) {
        SemiRow replacement = ReadSemiRow(semis);
        details.replaced = true;
        details.replacementType = replacement.type;
        details.replacementPartNumber = replacement.partNumber;
        // This layout key comes from the first record, not from the replacement's own field 2.
        details.replacementLayout = row.replacementLayout;
    }
    return details;
}

std::unique_ptr<tMemFile> ReadPinLayout(TDatabase& database, const std::string& pictureKey) {
    if (pictureKey.empty())
        return nullptr;
    CursorPictures pictures(database.Semipic());
    if (!pictures.SeekExact(pictureKey.c_str()) || !pictures.Next())
        return nullptr;
    return pictures.ReadBlobCurrent(database.Semipic().PictureField(),
                                    pictures.CurrentRecord().PictureSize());
}

} // namespace semis
