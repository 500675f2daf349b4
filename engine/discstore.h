// One disc's KORDATA.DB, opened read-only and immutable (schema.h). It lists the disc's
// tables and search indexes and answers the few questions the engine core asks of them: where
// a key falls in key order, the stored bytes of records by position, a record's blob, and the
// chunks of an index's terms. The first term of every chunk is kept in memory from the open
// on, so that finding a term's chunk reads nothing but the chunk. Every call may come from any
// thread: each takes a connection of its own from a small pool for its duration. A damaged
// file is found at open (none) or gives a failure result later; it never makes the store
// crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

namespace sql {
class Connection;
}

struct StoredTable {
    long long tno = 0; // the number of its SQLite tables
    std::string name;  // engine name
    bool isIndex = false;
    int id = 0;         // field id of its records (tables)
    int recordSize = 0; // of its (target's) records
    int headSize = 0;
    std::string target;     // indexes: the table whose records the terms select
    std::int64_t count = 0; // records; distinct terms of an index
    std::vector<int> blobFields;
    std::size_t slot = 0; // its place in the store's tables()
};

// The page cache of each connection to a store, in KiB: 4096, or KORDATA_PAGE_CACHE_KB
// (64 KiB to 4 GiB). Read once per process.
long long pageCacheKb();

class DiscStore {
public:
    // Opens path; none with a message when it is not a regular file, not a disc store of a
    // format this store reads, or its catalogue does not match its rows.
    static std::unique_ptr<DiscStore> open(const std::string& path, std::string& error);
    ~DiscStore();
    DiscStore(const DiscStore&) = delete;
    DiscStore& operator=(const DiscStore&) = delete;

    const std::string& path() const { return m_path; }
    const std::vector<StoredTable>& tables() const { return m_tables; }
    const StoredTable* find(std::string_view name) const;

    // Makes the reads of these tables and indexes ready on the connection kept for the next
    // call (their statements prepared, their chunks opened), so that the first calls find
    // them so; the core asks it for the ones it serves.
    void prepare(std::span<const StoredTable* const> tables);

    // The first position whose folded key is not below foldedKey; the count when none;
    // negative on a read failure.
    std::int64_t lowerBound(const StoredTable& table, std::string_view foldedKey);

    // Stored bytes (head, then text without terminator) of each position, handed to sink with
    // its index in positions. Consecutive positions are read together. False on a failure or
    // a damaged record.
    using RecordSink = std::function<void(std::size_t, std::string_view)>;
    bool readRecords(const StoredTable& table, std::span<const std::uint32_t> positions,
                     const RecordSink& sink);

    // Every record of [begin, end) in order; visit returns false to stop early.
    using RecordVisitor = std::function<bool(std::uint32_t, std::string_view)>;
    bool scanRecords(const StoredTable& table, std::uint32_t begin, std::uint32_t end,
                     const RecordVisitor& visit);

    // The blob field of the record at pos, its first `length` bytes copied to out; the number
    // copied. -1 when the record has none, -2 on a read failure.
    int readBlob(const StoredTable& table, int field, std::uint32_t pos, std::uint8_t* out,
                 int length);

    // Term chunks of an index in term order, from the chunk that holds foldedKey's place (the
    // last chunk whose first term is not above it), or from the first chunk when foldedKey is
    // none. visit gets each chunk's bytes and returns false to stop. False on a read failure.
    using ChunkVisitor = std::function<bool(std::string_view)>;
    bool scanChunks(const StoredTable& index, std::optional<std::string_view> foldedKey,
                    const ChunkVisitor& visit);

private:
    struct Connection;
    class Lease;
    struct Directory;
    DiscStore();
    std::unique_ptr<Connection> connect(std::string& error);
    bool known(const StoredTable& table) const;
    bool check(Connection& c, std::string& error);
    bool loadDirectories(Connection& c);
    bool loadFirstTerms(Connection& c, const StoredTable& index);
    bool countsMatchRows(Connection& c, const StoredTable& table) const;
    std::int64_t lowerBoundPrefix(Connection& c, const StoredTable& table, std::string_view key,
                                  bool strictlyAbove);
    // Hands the records of [begin, end) to visit(position, stored bytes) in order until it
    // returns false; false on a read failure or a missing or damaged record.
    template <typename Visit>
    bool forRecords(Connection& c, const StoredTable& table, std::uint32_t begin, std::uint32_t end,
                    Visit&& visit);

    std::string m_path;
    int m_version = 0;
    std::size_t m_keyPrefix = 64; // keys in k are cut to this many bytes
    std::vector<StoredTable> m_tables;
    std::vector<Directory> m_directories;      // by slot; empty for tables
    std::atomic<Connection*> m_spare{nullptr}; // one idle connection, owned
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<Connection>> m_pool; // the other idle ones
};

} // namespace kordata
