// The annotation store: the workshop's personal notes on catalogue items (models, parts,
// bulletins, charts, document pages), kept in one SQLite file in the tips directory that several
// workstations may share. A TNoteTree is made on the stack for one operation and destroyed
// at its end; it holds the file only that long. A store opened for update holds the file's
// write lock from construction until its first write commits, so what it reads before that
// write (the next free note number, the key of a list row) cannot change under it.
// A file that another workstation holds (busy beyond one short wait), that is not a notes file,
// or that is damaged is "not open": callers show IDS_FILE_IN_USE and nothing in it is changed.
// Writes are transactions on SQLite's rollback journal: a crash during Store or Remove leaves
// the notes as they were before it.
// The annotation check of the enablers (TNoteCheck) keeps a read connection from one item to
// the next, holding no lock between checks. The module also keeps the current annotation key
// that pages publish and the key last checked, and decides the annotation indicator of the
// title band through a hook the shell installs.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Note keys are "<item>#<number>", numbers 0 to 99, at most 24 bytes, ordered byte by byte.
inline constexpr std::size_t NOTE_KEY_LENGTH = 24;
inline constexpr int MAX_NOTES = 100;
// A note's text is at most this many bytes (the record format's 16-bit length).
inline constexpr std::size_t NOTE_TEXT_LIMIT = 65535;
// The current item key holds at most 31 characters.
inline constexpr std::size_t ITEM_KEY_LENGTH = 31;

// "%s#%d": the key of note number of item.
std::string NoteKey(std::string_view item, int number);

// A note's text: five fields separated by single tabs.
struct TNoteRecord {
    std::string title;    // at most 255 characters
    std::string userName; // the user name of the settings when it was saved
    std::string date;     // the date of saving (fw::TDate, numeric form)
    std::string kind;     // the item kind, "0" to "10"
    std::string text;     // may hold line breaks and tabs

    // Splits at the first four tabs; missing fields are empty, the rest is the text.
    static TNoteRecord Split(std::string_view record);
    // Joins the fields; tabs and line breaks in the first four fields become blanks so that
    // they cannot shift the fields after them.
    std::string Join() const;
};

// The summary of a note that lists show: fixed, always terminated buffers.
struct TLinkRef {
    char title[255] = {};
    char userName[32] = {};
    char date[32] = {};
    char key[32] = {}; // the full note key, with "#" and number
    char kind[4] = {};

    // Fills the summary from a note key and its record, each field cut to its buffer.
    void Fill(std::string_view noteKey, std::string_view record);
};

class TNoteTree {
public:
    // Opens the notes file of the tips directory (FilePath), creating an empty notes file
    // when none exists, also for a read-only store. With signal, Check updates the
    // annotation indicator and may beep; a read-only store refuses writes.
    TNoteTree(bool signal, bool readOnly);
    // Opens the notes file at path (the tests' and tools' entry; the constructor above uses it).
    TNoteTree(const std::string& path, bool signal, bool readOnly);
    ~TNoteTree();
    TNoteTree(const TNoteTree&) = delete;
    TNoteTree& operator=(const TNoteTree&) = delete;

    bool IsOpen() const { return m_db != nullptr; }
    bool IsReadOnly() const { return m_readOnly; }

    // Stores text under key, replacing the note there; an empty text deletes the note (true
    // also when there was none). False when read-only, not open, the key is longer than
    // NOTE_KEY_LENGTH, the text longer than NOTE_TEXT_LIMIT, or the write failed (then the
    // file holds what it held before).
    bool Store(std::string_view key, std::string_view text);
    // The note under key; none when absent, the key too long, or the store not open.
    std::optional<std::string> Fetch(std::string_view key) const;
    bool Contains(std::string_view key) const;
    // Removes the note under key; false when refused as Store is, or when there was none.
    bool Remove(std::string_view key);
    // Visits every note in key order.
    void ForEach(const std::function<void(const TLinkRef&)>& visit) const;

    // Whether note 0 to 99 of item exists: exactly what Contains answers for NoteKey(item, 0)
    // to NoteKey(item, 99), in one look at the keys. None when the store is not open or the
    // notes could not be read (held by another workstation beyond the wait).
    std::optional<bool> HasNotes(std::string_view item) const;

