// Thin RAII wrappers over the SQLite C interface, as the disc store and the builder use it.
// A Connection and its Statements belong to one thread at a time; nothing here locks.
// Errors are values: a failed prepare gives an invalid Statement, a failed step a false result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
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
    Statement& bindText(int index, std::string_view text);
    Statement& bind(int index, std::span<const std::uint8_t> bytes);

    // True while a row is available. done() tells a clean end from an error afterwards.
    bool step();
    bool done() const { return m_done; }
    // Runs a statement that returns no rows; true when it completed.
    bool run();
    void reset();

    std::int64_t integer(int column) const;
    std::string_view blob(int column) const; // valid until the next step or reset
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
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
    std::string lastError() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The URI that opens path read-only with immutable=1; special characters are %-escaped.
std::string immutableUri(const std::string& path);

} // namespace kordata::sql
