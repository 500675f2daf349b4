/*
 * Evaluates steps, which describe record selections and may nest, against the databases in the
 * disc directories, and counts, locates and reads records in the result. The constructor settles
 * which directory serves each disc number and which disc each table name; the routes it builds are
 * not changed later, so indexes and pointers into them hold for the object's life. A query
 * resolves its table to a route, evaluates the step to a set of record positions, and uses that
 * set to turn record numbers into table positions or back. Finished sets are shared through a memo
 * with its own lock, and errors travel inside Result.
 */
#include "engine/core.h"

#include "engine/deadline.h"
#include "engine/discstore.h"
#include "engine/keyorder.h"
#include "engine/kordata.h"
#include "engine/termchunk.h"
#include "engine/textindex.h"
#include "plat/paths.h"
#include "plat/util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kordata {
namespace {

// Memoised results are kept up to this many bytes in all, least recently used dropped first.
// KORDATA_MEMO_BYTES sets another budget (0: nothing is memoised, as the benchmark measures
// evaluation itself).
constexpr std::size_t DEFAULT_MEMO_BUDGET = 16u << 20;

// The whole text must be a decimal number: "64k" or empty text gives the default, while "0" gives
// a budget of 0, which turns the memo off.
std::size_t memoBudget() {
    if (const char* text = std::getenv("KORDATA_MEMO_BYTES")) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(text, &end, 10);
        if (end != text && *end == '\0')
            return static_cast<std::size_t>(value);
    }
    return DEFAULT_MEMO_BUDGET;
}

constexpr int MAX_DEPTH = MAX_STEP_DEPTH;

} // namespace

// Keeps its store open for the routes, which hold plain pointers to the store and to its tables.
struct EngineCore::Disc {
    std::string root;
    InfoFile info;
    std::shared_ptr<DiscStore> store;
    std::unique_ptr<TextIndex> text; // none on a disc written without one
    int number = -1;                 // the lowest disc number it serves
};

// A null stored marks an index that cannot be used, and route() then treats its name as unknown.
// For a table, records is the route's own place in m_routes; for an index, that of its target.
struct EngineCore::Route {
    TableInfo info;
    DiscStore* store = nullptr;
    const StoredTable* stored = nullptr;
    std::size_t records = 0; // the route of the table whose records it selects
};

// The list owns the entries in order of use and the map finds them by key, so each entry must be
// in both, and m_bytes is the sum of their sizes. Sets are handed out as shared pointers, so one
// still in use survives being dropped here.
class EngineCore::Memo {
public:
    Memo() : m_budget(memoBudget()) {}

    bool enabled() const { return m_budget > 0; }

    std::shared_ptr<const RecordSet> find(const std::string& key) {
        std::lock_guard lock(m_mutex);
        auto it = m_map.find(key);
        if (it == m_map.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->set;
    }

    void insert(const std::string& key, std::shared_ptr<const RecordSet> set) {
        std::size_t bytes = key.size() + set->memoryBytes() + 96;
        // A set may take a quarter of the budget at most, 4 MiB of the default 16, so one large
        // result cannot push out all the others. It also means that the loop below never drops the
        // entry just added.
        if (bytes > m_budget / 4)
            return;
        std::lock_guard lock(m_mutex);
        // Two threads may have evaluated the same step at once. The later result is not stored,
        // since a second list entry would have no map entry of its own.
        if (m_map.count(key) != 0)
            return;
        m_order.push_front(Entry{key, std::move(set), bytes});
        m_map.emplace(key, m_order.begin());
        m_bytes += bytes;
        while (m_bytes > m_budget && !m_order.empty()) {
            m_bytes -= m_order.back().bytes;
            // The map entry goes first, because its key is read from the list entry.
            m_map.erase(m_order.back().key);
            m_order.pop_back();
        }
    }

    std::size_t bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const RecordSet> set;
        std::size_t bytes;
    };
    const std::size_t m_budget;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_map;
    std::size_t m_bytes = 0;
};

