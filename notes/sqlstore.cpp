#include "notes/sqlstore.h"

#include "fw/resmodule.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace sqlstore {
namespace {

constexpr std::size_t MAX_PATH_LENGTH = 259;

enum class Kind { Fresh, Ours, Foreign };

// One budget for all the waits of a store: a file held by another workstation costs the
// interface one short wait, however many statements meet the lock.
int waitForLock(void* budget, int count) {
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    int& left = *static_cast<int*>(budget);
    std::size_t step = std::min(static_cast<std::size_t>(count), std::size(steps) - 1);
    int ms = std::min(steps[step], left);
    if (ms <= 0)
        return 0;
    left -= ms;
    sqlite3_sleep(ms);
    return 1;
}

Kind identify(sqlite3* db, const Format& format) {
    // Each query reads the header under a shared lock; a file that is not a database, or one
    // locked beyond the wait, fails here and counts as foreign (not open).
    Statement id(db, "PRAGMA application_id");
    Statement version(db, "PRAGMA user_version");
    Statement objects(db, "SELECT count(*), sum(type = 'table' AND name = ?1) FROM sqlite_schema");
    if (!id.ok() || !version.ok() || !objects.ok())
        return Kind::Foreign;
    objects.bindText(1, format.table);
    if (id.step() != SQLITE_ROW || version.step() != SQLITE_ROW || objects.step() != SQLITE_ROW)
        return Kind::Foreign;
    int application = id.columnInt(0);
    int fileFormat = version.columnInt(0);
    if (application == 0 && fileFormat == 0 && objects.columnInt(0) == 0)
        return Kind::Fresh;
    if (application == format.applicationId && fileFormat >= 1 && fileFormat <= format.version &&
        objects.columnInt(1) == 1)
        return Kind::Ours;
    return Kind::Foreign;
}

bool initialise(sqlite3* db, const Format& format) {
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return false;
    // Another workstation may have made the file meanwhile.
    Kind kind = identify(db, format);
    if (kind == Kind::Fresh) {
        bool made =
            Exec(db, format.create) &&
            Exec(db, ("PRAGMA application_id=" + std::to_string(format.applicationId)).c_str()) &&
            Exec(db, ("PRAGMA user_version=" + std::to_string(format.version)).c_str());
        if (made && Exec(db, "COMMIT"))
            return true;
    }
    Exec(db, "ROLLBACK");
    return kind == Kind::Ours;
}

} // namespace

std::string TipsDirectoryFile(unsigned nameId, const char* fallback) {
    plat::ProfileFile ini(plat::koraIniPath());
    std::string tips = ini.readString("Settings", "TIPSPATH", "", MAX_PATH_LENGTH);
    std::string name = fw::loadString(nameId);
    if (name.empty())
        name = fallback;
    std::string path = plat::localName(plat::joinPath(tips, name));
    if (path.size() > MAX_PATH_LENGTH)
        return {};
    return path;
}

sqlite3* Open(const std::string& path, const Format& format, bool write, int* waitBudget) {
    if (path.empty())
        return nullptr;
    // A missing file is created; an existing one is never created anew, whatever it holds.
    bool exists = plat::fileExists(path);
    if (!exists && plat::directoryExists(path))
        return nullptr;
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    auto fail = [&db] {
        if (db != nullptr && !sqlite3_get_autocommit(db))
            Exec(db, "ROLLBACK");
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
        return fail();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &waitForLock, waitBudget);
    // The rollback journal, synced fully: a commit is on disk when it returns, and a crash
    // before it leaves a journal that the next opener plays back.
    Exec(db, "PRAGMA synchronous=FULL");

    Kind kind = identify(db, format);
    if ((kind == Kind::Fresh && !initialise(db, format)) || kind == Kind::Foreign)
        return fail();
    if (write) {
        // The write lock for the whole operation, and never a write into a damaged file.
        if (!Exec(db, "BEGIN IMMEDIATE"))
            return fail();
        Statement check(db, "PRAGMA quick_check(1)");
        if (check.step() != SQLITE_ROW || check.columnBytes(0) != "ok")
            return fail();
    }
    return db;
}

void SplitRecord(std::string_view record, std::initializer_list<std::string*> fields,
                 std::string& rest) {
    for (std::string* field : fields) {
        std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) {
            *field = std::string(record);
            return;
        }
        *field = std::string(record.substr(0, tab));
        record.remove_prefix(tab + 1);
    }
    rest = std::string(record);
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        m_stmt = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
}

int Statement::step() {
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
}

int Statement::columnInt(int column) {
    return sqlite3_column_int(m_stmt, column);
}

std::string Statement::columnBytes(int column) {
    const void* data = sqlite3_column_blob(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

} // namespace sqlstore
