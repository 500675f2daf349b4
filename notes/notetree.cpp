#include "notes/notetree.h"

#include "fw/resmodule.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <sqlite3.h>

#include <cstdint>

namespace {

// The notes file's identity in its SQLite header, so that no other database is taken for it.
constexpr std::int32_t NOTES_APPLICATION_ID = 0x4B4E4F54; // "KNOT"
constexpr int NOTES_FORMAT = 1;
constexpr std::size_t MAX_PATH_LENGTH = 259;

int& busyTimeout() {
    static int ms = 2000;
    return ms;
}

// One prepared statement, finalised with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bindBlob(int index, std::string_view bytes) {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    int columnInt(int column) { return sqlite3_column_int(m_stmt, column); }
    std::string columnBytes(int column) {
        const void* data = sqlite3_column_blob(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The two annotation keys of the process, as fixed buffers like every key of the program.
char actualKey[ITEM_KEY_LENGTH + 1];
char lastCheckedKey[ITEM_KEY_LENGTH + 1];

std::function<void(int)>& indicatorHook() {
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

std::string NoteKey(std::string_view item, int number) {
    return std::string(item) + "#" + std::to_string(number);
}

TNoteRecord TNoteRecord::Split(std::string_view record) {
    TNoteRecord r;
    std::string* fields[] = {&r.title, &r.userName, &r.date, &r.kind};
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

std::string TNoteRecord::Join() const {
    auto clean = [](std::string s) {
        for (char& c : s)
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
        return s;
    };
    return clean(title) + '\t' + clean(userName) + '\t' + clean(date) + '\t' + clean(kind) + '\t' +
           text;
}

void TLinkRef::Fill(std::string_view noteKey, std::string_view record) {
    plat::copyField(title, plat::nthField(record, '\t', 0));
    plat::copyField(userName, plat::nthField(record, '\t', 1));
    plat::copyField(date, plat::nthField(record, '\t', 2));
    plat::copyField(kind, plat::nthField(record, '\t', 3));
    plat::copyField(key, noteKey);
}

// ---- the store ----

std::string TNoteTree::FilePath() {
    plat::ProfileFile ini(plat::koraIniPath());
    std::string tips = ini.readString("Settings", "TIPSPATH", "", MAX_PATH_LENGTH);
    std::string name = fw::loadString(IDS_NOTES_FILE);
    if (name.empty())
        name = "NOTES.DAT";
    std::string path = plat::localName(plat::joinPath(tips, name));
    if (path.size() > MAX_PATH_LENGTH)
        return {};
    return path;
}

void TNoteTree::SetBusyTimeout(int milliseconds) {
    busyTimeout() = milliseconds;
}
int TNoteTree::BusyTimeout() {
    return busyTimeout();
}

TNoteTree::TNoteTree(bool signal, bool readOnly) : TNoteTree(FilePath(), signal, readOnly) {}

TNoteTree::TNoteTree(const std::string& path, bool signal, bool readOnly)
    : m_signal(signal), m_readOnly(readOnly) {
    if (path.empty())
        return;
    // A missing file is created (also for reading, so that a first look makes the empty
    // store); an existing one is never created anew, whatever it holds.
    bool exists = plat::fileExists(path);
    if (!exists && plat::directoryExists(path))
        return;
    int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        close();
        return;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeout());
    // The rollback journal, synced fully: a commit is on disk when it returns, and a crash
    // before it leaves a journal that the next opener plays back.
    exec("PRAGMA synchronous=FULL");

    Kind kind = identify();
    if (kind == Kind::Fresh && !initialise()) {
        close();
        return;
    }
    if (kind == Kind::Foreign) {
        close();
        return;
    }
    if (!m_readOnly) {
        // The write lock for the whole operation, and never a write into a damaged file.
        if (!beginWrite()) {
            close();
            return;
        }
        Statement check(m_db, "PRAGMA quick_check(1)");
        if (check.step() != SQLITE_ROW || check.columnBytes(0) != "ok") {
            close();
            return;
        }
    }
}

TNoteTree::~TNoteTree() {
    close();
}

void TNoteTree::close() {
    if (m_db == nullptr)
        return;
    if (m_inTransaction)
        rollback();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool TNoteTree::exec(const char* sql) const {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

TNoteTree::Kind TNoteTree::identify() const {
    // Each query reads the header under a shared lock; a file that is not a database, or one
    // locked beyond the wait, fails here and counts as foreign (not open).
    Statement id(m_db, "PRAGMA application_id");
    Statement version(m_db, "PRAGMA user_version");
    Statement objects(m_db, "SELECT count(*), "
                            "sum(type = 'table' AND name = 'notes') FROM sqlite_schema");
    if (!id.ok() || !version.ok() || !objects.ok())
        return Kind::Foreign;
    if (id.step() != SQLITE_ROW || version.step() != SQLITE_ROW || objects.step() != SQLITE_ROW)
        return Kind::Foreign;
    int application = id.columnInt(0);
    int format = version.columnInt(0);
    int count = objects.columnInt(0);
    bool hasNotes = objects.columnInt(1) == 1;
    if (application == 0 && format == 0 && count == 0)
        return Kind::Fresh;
    if (application == NOTES_APPLICATION_ID && format >= 1 && format <= NOTES_FORMAT && hasNotes)
        return Kind::Notes;
    return Kind::Foreign;
}

bool TNoteTree::initialise() {
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    // Another workstation may have made the file meanwhile.
    Kind kind = identify();
    if (kind == Kind::Fresh) {
        bool made =
            exec("CREATE TABLE notes (key TEXT PRIMARY KEY COLLATE BINARY, "
                 "value BLOB NOT NULL) WITHOUT ROWID") &&
            exec(("PRAGMA application_id=" + std::to_string(NOTES_APPLICATION_ID)).c_str()) &&
            exec(("PRAGMA user_version=" + std::to_string(NOTES_FORMAT)).c_str());
        if (!made || !exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }
        return true;
    }
    exec("ROLLBACK");
    return kind == Kind::Notes;
}

bool TNoteTree::beginWrite() {
    if (m_inTransaction)
        return true;
    m_inTransaction = exec("BEGIN IMMEDIATE");
    return m_inTransaction;
}

bool TNoteTree::commitWrite() {
    m_inTransaction = false;
    if (exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

void TNoteTree::rollback() {
    exec("ROLLBACK");
    m_inTransaction = false;
}

bool TNoteTree::Store(std::string_view key, std::string_view text) {
    if (m_readOnly || m_db == nullptr || key.size() > NOTE_KEY_LENGTH ||
        text.size() > NOTE_TEXT_LIMIT)
        return false;
    if (!beginWrite())
        return false;
    bool done;
    if (text.empty()) {
        Statement del(m_db, "DELETE FROM notes WHERE key = ?1");
        del.bindText(1, key);
        done = del.step() == SQLITE_DONE;
    } else {
        Statement put(m_db, "INSERT OR REPLACE INTO notes (key, value) VALUES (?1, ?2)");
        put.bindText(1, key);
        put.bindBlob(2, text);
        done = put.step() == SQLITE_DONE;
    }
    if (!done) {
        rollback();
        return false;
    }
    return commitWrite();
}

std::optional<std::string> TNoteTree::Fetch(std::string_view key) const {
    if (m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return std::nullopt;
    Statement get(m_db, "SELECT value FROM notes WHERE key = ?1");
    get.bindText(1, key);
    if (get.step() != SQLITE_ROW)
        return std::nullopt;
    return get.columnBytes(0);
}

bool TNoteTree::Contains(std::string_view key) const {
    if (m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return false;
    Statement get(m_db, "SELECT 1 FROM notes WHERE key = ?1");
    get.bindText(1, key);
    return get.step() == SQLITE_ROW;
}

bool TNoteTree::Remove(std::string_view key) {
    if (m_readOnly || m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return false;
    if (!beginWrite())
        return false;
    Statement del(m_db, "DELETE FROM notes WHERE key = ?1");
    del.bindText(1, key);
    if (del.step() != SQLITE_DONE) {
        rollback();
        return false;
    }
    bool removed = sqlite3_changes(m_db) > 0;
    return commitWrite() && removed;
}

void TNoteTree::ForEach(const std::function<void(const TLinkRef&)>& visit) const {
    if (m_db == nullptr)
        return;
    Statement all(m_db, "SELECT key, value FROM notes ORDER BY key");
    while (all.step() == SQLITE_ROW) {
        std::string key = all.columnBytes(0);
        if (key.size() > NOTE_KEY_LENGTH)
            continue; // not a key this store can hold; nobody could reach it
        TLinkRef ref;
        ref.Fill(key, all.columnBytes(1));
        visit(ref);
    }
}

bool TNoteTree::Check() {
    std::string item = notes::CurrentKey();
    if (item.empty())
        return false;
    notes::MarkChecked();
    for (int n = 0; n < MAX_NOTES; ++n) {
        if (Contains(NoteKey(item, n))) {
            if (m_signal) {
                notes::ShowIndicator(1);
                plat::ProfileFile ini(plat::koraIniPath());
                if (ini.readInt("Settings", "BEEP", 1) != 0)
                    plat::beep();
            }
            return true;
        }
    }
    if (m_signal)
        notes::ShowIndicator(0);
    return false;
}

// ---- the two keys ----

namespace notes {

void SetCurrentKey(std::string_view key) {
    plat::copyField(actualKey, key);
}
std::string CurrentKey() {
    return std::string(plat::fieldText(actualKey));
}
std::string LastCheckedKey() {
    return std::string(plat::fieldText(lastCheckedKey));
}

bool NeedsCheck() {
    return !plat::equalsNoCase(plat::fieldText(lastCheckedKey), plat::fieldText(actualKey));
}

void ForceCheck() {
    lastCheckedKey[0] = '\0';
}
void MarkChecked() {
    plat::copyField(lastCheckedKey, plat::fieldText(actualKey));
}

void ResetKeys() {
    actualKey[0] = '\0';
    lastCheckedKey[0] = '\0';
}

void SetIndicatorHook(std::function<void(int image)> hook) {
    indicatorHook() = std::move(hook);
}

void ShowIndicator(int image) {
    if (indicatorHook())
        indicatorHook()(image);
}

} // namespace notes