EngineCore::EngineCore(const std::vector<FoundDirectory>& directories) : m_memo(new Memo) {
    // Disc number -> the directory serving it.
    std::map<int, std::size_t> chosen;
    for (const FoundDirectory& dir : directories) {
        std::optional<std::string> db = plat::findFile(dir.root, "KORDATA.DB");
        // A directory that lacks the file, has a root of 260 bytes or more, or whose file does not
        // open is passed over, and the others still serve.
        if (!db || dir.root.size() >= 260)
            continue;
        std::string error;
        std::shared_ptr<DiscStore> store = DiscStore::open(*db, error);
        if (!store)
            continue;
        // The text index is part of the one write of the file: when it disagrees with its
        // counts, the file is as damaged as when a table does.
        TextIndex::Found text = TextIndex::Found::ABSENT;
        std::unique_ptr<TextIndex> textIndex = TextIndex::open(*db, text, error);
        // A disc without a text index stays in use, with text left null; only a damaged index
        // rules it out.
        if (text == TextIndex::Found::DAMAGED)
            continue;
        auto disc = std::make_unique<Disc>();
        disc->root = dir.root;
        disc->info = dir.info;
        disc->store = std::move(store);
        disc->text = std::move(textIndex);
        std::size_t index = m_discs.size();
        bool used = false;
        for (int number : dir.info.discs) {
            if (number < 0 || number > 15)
                continue;
            auto it = chosen.find(number);
            // The higher release takes the number, and at equal releases the directory listed
            // first keeps it. If releases 3 and 5 both offer disc 1, release 5 serves it in either
            // order.
            if (it == chosen.end() || m_discs[it->second]->info.release < dir.info.release) {
                chosen[number] = index;
                used = true;
            }
        }
        if (used)
            m_discs.push_back(std::move(disc));
    }
    // A directory may have lost every number to newer ones later on; it then serves nothing.
    const Disc* best = nullptr;
    // The map runs through the disc numbers upwards. So disc.number becomes the lowest number
    // served, and a table name found on several discs goes to the lowest one. A directory serving
    // discs 1 and 2 comes by twice, and the second time its names are already taken.
    for (const auto& [number, index] : chosen) {
        Disc& disc = *m_discs[index];
        m_summary.entries.push_back(DiscEntry{number, disc.root});
        if (disc.number < 0)
            disc.number = number;
        if (best == nullptr || disc.info.release > best->info.release)
            best = &disc;
        for (const StoredTable& t : disc.store->tables()) {
            std::string key = foldKey(t.name);
            if (m_byName.count(key) != 0)
                continue;
            Route r;
            r.store = disc.store.get();
            r.stored = &t;
            r.info.name = t.name;
            r.info.isIndex = t.isIndex;
            r.info.id = t.id;
            r.info.recordSize = t.recordSize;
            r.info.headSize = t.headSize;
            r.info.target = t.isIndex ? t.target : t.name;
            // The stored count means records for a table and terms for an index. The record count
            // of an index comes from its target in the next loop, once all routes exist.
            r.info.records = t.isIndex ? 0 : t.count;
            r.info.terms = t.isIndex ? t.count : 0;
            r.info.blobFields = t.blobFields;
            r.info.disc = number;
            m_byName.emplace(key, m_routes.size());
            m_routes.push_back(std::move(r));
        }
    }
    if (best != nullptr)
        m_summary.description = best->info;
    // An index is served with its target from the same disc, so its positions fit.
    for (Route& r : m_routes) {
        if (!r.info.isIndex) {
            // The difference of the pointers is the route's own place. It holds because m_routes
            // no longer grows.
            r.records = static_cast<std::size_t>(&r - m_routes.data());
            continue;
        }
        const StoredTable* target = r.store->find(r.info.target);
        // Steps on an index select records of its target, so the index shows the target's record
        // count, id and blob fields as its own.
        r.info.records = target->count;
        r.info.id = target->id;
        r.info.blobFields = target->blobFields;
        auto it = m_byName.find(foldKey(r.info.target));
        r.records = it->second;
        if (m_routes[it->second].store != r.store) {
            // An index numbers the records of the target on its own disc. When that name is
            // served from another disc, the index is usable only if both tables agree.
            const StoredTable& served = *m_routes[it->second].stored;
            // If the index was built for 500 records and the served table has 480, its positions
            // would name wrong records or none. The index is then left out of the catalogue and
            // cannot be found by name.
            if (served.count != target->count || served.id != target->id)
                r.stored = nullptr;
        }
    }
    for (const Route& r : m_routes)
        if (r.stored != nullptr)
            m_catalogue.push_back(r.info);
    // Each disc makes ready what it serves, so that the first calls find it so.
    for (const auto& disc : m_discs) {
        // A store prepares only the tables that are routed to it, so a disc that lost all its
        // numbers gets an empty list.
        std::vector<const StoredTable*> served;
        for (const Route& r : m_routes)
            if (r.store == disc->store.get() && r.stored != nullptr)
                served.push_back(r.stored);
        disc->store->prepare(served);
    }
}

