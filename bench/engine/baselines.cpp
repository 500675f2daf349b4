/*
 * Each baseline does its costly work once, in its constructor, so that the timed calls only look
 * things up. The SQLite one opens the prepared database and compiles its statements; each query
 * then resets its statement, binds the values and steps through the rows. The in-memory one reads
 * the disc store into sorted vectors and one block of record bytes, and answers from them by
 * binary search, copying and merging. Both keep a reference to the workload, which must outlive
 * them.
 */
#include "bench/engine/baselines.h"

#include "engine/discstore.h"
#include "engine/keyorder.h"
#include "engine/sqlite.h"
#include "engine/termchunk.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace bench {

// The connection is declared before the statements: members are destroyed in reverse order, so the
// statements go while it is still open.
struct SqliteBaseline::Impl {
    const Workload& w;
    kordata::sql::Connection db;
    kordata::sql::Statement seek, window, exact, prefix, infix, both;
    explicit Impl(const Workload& workload) : w(workload) {}
};

SqliteBaseline::SqliteBaseline(const Workload& w) : m(new Impl(w)) {
    std::string error;
    m->db.openReadOnly(w.baselineDb, error);
    // The engine's page cache, so that both read the same number of pages from the file.
    m->db.exec("PRAGMA cache_size=-" + std::to_string(kordata::pageCacheKb()));
    sqlite3* h = m->db.handle();
    m->seek = kordata::sql::Statement(h, "SELECT pos FROM records WHERE key >= ?1 COLLATE NOCASE "
                                         "ORDER BY key COLLATE NOCASE LIMIT 1");
    // The limit is WINDOW written out; the two must change together, since callers size their
    // buffers by WINDOW.
    m->window = kordata::sql::Statement(
        h, "SELECT rec FROM records WHERE pos >= ?1 ORDER BY pos LIMIT 200");
    m->exact = kordata::sql::Statement(
        h, "SELECT count(DISTINCT target) FROM terms WHERE idx = ?1 AND term = ?2");
    // The two bounds on term narrow the scan to one prefix, and GLOB then decides the match.
    m->prefix = kordata::sql::Statement(
        h, "SELECT DISTINCT target FROM terms WHERE idx = ?1 AND term >= ?2 AND term < ?3 "
           "AND term GLOB ?4 ORDER BY target");
    m->infix = kordata::sql::Statement(
        h, "SELECT DISTINCT target FROM terms WHERE idx = ?1 AND term GLOB ?2 ORDER BY target");
    m->both = kordata::sql::Statement(
        h, "SELECT count(*) FROM (SELECT target FROM terms WHERE idx = ?1 AND term = ?2 "
           "INTERSECT SELECT target FROM terms WHERE idx = ?3 AND term = ?4)");
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
SqliteBaseline::~SqliteBaseline() = default;

// Connection and statement are local, so each call pays for opening and compiling again. The
// result is also false when no key is at or after "A".
bool SqliteBaseline::openOnce(const Workload& w) {
    kordata::sql::Connection db;
    std::string error;
    if (!db.openReadOnly(w.baselineDb, error))
        return false;
    kordata::sql::Statement s(db.handle(), "SELECT pos FROM records WHERE key >= ?1 COLLATE "
                                           "NOCASE ORDER BY key COLLATE NOCASE LIMIT 1");
    s.bindText(1, "A");
    return s.step();
}

std::int64_t SqliteBaseline::seek(const std::string& key) {
    m->seek.reset();
    m->seek.bindText(1, key);
    // A key after the last one gives the record count, the same end position that lower_bound
    // gives in MemoryBaseline.
    return m->seek.step() ? m->seek.integer(0) : m->w.records;
}

int SqliteBaseline::window(std::uint32_t first, std::uint8_t* out) {
    m->window.reset();
    m->window.bind(1, static_cast<std::int64_t>(first));
    int n = 0;
    std::size_t size = static_cast<std::size_t>(m->w.recordSize);
    while (m->window.step()) {
        std::string_view rec = m->window.blob(0);
        // Slots have a fixed width and short records are filled up with zeros: with a record size
        // of 64, a third row of 50 bytes goes to offset 128, followed by 14 zeros. A stored record
        // must not be longer than the record size, or the fill length would wrap.
        std::uint8_t* slot = out + n * size;
        std::memcpy(slot, rec.data(), rec.size());
        std::memset(slot + rec.size(), 0, size - rec.size());
        ++n;
    }
    return n;
}

int SqliteBaseline::exactCount(const std::string& term) {
    m->exact.reset();
    m->exact.bindText(1, m->w.index).bindText(2, term);
    // An aggregate gives a row even when nothing matches, so an absent term yields 0; -1 means
    // that the step gave no row.
    return m->exact.step() ? static_cast<int>(m->exact.integer(0)) : -1;
}

int SqliteBaseline::wildcard(const std::string& pattern) {
    // "AB*C" gives "AB"; a pattern starting with the star gives an empty prefix, leaving no range
    // to bound, and takes the infix statement.
    std::string prefix = pattern.substr(0, pattern.find('*'));
    kordata::sql::Statement& s = prefix.empty() ? m->infix : m->prefix;
    s.reset();
    std::string next;
    if (prefix.empty()) {
        s.bindText(1, m->w.index).bindText(2, pattern);
    } else {
        // Without a successor the bound is the byte 0xFF, which UTF-8 text does not contain.
        next = kordata::prefixSuccessor(prefix).value_or("\xFF");
        s.bindText(1, m->w.index).bindText(2, prefix).bindText(3, next).bindText(4, pattern);
    }
    std::vector<std::uint32_t> targets;
    while (s.step())
        targets.push_back(static_cast<std::uint32_t>(s.integer(0)));
    return static_cast<int>(targets.size());
}

int SqliteBaseline::intersection() {
    m->both.reset();
    m->both.bindText(1, m->w.andIndex[0])
        .bindText(2, m->w.andTerm[0])
        .bindText(3, m->w.andIndex[1])
        .bindText(4, m->w.andTerm[1]);
    return m->both.step() ? static_cast<int>(m->both.integer(0)) : -1;
}

// Entries at the same index belong together: terms[i] with postings[i], and keys[i] with the bytes
// from starts[i] up to starts[i + 1].
struct MemoryBaseline::Impl {
    const Workload& w;
    std::vector<std::string> keys; // folded, in key order
    std::string arena;             // stored records one after the other
    std::vector<std::size_t> starts;
    std::vector<std::string> terms; // sorted
    std::vector<std::vector<std::uint32_t>> postings;
    std::vector<std::uint32_t> andSets[2];
    explicit Impl(const Workload& workload) : w(workload) {}
};

MemoryBaseline::MemoryBaseline(const Workload& w) : m(new Impl(w)) {
    std::string error;
    auto store = kordata::DiscStore::open(w.kordataDb, error);
    const kordata::StoredTable& t = *store->find(w.table);
    m->keys.reserve(w.records);
    m->starts.reserve(w.records + 1);
    store->scanRecords(t, 0, w.records, [&](std::uint32_t, std::string_view stored) {
        // The key is what follows the record's head. The binary search in seek relies on the scan
        // delivering records in the order of these folded keys.
        m->keys.push_back(kordata::foldKey(stored.substr(t.headSize)));
        m->starts.push_back(m->arena.size());
        m->arena.append(stored);
        return true;
    });
    // The closing offset gives the last record an end: records of 10 and 7 bytes make starts 0,
    // 10, 17.
    m->starts.push_back(m->arena.size());
    auto load = [&](const std::string& name, auto&& each) {
        store->scanChunks(*store->find(name), std::nullopt, [&](std::string_view bytes) {
            auto chunk = kordata::TermChunkView::open(bytes);
            // A chunk that does not open adds no terms, and the scan goes on to the next.
            for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
                std::vector<std::uint32_t> positions;
                chunk->appendPositions(i, w.records, positions);
                each(chunk->term(i), std::move(positions));
            }
            return true;
        });
    };
    load(w.index, [&](std::string_view term, std::vector<std::uint32_t> positions) {
        m->terms.emplace_back(term);
        m->postings.push_back(std::move(positions));
    });
    for (int k = 0; k < 2; ++k)
        if (!w.andIndex[k].empty())
            load(w.andIndex[k], [&](std::string_view term, std::vector<std::uint32_t> positions) {
                if (term == w.andTerm[k])
                    m->andSets[k] = std::move(positions);
            });
}

