/*
 * Turns a typed query into an FTS5 expression, runs it on one disc's index through pooled
 * read-only SQLite connections, and merges the hits of several discs. matchExpression comes first;
 * its result goes to find on each disc, mergeTextHits picks the hits to keep, and snippets then
 * needs the same expression again with the rows find gave. Both searches borrow a connection with
 * take and hand it back with give, so its statements must be reset and its wanted list cleared by
 * then. Queries, titles and snippets are CP-1252 outside and UTF-8 inside SQLite.
 */
#include "engine/textindex.h"

#include "engine/deadline.h"
#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/kordata.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "plat/codepage.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace kordata {
namespace {

// Bounds the idle connections kept, not those in use: take opens another when the pool is empty,
// and give drops what exceeds this number.
constexpr std::size_t POOL_LIMIT = 4;
// Passed to snippet() as its token count, which FTS5 accepts from 1 to 64.
constexpr int SNIPPET_TOKENS = 20;

// Letters and digits of CP-1252: what makes a term a word rather than punctuation alone (a
// term of punctuation only would be an empty phrase).
bool isWordByte(unsigned char c) {
    // Plain range tests keep the result independent of the C locale, which isalnum would follow.
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Below 0xC0 the wanted codes lie scattered and are listed one by one; from 0xC0 on it is the
    // two exceptions that are named.
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB2:
    case 0xB3:
    case 0xB5:
    case 0xB9:
    case 0xBA:
        return true;
    default:
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

// Blanks, and the characters that would be syntax to FTS5 outside a string, end a word.
// Other punctuation stays in it, so that "1-234-567" is one term (a phrase of its numbers).
bool isBlank(unsigned char c) {
    // The double quote and the star are absent on purpose of the parser: matchExpression gives
    // both a meaning of their own.
    switch (c) {
    case '(':
    case ')':
    case '{':
    case '}':
    case ':':
    case '^':
    case '+':
    case ',':
        return true;
    default:
        return c <= ' ' || c == 0x7F || c == 0xA0;
    }
}

// The text is a view into the query, so a term must not outlive the string it was cut from.
struct Term {
    std::string_view text;
    bool prefix = false;
};

// Strings side by side are an implicit AND in FTS5. With "a" already in out, the prefix term 1-234
// makes it "a" "1-234"*; the star has to stand outside the quotes, since inside them it would be
// mere text.
void appendTerm(std::string& out, const Term& t) {
    if (!out.empty())
        out += ' ';
    out += '"';
    // The term's quotes were taken as phrase marks already; one left here is doubled, as a
    // string of the expression writes it.
    for (char c : utf8FromCp1252(t.text)) {
        // Looking at single bytes is enough: all bytes of a multi-byte UTF-8 character are 0x80 or
        // above, so none can be mistaken for a quote.
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    if (t.prefix)
        out += '*';
}

// The folder part of a name without the disc number it ends with ("PAGES2/X" as "PAGES/X").
std::string withoutDiscNumber(const std::string& file) {
    // Only digits directly before the first slash go: "PAGES12/X3" becomes "PAGES/X3", its later 3
    // untouched. A name without a slash comes back whole.
    std::size_t slash = file.find('/');
    if (slash == std::string::npos)
        return file;
    std::size_t end = slash;
    while (end > 0 && file[end - 1] >= '0' && file[end - 1] <= '9')
        --end;
    return file.substr(0, end) + file.substr(slash);
}

// The whole text must be the number: from_chars fails on an empty text or a leading blank, and for
// "12a" it stops before the a, so p is not the end. Negative values and those above 0x7FFFFFFF are
// refused.
bool readCount(std::string_view text, std::int64_t& value) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && p == text.data() + text.size() && value >= 0 && value <= 0x7FFFFFFF;
}

// The work deadline of the calling thread interrupts a long search.
int interruptWhenLate(void*) {
    // A nonzero result makes SQLite abort the running statement. The step loop then ends without
    // done(), and the caller asks passed() again to tell lateness from damage.
    return WorkDeadline::passed() ? 1 : 0;
}

} // namespace

// For example, foo "bar baz"* 12* becomes "foo" "bar baz"* "12"*. The expression is cleared first
// and filled last, so both limit errors leave it empty.
int matchExpression(std::string_view query, std::string& expression) {
    expression.clear();
    if (query.size() > SA_TEXT_MAX_QUERY)
        return SA_ERR_LIMIT;
    std::vector<Term> terms;
    auto hasWord = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(),
                           [](char c) { return isWordByte(static_cast<unsigned char>(c)); });
    };
    // Terms without a letter or digit vanish here, before the count is taken, so a lone "--" uses
    // up none of SA_TEXT_MAX_TERMS.
    auto add = [&](std::string_view text, bool prefix) {
        if (hasWord(text))
            terms.push_back(Term{text, prefix});
    };
    std::size_t i = 0;
    while (i < query.size()) {
        unsigned char c = static_cast<unsigned char>(query[i]);
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '"') {
            std::size_t close = query.find('"', i + 1);
            if (close == std::string_view::npos) { // a stray quote is a blank
                ++i;
                continue;
            }
            // The star counts only directly behind the closing quote; i must then step over it
            // too, or it would be read as the start of the next word.
            bool prefix = close + 1 < query.size() && query[close + 1] == '*';
            add(query.substr(i + 1, close - i - 1), prefix);
            i = close + (prefix ? 2 : 1);
            continue;
        }
        std::size_t end = i;
        // A quote ends a word as well, so ab"cd ef" gives the word ab and the phrase cd ef. At
        // least one byte is taken, since the byte at i is neither blank nor quote, and so the
        // outer loop advances.
        while (end < query.size() && !isBlank(static_cast<unsigned char>(query[end])) &&
               query[end] != '"')
            ++end;
        std::string_view word = query.substr(i, end - i);
        bool prefix = false;
        // Removes all stars at the end, so "ab**" equals "ab*". A star inside, as in "a*b", stays
        // as text, and a lone "*" leaves an empty word that add drops.
        while (!word.empty() && word.back() == '*') {
            word.remove_suffix(1);
            prefix = true;
        }
        // Only a star behind a letter or digit makes a prefix: "ab-*" would ask FTS5 for
        // every word.
        prefix = prefix && !word.empty() && isWordByte(static_cast<unsigned char>(word.back()));
        add(word, prefix);
        i = end;
    }
    if (terms.size() > SA_TEXT_MAX_TERMS)
        return SA_ERR_LIMIT;
    for (const Term& t : terms)
        appendTerm(expression, t);
    return 0;
}