EngineCore::~EngineCore() = default;

std::shared_ptr<EngineCore> EngineCore::openLocal(const std::string& appName) {
    return std::make_shared<EngineCore>(findDiscDirectories(appName));
}

const EngineCore::Route* EngineCore::route(std::string_view name) const {
    auto it = m_byName.find(foldKey(name));
    if (it == m_byName.end() || m_routes[it->second].stored == nullptr)
        return nullptr;
    return &m_routes[it->second];
}

const TableInfo* EngineCore::find(std::string_view name) const {
    const Route* r = route(name);
    return r != nullptr ? &r->info : nullptr;
}

std::size_t EngineCore::memoBytes() const {
    return m_memo->bytes();
}

// A key range, an exact key and a pattern without wildcards need no scan: two lowerBound calls
// give the first position and the one behind the last. Other patterns are tested record by record.
int EngineCore::selectKeys(const Route& table, const StepSpec& step, RecordSet& out) {
    DiscStore& store = *table.store;
    const StoredTable& t = *table.stored;
    auto bound = [&](std::string_view key) { return store.lowerBound(t, key); };
    auto bounds = [&](std::int64_t lo, std::int64_t hi) {
        // A negative bound is a failed look-up. It must be caught before the cast, which would
        // turn -1 into 4294967295.
        if (lo < 0 || hi < 0)
            return SA_ERR_NODATA;
        out = RecordSet::range(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
        return 0;
    };
    std::string from = foldKey(step.from);
    std::string to = foldKey(step.to);
    if (step.mode == StepSpec::Mode::RANGE) {
        // The upper end is the first key not below the successor of to, so that keys beginning
        // with to belong to the range. Without a successor the range runs to the end of the table.
        std::optional<std::string> next = prefixSuccessor(to);
        return bounds(bound(from), next ? bound(*next) : t.count);
    }
    // Compared byte by byte, to with a zero byte added is the very next string after to. With to
    // "AB", the key "AB" is inside the range and "ABC" is not.
    if (step.mode == StepSpec::Mode::EXACT)
        return bounds(bound(from), bound(to + '\0'));

    WildcardPattern pattern(step.from);
    if (!pattern.hasWildcard())
        return bounds(bound(pattern.literalPrefix()), bound(pattern.literalPrefix() + '\0'));
    // Only keys that begin with the pattern's literal prefix can match, so the scan is confined to
    // them.
    std::optional<std::string> next = prefixSuccessor(pattern.literalPrefix());
    std::int64_t lo = bound(pattern.literalPrefix());
    std::int64_t hi = next ? bound(*next) : t.count;
    if (lo < 0 || hi < 0)
        return SA_ERR_NODATA;
    std::vector<std::uint32_t> positions;
    std::string folded;
    bool late = false;
    std::uint32_t seen = 0;
    bool ok = store.scanRecords(t, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi),
                                [&](std::uint32_t pos, std::string_view stored) {
                                    // The deadline is looked at once in 1024 records, which keeps
                                    // its cost small against the matching.
                                    if ((++seen & 1023) == 0 && WorkDeadline::passed()) {
                                        late = true;
                                        return false;
                                    }
                                    folded = foldKey(stored.substr(t.headSize));
                                    if (pattern.matches(folded))
                                        positions.push_back(pos);
                                    return true;
                                });
    // Tested before ok, so that a scan stopped by the deadline is reported as a limit and not as
    // unreadable data.
    if (late)
        return SA_ERR_LIMIT;
    if (!ok)
        return SA_ERR_NODATA;
    out = RecordSet::list(std::move(positions));
    return 0;
}