MemoryBaseline::~MemoryBaseline() = default;

std::int64_t MemoryBaseline::seek(const std::string& key) const {
    std::string folded = kordata::foldKey(key);
    return std::lower_bound(m->keys.begin(), m->keys.end(), folded) - m->keys.begin();
}

int MemoryBaseline::window(std::uint32_t first, std::uint8_t* out) const {
    std::size_t size = static_cast<std::size_t>(m->w.recordSize);
    // Near the end the window is cut short: with 1000 records, first 900 returns 100. The caller
    // must keep first within the record count, as the subtraction is unsigned.
    std::uint32_t end = std::min<std::uint32_t>(first + WINDOW, m->w.records);
    for (std::uint32_t i = first; i < end; ++i) {
        std::size_t n = m->starts[i + 1] - m->starts[i];
        std::uint8_t* slot = out + (i - first) * size;
        std::memcpy(slot, m->arena.data() + m->starts[i], n);
        std::memset(slot + n, 0, size - n);
    }
    return static_cast<int>(end - first);
}

int MemoryBaseline::exactCount(const std::string& term) const {
    auto it = std::lower_bound(m->terms.begin(), m->terms.end(), term);
    // lower_bound gives only the place where the term would stand, so equality is checked as well.
    if (it == m->terms.end() || *it != term)
        return 0;
    return static_cast<int>(m->postings[static_cast<std::size_t>(it - m->terms.begin())].size());
}

int MemoryBaseline::wildcard(const std::string& pattern) const {
    kordata::WildcardPattern p(pattern);
    std::vector<std::uint32_t> targets;
    // Terms sharing a prefix are neighbours in sorted order, so the walk starts at the first and
    // stops at the first without it. An empty prefix starts at the beginning and tests every term.
    std::size_t i = static_cast<std::size_t>(
        std::lower_bound(m->terms.begin(), m->terms.end(), p.literalPrefix()) - m->terms.begin());
    for (; i < m->terms.size(); ++i) {
        const std::string& term = m->terms[i];
        if (term.compare(0, p.literalPrefix().size(), p.literalPrefix()) != 0)
            break;
        if (p.matches(term))
            targets.insert(targets.end(), m->postings[i].begin(), m->postings[i].end());
    }
    // A record may hold several matching terms and counts once: postings 3, 8 and 5, 8 become 3,
    // 5, 8, which is 3 records.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return static_cast<int>(targets.size());
}

int MemoryBaseline::intersection() const {
    std::vector<std::uint32_t> both;
    both.reserve(std::min(m->andSets[0].size(), m->andSets[1].size()));
    // The merge needs both sets in ascending order. A set left empty by the constructor gives 0.
    std::set_intersection(m->andSets[0].begin(), m->andSets[0].end(), m->andSets[1].begin(),
                          m->andSets[1].end(), std::back_inserter(both));
    return static_cast<int>(both.size());
}

} // namespace bench
