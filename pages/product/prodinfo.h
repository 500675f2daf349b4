// The content of the product information page, read from the data set without any widget: the
// specification text, the destinations, the document list with its merged rows, and the
// accessory and system rows of a destination. The page (proddlg.h) shows what these give; the
// tests drive them on small data sets. Every function makes its own cursors on the tables it is
// given and leaves nothing behind. Texts are CP-1252. User-interface thread only.
#pragma once

#include "data/database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prodinfo {

// The specification text stops at the first record that finds this much text already built,
// and never grows past the edit buffer.
inline constexpr std::size_t SPEC_LIMIT = 2048;
inline constexpr std::size_t SPEC_BUFFER = 4096;

// Item data bits of a document row: the document is on the disc set (the tick), and it can
// be ordered as a part.
inline constexpr std::uint8_t DOC_AVAILABLE = 0x10;
inline constexpr std::uint8_t DOC_ORDERABLE = 0x02;
// The document kind that makes a row the product's service manual.
inline constexpr std::string_view SERVICE_MANUAL = "SERVICE MANUAL";

// The model key: the model name up to its first tab, upper-cased, without '-', ' ' and '/'.
std::string ModelKey(std::string_view model);

// The specification text of a model key: one line per record of the specifications table,
// labelled with the group and item descriptions when either code changes, the value (a range
// as "low-high"), the unit and the note in parentheses; lines end in "\r\n". Items coded
// "$$$$" have no tab before the value and their note stands without parentheses.
std::string SpecificationText(TDatabase& database, std::string_view modelKey, int language);

// The destination rows of a model: each destination code, with " - " and its description
// when the destinations table holds the code.
std::vector<std::string> DestinationRows(TDatabase& database, std::string_view model, int language);
// The destination code of a row: its first 3 characters, cut at the first blank.
std::string DestinationCode(std::string_view row);

struct DocumentRow {
    std::string text; // reference, tab, kind, tab, title (titles of merged rows joined by ", ")
    std::uint8_t data = 0;
    std::string Reference() const;
};

// The documents of a product as the document list shows them.
struct DocumentList {
    std::vector<DocumentRow> rows;
    // The reference of the last "SERVICE MANUAL" added, as its row shows it; empty when there
    // was none.
    std::string manualRef;

    // Adds the documents filed under key in the manuals table. A reference already listed
    // (ignoring case) is merged: its row moves to the end with the new title appended and
    // keeps its availability. available tells whether a reference is on the disc set.
    void AddFiledUnder(TDatabase& database, std::string_view key,
                       const std::function<bool(const std::string& reference)>& available);
};

// What the page needs of a product record.
struct ProductFacts {
    std::string model;
    std::string category;        // field 1: the category code, documents are filed under it
    std::string subcategory;     // field 2: with field 1 the key of the category table
    std::string description;     // field 3
    std::string photo;           // field 4
    std::string connections;     // field 6
    bool docsByCategory = false; // flag 0
    bool docsByFamily = false;   // flag 1
};
// Record number recNo of the whole product table; false when there is none.
bool ReadProduct(TDatabase& database, uint32_t recNo, ProductFacts& facts);

// The documents of a product: those filed under its model key, then (flag 0) under its
// category, then (flag 1) under its family when the family table holds the model key.
DocumentList ProductDocuments(TDatabase& database, const ProductFacts& product,
                              const std::function<bool(const std::string& reference)>& available);

// The rows of an accessory or system list for model and destination: the linked model with its
// description, or with "***" when the product table does not hold it; "\t?" when link flag 1
// is set. Links naming a model shorter than 2 characters are left out.
std::vector<std::string> LinkRows(TDatabase& database, TableSelink& links, std::string_view model,
                                  std::string_view destination);

// The links of a model over every destination, as the list selection dialog shows them: the
// row text, and the linked model the row stands for.
struct LinkChoice {
    std::string text;
    std::string linked;
};
std::vector<LinkChoice> OtherModels(TDatabase& database, TableSelink& links,
                                    std::string_view model);

// The record number of model in the whole product table when the table holds exactly that
// model; false otherwise. With ignoreCase the model's letters may differ in case.
bool FindProduct(TDatabase& database, std::string_view model, uint32_t& recNo,
                 bool ignoreCase = false);

} // namespace prodinfo