int EngineCore::selectTerms(const Route& index, const Route& target, const StepSpec& step,
                            RecordSet& out) {
    DiscStore& store = *index.store;
    const StoredTable& x = *index.stored;
    // Positions are checked against the record count of the table that is served. The constructor
    // made sure that it equals the count on the index's own disc.
    std::uint32_t limit = static_cast<std::uint32_t>(target.stored->count);
    std::vector<std::uint32_t> positions;
    std::size_t matched = 0;
    bool damaged = false;
    bool late = false;
    // Checked once per chunk: the work of one chunk is small.
    auto inTime = [&late] {
        if (WorkDeadline::passed())
            late = true;
        return !late;
    };
    // The result tells the caller whether to go on, and it is false only after damage.
    auto collect = [&](const TermChunkView& chunk, std::size_t i) {
        ++matched;
        if (!chunk.appendPositions(i, limit, positions))
            damaged = true;
        return !damaged;
    };
    // Visits the terms from `start` on, in order, until `more` says stop.
    auto walk = [&](const std::string& start, auto&& more, auto&& wanted) {
        return store.scanChunks(x, start, [&](std::string_view bytes) {
            if (!inTime())
                return false;
            std::optional<TermChunkView> chunk = TermChunkView::open(bytes);
            if (!chunk) {
                damaged = true;
                return false;
            }
            bool going = true;
            // Terms below start can share its chunk, so each chunk is entered at its lower bound.
            for (std::size_t i = chunk->lowerBound(start); going && i < chunk->count(); ++i) {
                std::string_view term = chunk->term(i);
                // A term that is not wanted is stepped over, and the walk goes on. It stops at the
                // first term beyond the range, which is no error, or when collect finds damage.
                going = more(term) && (!wanted(term) || collect(*chunk, i));
            }
            // Reading the terms can itself reveal damage, so the chunk is asked after the loop.
            if (chunk->damaged())
                damaged = true;
            return going && !damaged;
        });
    };
    auto any = [](std::string_view) { return true; };
    // Covers a failure of the scan itself. Deadline and damage have flags of their own, because
    // the callbacks also return false at the ordinary end of a range.
    bool ok = true;
    std::string from = foldKey(step.from);
    std::string to = foldKey(step.to);
    if (step.mode == StepSpec::Mode::RANGE) {
        std::optional<std::string> next = prefixSuccessor(to);
        ok = walk(
            from, [&](std::string_view t) { return !next || t < *next; }, any);
    } else if (step.mode == StepSpec::Mode::EXACT) {
        ok = walk(
            from, [&](std::string_view t) { return t <= to; }, any);
    } else {
        WildcardPattern pattern(step.from);
        const std::string& prefix = pattern.literalPrefix();
        if (!pattern.hasWildcard()) {
            ok = walk(
                prefix, [&](std::string_view t) { return t <= prefix; }, any);
        } else if (!prefix.empty()) {
            std::optional<std::string> next = prefixSuccessor(prefix);
            // The prefix bounds the walk and the full pattern then picks among the terms inside
            // it.
            ok = walk(
                prefix, [&](std::string_view t) { return !next || t < *next; },
                [&](std::string_view t) { return pattern.matches(t); });
        } else {
            // A run anywhere in the term: one pass over every chunk, jumping from one
            // occurrence of the pattern's longest literal run to the next.
            const std::string& run = pattern.longestLiteral();
            ok = store.scanChunks(x, std::nullopt, [&](std::string_view bytes) {
                if (!inTime())
                    return false;
                std::optional<TermChunkView> chunk = TermChunkView::open(bytes);
                if (!chunk) {
                    damaged = true;
                    return false;
                }
                // A pattern without any literal text gives nothing to search for, so each term is
                // tested.
                if (run.empty()) {
                    for (std::size_t i = 0; i < chunk->count(); ++i)
                        if (pattern.matches(chunk->term(i)) && !collect(*chunk, i))
                            return false;
                    damaged = damaged || chunk->damaged();
                    return !damaged;
                }
                std::string_view region = chunk->termRegion();
                std::size_t offset = 0;
                while (offset < region.size()) {
                    // The hit only points to a candidate: the run may stand in the wrong place for
                    // the pattern, so the whole term is matched below.
                    const void* hit = ::memmem(region.data() + offset, region.size() - offset,
                                               run.data(), run.size());
                    if (hit == nullptr)
                        break;
                    std::size_t at =
                        static_cast<std::size_t>(static_cast<const char*>(hit) - region.data());
                    std::size_t i = chunk->termAt(at);
                    if (i >= chunk->count())
                        break;
                    std::string_view term = chunk->term(i);
                    // The term found must end behind the hit, or the scan would not go on.
                    if (chunk->damaged() || chunk->termEnd(i) <= at) {
                        damaged = true;
                        return false;
                    }
                    if (pattern.matches(term) && !collect(*chunk, i))
                        return false;
                    // The search resumes behind the term, so a term holding the run twice is
                    // collected once. For a term over bytes 40 to 51 with a hit at 45, it goes on
                    // at 52.
                    offset = chunk->termEnd(i);
                }
                return true;
            });
        }
    }
    if (late)
        return SA_ERR_LIMIT;
    if (!ok || damaged)
        return SA_ERR_NODATA;
    // The positions of several terms follow one another as the terms do: 3, 9 from one and 1, 9
    // from the next give 3, 9, 1, 9, out of order and with a repeat. Those of a single term are
    // taken as they are.
    out = matched <= 1 ? RecordSet::list(std::move(positions))
                       : RecordSet::unsorted(std::move(positions));
    return 0;
}

