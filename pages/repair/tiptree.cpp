/*
 * Keeps the local tips in an SQLite file, one row per reference with the tip's fields joined by
 * tabs. Opening identifies the file, sets up a fresh one and refuses a foreign one. A writable
 * store then takes the write lock at once and holds it until Store or Remove commits, or until
 * close rolls back, so it should live only for one step. A store that failed to open has a null
 * m_db, which the public operations test and answer with a failure value. The free functions at
 * the end open a read-only store for a single read.
 */
#include "pages/repair/tiptree.h"

#include "fw/resmodule.h"
#include "notes/notetree.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// The tips file's identity in its SQLite header, so that no other database (the notes file
// beside it included) is taken for it.
constexpr std::int32_t TIPS_APPLICATION_ID = 0x4B544950; // "KTIP"
constexpr int TIPS_FORMAT = 1;
constexpr std::size_t MAX_PATH_LENGTH = 259;

// One prepared statement, finalised with its scope.
class Statement {
public:
    // A statement that fails to prepare stays null: step() then reports an error, and finalising
    // null does nothing.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bind(int index, std::string_view bytes) {
        // Keys and values are bound as blobs because SQLite never treats a text value and a blob
        // as equal. SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not
        // outlive the call.
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    int columnInt(int column) { return sqlite3_column_int(m_stmt, column); }
    std::string columnBytes(int column) {
        // The blob is asked for before its size, the order SQLite advises. A zero-length blob
        // comes back as a null pointer and becomes an empty string.
        const void* data = sqlite3_column_blob(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// One budget for all the waits of a store: a file held by another workstation costs the
// interface one short wait, however many statements meet the lock.
int waitForLock(void* budget, int count) {
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    int& left = *static_cast<int*>(budget);
    // SQLite restarts count for each new lock it meets, while the budget carries on. With 40 ms
    // left the waits are 1, 2, 5, 10, 15 and then 7 instead of 20; the next call finds 0 left and
    // returns 0, which makes the statement fail as busy.
    std::size_t step = std::min(static_cast<std::size_t>(count), std::size(steps) - 1);
    int ms = std::min(steps[step], left);
    if (ms <= 0)
        return 0;
    left -= ms;
    sqlite3_sleep(ms);
    return 1;
}

} // namespace

// A short record fills what it can: "A", tab, "B" gives subject A and iris B, and the rest stays
// empty. Only the first five tabs separate fields, so later ones belong to the text.
TTipRecord TTipRecord::Split(std::string_view record) {
    TTipRecord r;
    std::string* fields[] = {&r.subject, &r.iris, &r.date, &r.userName, &r.models};
    for (std::string* field : fields) {
        std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) {
            *field = std::string(record);
            return r;
        }
        *field = std::string(record.substr(0, tab));
        record.remove_prefix(tab + 1);
    }
    r.text = std::string(record);
    return r;
}

// Tabs inside the first five fields become spaces, or Split would shift the fields after them. The
// text comes last and keeps its tabs.
std::string TTipRecord::Join() const {
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\t', ' ');
        return s;
    };
    return clean(subject) + '\t' + clean(iris) + '\t' + clean(date) + '\t' + clean(userName) +
           '\t' + clean(models) + '\t' + text;
}

// Takes the five leading fields in the order Join writes them; the text is left out of the
// summary.
void TTipRef::Fill(std::string_view tipReference, std::string_view record) {
    plat::copyField(reference, tipReference);
    plat::copyField(subject, plat::nthField(record, '\t', 0));
    plat::copyField(iris, plat::nthField(record, '\t', 1));
    plat::copyField(date, plat::nthField(record, '\t', 2));
    plat::copyField(userName, plat::nthField(record, '\t', 3));
    plat::copyField(models, plat::nthField(record, '\t', 4));
}

// ---- the store ----

std::string TTipTree::FilePath() {
    plat::ProfileFile ini(plat::koraIniPath());
    std::string tips = ini.readString("Settings", "TIPSPATH", "", MAX_PATH_LENGTH);
    std::string name = fw::loadString(IDS_TIPS_FILE);
    if (name.empty())
        name = "KORATIP.DAT";
    std::string path = plat::localName(plat::joinPath(tips, name));
    // An overlong path yields an empty one, which the constructor treats as a store that is not
    // open.
    if (path.size() > MAX_PATH_LENGTH)
        return {};
    return path;
}

