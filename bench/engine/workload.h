// What the engine benchmark works on: a disc set (its own, built with the data set builder
// when none is given, or a --scale catalogue), the large table and index it measures, and
// samples of keys and terms drawn from them. Everything is deterministic for a given disc set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct WorkloadOptions {
    std::string catalogue; // a --scale catalogue: a disc, or a directory of discs
    std::string cache;     // where the generated set and the SQLite baseline live
    std::uint32_t records = 1000000;
    std::string table = "12"; // parts master
    std::string index;        // default: the index over table with the most terms
};

struct Workload {
    std::vector<std::string> discs; // disc directories, for KORDATA_DISCS
    std::string table;
    int tableId = 0;
    int recordSize = 0;
    int headSize = 0;
    std::uint32_t records = 0;
    std::string index;
    std::uint64_t terms = 0;
    std::string kordataDb; // the KORDATA.DB that serves table

    // Two terms (of indexes over table) near 100 000 records each whose records overlap
    // most, so that their intersection is not empty.
    std::string andIndex[2], andTerm[2];
    std::uint32_t andCount[2] = {0, 0};

    // Wildcard patterns of index that match terms: a literal start taken from its terms
    // (about a thousandth of them share it), and a run anywhere in the term.
    std::string prefixPattern;
    std::string infixPattern = "*12*$";

    std::vector<std::string> seekKeys;   // text field 0 of records
    std::vector<std::string> exactTerms; // terms of index
    std::string baselineDb;              // the same data in a plain SQLite schema
};

// Builds what is missing (in child processes, so that their memory is not this process's)
// and describes the workload. Exits with a message when the set cannot be had.
Workload prepareWorkload(const WorkloadOptions& options);

// Where generated sets live unless --cache says otherwise: $XDG_CACHE_HOME/tecora/bench,
// ~/.cache/tecora/bench, or /tmp/tecora-bench.
std::string defaultCache();

// Resident memory of this process, kilobytes (VmRSS and its peak VmHWM).
long residentKb();
long peakResidentKb();

} // namespace bench
