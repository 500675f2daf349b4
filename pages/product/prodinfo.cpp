/*
 * Turns the tables of the product data set into plain strings and small structs that a page can
 * show, keeping no state between calls. The list builders share one pattern: seek to the key, read
 * forward, and stop at the first record whose key field differs, so they rely on records of one
 * key lying together. An empty key or a failed seek gives an empty result. ReadProduct supplies
 * the facts from which ProductDocuments builds the document list, merging up to three sources into
 * one DocumentList. FindProduct goes from a model name back to a record number.
 */
#include "pages/product/prodinfo.h"

#include "data/cursors.h"
#include "data/fsiutil.h"
#include "plat/util.h"

#include <algorithm>

namespace prodinfo {
namespace {

// Read-ahead of the scans: the specification, destination and link tables; the manuals list;
// the links shown in the list selection dialog.
constexpr int READ_AHEAD = 30;
constexpr int READ_AHEAD_MANUALS = 15;
constexpr int READ_AHEAD_CHOICES = 20;
constexpr int READ_AHEAD_EXTRA = 10;
constexpr std::size_t CODE_LIMIT = 255;

// Appends within the edit buffer (its terminator included).
void appendBounded(std::string& text, std::string_view more) {
    // The comparison comes before the subtraction because the sizes are unsigned: a text already
    // at 4095 characters would otherwise wrap to a huge room. With 4000 characters built, 95 more
    // fit and the rest of the line is cut.
    std::size_t room = SPEC_BUFFER - 1 > text.size() ? SPEC_BUFFER - 1 - text.size() : 0;
    text.append(more.substr(0, room));
}

// Every line feed that does not already end a "\r\n" becomes one.
std::string windowsLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks at the input, not at what was written, so "a\nb" becomes "a\r\nb", "\r\n" passes
        // unchanged, and each feed of "\n\n" gets its own carriage return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The description of a code in a table of descriptions (field 1 + language, or field 1).
template <class Cursor>
bool describe(Cursor& cursor, const std::string& code, int language, std::string& out) {
    // The seek only positions the cursor; Next must follow before the fields can be read. On
    // failure out keeps its old content, so callers may use it only when the result is true.
    if (code.empty() || !cursor.SeekExact(code.c_str()) || !cursor.Next())
        return false;
    out = cursor.TextOr(1 + language, 1);
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           plat::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

std::string ModelKey(std::string_view model) {
    return Compact(model, 1);
}

std::string SpecificationText(TDatabase& database, std::string_view modelKey, int language) {
    std::string text;
    std::string key(modelKey);
    CursorSespecs specs(database.Sespecs());
    CursorSespdesc descriptions(database.Sespdesc());
    if (key.empty() || !specs.Seek(key.c_str()))
        return text;
    bool first = true;
    std::string previousItem;
    std::string previousGroup;
    // The limit is tested before a record is read, not after: at 2047 characters one more whole
    // line is still added, and appendBounded alone keeps that line inside the buffer.
    while (text.size() < SPEC_LIMIT && specs.ReadAhead(READ_AHEAD, READ_AHEAD_EXTRA)) {
        if (key != specs.TextField(0))
            break;
        std::string item = specs.TextField(1);
        std::string group = specs.TextField(2);
        std::string unit = specs.TextField(3);
        const bool unlabelled = item == "$$$$";
        std::string line;
        std::string description;
        // A change of either code prints both labels again, so a new item under the same group
        // repeats the group's description. Continuation records with both codes unchanged start
        // directly with the tab and value.
        if (first || group != previousGroup || item != previousItem) {
            if (describe(descriptions, group, language, description))
                line += description + " ";
            if (describe(descriptions, item, language, description))
                line += description;
        }
        if (!unlabelled)
            line += '\t';
        line += specs.TextField(4);
        // Low "10", high "20", unit description "kW" and note "max" under group "Engine" and item
        // "Power" give "Engine Power\t10-20 kW (max)\r\n".
        if (specs.HasText(5))
            line += std::string("-") + specs.TextField(5);
        line += ' ';
        if (describe(descriptions, unit, language, description))
            line += description;
        if (specs.HasText(6)) {
            if (!unlabelled)
                line += " (";
            line += windowsLines(specs.TextField(6));
            if (!unlabelled)
                line += ")";
        }
        line += "\r\n";
        appendBounded(text, line);
        previousItem = item;
        previousGroup = group;
        first = false;
    }
    return text;
}

std::vector<std::string> DestinationRows(TDatabase& database, std::string_view model,
                                         int language) {
    std::vector<std::string> rows;
    std::string key(model);
    CursorModdest destinations(database.Moddest());
    CursorSedest names(database.Sedest());
    if (key.empty() || !destinations.Seek(key.c_str()))
        return rows;
    while (destinations.ReadAhead(READ_AHEAD, READ_AHEAD_EXTRA)) {
        if (key != destinations.TextField(0))
            break;
        // A record without a code is skipped rather than ending the scan, since later records of
        // the model may still hold one.
        if (!destinations.HasText(1))
            continue;
        std::string code = destinations.TextField(1);
        if (code.size() > CODE_LIMIT)
            code.resize(CODE_LIMIT);
        std::string row = code;
        std::string description;
        // An empty description counts as none, which keeps a dangling " - " off the row.
        if (describe(names, code, language, description) && !description.empty())
            row += " - " + description;
        rows.push_back(row);
    }
    return rows;
}

std::string DestinationCode(std::string_view row) {
    std::string code(row.substr(0, 3));
    // "EU - Europe" is first cut to "EU " and then to "EU"; "USA - America" gives "USA" with no
    // blank to find.
    if (std::size_t blank = code.find(' '); blank != std::string::npos)
        code.resize(blank);
    return code;
}

std::string DocumentRow::Reference() const {
    return std::string(plat::nthField(text, '\t', 0));
}

void DocumentList::AddFiledUnder(
    TDatabase& database, std::string_view filedUnder,
    const std::function<bool(const std::string& reference)>& available) {
    std::string key(filedUnder);
    CursorManlist manuals(database.Manlist());
    if (key.empty() || !manuals.Seek(key.c_str()))
        return;
    while (manuals.ReadAhead(READ_AHEAD_MANUALS, READ_AHEAD_EXTRA)) {
        if (key != manuals.TextField(0))
            break;
        std::string reference = manuals.TextField(2);
        if (reference.size() < 2)
            continue;
        std::string kind = manuals.TextField(3);
        std::string title = manuals.TextField(1);
        // The tick is this page's own bit of the item data, whatever the record's byte holds.
        std::uint8_t flags =
            static_cast<std::uint8_t>(manuals.CurrentRecord().head[0] & ~DOC_AVAILABLE);
        // The tab closes the reference, so "AB1" does not match a row for "AB12".
        std::string prefix = reference + "\t";
        auto listed = std::find_if(rows.begin(), rows.end(), [&](const DocumentRow& row) {
            return startsWithNoCase(row.text, prefix);
        });
        DocumentRow row;
        if (listed == rows.end()) {
            row.text = reference + "\t" + kind + "\t" + title;
            // The availability callback runs only for a reference not yet listed; a merged row
            // takes over the answer it already has.
            row.data =
                static_cast<std::uint8_t>(flags | (available(reference) ? DOC_AVAILABLE : 0));
        } else {
            // The merged row keeps the first record's reference and kind, while its bits other
            // than availability come from the newest record. Text and data must be copied before
            // the erase, which invalidates the iterator.
            row.text = listed->text + ", " + title;
            row.data = static_cast<std::uint8_t>(flags | (listed->data & DOC_AVAILABLE));
            rows.erase(listed);
        }
        // The reference as the list shows it: a merged row keeps its first spelling.
        if (kind == SERVICE_MANUAL)
            manualRef = row.Reference();
        // The move has to come last because Reference reads the row's text.
        rows.push_back(std::move(row));
    }
}

bool ReadProduct(TDatabase& database, uint32_t recNo, ProductFacts& facts) {
    CursorSebasic products(database.Sebasic());
    // On failure facts is left untouched, so a caller must not take old content for the record
    // asked for.
    if (!products.SetPosition(recNo) || !products.Next())
        return false;
    facts.model = products.TextField(0);
    facts.category = products.TextField(1);
    facts.subcategory = products.TextField(2);
    facts.description = products.TextField(3);
    facts.photo = products.TextField(4);
    facts.connections = products.TextField(6);
    facts.docsByCategory = products.Flag(0);
    facts.docsByFamily = products.Flag(1);
    return true;
}

DocumentList ProductDocuments(TDatabase& database, const ProductFacts& product,
                              const std::function<bool(const std::string& reference)>& available) {
    DocumentList list;
    std::string modelKey = ModelKey(product.model);
    // All sources go into the same list, so a reference filed under both model and category ends
    // up as one row. The order also matters for manualRef: a service manual found under the
    // category or family replaces one found under the model key.
    list.AddFiledUnder(database, modelKey, available);
    if (product.docsByCategory)
        list.AddFiledUnder(database, product.category, available);
    if (product.docsByFamily) {
        CursorFamily families(database.Family());
        if (!modelKey.empty() && families.SeekExact(modelKey.c_str()) && families.Next())
            list.AddFiledUnder(database, families.TextField(1), available);
    }
    return list;
}

std::vector<std::string> LinkRows(TDatabase& database, TableSelink& table, std::string_view model,
                                  std::string_view destination) {
    std::vector<std::string> rows;
    std::string m(model);
    std::string d(destination);
    CursorSelink links(table);
    CursorSebasic products(database.Sebasic());
    if (m.empty() || !links.Seek(m.c_str(), d.c_str()))
        return rows;
    while (links.ReadAhead(READ_AHEAD, READ_AHEAD_EXTRA)) {
        // Both key fields are checked, which ends the list where the next destination of the same
        // model begins.
        if (m != links.TextField(0) || d != links.TextField(1))
            break;
        std::string linked = links.TextField(2);
        if (linked.size() < 2)
            continue;
        std::string row = linked;
        if (products.SeekExact(linked.c_str()) && products.Next())
            row += std::string("\t") + products.TextField(3);
        else
            row += "\t***";
        // The mark is a third column after the description, as in "AB12\tPump\t?".
        if (links.Flag(1))
            row += "\t?";
        rows.push_back(row);
    }
    return rows;
}

std::vector<LinkChoice> OtherModels(TDatabase& database, TableSelink& table,
                                    std::string_view model) {
    std::vector<LinkChoice> choices;
    std::string m(model);
    CursorSelink links(table);
    CursorSebasic products(database.Sebasic());
    if (m.empty() || !links.Seek(m.c_str(), ""))
        return choices;
    while (links.ReadAhead(READ_AHEAD_CHOICES, READ_AHEAD_EXTRA)) {
        // Only the model ends this scan, so a model linked for several destinations appears once
        // per link. Unlike LinkRows, short linked names are kept, and "?" here stands in place of
        // a missing description.
        if (m != links.TextField(0))
            break;
        LinkChoice choice;
        choice.linked = links.TextField(2);
        choice.text = choice.linked;
        if (products.SeekExact(choice.linked.c_str()) && products.Next())
            choice.text += std::string("\t") + products.TextField(3);
        else
            choice.text += "\t?";
        choices.push_back(std::move(choice));
    }
    return choices;
}

bool FindProduct(TDatabase& database, std::string_view model, uint32_t& recNo, bool ignoreCase) {
    std::string m(model);
    if (m.empty())
        return false;
    CursorSebasic products(database.Sebasic());
    if (!ignoreCase) {
        if (!products.SeekExact(m.c_str()))
            return false;
        // No Next has run, so the index is still that of the record found. recNo is written only
        // on success.
        recNo = products.CurrentIndex();
        return true;
    }
    // Seek alone does not prove a match, so the record is read and its name compared without
    // regard to case.
    if (!products.Seek(m.c_str()) || !products.Next() ||
        !plat::equalsNoCase(products.TextField(0), m))
        return false;
    // Next has already moved the cursor past the record it read, hence the step back by one; both
    // branches thus give the same number for the same record.
    recNo = products.CurrentIndex() - 1;
    return true;
}

} // namespace prodinfo
