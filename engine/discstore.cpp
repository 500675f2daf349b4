#include "engine/discstore.h"

#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/recordblock.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "plat/util.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <set>

namespace kordata {
namespace {

// Statement kinds of a connection's cache, one set per table.
enum StatementKind {
    LOWER_BOUND,
    ABOVE,
    ROWS,      // version 1: records a row each
    LOCATE,    // the block that holds a position
    FOLLOWING, // the blocks after one
    LAST,      // the last block
    BLOB,
    KIND_COUNT
};

// Idle connections kept for reuse; more are opened while many threads read at once.
constexpr std::size_t POOL_LIMIT = 8;

std::string statementText(StatementKind kind, long long tno, int version) {
    std::string r = schema::recordTable(tno);
    // Version 1 kept the keys beside the records, indexed on k in the same table.
    std::string k = version >= 2 ? schema::keyTable(tno) : r;
    switch (kind) {
    case LOWER_BOUND:
        return "SELECT pos FROM " + k + " WHERE k >= ?1 ORDER BY k, pos LIMIT 1";
    case ABOVE:
        return "SELECT pos FROM " + k + " WHERE k > ?1 ORDER BY k, pos LIMIT 1";
    case ROWS:
        return "SELECT pos, rec FROM " + r + " WHERE pos >= ?1 AND pos < ?2 ORDER BY pos";
    case LOCATE:
        return "SELECT first, data FROM " + r + " WHERE first <= ?1 ORDER BY first DESC LIMIT 1";
    case FOLLOWING:
        return "SELECT first, data FROM " + r + " WHERE first > ?1 ORDER BY first";
    case LAST:
        return "SELECT first, data FROM " + r + " ORDER BY first DESC LIMIT 1";
    case BLOB:
        return "SELECT data FROM kordata_blobs WHERE tno = ?1 AND field = ?2 AND pos = ?3";
    case KIND_COUNT:
        break;
    }
    return {};
}

std::vector<int> parseFields(std::string_view text, bool& ok) {
    std::vector<int> fields;
    ok = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t comma = text.find(',', pos);
        std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        int value = 0;
        auto [p, ec] = std::from_chars(text.data() + pos, text.data() + end, value);
        if (ec != std::errc() || p != text.data() + end) {
            ok = false;
            return {};
        }
        fields.push_back(value);
        pos = end + 1;
    }
    return fields;
}

// A cached statement for one use: reset, its bindings cleared, however the use ends.
class Use {
public:
    explicit Use(sql::Statement& s) : m_s(s) {}
    ~Use() { m_s.reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sql::Statement* operator->() { return &m_s; }

private:
    sql::Statement& m_s;
};

} // namespace

long long pageCacheKb() {
    static const long long kb = [] {
        if (const char* text = std::getenv("KORDATA_PAGE_CACHE_KB")) {
            char* end = nullptr;
            long long value = std::strtoll(text, &end, 10);
            if (end != text && *end == '\0' && value >= 64 && value <= (4LL << 20))
                return value;
        }
        return 4096LL;
    }();
    return kb;
}

// The first terms of an index's chunks, in term order, with the number of each chunk.
struct DiscStore::Directory {
    std::string firsts;              // one after the other
    std::vector<std::uint32_t> ends; // of each in firsts
    std::vector<long long> chunks;   // cno of each