// Evaluates the nested steps first and combines their sets, with a memo look-up at every level, so
// a part shared by two queries is worked out once while it stays in the memo.
EngineCore::Result EngineCore::evaluateNode(const StepSpec& step, int depth) {
    Result result;
    // The outermost step has depth 0. Both limits are checked before any work, at each level, so
    // deep nesting and slow queries end with the same error.
    if (depth > MAX_DEPTH || WorkDeadline::passed()) {
        result.error = SA_ERR_LIMIT;
        return result;
    }
    const Route* r = route(step.table);
    if (r == nullptr) {
        result.error = SA_ERR_TABLE;
        return result;
    }
    const Route& records = m_routes[r->records];
    // This pointer is also the identity of the table: two steps can be combined only if they point
    // to the same TableInfo.
    result.records = &records.info;
    result.route = r->records;

    std::string key;
    if (m_memo->enabled()) {
        // The key encodes the step with its filter, so a set found under it is the final one and
        // needs no further intersection.
        key = encodeStep(step);
        if (std::shared_ptr<const RecordSet> memo = m_memo->find(key)) {
            result.set = std::move(memo);
            return result;
        }
    }

    RecordSet set;
    switch (step.selection) {
    // ALL on an index leaves the set empty, since an index selects records only through its terms.
    case StepSpec::Selection::ALL:
        if (!r->info.isIndex)
            set = RecordSet::range(0, static_cast<std::uint32_t>(r->stored->count));
        break;
    case StepSpec::Selection::NONE:
        break;
    case StepSpec::Selection::KEYS:
        result.error =
            r->info.isIndex ? selectTerms(*r, records, step, set) : selectKeys(*r, step, set);
        break;
    case StepSpec::Selection::AND:
        for (std::size_t i = 0; i < step.parts.size(); ++i) {
            Result part = evaluateNode(*step.parts[i], depth + 1);
            // Positions of different tables cannot be compared, so a part that selects from
            // another table is an error and not an empty result.
            if (part.error == 0 && part.records != result.records)
                part.error = SA_ERR_TABLE;
            if (part.error != 0) {
                result.error = part.error;
                break;
            }
            // The first part is taken as it is; intersecting it with the initial empty set would
            // leave nothing. An AND without parts stays empty.
            set = i == 0 ? *part.set : set.intersect(*part.set);
        }
        break;
    }
    if (result.error == 0 && step.filter) {
        Result filter = evaluateNode(*step.filter, depth + 1);
        if (filter.error == 0 && filter.records != result.records)
            filter.error = SA_ERR_TABLE;
        if (filter.error != 0)
            result.error = filter.error;
        else
            set = set.intersect(*filter.set);
    }
    if (result.error != 0)
        return result;
    // Only finished sets get this far. Errors are not memoised, so a step that ran out of time is
    // tried afresh by the next call.
    auto shared = std::make_shared<const RecordSet>(std::move(set));
    if (m_memo->enabled())
        m_memo->insert(key, shared);
    result.set = std::move(shared);
    return result;
}