bool TTipTree::IsValidReference(std::string_view reference) {
    return !reference.empty() && reference.size() <= TIP_KEY_LENGTH;
}

TTipTree::TTipTree(bool readOnly) : TTipTree(FilePath(), readOnly) {}

TTipTree::TTipTree(const std::string& path, bool readOnly)
    : m_readOnly(readOnly), m_waitLeft(TNoteTree::BusyTimeout()) {
    if (path.empty())
        return;
    // A missing file is created; an existing one is never created anew, whatever it holds.
    bool exists = plat::fileExists(path);
    if (!exists && plat::directoryExists(path))
        return;
    // A read-only store also opens the file for writing, because it may have to create and set up
    // a missing file. m_readOnly is enforced in Store and Remove instead.
    int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it must still be
        // closed.
        close();
        return;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &waitForLock, &m_waitLeft);
    // The rollback journal, synced fully: a commit is on disk when it returns, and a crash
    // before it leaves a journal that the next opener plays back.
    exec("PRAGMA synchronous=FULL");

    Kind kind = identify();
    if ((kind == Kind::Fresh && !initialise()) || kind == Kind::Foreign) {
        close();
        return;
    }
    if (!m_readOnly) {
        // The write lock for the whole operation, and never a write into a damaged file.
        m_inTransaction = exec("BEGIN IMMEDIATE");
        Statement check(m_db, "PRAGMA quick_check(1)");
        if (!m_inTransaction || check.step() != SQLITE_ROW || check.columnBytes(0) != "ok") {
            close();
            return;
        }
    }
}

TTipTree::~TTipTree() {
    close();
}