    // Checks the current item: false, and nothing else, when there is no current key.
    // Otherwise the current key becomes the last checked key, and the result says whether
    // note 0 to 99 of it exists. With signal the annotation indicator shows image 1 or 0, and
    // an annotated item beeps unless [Settings] BEEP of KORA.INI is 0.
    bool Check();

    // The notes file: [Settings] TIPSPATH of KORA.INI, a separator when needed, and string
    // IDS_NOTES_FILE (NOTES.DAT when it is missing). Empty when the name is longer than 259
    // characters: such a store is never opened, rather than a shortened name being written to.
    static std::string FilePath();

    // How long one store waits in all (open, reads and write together) for another
    // workstation's lock before the file counts as in use: the interface waits that long at
    // most per user action. DEFAULT_BUSY_TIMEOUT unless set.
    static constexpr int DEFAULT_BUSY_TIMEOUT = 250; // ms
    static void SetBusyTimeout(int milliseconds);
    static int BusyTimeout();

private:
    friend class TNoteCheck;
    // A store that waits at most waitMs in all for a lock.
    TNoteTree(const std::string& path, bool signal, bool readOnly, int waitMs);
    bool exec(const char* sql) const;
    bool beginWrite();
    bool commitWrite();
    void rollback();
    void close();

    sqlite3* m_db = nullptr;
    bool m_signal;
    bool m_readOnly;
    bool m_inTransaction = false;
    mutable int m_waitLeft;                    // ms of lock waiting left to this store
    mutable sqlite3_stmt* m_notesOf = nullptr; // HasNotes's query, prepared at its first use
};

// The annotation check of the enablers, on a read connection kept from one check to the next,
// so that a keystroke that changes the current item costs no open of the file. The connection
// is kept while the path still names the file it opened (device and inode) and that file is
// unchanged (size, modification time, and SQLite's data version, which tells another
// connection's commit even when size and time stay); otherwise it is opened afresh, as a
// TNoteTree opens it. It holds no lock between checks, so other workstations write as
// before, and what they wrote shows at the next check. A held file is waited for at most
// WAIT ms per check. User-interface thread only.
class TNoteCheck {
public:
    static constexpr int WAIT = 25; // ms

    TNoteCheck() = default;
    ~TNoteCheck();
    TNoteCheck(const TNoteCheck&) = delete;
    TNoteCheck& operator=(const TNoteCheck&) = delete;

    // What TNoteTree(path, true, true).Check() shows and answers, when that store would be
    // open and the notes can be read (for an empty current key: false, and nothing else).
    // Otherwise none, and nothing is shown or marked as checked.
    std::optional<bool> Check(const std::string& path);
    // Lets go of the kept connection.
    void Close();

private:
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const std::string& path);
    std::optional<bool> lookUp(const std::string& path, std::string_view item);
    unsigned dataVersion() const;

    std::unique_ptr<TNoteTree> m_store; // open, or none
    std::string m_path;
    Stamp m_stamp;
    unsigned m_version = 0;
};

// The current annotation key and the last checked key (process-wide).
namespace notes {

// Publishes the key of the page's current item (cut to ITEM_KEY_LENGTH characters).
void SetCurrentKey(std::string_view key);
std::string CurrentKey();
std::string LastCheckedKey();
// True when the current key differs from the last checked one, regardless of case.
bool NeedsCheck();
// Empties the last checked key, so that the next enabler checks again.
void ForceCheck();
// Marks the current key as checked without looking at the store.
void MarkChecked();
// The enablers' check of the current item on the notes file of TNoteTree::FilePath, through
// the process's one TNoteCheck.
std::optional<bool> CheckCurrentItem();
// Empties both keys (at every start of the application object).
void ResetKeys();

// The annotation indicator of the title band: image 1 annotated, 0 plain. The shell installs
// the function that shows it; without one the check only reports.
void SetIndicatorHook(std::function<void(int image)> hook);
void ShowIndicator(int image);

} // namespace notes
