/*
 * Stores notes as tab-separated records in one SQLite table and answers whether the current item
 * has any. A writing TNoteTree counts as inside a transaction from its opening; a successful Store
 * or Remove commits it, and a later write begins another. TNoteCheck keeps a read-only store
 * between checks and opens it afresh when the file has changed. Two process-wide keys, the current
 * one and the last checked one, decide when a check is due, and its result goes to the indicator
 * hook and the beep.
 */
#include "notes/notetree.h"

#include "notes/sqlstore.h"

#include "fw/resmodule.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// The notes file's kind: its identity in the SQLite header ("KNOT"), so that no other database
// is taken for it, and its one table.
const sqlstore::Format NOTES_FORMAT = {
    0x4B4E4F54, 1, "notes",
    "CREATE TABLE notes (key TEXT PRIMARY KEY COLLATE BINARY, value BLOB NOT NULL) WITHOUT ROWID"};

// Read when a store is constructed without a wait of its own, so a new value affects stores opened
// later, not those already open.
int& busyTimeout() {
    static int ms = TNoteTree::DEFAULT_BUSY_TIMEOUT;
    return ms;
}

// The number of a note key, after "<item>#": 0 to 99 in decimal as "%d" writes it.
bool isNoteNumber(std::string_view digits) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digits.size() == 1)
        return digit(digits[0]);
    return digits.size() == 2 && digits[0] >= '1' && digits[0] <= '9' && digit(digits[1]);
}

// The indicator and the beep for the result of a check.
void signalCheck(bool annotated) {
    notes::ShowIndicator(annotated ? 1 : 0);
    // The setting is read at the moment of an annotated result, so a changed BEEP takes effect
    // without a restart.
    if (annotated && plat::ProfileFile(plat::koraIniPath()).readInt("Settings", "BEEP", 1) != 0)
        plat::beep();
}

// The two annotation keys of the process, as fixed buffers like every key of the program.
char actualKey[ITEM_KEY_LENGTH + 1];
char lastCheckedKey[ITEM_KEY_LENGTH + 1];

std::function<void(int)>& indicatorHook() {
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

// Item "A1" and number 7 give "A1#7", without padding; isNoteNumber accepts just this form.
// Neither range nor length is checked here: callers compare the result with NOTE_KEY_LENGTH.
std::string NoteKey(std::string_view item, int number) {
    return std::string(item) + "#" + std::to_string(number);
}

// The field order must stay that of Join and of the indexes 0 to 3 in TLinkRef::Fill.
TNoteRecord TNoteRecord::Split(std::string_view record) {
    TNoteRecord r;
    sqlstore::SplitRecord(record, {&r.title, &r.userName, &r.date, &r.kind}, r.text);
    return r;
}

// A tab inside one of the four leading fields would shift all later ones, so tabs and line breaks
// there become spaces. The text comes last and is written unchanged, whatever it contains.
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
    return sqlstore::TipsDirectoryFile(IDS_NOTES_FILE, "NOTES.DAT");
}

void TNoteTree::SetBusyTimeout(int milliseconds) {
    busyTimeout() = milliseconds;
}
int TNoteTree::BusyTimeout() {
    return busyTimeout();
}

TNoteTree::TNoteTree(bool signal, bool readOnly) : TNoteTree(FilePath(), signal, readOnly) {}

TNoteTree::TNoteTree(const std::string& path, bool signal, bool readOnly)
    : TNoteTree(path, signal, readOnly, busyTimeout()) {}

TNoteTree::TNoteTree(const std::string& path, bool signal, bool readOnly, int waitMs)
    : m_signal(signal), m_readOnly(readOnly), m_waitLeft(waitMs) {
    // Open gets the address of m_waitLeft, so the wait is one budget that TNoteCheck::lookUp can
    // read back and pass on.
    m_db = sqlstore::Open(path, NOTES_FORMAT, !m_readOnly, &m_waitLeft);
    m_inTransaction = m_db != nullptr && !m_readOnly;
}

TNoteTree::~TNoteTree() {
    close();
}

