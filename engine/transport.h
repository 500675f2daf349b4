// How a session of the C interface reaches an engine core: the local core in this process,
// or a server over HTTP (client/remotetransport.h). Every call carries the step it is about as a
// value, so a transport keeps no state per step and any replica of a server can answer. Results
// follow kordata.h: negative numbers are its SA_ERR_ codes. Implementations are safe to call from
// several threads at once.
#pragma once

#include "engine/infofile.h"
#include "engine/stepspec.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

// A table or search index as the engine serves it.
struct TableInfo {
    std::string name;
    bool isIndex = false;
    int id = 0;         // the field id of the records (of the target, for an index)
    int recordSize = 0; // of the records read through it
    int headSize = 0;
    std::string target;       // an index's table; a table's own name
    std::int64_t records = 0; // records of the table (the target's, for an index)
    std::int64_t terms = 0;   // distinct terms of an index
    std::vector<int> blobFields;
    int disc = -1; // the disc (0-based) it is served from
};

struct DiscEntry {
    int number = 0;   // 0-based
    std::string root; // ends with '/'
};

// What the engine sees of the disc set: the best description (newest release) and the discs.
struct DiscSummary {
    InfoFile description;
    std::vector<DiscEntry> entries; // by disc number
};

// One record or blob read: the record number within the step's selection, the field id (the
// table's id: the record block; a blob field: its bytes) and the bytes wanted.
struct FieldRead {
    std::int32_t recNo = 0;
    std::int32_t fieldId = 0;
    std::int32_t length = 0;
};

// A full-text search (SA_FindText): the query as the user typed it, the kinds wanted (SA_TEXT_
// bits, 0 every kind), the model (empty: every document) and the most hits wanted.
struct TextQuery {
    std::string query;
    std::int32_t kindMask = 0;
    std::string model;
    std::int32_t maxHits = 0;
};

// One page found: texts in CP-1252; the snippet marks its words as kordata.h says.
struct TextHit {
    std::int32_t disc = 0; // 0-based
    std::int32_t kind = 0; // one SA_TEXT_ bit
    std::int32_t page = 0; // 1-based
    std::string file;      // relative to the disc's root, '/' between folders
    std::string title;
    std::string snippet;
    double score = 0; // lower is better (bm25 as SQLite gives it)
};

class Transport {
public:
    virtual ~Transport() = default;

    virtual int catalogue(std::vector<TableInfo>& tables) = 0;
    virtual int discs(DiscSummary& summary) = 0;
    // Looks for the discs again; the catalogue may change.
    virtual int rescan() = 0;

    virtual std::int64_t count(const StepSpec& step) = 0;
    // The number of selected records whose key is below key.
    virtual std::int64_t position(const StepSpec& step, std::string_view key) = 0;
    // Fills one slot of reads[i].length bytes per read, one after the other in out: a record
    // block zero-padded to its slot, or a blob's first bytes (the rest of its slot zero).
    // lengths[i] receives the bytes of slot i that hold data. 0 or a negative error.
    virtual int read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
                     std::int32_t* lengths) = 0;
    // The pages that match the query, best first, at most query.maxHits. 0 or a negative
    // error.
    virtual int findText(const TextQuery& query, std::vector<TextHit>& hits) = 0;
};

} // namespace kordata