    std::size_t size() const { return chunks.size(); }
    // Chunks hold distinct terms in order: their first terms and numbers both increase.
    bool add(std::string_view first, long long cno) {
        if ((size() > 0 && (first <= this->first(size() - 1) || cno <= chunks.back())) ||
            firsts.size() + first.size() > 0xFFFFFFFFu)
            return false;
        firsts.append(first);
        ends.push_back(static_cast<std::uint32_t>(firsts.size()));
        chunks.push_back(cno);
        return true;
    }
    void shrink() {
        firsts.shrink_to_fit();
        ends.shrink_to_fit();
        chunks.shrink_to_fit();
    }
    std::string_view first(std::size_t i) const {
        std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(firsts).substr(begin, ends[i] - begin);
    }
    // The last chunk whose first term is not above key; the first chunk when there is none.
    std::size_t chunkOf(std::string_view key) const {
        std::size_t lo = 0, hi = size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (first(mid) <= key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo == 0 ? 0 : lo - 1;
    }
};

struct DiscStore::Connection {
    sql::Connection db;
    int version = 0;
    // slot * KIND_COUNT + kind, prepared when first used; growing keeps the ones in use
    std::deque<sql::Statement> statements;
    std::vector<std::unique_ptr<sql::Blob>> chunks; // by slot, opened when first used
    std::string chunk;                              // the bytes of the chunk read last

    // The blob of an index's chunks, at the chunk cno.
    sql::Blob* openChunks(const StoredTable& index, long long cno) {
        if (chunks.size() <= index.slot)
            chunks.resize(index.slot + 1);
        std::unique_ptr<sql::Blob>& blob = chunks[index.slot];
        if (!blob)
            blob = std::make_unique<sql::Blob>();
        bool at = blob->isOpen()
                      ? blob->moveTo(cno)
                      : blob->open(db.handle(), schema::termTable(index.tno), "data", cno);
        return at ? blob.get() : nullptr;
    }
    // The bytes of the chunk cno of an index, valid until the next read.
    std::optional<std::string_view> readChunk(const StoredTable& index, long long cno) {
        sql::Blob* blob = openChunks(index, cno);
        std::string_view bytes;
        if (blob == nullptr || !blob->read(chunk, bytes))
            return std::nullopt;
        return bytes;
    }