std::string utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        // Three bytes are the most needed, as no CP-1252 character lies above U+FFFF. U+00E9 takes
        // two, C3 A9; the euro sign U+20AC takes three, E2 82 AC.
        unsigned ch = plat::cp1252ToUnicode(static_cast<unsigned char>(byte));
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

std::string cp1252FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; a continuation byte or one above 0xF7 gives 0
        // and counts as malformed. The size test on ok keeps a sequence cut off at the end from
        // being read past it.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        unsigned ch = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            ch = (ch << 6) | (next & 0x3F);
        }
        // Just one byte is skipped, so the next is tried as a fresh start: C3 41 becomes "?A" and
        // the A is not lost.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        // The range test must precede the cast, which would cut U+10041 to U+0041 and show it as
        // an A.
        int byte = ch <= 0xFFFF ? plat::unicodeToCp1252(static_cast<char16_t>(ch)) : -1;
        out += byte >= 0 ? static_cast<char>(byte) : '?';
    }
    return out;
}

// Sorts indexes twice: first to bring copies of a page together, then by rank. Copies PAGES1/X and
// PAGES3/X of page 4 share the name PAGES/X, and the one of the lower disc stays even when the
// other scored better.
std::vector<std::size_t> mergeTextHits(const std::vector<TextHit>& hits, std::size_t maxHits) {
    std::vector<std::string> names(hits.size());
    std::vector<std::size_t> order(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        names[i] = withoutDiscNumber(hits[i].file);
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(names[a], hits[a].page, hits[a].disc) <
               std::tie(names[b], hits[b].page, hits[b].disc);
    });
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::size_t i = order[k], before = k > 0 ? order[k - 1] : 0;
        // Comparing with the predecessor is enough because equal pages are adjacent after the
        // sort, the lowest disc leading.
        if (k == 0 || names[before] != names[i] || hits[before].page != hits[i].page)
            kept.push_back(i);
    }
    // Ascending, because a lower bm25 value is the better match. The further keys settle equal
    // scores the same way on each run.
    std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(hits[a].score, hits[a].disc, hits[a].file, hits[a].page) <
               std::tie(hits[b].score, hits[b].disc, hits[b].file, hits[b].page);
    });
    // Cutting after the duplicates are gone lets maxHits count distinct pages.
    if (kept.size() > maxHits)
        kept.resize(maxHits);
    return kept;
}

