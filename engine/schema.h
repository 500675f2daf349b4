// The schema of KORDATA.DB, shared by the builder that writes it and the store that reads it.
//
//   kordata_meta(key, value)             format = FORMAT_NAME, version = FORMAT_VERSION,
//                                        key_prefix = the length keys are cut to in k
//   kordata_tables(tno, name, kind, id, record_size, head_size, target, count, blob_fields)
//                                        one row per table (kind 0) and search index (kind 1);
//                                        count = records, or distinct terms of an index
//   r<tno>(first INTEGER PRIMARY KEY, data BLOB)
//                                        a table's records in key order (a record's position
//                                        is its place in that order), in blocks of consecutive
//                                        records (recordblock.h): first is the position of the
//                                        block's first record; a record is its head (head_size
//                                        bytes) followed by its text without the terminator
//   k<tno>(k TEXT, pos INTEGER, primary key (k, pos)) without rowid
//                                        the table's keys: k is the folded key of the record at
//                                        pos, cut to key_prefix bytes (its CP-1252 bytes as
//                                        they are, compared byte by byte)
//   x<tno>(cno INTEGER PRIMARY KEY, data BLOB)
//                                        an index's term chunks (termchunk.h) in term order,
//                                        numbered from 0
//   kordata_chunks(tno INTEGER PRIMARY KEY, firsts BLOB)
//                                        the first term of each chunk of index tno, in chunk
//                                        order, as a list of the form of a record block
//                                        (recordblock.h); no row for an index without terms
//   kordata_blobs(tno, field, pos, data) primary key (tno, field, pos)
//
// The full-text index of the disc's documents (textindex.h), where the disc has one; its
// kordata_meta keys are text_version = TEXT_VERSION, text_documents and text_pages (the rows
// of the two tables below, numbered from 1):
//   kordata_text_docs(doc INTEGER PRIMARY KEY, file, kind, title, pages)
//                                        one row per document file: its name relative to the
//                                        root ('/' between folders), its SA_TEXT_ kind bit, its
//                                        title (UTF-8, may be empty) and its page count
//   kordata_text_models(model, doc) primary key (model, doc) without rowid
//                                        the models a document is for (folded, as keys are)
//   kordata_text USING fts5(body, doc UNINDEXED, page UNINDEXED)
//                                        one row per page that has text (UTF-8, control
//                                        characters made blanks), page counted from 1; rows in
//                                        the order of their documents, then of their pages
//
// Version 1 kept one record a row, with its key as a blob: r<tno>(pos INTEGER PRIMARY KEY, k
// BLOB, rec BLOB) and an index r<tno>_k on k; it kept each chunk's first term in its row,
// x<tno>(cno, first, data) with an index x<tno>_first on first, and cut term chunks after
// about 8 KB. The store reads both versions. Version 2 keeps the keys apart and the records in
// blocks, so that a window of records reads half the pages in a few steps; it keeps a block or
// a chunk with its row within one page, so that a term's lookup reads one page; and it keeps
// the chunks' first terms of an index in one value that the store reads at open.
#pragma once

#include <cstddef>
#include <string>

namespace kordata::schema {

inline constexpr const char* FORMAT_NAME = "kordata-disc";
inline constexpr int FORMAT_VERSION = 2;
inline constexpr int OLDEST_VERSION = 1; // the oldest version the store reads

// Keys are indexed by their first KEY_PREFIX folded bytes; longer keys are told apart by
// reading the records (rare: search keys are short). The length a disc was written with is in
// its kordata_meta; files without it were written with 64.
inline constexpr std::size_t KEY_PREFIX = 64;
inline constexpr std::size_t DEFAULT_KEY_PREFIX = 64;

// The pages the builder writes, and the bytes of a block or chunk that such a page holds in
// one row without overflow pages: a row of a table keeps up to page
// size - 35 bytes in its page, and a little is left for the row's header. A block of one
// record, or a chunk of one term, may be larger.
inline constexpr int PAGE_SIZE = 4096;
inline constexpr std::size_t ROW_LIMIT = PAGE_SIZE - 64;

// Limits the store enforces on what it reads, so that a damaged catalogue cannot make it
// allocate without bound.
inline constexpr int MAX_RECORD_SIZE = 65536;
inline constexpr long long MAX_COUNT = 0x7FFFFFFF;

inline std::string recordTable(long long tno) {
    return "r" + std::to_string(tno);
}
inline std::string keyTable(long long tno) {
    return "k" + std::to_string(tno);
}
inline std::string termTable(long long tno) {
    return "x" + std::to_string(tno);
}

enum Kind { TABLE = 0, INDEX = 1 };

inline constexpr int TEXT_VERSION = 1;
// Words are folded to lower case without accents; the tokenizer is part of the format.
inline constexpr const char* TEXT_TOKENIZER = "unicode61 remove_diacritics 2";

} // namespace kordata::schema