// An open transaction is rolled back, so nothing uncommitted survives the store. The kept
// statement is finalized before the connection is closed, as sqlite3_close_v2 would otherwise keep
// the connection alive. A second call returns at once.
void TNoteTree::close() {
    if (m_db == nullptr)
        return;
    if (m_inTransaction)
        rollback();
    sqlite3_finalize(m_notesOf);
    m_notesOf = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool TNoteTree::exec(const char* sql) const {
    return sqlstore::Exec(m_db, sql);
}

// IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway through
// a change.
bool TNoteTree::beginWrite() {
    if (m_inTransaction)
        return true;
    m_inTransaction = exec("BEGIN IMMEDIATE");
    return m_inTransaction;
}

// The flag is cleared first because the transaction ends either way. A COMMIT that finds the file
// busy leaves it open, hence the ROLLBACK; without it the next BEGIN would fail.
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

// An empty text deletes the note, and this succeeds even when the key was absent. Limits are in
// bytes and are tested before anything is written.
bool TNoteTree::Store(std::string_view key, std::string_view text) {
    if (m_readOnly || m_db == nullptr || key.size() > NOTE_KEY_LENGTH ||
        text.size() > NOTE_TEXT_LIMIT)
        return false;
    if (!beginWrite())
        return false;
    bool done;
    if (text.empty()) {
        sqlstore::Statement del(m_db, "DELETE FROM notes WHERE key = ?1");
        del.bindText(1, key);
        done = del.step() == SQLITE_DONE;
    } else {
        sqlstore::Statement put(m_db, "INSERT OR REPLACE INTO notes (key, value) VALUES (?1, ?2)");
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

// A missing note, a closed store, an overlong key and a failed read all give nullopt; the caller
// cannot tell them apart.
std::optional<std::string> TNoteTree::Fetch(std::string_view key) const {
    if (m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return std::nullopt;
    sqlstore::Statement get(m_db, "SELECT value FROM notes WHERE key = ?1");
    get.bindText(1, key);
    if (get.step() != SQLITE_ROW)
        return std::nullopt;
    return get.columnBytes(0);
}

bool TNoteTree::Contains(std::string_view key) const {
    if (m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return false;
    // Selects a constant, as the note's value is not needed.
    sqlstore::Statement get(m_db, "SELECT 1 FROM notes WHERE key = ?1");
    get.bindText(1, key);
    return get.step() == SQLITE_ROW;
}

bool TNoteTree::Remove(std::string_view key) {
    if (m_readOnly || m_db == nullptr || key.size() > NOTE_KEY_LENGTH)
        return false;
    if (!beginWrite())
        return false;
    sqlstore::Statement del(m_db, "DELETE FROM notes WHERE key = ?1");
    del.bindText(1, key);
    if (del.step() != SQLITE_DONE) {
        rollback();
        return false;
    }
    // Taken before the COMMIT, while it still counts the rows of this DELETE. An absent key
    // commits an empty change and returns false.
    bool removed = sqlite3_changes(m_db) > 0;
    return commitWrite() && removed;
}

// Keys come in byte order, so "A1#10" is visited before "A1#2". The reference passed to visit is
// valid during that call alone.
void TNoteTree::ForEach(const std::function<void(const TLinkRef&)>& visit) const {
    if (m_db == nullptr)
        return;
    sqlstore::Statement all(m_db, "SELECT key, value FROM notes ORDER BY key");
    while (all.step() == SQLITE_ROW) {
        std::string key = all.columnBytes(0);
        if (key.size() > NOTE_KEY_LENGTH)
            continue; // not a key this store can hold; nobody could reach it
        TLinkRef ref;
        ref.Fill(key, all.columnBytes(1));
        visit(ref);
    }
}

// The statement is prepared once and kept for later calls until close. False means the range was
// read to its end without a note; nullopt means that it could not be read.
std::optional<bool> TNoteTree::HasNotes(std::string_view item) const {
    if (m_db == nullptr)
        return std::nullopt;
    if (m_notesOf == nullptr &&
        sqlite3_prepare_v3(m_db, "SELECT key FROM notes WHERE key >= ?1 AND key < ?2", -1,
                           SQLITE_PREPARE_PERSISTENT, &m_notesOf, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_notesOf);
        m_notesOf = nullptr;
        return std::nullopt;
    }
    // Every key "<item>#<digit>..." in byte order. That range also holds keys that are no
    // note of the item ("<item>#1#0" of the item "<item>#1", "<item>#07", "<item>#100"):
    // only a number 0 to 99 as NoteKey writes it counts, in a key no longer than a key can be.
    const std::string prefix = std::string(item) + '#';
    // For item "A1" the range runs from "A1#0" up to but not including "A1#:", the colon being the
    // character after '9'.
    const std::string from = prefix + '0', to = prefix + static_cast<char>('9' + 1);
    sqlite3_bind_text(m_notesOf, 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_notesOf, 2, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
    bool found = false;
    int rc = SQLITE_DONE;
    // found is tested before stepping, so the first real note ends the scan.
    while (!found && (rc = sqlite3_step(m_notesOf)) == SQLITE_ROW) {
        const void* data = sqlite3_column_blob(m_notesOf, 0);
        std::string_view key(static_cast<const char*>(data),
                             static_cast<std::size_t>(sqlite3_column_bytes(m_notesOf, 0)));
        found = key.size() <= NOTE_KEY_LENGTH && key.starts_with(prefix) &&
                isNoteNumber(key.substr(prefix.size()));
    }
    // The read ends here: no lock is held until the next look.
    sqlite3_reset(m_notesOf);
    // SQLITE_STATIC made no copy of from and to; the statement must not keep pointers to these
    // locals.
    sqlite3_clear_bindings(m_notesOf);
    if (!found && rc != SQLITE_DONE)
        return std::nullopt;
    return found;
}

// The key is marked before the look, so an unreadable store counts as checked and as having no
// notes. TNoteCheck::Check marks after an answer instead.
bool TNoteTree::Check() {
    std::string item = notes::CurrentKey();
    if (item.empty())
        return false;
    notes::MarkChecked();
    bool annotated = HasNotes(item).value_or(false);
    if (m_signal)
        signalCheck(annotated);
    return annotated;
}

// ---- the kept check ----

TNoteCheck::~TNoteCheck() {
    Close();
}

void TNoteCheck::Close() {
    m_store.reset();
    m_path.clear();
}

std::optional<TNoteCheck::Stamp> TNoteCheck::stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::int64_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Needs an open m_store. SQLite notices the writes of other connections when it starts a read, so
// lookUp compares the version after HasNotes, not before.
unsigned TNoteCheck::dataVersion() const {
    unsigned version = 0;
    sqlite3_file_control(m_store->m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

// On nullopt neither the mark nor the indicator is touched; EnableAnnotate then does both.
std::optional<bool> TNoteCheck::Check(const std::string& path) {
    std::string item = notes::CurrentKey();
    if (item.empty())
        return false;
    std::optional<bool> annotated = lookUp(path, item);
    if (!annotated)
        return std::nullopt;
    notes::MarkChecked();
    signalCheck(*annotated);
    return annotated;
}

std::optional<bool> TNoteCheck::lookUp(const std::string& path, std::string_view item) {
    std::optional<Stamp> before = stampOf(path);
    if (m_store && (path != m_path || before != m_stamp))
        Close(); // another file now, or this one changed: known only after opening it again
    // The kept store and a fresh one share this wait: what the first leaves over goes to the
    // second, so two attempts do not wait twice.
    int waitLeft = WAIT;
    if (m_store) {
        m_store->m_waitLeft = waitLeft;
        std::optional<bool> annotated = m_store->HasNotes(item);
        waitLeft = m_store->m_waitLeft;
        if (annotated && dataVersion() == m_version)
            return annotated;
        // Written since it was opened (what is it now?), or not readable: open it afresh.
        Close();
        // The earlier stamp may be out of date by now, and the comparison below needs the state
        // just before the open.
        before = stampOf(path);
    }
    std::unique_ptr<TNoteTree> store(new TNoteTree(path, false, true, waitLeft));
    std::optional<bool> annotated = store->HasNotes(item);
    if (!annotated)
        return std::nullopt;
    // Kept only when the path named the opened file before and after the open (a missing file
    // was made by it), so that a file replaced meanwhile is not the one that goes on answering.
    std::optional<Stamp> after = stampOf(path);
    // Device and inode alone are compared, so a write during the open, which changes size or time,
    // does not prevent keeping the store.
    if (after && (!before || (before->device == after->device && before->inode == after->inode))) {
        m_store = std::move(store);
        m_path = path;
        m_stamp = *after;
        // Must follow the move into m_store, which dataVersion reads.
        m_version = dataVersion();
    }
    return annotated;
}

// ---- the two keys ----

namespace notes {

// The last checked key is left alone; the difference between the two is what makes NeedsCheck
// true.
void SetCurrentKey(std::string_view key) {
    plat::copyField(actualKey, key);
}
std::string CurrentKey() {
    return std::string(plat::fieldText(actualKey));
}
std::string LastCheckedKey() {
    return std::string(plat::fieldText(lastCheckedKey));
}

// Case is ignored: going from "ab1" to "AB1" calls for no new check.
bool NeedsCheck() {
    return !plat::equalsNoCase(plat::fieldText(lastCheckedKey), plat::fieldText(actualKey));
}

// An empty last key differs from any current key that is not empty, so the next enabler checks
// again.
void ForceCheck() {
    lastCheckedKey[0] = '\0';
}
void MarkChecked() {
    plat::copyField(lastCheckedKey, plat::fieldText(actualKey));
}

namespace {
TNoteCheck& processCheck() {
    static TNoteCheck check;
    return check;
}
} // namespace

std::optional<bool> CheckCurrentItem() {
    return processCheck().Check(TNoteTree::FilePath());
}

// With both keys empty NeedsCheck is false until a page sets a key.
void ResetKeys() {
    actualKey[0] = '\0';
    lastCheckedKey[0] = '\0';
}

void SetIndicatorHook(std::function<void(int image)> hook) {
    indicatorHook() = std::move(hook);
}

void ShowIndicator(int image) {
    // Calling an empty std::function would throw, so without a hook nothing happens.
    if (indicatorHook())
        indicatorHook()(image);
}

} // namespace notes