// SQLite holds the address of wanted once connect has registered it, so this object stays on the
// heap and must not be moved. Members are destroyed in reverse order, so the statements go before
// the db they were prepared on.
struct TextIndex::Connection {
    sql::Connection db;
    sql::Statement hits;      // every model
    sql::Statement hitsModel; // one model
    sql::Statement document;
    sql::Statement snippet;
    std::vector<std::int64_t> wanted; // sorted: the rows whose snippets the next pass makes
};

namespace {

// kordata_wanted(rowid): whether the row is one of the connection's wanted ones. The snippet
// pass runs the query once and makes the snippets of those rows only, where a query for each
// row would expand the query's terms (a prefix's above all) again for every one.
void wantedRow(sqlite3_context* context, int, sqlite3_value** values) {
    // The binary search depends on snippets having sorted the list before its first step.
    const auto* wanted = static_cast<const std::vector<std::int64_t>*>(sqlite3_user_data(context));
    std::int64_t row = sqlite3_value_int64(values[0]);
    sqlite3_result_int(context, std::binary_search(wanted->begin(), wanted->end(), row) ? 1 : 0);
}

} // namespace

std::unique_ptr<TextIndex::Connection> TextIndex::connect(std::string& error) {
    if (!isRegularFile(m_path)) {
        error = "not a regular file: " + m_path;
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    if (!c->db.openReadOnly(m_path, error))
        return nullptr;
    // Nothing here ends this transaction: SQLite takes its read lock at the first select and keeps
    // it, instead of taking and dropping it for each statement.
    c->db.exec("BEGIN");
    const std::string select = "SELECT rowid, doc, page, bm25(kordata_text) FROM kordata_text"
                               " WHERE kordata_text MATCH ?1 AND doc IN (SELECT doc FROM"
                               " kordata_text_docs WHERE kind & ?2 != 0)";
    // Column 4 is the score, so the best rows come first and the limit cuts the worst; the rowid
    // orders equal scores.
    const std::string order = " ORDER BY 4, 1 LIMIT ?3";
    c->hits = sql::Statement(c->db.handle(), select + order);
    // The model is ?4, behind the shared parameters, so find can bind the first three alike for
    // both statements.
    c->hitsModel =
        sql::Statement(c->db.handle(), select +
                                           " AND doc IN (SELECT doc FROM kordata_text_models"
                                           " WHERE model = ?4)" +
                                           order);
    c->document = sql::Statement(c->db.handle(),
                                 "SELECT file, kind, title FROM kordata_text_docs WHERE doc = ?1");
    // Has to be registered before the snippet statement is prepared, since SQLite refuses to
    // prepare a call to an unknown function. The list may change between passes but must stay
    // fixed during one.
    sqlite3_create_function(c->db.handle(), "kordata_wanted", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            &c->wanted, wantedRow, nullptr, nullptr);
    c->snippet = sql::Statement(c->db.handle(),
                                "SELECT rowid, snippet(kordata_text, 0, char(1), char(2), '...', " +
                                    std::to_string(SNIPPET_TOKENS) +
                                    ") FROM kordata_text WHERE kordata_text MATCH ?1 AND"
                                    " kordata_wanted(rowid)");
    if (!c->hits.valid() || !c->hitsModel.valid() || !c->document.valid() || !c->snippet.valid()) {
        error = "damaged text index: " + c->db.lastError();
        return nullptr;
    }
    // Runs about once in 1000 instructions of SQLite's virtual machine. A pooled connection may
    // serve another thread later; the handler asks for the deadline of whichever thread is
    // stepping.
    sqlite3_progress_handler(c->db.handle(), 1000, interruptWhenLate, nullptr);
    return c;
}

// The lock covers the pool alone and is released before connect, so opening a file holds up no
// other thread. The message of a failed connect is dropped; callers see nullptr and report
// SA_ERR_NODATA.
std::unique_ptr<TextIndex::Connection> TextIndex::take() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_pool.empty()) {
            std::unique_ptr<Connection> c = std::move(m_pool.back());
            m_pool.pop_back();
            return c;
        }
    }
    std::string error;
    return connect(error);
}

