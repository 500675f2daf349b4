// Thin RAII wrappers over the SQLite C interface, as the disc store and the builder use it.
// A Connection and its Statements belong to one thread at a time; nothing here locks.
// Errors are values: a failed prepare gives an invalid Statement, a failed step a false result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace kordata::sql {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view text);
    ~Statement();
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }

    // Bindings count from 1, as in SQL.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view bytes); // as a BLOB
    // Texts and blobs are bound without a copy: they must outlive the statement's steps.
    Statement& bindText(int index, std::string_view text);
    Statement& bind(int index, std::span<const std::uint8_t> bytes);

    // True while a row is available. done() tells a clean end from an error afterwards.
    bool step();
    bool done() const { return m_done; }
    // Runs a statement that returns no rows; true when it completed.
    bool run();
    void reset();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string_view blob(int column) const; // valid until the next step or reset
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
};

// An open blob of one column, moved from row to row: the bytes of a large value read into a
// buffer of the caller's, without a statement to step and reset for each row.
class Blob {
public:
    Blob() = default;
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    bool isOpen() const { return m_blob != nullptr; }
    // Opens the value of column in the row rowid of table, or moves an open blob to the row
    // rowid. False when the row is missing; the blob is closed then.
    bool open(sqlite3* db, const std::string& table, const char* column, std::int64_t rowid);
    bool moveTo(std::int64_t rowid);
    // The whole value into buffer, which keeps its size from read to read (so that its memory
    // is touched once); bytes is the value's part of it.
    bool read(std::string& buffer, std::string_view& bytes);

private:
    sqlite3_blob* m_blob = nullptr;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens a file read-only and immutable (no locks, no journal: read-only media and shared
    // folders work), or creates one for writing. False with SQLite's message in error.
    bool openReadOnly(const std::string& path, std::string& error);
    bool create(const std::string& path, std::string& error);

    bool exec(std::string_view sqlText);
    // Empties the page cache: the memory of its pages goes back to be used again.
    void releaseMemory();
    std::string lastError() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The URI that opens path read-only with immutable=1; special characters are %-escaped.
std::string immutableUri(const std::string& path);

} // namespace kordata::sql