EngineCore::Result EngineCore::evaluate(const StepSpec& step) {
    return evaluateNode(step, 0);
}

int EngineCore::findText(const TextQuery& query, std::vector<TextHit>& hits) {
    hits.clear();
    if (query.maxHits <= 0)
        return SA_ERR_ARGUMENT;
    TextQuery bounded = query;
    bounded.maxHits = std::min<std::int32_t>(query.maxHits, SA_TEXT_MAX_HITS);
    std::string expression;
    if (int rc = matchExpression(query.query, expression); rc < 0)
        return rc;
    // A query that leaves nothing to search for succeeds with no hits.
    if (expression.empty())
        return 0;
    std::vector<TextHit> found;
    std::vector<std::int64_t> rows;
    std::vector<TextIndex*> from; // the index of each hit found
    for (const auto& disc : m_discs) {
        if (!disc->text || disc->number < 0)
            continue;
        if (int rc = disc->text->find(expression, bounded, disc->number, found, rows); rc < 0)
            return rc;
        // Keeps from in step with found and rows: the hits just added by this disc get its index.
        // With 3 hits before and 5 after, entries 3 and 4 are filled.
        from.resize(found.size(), disc->text.get());
    }
    // The result holds places in found, best used as such, because rows and from are read by the
    // same numbers.
    std::vector<std::size_t> kept = mergeTextHits(found, static_cast<std::size_t>(bounded.maxHits));
    // The snippets of the hits kept, each disc's in one go.
    for (const auto& disc : m_discs) {
        std::vector<std::size_t> mine;
        std::vector<std::int64_t> mineRows;
        for (std::size_t i : kept)
            if (from[i] == disc->text.get() && disc->text) {
                mine.push_back(i);
                mineRows.push_back(rows[i]);
            }
        if (mine.empty())
            continue;
        std::vector<std::string> snippets;
        if (int rc = disc->text->snippets(expression, mineRows, snippets); rc < 0)
            return rc;
        // Snippet k belongs to row k of the request, and mine leads back from there to the hit.
        for (std::size_t k = 0; k < mine.size(); ++k)
            found[mine[k]].snippet = std::move(snippets[k]);
    }
    // The hits are handed over at the very end, so a failure on any disc leaves the list empty.
    for (std::size_t i : kept)
        hits.push_back(std::move(found[i]));
    return 0;
}