void TextIndex::give(std::unique_ptr<Connection> c) {
    std::lock_guard lock(m_mutex);
    if (m_pool.size() < POOL_LIMIT)
        m_pool.push_back(std::move(c));
}

// Defined here because Connection is incomplete in the header, and destroying the pool's
// unique_ptrs needs the full type.
TextIndex::~TextIndex() = default;

std::unique_ptr<TextIndex> TextIndex::open(const std::string& path, Found& found,
                                           std::string& error) {
    // Set first so that each early return below reports damage unless it says otherwise.
    found = Found::DAMAGED;
    std::unique_ptr<TextIndex> index(new TextIndex);
    index->m_path = path;
    sql::Connection db;
    if (!isRegularFile(path) || !db.openReadOnly(path, error)) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::map<std::string, std::string, std::less<>> meta;
    {
        sql::Statement s(
            db.handle(),
            "SELECT key, value FROM kordata_meta WHERE key LIKE 'text\\_%' ESCAPE '\\'");
        while (s.step())
            meta.emplace(std::string(s.blob(0)), std::string(s.blob(1)));
        // step() gives false at the end of the rows and on failure alike; done() tells the two
        // apart.
        if (!s.done()) {
            error = "damaged disc store: " + db.lastError();
            return nullptr;
        }
    }
    // Must precede the count checks: a disc without an index has no counts either, and readCount
    // would refuse the empty text and report damage.
    if (meta.empty() || meta.count("text_version") == 0 ||
        meta["text_version"] != std::to_string(schema::TEXT_VERSION)) {
        found = Found::ABSENT;
        return nullptr;
    }
    if (!readCount(meta["text_documents"], index->m_documents) ||
        !readCount(meta["text_pages"], index->m_pages)) {
        error = "damaged text index counts";
        return nullptr;
    }
    // The documents and pages are numbered from 1 in one write: the last number of each is
    // its count (one descent each), as a table's last block ends at its count.
    auto last = [&](const char* sqlText, std::int64_t& value) {
        sql::Statement s(db.handle(), sqlText);
        if (!s.valid())
            return false;
        // An empty table shows in two ways: the rowid query yields no row, while max() yields one
        // row holding NULL. Both become 0.
        if (!s.step()) {
            value = 0;
            return s.done();
        }
        value = s.isNull(0) ? 0 : s.integer(0);
        return true;
    };
    std::int64_t lastDoc = -1, lastPage = -1;
    if (!last("SELECT max(doc) FROM kordata_text_docs", lastDoc) ||
        !last("SELECT rowid FROM kordata_text ORDER BY rowid DESC LIMIT 1", lastPage)) {
        error = "text index is missing or damaged: " + db.lastError();
        return nullptr;
    }
    // With text_pages at 1200 and a highest rowid of 1187, for instance, the index is refused.
    if (lastDoc != index->m_documents || lastPage != index->m_pages) {
        error = "the counts of the text index do not match its rows";
        return nullptr;
    }
    // Connecting now proves that the search statements can be prepared, and the first search finds
    // this connection waiting in the pool.
    std::unique_ptr<Connection> c = index->connect(error);
    if (!c)
        return nullptr;
    index->give(std::move(c));
    found = Found::PRESENT;
    return index;
}

