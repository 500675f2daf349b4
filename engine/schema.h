// The schema of KORDATA.DB, shared by the builder that writes it and the store that reads it.
//
//   kordata_meta(key, value)             format = FORMAT_NAME, version = FORMAT_VERSION,
//                                        key_prefix = the length keys are cut to in k
//   kordata_tables(tno, name, kind, id, record_size, head_size, target, count, blob_fields)
//                                        one row per table (kind 0) and search index (kind 1);
//                                        count = records, or distinct terms of an index
//   r<tno>(pos INTEGER PRIMARY KEY, k BLOB, rec BLOB), index r<tno>_k on k
//                                        a table's records in key order: pos is the record's
//                                        place in that order, k its folded key cut to
//                                        key_prefix bytes, rec the head (head_size bytes)
//                                        followed by the text without its terminator
//   x<tno>(cno INTEGER PRIMARY KEY, first BLOB, data BLOB), index x<tno>_first on first
//                                        an index's term chunks (termchunk.h) in term order
//   kordata_blobs(tno, field, pos, data) primary key (tno, field, pos)
#pragma once

#include <cstddef>
#include <string>

namespace kordata::schema {

inline constexpr const char* FORMAT_NAME = "kordata-disc";
inline constexpr int FORMAT_VERSION = 1;

// Keys are indexed by their first KEY_PREFIX folded bytes; longer keys are told apart by
// reading the records (rare: search keys are short). The length a disc was written with is in
// its kordata_meta; files without it were written with 64.
inline constexpr std::size_t KEY_PREFIX = 64;
inline constexpr std::size_t DEFAULT_KEY_PREFIX = 64;

// Term chunks are closed once they pass this size (a term is never split).
inline constexpr std::size_t CHUNK_TARGET = 8192;

// Limits the store enforces on what it reads, so that a damaged catalogue cannot make it
// allocate without bound.
inline constexpr int MAX_RECORD_SIZE = 65536;
inline constexpr long long MAX_COUNT = 0x7FFFFFFF;

inline std::string recordTable(long long tno) {
    return "r" + std::to_string(tno);
}
inline std::string termTable(long long tno) {
    return "x" + std::to_string(tno);
}

enum Kind { TABLE = 0, INDEX = 1 };

} // namespace kordata::schema