void TTipTree::close() {
    if (m_db == nullptr)
        return;
    // Whatever was not committed is undone. A writable store that is opened and dropped, as the
    // tip editor does before its delete question, leaves the tips unchanged.
    if (m_inTransaction)
        exec("ROLLBACK");
    m_inTransaction = false;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool TTipTree::exec(const char* sql) const {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

TTipTree::Kind TTipTree::identify() const {
    // Each query reads the header under a shared lock; a file that is not a database, or one
    // locked beyond the wait, fails here and counts as foreign (not open).
    Statement id(m_db, "PRAGMA application_id");
    Statement version(m_db, "PRAGMA user_version");
    // On an empty schema sum() gives NULL, which columnInt reads as 0.
    Statement objects(m_db, "SELECT count(*), "
                            "sum(type = 'table' AND name = 'tips') FROM sqlite_schema");
    if (!id.ok() || !version.ok() || !objects.ok())
        return Kind::Foreign;
    if (id.step() != SQLITE_ROW || version.step() != SQLITE_ROW || objects.step() != SQLITE_ROW)
        return Kind::Foreign;
    int application = id.columnInt(0);
    int format = version.columnInt(0);
    int count = objects.columnInt(0);
    // Both marks at zero and no objects at all: a newly created or empty file, which may be set
    // up. A single object in an unmarked file is enough to make it foreign.
    if (application == 0 && format == 0 && count == 0)
        return Kind::Fresh;
    if (application == TIPS_APPLICATION_ID && format >= 1 && format <= TIPS_FORMAT &&
        objects.columnInt(1) == 1)
        return Kind::Tips;
    return Kind::Foreign;
}

bool TTipTree::initialise() {
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    // Another workstation may have made the file meanwhile.
    Kind kind = identify();
    if (kind == Kind::Fresh) {
        // The table and both marks are made in one transaction, so other openers see either a
        // fresh file or a complete one.
        bool made =
            exec("CREATE TABLE tips (reference BLOB PRIMARY KEY, value BLOB NOT NULL) "
                 "WITHOUT ROWID") &&
            exec(("PRAGMA application_id=" + std::to_string(TIPS_APPLICATION_ID)).c_str()) &&
            exec(("PRAGMA user_version=" + std::to_string(TIPS_FORMAT)).c_str());
        if (made && exec("COMMIT"))
            return true;
    }
    exec("ROLLBACK");
    return kind == Kind::Tips;
}

bool TTipTree::commit() {
    // Cleared first because both paths below end the transaction; close() must not roll back a
    // second time.
    m_inTransaction = false;
    if (exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool TTipTree::Store(std::string_view reference, std::string_view text) {
    if (m_readOnly || m_db == nullptr || !IsValidReference(reference) ||
        text.size() > TIP_TEXT_LIMIT)
        return false;
    // The constructor's transaction serves the first change. After a commit or rollback, a further
    // change on the same store begins its own.
    if (!m_inTransaction && !(m_inTransaction = exec("BEGIN IMMEDIATE")))
        return false;
    // Replacing is a delete followed by an insert in the same transaction, so a failed insert
    // brings the old tip back. An empty text stops after the delete and so removes the tip.
    Statement del(m_db, "DELETE FROM tips WHERE reference = ?1");
    del.bind(1, reference);
    bool done = del.step() == SQLITE_DONE;
    if (done && !text.empty()) {
        Statement put(m_db, "INSERT INTO tips (reference, value) VALUES (?1, ?2)");
        put.bind(1, reference);
        put.bind(2, text);
        done = put.step() == SQLITE_DONE;
    }
    if (!done) {
        exec("ROLLBACK");
        m_inTransaction = false;
        return false;
    }
    return commit();
}

// Nothing is returned alike for a closed store, an invalid reference, a missing tip and a failed
// read.
std::optional<std::string> TTipTree::Fetch(std::string_view reference) const {
    if (m_db == nullptr || !IsValidReference(reference))
        return std::nullopt;
    Statement get(m_db, "SELECT value FROM tips WHERE reference = ?1");
    get.bind(1, reference);
    if (get.step() != SQLITE_ROW)
        return std::nullopt;
    return get.columnBytes(0);
}

bool TTipTree::Remove(std::string_view reference) {
    if (m_readOnly || m_db == nullptr || !IsValidReference(reference))
        return false;
    if (!m_inTransaction && !(m_inTransaction = exec("BEGIN IMMEDIATE")))
        return false;
    Statement del(m_db, "DELETE FROM tips WHERE reference = ?1");
    del.bind(1, reference);
    if (del.step() != SQLITE_DONE) {
        exec("ROLLBACK");
        m_inTransaction = false;
        return false;
    }
    bool removed = sqlite3_changes(m_db) > 0;
    // The commit comes first so that the transaction ends even when no row matched. False can
    // therefore mean that the tip was not there, which the tip editor tells apart with Fetch.
    return commit() && removed;
}

int TTipTree::Count() const {
    if (m_db == nullptr)
        return -1;
    Statement count(m_db, "SELECT count(*) FROM tips");
    // -1 marks a failure, so that 0 can mean an open store without tips.
    return count.step() == SQLITE_ROW ? count.columnInt(0) : -1;
}

bool TTipTree::ForEach(const std::function<void(const TTipRef&)>& visit) const {
    if (m_db == nullptr)
        return false;
    Statement all(m_db, "SELECT reference, value FROM tips ORDER BY reference");
    int rc;
    // visit runs while the query is still open, so it should be brief. When a later step fails the
    // result is false, although earlier tips have already been visited.
    while ((rc = all.step()) == SQLITE_ROW) {
        std::string reference = all.columnBytes(0);
        if (!IsValidReference(reference))
            continue; // not a key this store can hold; nobody could reach it
        TTipRef ref;
        ref.Fill(reference, all.columnBytes(1));
        visit(ref);
    }
    return rc == SQLITE_DONE;
}

std::optional<std::vector<TTipRef>> ReadTipSummaries() {
    TTipTree store(true);
    std::vector<TTipRef> tips;
    if (!store.ForEach([&tips](const TTipRef& ref) { tips.push_back(ref); }))
        return std::nullopt;
    return tips;
}

std::optional<TTipRecord> ReadTip(std::string_view reference) {
    TTipTree store(true);
    std::optional<std::string> record = store.Fetch(reference);
    if (!record)
        return std::nullopt;
    return TTipRecord::Split(*record);
}
