/*
 * Keeps tips as tab-separated records in one SQLite table, using the sqlstore helpers. An update
 * store leaves its constructor with a transaction already open; the first Store or Remove that
 * goes through to the table uses it and ends it, and a later one begins its own. m_inTransaction
 * follows that state, so close knows whether a rollback is due. ReadTipSummaries and ReadTip wrap
 * a read-only store for callers that need one read.
 */
#include "notes/tiptree.h"

#include "notes/notetree.h"
#include "notes/sqlstore.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The tips file's kind: its identity in the SQLite header ("KTIP"), so that no other database
// (the notes file beside it included) is taken for it, and its one table, keyed byte by byte.
const sqlstore::Format TIPS_FORMAT = {
    0x4B544950, 1, "tips",
    "CREATE TABLE tips (reference BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID"};

} // namespace

// A record with too few tabs still splits: "A", a tab and "B" give subject "A" and iris "B", and
// the other four fields stay empty.
TTipRecord TTipRecord::Split(std::string_view record) {
    TTipRecord r;
    sqlstore::SplitRecord(record, {&r.subject, &r.iris, &r.date, &r.userName, &r.models}, r.text);
    return r;
}

// Five tabs are written even when every field is empty, so a joined record is never the empty text
// that Store takes as a deletion.
std::string TTipRecord::Join() const {
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\t', ' ');
        return s;
    };
    return clean(subject) + '\t' + clean(iris) + '\t' + clean(date) + '\t' + clean(userName) +
           '\t' + clean(models) + '\t' + text;
}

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
    return sqlstore::TipsDirectoryFile(IDS_TIPS_FILE, "KORATIP.DAT");
}

bool TTipTree::IsValidReference(std::string_view reference) {
    return !reference.empty() && reference.size() <= TIP_KEY_LENGTH;
}

TTipTree::TTipTree(bool readOnly) : TTipTree(FilePath(), readOnly) {}

TTipTree::TTipTree(const std::string& path, bool readOnly)
    : m_readOnly(readOnly), m_waitLeft(TNoteTree::BusyTimeout()) {
    // The connection's busy handler keeps the address of m_waitLeft and counts it down at each
    // wait, so the budget must be set before this call and must not move while the connection
    // lives.
    m_db = sqlstore::Open(path, TIPS_FORMAT, !m_readOnly, &m_waitLeft);
    m_inTransaction = m_db != nullptr && !m_readOnly;
}

TTipTree::~TTipTree() {
    close();
}

void TTipTree::close() {
    if (m_db == nullptr)
        return;
    // An update store that never wrote still holds the write lock here; the rollback gives it up
    // with nothing changed.
    if (m_inTransaction)
        exec("ROLLBACK");
    m_inTransaction = false;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool TTipTree::exec(const char* sql) const {
    return sqlstore::Exec(m_db, sql);
}

bool TTipTree::commit() {
    m_inTransaction = false;
    if (exec("COMMIT"))
        return true;
    // A COMMIT that fails, for instance because a reader holds the file beyond the wait, can leave
    // the transaction open. Rolling back makes the cleared flag true in either case.
    exec("ROLLBACK");
    return false;
}

bool TTipTree::Store(std::string_view reference, std::string_view text) {
    if (m_readOnly || m_db == nullptr || !IsValidReference(reference) ||
        text.size() > TIP_TEXT_LIMIT)
        return false;
    if (!m_inTransaction && !(m_inTransaction = exec("BEGIN IMMEDIATE")))
        return false;
    // Replacing is a delete and an insert in one transaction, so a failed insert also brings the
    // old tip back. Deleting an absent reference still ends in SQLITE_DONE, which is why an empty
    // text succeeds without a tip.
    sqlstore::Statement del(m_db, "DELETE FROM tips WHERE reference = ?1");
    del.bindBlob(1, reference);
    bool done = del.step() == SQLITE_DONE;
    if (done && !text.empty()) {
        sqlstore::Statement put(m_db, "INSERT INTO tips (reference, value) VALUES (?1, ?2)");
        put.bindBlob(1, reference);
        put.bindBlob(2, text);
        done = put.step() == SQLITE_DONE;
    }
    if (!done) {
        exec("ROLLBACK");
        m_inTransaction = false;
        return false;
    }
    return commit();
}

std::optional<std::string> TTipTree::Fetch(std::string_view reference) const {
    if (m_db == nullptr || !IsValidReference(reference))
        return std::nullopt;
    sqlstore::Statement get(m_db, "SELECT value FROM tips WHERE reference = ?1");
    get.bindBlob(1, reference);
    if (get.step() != SQLITE_ROW)
        return std::nullopt;
    return get.columnBytes(0);
}

bool TTipTree::Remove(std::string_view reference) {
    if (m_readOnly || m_db == nullptr || !IsValidReference(reference))
        return false;
    if (!m_inTransaction && !(m_inTransaction = exec("BEGIN IMMEDIATE")))
        return false;
    sqlstore::Statement del(m_db, "DELETE FROM tips WHERE reference = ?1");
    del.bindBlob(1, reference);
    if (del.step() != SQLITE_DONE) {
        exec("ROLLBACK");
        m_inTransaction = false;
        return false;
    }
    bool removed = sqlite3_changes(m_db) > 0;
    // commit() stands first so that it runs even when no row matched; the other way round, the
    // transaction and its lock would stay.
    return commit() && removed;
}

int TTipTree::Count() const {
    if (m_db == nullptr)
        return -1;
    sqlstore::Statement count(m_db, "SELECT count(*) FROM tips");
    return count.step() == SQLITE_ROW ? count.columnInt(0) : -1;
}

bool TTipTree::ForEach(const std::function<void(const TTipRef&)>& visit) const {
    if (m_db == nullptr)
        return false;
    sqlstore::Statement all(m_db, "SELECT reference, value FROM tips ORDER BY reference");
    int rc;
    while ((rc = all.step()) == SQLITE_ROW) {
        std::string reference = all.columnBytes(0);
        if (!IsValidReference(reference))
            continue; // not a key this store can hold; nobody could reach it
        TTipRef ref;
        ref.Fill(reference, all.columnBytes(1));
        visit(ref);
    }
    // A read that breaks off ends the loop too, after some tips were already visited; SQLITE_DONE
    // alone means the list is whole.
    return rc == SQLITE_DONE;
}

std::optional<std::vector<TTipRef>> ReadTipSummaries() {
    TTipTree store(true);
    std::vector<TTipRef> tips;
    // A partly read list is dropped, while a readable file without tips gives an empty list, not
    // none.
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
