// The full-text index of one disc's documents (the kordata_text tables of schema.h), read-only:
// the pages that match a query, ranked by bm25, each with its document and a snippet that
// marks the words found. What a user types is turned into an FTS5 expression of quoted
// strings only (matchExpression), so that no text of a query is FTS5 syntax beyond words,
// phrases and a prefix star. Thread-safe: each call takes a connection of its own from a
// small pool. A disc written without the index has none; one whose index disagrees with its
// counts is damaged, and is not served.
#pragma once

#include "engine/transport.h"

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

namespace sql {
class Connection;
}

// The FTS5 expression for what a user typed (CP-1252): every word becomes a quoted string,
// a word that ends in '*' a prefix, text in double quotes one phrase (an unclosed quote is
// ignored), blanks and the characters ( ) { } : ^ + , end a word; all terms are required. 0 with
// the expression (empty when the query holds no word), or SA_ERR_LIMIT for a query longer
// than SA_TEXT_MAX_QUERY or of more than SA_TEXT_MAX_TERMS terms.
int matchExpression(std::string_view query, std::string& expression);

// CP-1252 text as UTF-8, and UTF-8 as CP-1252 (a character outside it, or a malformed byte,
// as '?'). The index keeps its text in UTF-8, which its tokenizer reads.
std::string utf8FromCp1252(std::string_view text);
std::string cp1252FromUtf8(std::string_view text);

// The hits to keep of those found on several discs, best first, by their indexes in hits: one
// of each page of a document that several discs hold (the same name but for the disc number
// of its folder), the one of the lowest disc; at most maxHits.
std::vector<std::size_t> mergeTextHits(const std::vector<TextHit>& hits, std::size_t maxHits);

class TextIndex {
public:
    enum class Found { PRESENT, ABSENT, DAMAGED };
    // The index of the disc store at path: PRESENT with the index; ABSENT when the disc was
    // written without one (or with a form of it this engine does not read); DAMAGED with a
    // message when its tables or counts disagree with what its catalogue says.
    static std::unique_ptr<TextIndex> open(const std::string& path, Found& found,
                                           std::string& error);
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Appends this disc's best pages for expression (matchExpression's, not empty) under the
    // query's kinds, model and bound, best first, without their snippets, and the row of
    // each to rows; disc is the number the hits are given. 0, SA_ERR_LIMIT when the thread's
    // work deadline passed, or SA_ERR_NODATA when the index cannot be read.
    int find(const std::string& expression, const TextQuery& query, int disc,
             std::vector<TextHit>& hits, std::vector<std::int64_t>& rows);
    // The snippet of each row find gave, for the same expression (empty where it has none).
    // Snippets cost most of a search: only those of the hits kept are made.
    int snippets(const std::string& expression, std::span<const std::int64_t> rows,
                 std::vector<std::string>& out);

    std::int64_t documents() const { return m_documents; }
    std::int64_t pages() const { return m_pages; }

private:
    struct Connection;
    TextIndex() = default;
    std::unique_ptr<Connection> connect(std::string& error);
    std::unique_ptr<Connection> take();
    void give(std::unique_ptr<Connection> c);

    std::string m_path;
    std::int64_t m_documents = 0;
    std::int64_t m_pages = 0;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_pool; // idle connections
};

} // namespace kordata