    sql::Statement& statement(StatementKind kind, const StoredTable& t) {
        std::size_t at = t.slot * KIND_COUNT + kind;
        if (statements.size() <= at)
            statements.resize((t.slot + 1) * KIND_COUNT);
        if (!statements[at].valid())
            statements[at] = sql::Statement(db.handle(), statementText(kind, t.tno, version));
        return statements[at];
    }
};

// A connection taken from the pool for one call and given back afterwards. One idle
// connection waits in a slot of its own that a call takes without a lock: one call at a time,
// the common case, never locks; calls at the same time take the others from the pool.
class DiscStore::Lease {
public:
    explicit Lease(DiscStore& store) : m_store(store) {
        m_connection.reset(store.m_spare.exchange(nullptr, std::memory_order_acquire));
        if (!m_connection) {
            std::lock_guard lock(store.m_poolMutex);
            if (!store.m_pool.empty()) {
                m_connection = std::move(store.m_pool.back());
                store.m_pool.pop_back();
            }
        }
        if (!m_connection) {
            std::string error;
            m_connection = store.connect(error);
        }
    }
    ~Lease() {
        if (!m_connection)
            return;
        Connection* empty = nullptr;
        if (m_store.m_spare.compare_exchange_strong(empty, m_connection.get(),
                                                    std::memory_order_release)) {
            m_connection.release();
            return;
        }
        std::lock_guard lock(m_store.m_poolMutex);
        if (m_store.m_pool.size() < POOL_LIMIT)
            m_store.m_pool.push_back(std::move(m_connection));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    explicit operator bool() const { return m_connection != nullptr; }
    DiscStore::Connection& operator*() { return *m_connection; }
    DiscStore::Connection* operator->() { return m_connection.get(); }

private:
    DiscStore& m_store;
    std::unique_ptr<DiscStore::Connection> m_connection;
};

DiscStore::DiscStore() = default;

DiscStore::~DiscStore() {
    delete m_spare.load();
}

std::unique_ptr<DiscStore::Connection> DiscStore::connect(std::string& error) {
    // SQLite opens the file as it is told; a FIFO would block it, so the file is checked
    // first, for every connection (the pool may connect again much later).
    if (!isRegularFile(m_path)) {
        error = "not a regular file: " + m_path;
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    if (!c->db.openReadOnly(m_path, error))
        return nullptr;
    c->version = m_version;
    // Room for a chunk of the usual size, touched now rather than in the first search.
    c->chunk.resize(schema::ROW_LIMIT);
    // A small page cache per connection: the store must stay far below the memory of the
    // catalogue it serves. A server with memory to spare sets KORDATA_PAGE_CACHE_KB.
    c->db.exec("PRAGMA cache_size=-" + std::to_string(pageCacheKb()));
    // One read transaction for the connection's life: the file never changes, and each
    // statement is spared beginning and ending one of its own.
    c->db.exec("BEGIN");
    return c;
}

std::unique_ptr<DiscStore> DiscStore::open(const std::string& path, std::string& error) {
    std::unique_ptr<DiscStore> store(new DiscStore);
    store->m_path = path;
    std::unique_ptr<Connection> c = store->connect(error);
    if (!c)
        return nullptr;
    {
        sql::Statement meta(c->db.handle(), "SELECT key, value FROM kordata_meta");
        if (!meta.valid()) {
            error = "not a disc store: " + c->db.lastError();
            return nullptr;
        }
        bool format = false;
        int version = 0;
        std::string prefix = std::to_string(schema::DEFAULT_KEY_PREFIX);
        while (meta.step()) {
            std::string_view key = meta.blob(0), value = meta.blob(1);
            if (key == "format") {
                format = value == schema::FORMAT_NAME;
            } else if (key == "version") {
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), version);
                if (ec != std::errc() || p != value.data() + value.size())
                    version = 0;
            } else if (key == "key_prefix") {
                prefix = std::string(value);
            }
        }
        if (!meta.done() || !format || version < schema::OLDEST_VERSION ||
            version > schema::FORMAT_VERSION) {
            error = "not a disc store of this format";
            return nullptr;
        }
        store->m_version = c->version = version;
        char* end = nullptr;
        unsigned long length = std::strtoul(prefix.c_str(), &end, 10);
        if (end == prefix.c_str() || *end != '\0' || length < 1 || length > 4096) {
            error = "damaged key length in the disc store";
            return nullptr;
        }
        store->m_keyPrefix = length;
    }
    sql::Statement rows(c->db.handle(),
                        "SELECT tno, name, kind, id, record_size, head_size, target, count,"
                        " blob_fields FROM kordata_tables ORDER BY tno");
    while (rows.step()) {
        StoredTable t;
        t.tno = rows.integer(0);
        t.name = std::string(rows.blob(1));
        long long kind = rows.integer(2);
        t.isIndex = kind == schema::INDEX;
        t.id = static_cast<int>(rows.integer(3));
        long long size = rows.integer(4), head = rows.integer(5);
        t.target = std::string(rows.blob(6));
        t.count = rows.integer(7);
        bool fieldsOk = false;
        t.blobFields = parseFields(rows.blob(8), fieldsOk);
        if (t.tno <= 0 || t.name.empty() || t.name.size() > 31 ||
            (kind != schema::TABLE && kind != schema::INDEX) || size < 1 ||
            size > schema::MAX_RECORD_SIZE || head < 0 || head >= size || t.count < 0 ||
            t.count > schema::MAX_COUNT || !fieldsOk || store->find(t.name) != nullptr) {
            error = "damaged table catalogue";
            return nullptr;
        }
        t.recordSize = static_cast<int>(size);
        t.headSize = static_cast<int>(head);
        t.slot = store->m_tables.size();
        store->m_tables.push_back(std::move(t));
    }
    if (!rows.done()) {
        error = "damaged table catalogue: " + c->db.lastError();
        return nullptr;
    }
    if (!store->check(*c, error))
        return nullptr;
    store->m_spare.store(c.release());
    return store;
}

bool DiscStore::check(Connection& c, std::string& error) {
    std::set<std::string, std::less<>> tables;
    {
        sql::Statement names(c.db.handle(), "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (names.step())
            tables.emplace(names.blob(0));
        if (!names.done()) {
            error = "damaged schema: " + c.db.lastError();
            return false;
        }
    }
    m_directories.resize(m_tables.size());
    if (m_version >= 2 && !loadDirectories(c)) {
        error = "damaged chunk directory";
        return false;
    }
    for (const StoredTable& t : m_tables) {
        if (t.isIndex) {
            const StoredTable* target = find(t.target);
            if (target == nullptr || target->isIndex || target->recordSize != t.recordSize) {
                error = "index " + t.name + " names no table of the disc";
                return false;
            }
            if (tables.count(schema::termTable(t.tno)) == 0 ||
                (m_version < 2 && !loadFirstTerms(c, t))) {
                error = "index " + t.name + " is missing or damaged";
                return false;
            }
        } else if (tables.count(schema::recordTable(t.tno)) == 0 ||
                   (m_version >= 2 && tables.count(schema::keyTable(t.tno)) == 0)) {
            error = "table " + t.name + " is missing";
            return false;
        }
        if (!countsMatchRows(c, t)) {
            error = "the count of " + t.name + " does not match its rows";
            return false;
        }
    }
    return true;
}

// Version 2: the first terms of every index in one value each, chunk i numbered i.
bool DiscStore::loadDirectories(Connection& c) {
    sql::Statement s(c.db.handle(), "SELECT tno, firsts FROM kordata_chunks");
    while (s.step()) {
        long long tno = s.integer(0);
        auto t = std::find_if(m_tables.begin(), m_tables.end(),
                              [tno](const StoredTable& x) { return x.tno == tno; });
        std::optional<RecordBlockView> list = RecordBlockView::open(s.blob(1));
        if (t == m_tables.end() || !t->isIndex || !list)
            return false;
        Directory& d = m_directories[t->slot];
        if (d.size() > 0)
            return false;
        d.firsts.reserve(s.blob(1).size());
        d.ends.reserve(list->count());
        d.chunks.reserve(list->count());
        for (std::size_t i = 0; i < list->count(); ++i) {
            std::optional<std::string_view> first = list->record(i);
            if (!first || !d.add(*first, static_cast<long long>(i)))
                return false;
        }
    }
    return s.done();
}

// Version 1: the first terms from the chunks' rows, through their index.
bool DiscStore::loadFirstTerms(Connection& c, const StoredTable& index) {
    Directory& d = m_directories[index.slot];
    sql::Statement s(c.db.handle(),
                     "SELECT first, cno FROM " + schema::termTable(index.tno) + " ORDER BY first");
    while (s.step())
        if (!d.add(s.blob(0), s.integer(1)))
            return false;
    d.shrink();
    return s.done();
}

void DiscStore::prepare(std::span<const StoredTable* const> tables) {
    Lease c(*this);
    if (!c)
        return;
    for (const StoredTable* t : tables) {
        if (t == nullptr || !known(*t))
            continue;
        if (t->isIndex) {
            if (m_directories[t->slot].size() > 0)
                c->openChunks(*t, m_directories[t->slot].chunks[0]);
        } else if (m_version >= 2) {
            for (StatementKind kind : {LOWER_BOUND, LOCATE, FOLLOWING})
                c->statement(kind, *t);
        } else {
            for (StatementKind kind : {LOWER_BOUND, ROWS})
                c->statement(kind, *t);
        }
    }
    // The pages the open read to check the catalogue are of no use to the calls to come. They
    // are let go only now, after the open blobs took the pages they keep: the first pages the
    // calls read then reuse memory the checks touched, rather than new memory whose first
    // touch costs a page fault each.
    c->db.releaseMemory();
}

// The catalogue's counts are checked against what the rows keep, at the price of one descent
// for a table: its positions are 0 ... count - 1, so the last one is count - 1. An index has a
// term or more in each chunk, and no chunk when it has no terms. A count that does not match
// is damage: the disc is not served (an intact copy of it may be).
bool DiscStore::countsMatchRows(Connection& c, const StoredTable& t) const {
    if (t.isIndex) {
        std::size_t chunks = m_directories[t.slot].size();
        return chunks == 0 ? t.count == 0 : t.count >= static_cast<std::int64_t>(chunks);
    }
    if (m_version < 2) {
        sql::Statement last(c.db.handle(), "SELECT max(pos) FROM " + schema::recordTable(t.tno));
        if (!last.step())
            return false;
        return last.isNull(0) ? t.count == 0 : last.integer(0) == t.count - 1;
    }
    sql::Statement last(c.db.handle(), statementText(LAST, t.tno, m_version));
    if (!last.step())
        return last.done() && t.count == 0;
    std::optional<RecordBlockView> block = RecordBlockView::open(last.blob(1));
    return block && last.integer(0) + static_cast<std::int64_t>(block->count()) == t.count;
}

const StoredTable* DiscStore::find(std::string_view name) const {
    for (const StoredTable& t : m_tables)
        if (plat::equalsNoCase(t.name, name))
            return &t;
    return nullptr;
}

bool DiscStore::known(const StoredTable& t) const {
    return t.slot < m_tables.size() && m_tables[t.slot].tno == t.tno;
}

std::int64_t DiscStore::lowerBoundPrefix(Connection& c, const StoredTable& table,
                                         std::string_view key, bool strictlyAbove) {
    Use s(c.statement(strictlyAbove ? ABOVE : LOWER_BOUND, table));
    // Keys are text since version 2 and were blobs before; a key is bound as the stored ones
    // are, as SQLite orders text before any blob.
    if (m_version >= 2)
        s->bindText(1, key);
    else
        s->bind(1, key);
    std::int64_t result = s->step() ? s->integer(0) : (s->done() ? table.count : -1);
    if (result > table.count)
        return -1;
    return result;
}

template <typename Visit>
bool DiscStore::forRecords(Connection& c, const StoredTable& t, std::uint32_t begin,
                           std::uint32_t end, Visit&& visit) {
    auto plausible = [&t](std::string_view stored) {
        return stored.size() >= static_cast<std::size_t>(t.headSize) &&
               stored.size() < static_cast<std::size_t>(t.recordSize);
    };
    if (begin >= end)
        return true;
    std::uint32_t pos = begin;
    if (m_version < 2) {
        Use s(c.statement(ROWS, t));
        s->bind(1, static_cast<std::int64_t>(begin)).bind(2, static_cast<std::int64_t>(end));
        while (pos < end && s->step()) {
            std::string_view stored = s->blob(1);
            if (s->integer(0) != pos || !plausible(stored))
                return false;
            if (!visit(pos++, stored))
                return true;
        }
        return pos == end;
    }
    // The records of one block, from its record at pos on; false to stop.
    bool failed = false;
    auto records = [&](std::int64_t first, std::string_view bytes) {
        std::optional<RecordBlockView> block = RecordBlockView::open(bytes);
        if (!block || first > pos || pos - first >= static_cast<std::int64_t>(block->count())) {
            failed = true;
            return false;
        }
        for (std::size_t i = static_cast<std::size_t>(pos - first); i < block->count(); ++i) {
            std::optional<std::string_view> stored = block->record(i);
            if (!stored || !plausible(*stored)) {
                failed = true;
                return false;
            }
            if (!visit(pos++, *stored) || pos == end)
                return false;
        }
        return true;
    };
    std::int64_t first = 0;
    {
        Use at(c.statement(LOCATE, t));
        at->bind(1, static_cast<std::int64_t>(begin));
        if (!at->step())
            return false;
        first = at->integer(0);
        if (!records(first, at->blob(1)))
            return !failed;
    }
    // The blocks after it follow one another without a gap.
    Use next(c.statement(FOLLOWING, t));
    next->bind(1, first);
    while (next->step()) {
        if (next->integer(0) != pos)
            return false;
        if (!records(pos, next->blob(1)))
            return !failed;
    }
    return false;
}

std::int64_t DiscStore::lowerBound(const StoredTable& table, std::string_view key) {
    if (table.isIndex || !known(table))
        return -1;
    Lease c(*this);
    if (!c)
        return -1;
    if (key.size() <= m_keyPrefix)
        return lowerBoundPrefix(*c, table, key, false);
    // The stored keys are cut: find the records that share the key's first bytes, then look
    // among them by the full text.
    std::string_view prefix = key.substr(0, m_keyPrefix);
    std::int64_t lo = lowerBoundPrefix(*c, table, prefix, false);
    std::int64_t hi = lowerBoundPrefix(*c, table, prefix, true);
    if (lo < 0 || hi < 0 || hi < lo)
        return -1;
    while (lo < hi) {
        std::int64_t mid = lo + (hi - lo) / 2;
        auto at = static_cast<std::uint32_t>(mid);
        bool below = false;
        if (!forRecords(*c, table, at, at + 1, [&](std::uint32_t, std::string_view stored) {
                below = foldKey(stored.substr(table.headSize)) < key;
                return true;
            }))
            return -1;
        if (below)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool DiscStore::readRecords(const StoredTable& table, std::span<const std::uint32_t> positions,
                            const RecordSink& sink) {
    if (table.isIndex || !known(table))
        return false;
    Lease c(*this);
    if (!c)
        return false;
    std::size_t i = 0;
    while (i < positions.size()) {
        std::size_t run = i + 1;
        while (run < positions.size() && positions[run] == positions[run - 1] + 1)
            ++run;
        std::uint32_t begin = positions[i];
        if (positions[run - 1] >= table.count)
            return false;
        bool ok = forRecords(*c, table, begin, positions[run - 1] + 1,
                             [&](std::uint32_t pos, std::string_view stored) {
                                 sink(i + (pos - begin), stored);
                                 return true;
                             });
        if (!ok)
            return false;
        i = run;
    }
    return true;
}

bool DiscStore::scanRecords(const StoredTable& table, std::uint32_t begin, std::uint32_t end,
                            const RecordVisitor& visit) {
    if (table.isIndex || !known(table))
        return false;
    Lease c(*this);
    if (!c)
        return false;
    end = static_cast<std::uint32_t>(std::min<std::int64_t>(end, table.count));
    return forRecords(*c, table, begin, end, visit);
}

int DiscStore::readBlob(const StoredTable& table, int field, std::uint32_t pos, std::uint8_t* out,
                        int length) {
    if (!known(table))
        return -2;
    Lease c(*this);
    if (!c)
        return -2;
    Use s(c->statement(BLOB, table));
    s->bind(1, table.tno)
        .bind(2, static_cast<std::int64_t>(field))
        .bind(3, static_cast<std::int64_t>(pos));
    if (!s->step())
        return s->done() ? -1 : -2;
    std::string_view data = s->blob(0);
    std::size_t n = std::min(data.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::copy_n(data.data(), n, out);
    return static_cast<int>(n);
}

bool DiscStore::scanChunks(const StoredTable& index, std::optional<std::string_view> key,
                           const ChunkVisitor& visit) {
    if (!index.isIndex || !known(index))
        return false;
    const Directory& d = m_directories[index.slot];
    if (d.size() == 0)
        return true; // an index without terms
    Lease c(*this);
    if (!c)
        return false;
    // The chunks are read through a blob that moves from row to row: a lookup reads its one
    // chunk without a statement to step and reset.
    for (std::size_t at = key ? d.chunkOf(*key) : 0; at < d.size(); ++at) {
        std::optional<std::string_view> bytes = c->readChunk(index, d.chunks[at]);
        if (!bytes)
            return false;
        if (!visit(*bytes))
            return true;
    }
    return true;
}

} // namespace kordata
