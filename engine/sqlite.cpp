/*
 * Wraps SQLite's statement, blob and connection handles so that their owner closes them, and turns
 * result codes into bools, empty values or a message. A caller opens a Connection, prepares
 * Statements on its handle, binds, steps and reads columns, then resets before binding again; a
 * Blob reads one column's value by rowid without a statement. A null pointer means nothing is
 * held, and SQLite's close and finalize calls take null as a no-op, which the destructors and
 * failure paths rely on.
 */
#include "engine/sqlite.h"

#include <sqlite3.h>

namespace kordata::sql {

Statement::Statement(sqlite3* db, std::string_view text) {
    // The length is passed, so text needs no terminating zero. PERSISTENT hints that the statement
    // will be kept and reused, which steers SQLite away from its small lookaside memory.
    if (db == nullptr ||
        sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-assignment would finalize the statement and then keep the dead
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view bytes) {
    // A zero-length blob must still be a blob, not NULL: give SQLite a valid pointer.
    static const char empty = 0;
    sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                        SQLITE_STATIC);
    return *this;
}

Statement& Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> bytes) {
    return bind(index, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Statement::step() {
    // A statement that failed to prepare gives no row and is not done, so it reads as an error
    // rather than as an empty result.
    if (m_stmt == nullptr) {
        m_done = false;
        return false;
    }
    int rc = sqlite3_step(m_stmt);
    m_done = rc == SQLITE_DONE;
    return rc == SQLITE_ROW;
}

bool Statement::run() {
    bool row = step();
    // A row counts as success too, though it is dropped unread. The outcome is taken before
    // reset(), which clears m_done.
    bool ok = row || m_done;
    reset();
    return ok;
}

void Statement::reset() {
    if (m_stmt != nullptr) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset alone keeps the old bindings. Clearing them drops pointers to the caller's
        // bytes, which were bound without a copy, and makes a parameter that is not bound again
        // NULL.
        sqlite3_clear_bindings(m_stmt);
    }
    m_done = false;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

std::string_view Statement::blob(int column) const {
    // The value is fetched before its size because fetching may convert it, and the size must be
    // that of the converted bytes. NULL and a zero-length blob both come back empty; isNull()
    // tells them apart.
    const void* data = sqlite3_column_blob(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    if (data == nullptr || size <= 0)
        return {};
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Blob::~Blob() {
    sqlite3_blob_close(m_blob);
}

bool Blob::open(sqlite3* db, const std::string& table, const char* column, std::int64_t rowid) {
    sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    // The 0 opens the blob for reading only.
    if (sqlite3_blob_open(db, "main", table.c_str(), column, rowid, 0, &m_blob) == SQLITE_OK)
        return true;
    sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    return false;
}

bool Blob::moveTo(std::int64_t rowid) {
    if (m_blob != nullptr && sqlite3_blob_reopen(m_blob, rowid) == SQLITE_OK)
        return true;
    // A blob that failed to move cannot be used again.
    sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    return false;
}

bool Blob::read(std::string& buffer, std::string_view& bytes) {
    if (m_blob == nullptr)
        return false;
    int size = sqlite3_blob_bytes(m_blob);
    // The buffer only grows. After a value of 5000 bytes, one of 1200 leaves 3800 old bytes behind
    // it, so callers must use bytes, not buffer.
    if (buffer.size() < static_cast<std::size_t>(size))
        buffer.resize(static_cast<std::size_t>(size));
    if (sqlite3_blob_read(m_blob, buffer.data(), size, 0) != SQLITE_OK)
        return false;
    bytes = std::string_view(buffer.data(), static_cast<std::size_t>(size));
    return true;
}

Connection::~Connection() {
    // With close_v2 a connection that still has unfinalized statements lingers until the last is
    // finalized, so Statements may be destroyed after their Connection.
    sqlite3_close_v2(m_db);
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

std::string immutableUri(const std::string& path) {
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        // '?' and '#' would end the path and '%' would start an escape. Bytes are escaped singly:
        // '#' is 0x23, so its halves 2 and 3 give %23, and a two-byte UTF-8 letter becomes two
        // escapes.
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    // With immutable=1 SQLite neither locks the file nor looks for changes, so the file must not
    // be modified while it is open.
    uri += "?mode=ro&immutable=1";
    return uri;
}

bool Connection::openReadOnly(const std::string& path, std::string& error) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // Each connection is used by one thread at a time (the store keeps a pool), so SQLite's
    // own mutexes are not needed.
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    // The URI flag is what makes SQLite parse the name as a URI.
    int rc = sqlite3_open_v2(immutableUri(path).c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even on failure; it carries the message and still has
        // to be closed. The message is copied before the close. The handle is null when memory ran
        // out, and then only the code can be explained.
        error = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

bool Connection::create(const std::string& path, std::string& error) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // No URI flag here, so path goes in unescaped. A database that already exists is opened with
    // its contents, not emptied.
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

bool Connection::exec(std::string_view sqlText) {
    if (m_db == nullptr)
        return false;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    std::string text(sqlText);
    return sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Connection::releaseMemory() {
    if (m_db != nullptr)
        sqlite3_db_release_memory(m_db);
}

std::string Connection::lastError() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "no database";
}

} // namespace kordata::sql