std::int64_t EngineCore::count(const StepSpec& step) {
    Result r = evaluate(step);
    return r.error != 0 ? static_cast<std::int64_t>(r.error) : r.set->count();
}

// Like count() and read(), this evaluates the step anew; the memo spares the work when a position
// is followed by a read on the same step.
std::int64_t EngineCore::position(const StepSpec& step, std::string_view key) {
    return positionIn(evaluate(step), key);
}

int EngineCore::read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
                     std::int32_t* lengths) {
    return readFrom(evaluate(step), reads, out, lengths);
}

std::int64_t EngineCore::positionIn(const Result& r, std::string_view key) {
    if (r.error != 0)
        return r.error;
    const Route& records = m_routes[r.route];
    // The key is looked up in the whole table first, and rank then turns that table position into
    // a record number of the selection.
    std::int64_t at = records.store->lowerBound(*records.stored, foldKey(key));
    if (at < 0)
        return SA_ERR_NODATA;
    return r.set->rank(static_cast<std::uint32_t>(at));
}

// Checks all reads before it writes anything, then fetches the records in one call and the blobs
// one by one. A failure after the checks can leave out partly filled.
int EngineCore::readFrom(const Result& r, std::span<const FieldRead> reads, std::uint8_t* out,
                         std::int32_t* lengths) {
    if (r.error != 0)
        return r.error;
    const Route& records = m_routes[r.route];
    const TableInfo& info = records.info;
    std::vector<std::uint32_t> positions;
    std::vector<std::size_t> recordSlots; // read index of each position
    std::vector<std::size_t> offsets(reads.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const FieldRead& f = reads[i];
        // Record numbers count from 0 within the selection, so the count itself is already out of
        // range.
        if (f.recNo < 0 || static_cast<std::uint32_t>(f.recNo) >= r.set->count() || f.length < 0)
            return SA_ERR_ARGUMENT;
        if (f.fieldId != info.id && std::find(info.blobFields.begin(), info.blobFields.end(),
                                              f.fieldId) == info.blobFields.end())
            return SA_ERR_TABLE;
        // The slots follow one another in the order of the reads: lengths 100, 20 and 50 start at
        // 0, 100 and 120.
        offsets[i] = offset;
        offset += static_cast<std::size_t>(f.length);
        if (f.fieldId == info.id) {
            // Translates the record number into a table position: with 2, 5 and 9 selected, record
            // 1 is position 5.
            positions.push_back(r.set->at(static_cast<std::uint32_t>(f.recNo)));
            recordSlots.push_back(i);
        }
    }
    bool ok = records.store->readRecords(
        *records.stored, positions, [&](std::size_t k, std::string_view stored) {
            // The store numbers only the record reads, so k has to be led back to the read it came
            // from. With a blob first and a record second, k 0 is read 1.
            std::size_t i = recordSlots[k];
            std::size_t length = static_cast<std::size_t>(reads[i].length);
            std::size_t n = std::min(stored.size(), length);
            std::memcpy(out + offsets[i], stored.data(), n);
            std::memset(out + offsets[i] + n, 0, length - n);
            lengths[i] = reads[i].length;
        });
    if (!ok)
        return SA_ERR_NODATA;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const FieldRead& f = reads[i];
        if (f.fieldId == info.id)
            continue;
        std::uint32_t pos = r.set->at(static_cast<std::uint32_t>(f.recNo));
        // Here -1 means that the record has no such blob, which the caller learns apart from a
        // failed read. On success lengths gets the bytes read, while a record read reports its
        // whole slot.
        int n =
            records.store->readBlob(*records.stored, f.fieldId, pos, out + offsets[i], f.length);
        if (n == -1)
            return SA_ERR_NOBLOB;
        if (n < 0)
            return SA_ERR_NODATA;
        std::memset(out + offsets[i] + n, 0, static_cast<std::size_t>(f.length - n));
        lengths[i] = n;
    }
    return 0;
}

} // namespace kordata