int TextIndex::find(const std::string& expression, const TextQuery& query, int disc,
                    std::vector<TextHit>& hits, std::vector<std::int64_t>& rows) {
    std::unique_ptr<Connection> c = take();
    if (!c)
        return SA_ERR_NODATA;
    const bool byModel = !query.model.empty();
    sql::Statement& select = byModel ? c->hitsModel : c->hits;
    struct Row {
        std::int64_t rowid, doc, page;
        double score;
    };
    std::vector<Row> found;
    // Bound texts are not copied by SQLite: they must outlive the steps below.
    const std::string model = byModel ? foldKey(query.model) : std::string();
    // A kind mask of 0 would match no document, so it stands for all kinds.
    select.bindText(1, expression)
        .bind(2, static_cast<std::int64_t>(query.kindMask != 0 ? query.kindMask : SA_TEXT_ALL))
        .bind(3, static_cast<std::int64_t>(query.maxHits));
    if (byModel)
        select.bindText(4, model);
    while (select.step())
        found.push_back(
            Row{select.integer(0), select.integer(1), select.integer(2), select.real(3)});
    // The rows are collected and the select reset before any document is looked up, so each later
    // return hands back a connection whose search has ended.
    bool ok = select.done();
    select.reset();
    if (!ok) {
        bool late = WorkDeadline::passed();
        give(std::move(c));
        return late ? SA_ERR_LIMIT : SA_ERR_NODATA;
    }
    // Pages of one document come together often: its row is read once.
    std::map<std::int64_t, std::size_t> documents; // doc -> the first hit of it
    for (const Row& r : found) {
        TextHit hit;
        hit.disc = disc;
        hit.page = static_cast<std::int32_t>(r.page);
        hit.score = r.score;
        if (auto known = documents.find(r.doc); known != documents.end()) {
            const TextHit& same = hits[known->second];
            hit.file = same.file;
            hit.kind = same.kind;
            hit.title = same.title;
        } else {
            // On this failure the hits appended so far stay in hits and rows, which remain equally
            // long.
            if (!c->document.bind(1, r.doc).step()) {
                c->document.reset();
                give(std::move(c));
                return SA_ERR_NODATA;
            }
            hit.file = std::string(c->document.blob(0));
            hit.kind = static_cast<std::int32_t>(c->document.integer(1));
            hit.title = cp1252FromUtf8(c->document.blob(2));
            c->document.reset();
            // Stores the index this hit is about to get, not a pointer, because push_back may move
            // the hits. If hits already held 10 from other discs, the first one here is noted as
            // 10.
            documents.emplace(r.doc, hits.size());
        }
        hits.push_back(std::move(hit));
        rows.push_back(r.rowid);
    }
    give(std::move(c));
    return 0;
}

int TextIndex::snippets(const std::string& expression, std::span<const std::int64_t> rows,
                        std::vector<std::string>& out) {
    // Sized before anything can fail, so out[i] belongs to rows[i] on error returns too, and stays
    // empty where no snippet was made.
    out.assign(rows.size(), std::string());
    if (rows.empty())
        return 0;
    std::unique_ptr<Connection> c = take();
    if (!c)
        return SA_ERR_NODATA;
    c->wanted.assign(rows.begin(), rows.end());
    std::sort(c->wanted.begin(), c->wanted.end());
    // Keyed by row because the pass delivers them in its own order, not in the order of rows.
    std::map<std::int64_t, std::string> made;
    c->snippet.bindText(1, expression);
    while (c->snippet.step())
        made[c->snippet.integer(0)] = cp1252FromUtf8(c->snippet.blob(1));
    bool ok = c->snippet.done();
    c->snippet.reset();
    c->wanted.clear();
    if (!ok) {
        bool late = WorkDeadline::passed();
        give(std::move(c));
        return late ? SA_ERR_LIMIT : SA_ERR_NODATA;
    }
    give(std::move(c));
    // Copied rather than moved, so a row listed twice gets its snippet both times.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (auto it = made.find(rows[i]); it != made.end())
            out[i] = it->second;
    return 0;
}

} // namespace kordata
