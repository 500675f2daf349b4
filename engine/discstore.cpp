#include "engine/discstore.h"

#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "plat/util.h"

#include <charconv>
#include <cstdlib>
#include <unordered_map>

namespace kordata {
namespace {

// Statement kinds of a connection's cache, one set per table.
enum StatementKind {
    LOWER_BOUND,
    ABOVE,
    READ_RANGE,
    READ_ONE,
    BLOB,
    CHUNK_FIRST,
    CHUNK_AT,
    CHUNK_FROM,
    KIND_COUNT
};

// Idle connections kept for reuse; more are opened while many threads read at once.
constexpr std::size_t POOL_LIMIT = 8;

std::string statementText(StatementKind kind, long long tno) {
    std::string r = schema::recordTable(tno);
    std::string x = schema::termTable(tno);
    switch (kind) {
    case LOWER_BOUND:
        return "SELECT pos FROM " + r + " WHERE k >= ?1 ORDER BY k, pos LIMIT 1";
    case ABOVE:
        return "SELECT pos FROM " + r + " WHERE k > ?1 ORDER BY k, pos LIMIT 1";
    case READ_RANGE:
        return "SELECT pos, rec FROM " + r + " WHERE pos >= ?1 AND pos < ?2 ORDER BY pos";
    case READ_ONE:
        return "SELECT rec FROM " + r + " WHERE pos = ?1";
    case BLOB:
        return "SELECT data FROM kordata_blobs WHERE tno = ?1 AND field = ?2 AND pos = ?3";
    case CHUNK_FIRST:
        return "SELECT cno FROM " + x + " ORDER BY cno LIMIT 1";
    case CHUNK_AT:
        return "SELECT cno FROM " + x + " WHERE first <= ?1 ORDER BY first DESC LIMIT 1";
    case CHUNK_FROM:
        return "SELECT data FROM " + x + " WHERE cno >= ?1 ORDER BY cno";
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

struct DiscStore::Connection {
    sql::Connection db;
    std::unordered_map<long long, sql::Statement> statements;

    sql::Statement& statement(StatementKind kind, long long tno) {
        long long key = tno * KIND_COUNT + kind;
        auto it = statements.find(key);
        if (it == statements.end())
            it = statements.emplace(key, sql::Statement(db.handle(), statementText(kind, tno)))
                     .first;
        it->second.reset();
        return it->second;
    }
};

// A connection taken from the pool for one call and given back afterwards.
class DiscStore::Lease {
public:
    explicit Lease(DiscStore& store) : m_store(store) {
        {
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

DiscStore::~DiscStore() = default;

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
    // A small page cache per connection: the store must stay far below the memory of the
    // catalogue it serves. A server with memory to spare sets KORDATA_PAGE_CACHE_KB.
    c->db.exec("PRAGMA cache_size=-" + std::to_string(pageCacheKb()));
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
        bool format = false, version = false;
        std::string prefix = std::to_string(schema::DEFAULT_KEY_PREFIX);
        while (meta.step()) {
            std::string_view key = meta.blob(0), value = meta.blob(1);
            if (key == "format")
                format = value == schema::FORMAT_NAME;
            else if (key == "version")
                version = value == std::to_string(schema::FORMAT_VERSION);
            else if (key == "key_prefix")
                prefix = std::string(value);
        }
        if (!meta.done() || !format || !version) {
            error = "not a disc store of this format";
            return nullptr;
        }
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
        store->m_tables.push_back(std::move(t));
    }
    if (!rows.done()) {
        error = "damaged table catalogue: " + c->db.lastError();
        return nullptr;
    }
    for (const StoredTable& t : store->m_tables) {
        if (t.isIndex) {
            const StoredTable* target = store->find(t.target);
            if (target == nullptr || target->isIndex || target->recordSize != t.recordSize) {
                error = "index " + t.name + " names no table of the disc";
                return nullptr;
            }
            if (!c->statement(CHUNK_AT, t.tno).valid()) {
                error = "index " + t.name + " is missing";
                return nullptr;
            }
        } else if (!c->statement(LOWER_BOUND, t.tno).valid() ||
                   !c->statement(READ_RANGE, t.tno).valid()) {
            error = "table " + t.name + " is missing";
            return nullptr;
        }
        if (!countsMatchRows(*c, t)) {
            error = "the count of " + t.name + " does not match its rows";
            return nullptr;
        }
    }
    std::lock_guard lock(store->m_poolMutex);
    store->m_pool.push_back(std::move(c));
    return store;
}

// The catalogue's counts are checked against what the rows keep, at the price of one descent
// each: a table's positions are 0 ... count - 1, so the last one is count - 1; an index has a
// term or more in each chunk (numbered from 0), and no chunk when it has no terms. A count
// that does not match is damage: the disc is not served (an intact copy of it may be).
bool DiscStore::countsMatchRows(Connection& c, const StoredTable& t) {
    std::string text = t.isIndex ? "SELECT max(cno) FROM " + schema::termTable(t.tno)
                                 : "SELECT max(pos) FROM " + schema::recordTable(t.tno);
    sql::Statement last(c.db.handle(), text);
    if (!last.step())
        return false;
    if (last.isNull(0))
        return t.count == 0;
    std::int64_t rows = last.integer(0) + 1; // chunks of an index
    return t.isIndex ? rows >= 1 && t.count >= rows : rows == t.count;
}

const StoredTable* DiscStore::find(std::string_view name) const {
    for (const StoredTable& t : m_tables)
        if (plat::equalsNoCase(t.name, name))
            return &t;
    return nullptr;
}

std::int64_t DiscStore::lowerBoundPrefix(Connection& c, const StoredTable& table,
                                         std::string_view key, bool strictlyAbove) {
    sql::Statement& s = c.statement(strictlyAbove ? ABOVE : LOWER_BOUND, table.tno);
    s.bind(1, key);
    std::int64_t result = s.step() ? s.integer(0) : (s.done() ? table.count : -1);
    s.reset();
    if (result > table.count)
        return -1;
    return result;
}

std::int64_t DiscStore::lowerBound(const StoredTable& table, std::string_view key) {
    if (table.isIndex)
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
    sql::Statement& one = c->statement(READ_ONE, table.tno);
    while (lo < hi) {
        std::int64_t mid = lo + (hi - lo) / 2;
        one.reset();
        one.bind(1, mid);
        if (!one.step())
            return -1;
        std::string_view stored = one.blob(0);
        if (stored.size() < static_cast<std::size_t>(table.headSize))
            return -1;
        if (foldKey(stored.substr(table.headSize)) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    one.reset();
    return lo;
}

bool DiscStore::readRecords(const StoredTable& table, std::span<const std::uint32_t> positions,
                            const RecordSink& sink) {
    if (table.isIndex)
        return false;
    Lease c(*this);
    if (!c)
        return false;
    auto plausible = [&table](std::string_view stored) {
        return stored.size() >= static_cast<std::size_t>(table.headSize) &&
               stored.size() < static_cast<std::size_t>(table.recordSize);
    };
    std::size_t i = 0;
    while (i < positions.size()) {
        std::size_t run = i + 1;
        while (run < positions.size() && positions[run] == positions[run - 1] + 1)
            ++run;
        if (run - i == 1) {
            sql::Statement& s = c->statement(READ_ONE, table.tno);
            s.bind(1, static_cast<std::int64_t>(positions[i]));
            if (!s.step() || !plausible(s.blob(0)))
                return false;
            sink(i, s.blob(0));
            s.reset();
        } else {
            sql::Statement& s = c->statement(READ_RANGE, table.tno);
            s.bind(1, static_cast<std::int64_t>(positions[i]))
                .bind(2, static_cast<std::int64_t>(positions[run - 1]) + 1);
            std::size_t next = i;
            while (next < run && s.step()) {
                if (s.integer(0) != positions[next] || !plausible(s.blob(1)))
                    return false;
                sink(next++, s.blob(1));
            }
            s.reset();
            if (next != run)
                return false;
        }
        i = run;
    }
    return true;
}

bool DiscStore::scanRecords(const StoredTable& table, std::uint32_t begin, std::uint32_t end,
                            const RecordVisitor& visit) {
    if (table.isIndex)
        return false;
    Lease c(*this);
    if (!c)
        return false;
    sql::Statement& s = c->statement(READ_RANGE, table.tno);
    s.bind(1, static_cast<std::int64_t>(begin)).bind(2, static_cast<std::int64_t>(end));
    while (s.step()) {
        std::string_view stored = s.blob(1);
        if (stored.size() < static_cast<std::size_t>(table.headSize) ||
            stored.size() >= static_cast<std::size_t>(table.recordSize))
            return false;
        if (!visit(static_cast<std::uint32_t>(s.integer(0)), stored)) {
            s.reset();
            return true;
        }
    }
    bool ok = s.done();
    s.reset();
    return ok;
}

int DiscStore::readBlob(const StoredTable& table, int field, std::uint32_t pos, std::uint8_t* out,
                        int length) {
    Lease c(*this);
    if (!c)
        return -2;
    sql::Statement& s = c->statement(BLOB, table.tno);
    s.bind(1, table.tno)
        .bind(2, static_cast<std::int64_t>(field))
        .bind(3, static_cast<std::int64_t>(pos));
    if (!s.step())
        return s.done() ? -1 : -2;
    std::string_view data = s.blob(0);
    std::size_t n = std::min(data.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::copy_n(data.data(), n, out);
    s.reset();
    return static_cast<int>(n);
}

bool DiscStore::scanChunks(const StoredTable& index, const std::optional<std::string>& key,
                           const ChunkVisitor& visit) {
    if (!index.isIndex)
        return false;
    Lease c(*this);
    if (!c)
        return false;
    sql::Statement& at = c->statement(key ? CHUNK_AT : CHUNK_FIRST, index.tno);
    if (key)
        at.bind(1, std::string_view(*key));
    long long cno = 0;
    if (at.step()) {
        cno = at.integer(0);
    } else if (!at.done()) {
        return false;
    } else if (key) {
        // The key lies before the first chunk: the search starts at the first one.
        sql::Statement& first = c->statement(CHUNK_FIRST, index.tno);
        if (first.step())
            cno = first.integer(0);
        else
            return first.done();
    } else {
        return true; // an index without terms
    }
    at.reset();
    sql::Statement& from = c->statement(CHUNK_FROM, index.tno);
    from.bind(1, cno);
    while (from.step())
        if (!visit(from.blob(0))) {
            from.reset();
            return true;
        }
    bool ok = from.done();
    from.reset();
    return ok;
}

} // namespace kordata
