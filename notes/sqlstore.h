// What the workshop's SQLite files in the tips directory (the notes and the local tips) share:
// how one is found, opened and told apart from any other file, one budget of lock waiting per
// store, and a prepared statement that finalises itself. A file is opened only when it is
// missing (then made), empty, or of its own kind and undamaged; anything else is left as it is.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlstore {

// The kind of a store file: the identity in its SQLite header, the newest format this program
// reads and writes, its one table and the statement that makes that table.
struct Format {
    std::int32_t applicationId;
    int version;
    const char* table;
    const char* create;
};

// The file named by string nameId (fallback when the string is missing) in the tips directory,
// [Settings] TIPSPATH of KORA.INI with a separator when needed. Empty when the name is longer
// than 259 characters: such a file is never opened, rather than a shortened name written to.
std::string TipsDirectoryFile(unsigned nameId, const char* fallback);

// Opens path as a store of format, waiting for other workstations' locks at most *waitBudget
// ms in all (the budget is spent by every later statement on the connection too, so it must
// outlive the connection). A missing file is made, also for reading. For writing, the write
// lock is taken (BEGIN IMMEDIATE) and the file checked for damage before the connection is
// returned. None when the file is held beyond the wait, of another kind, or damaged.
sqlite3* Open(const std::string& path, const Format& format, bool write, int* waitBudget);

// One prepared statement, finalised with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bindText(int index, std::string_view text);
    void bindBlob(int index, std::string_view bytes);
    int step();
    int columnInt(int column);
    std::string columnBytes(int column);

private:
    sqlite3_stmt* m_stmt = nullptr;
};

bool Exec(sqlite3* db, const char* sql);

// Splits a record of tab-separated fields: each of fields gets the text up to the next tab
// (the missing ones stay empty), and rest what follows the last of them, tabs and all.
void SplitRecord(std::string_view record, std::initializer_list<std::string*> fields,
                 std::string& rest);

} // namespace sqlstore
