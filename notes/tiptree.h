// The local repair tips: the workshop's own tips, kept in one SQLite file (KORATIP.DAT) in the
// tips directory that several workstations may share, keyed by the tip reference exactly as
// typed (1 to TIP_KEY_LENGTH bytes, case and blanks kept, compared byte by byte).
// A TTipTree is made on the stack for one operation and destroyed at its end; it holds the file
// only that long. A store opened for update holds the file's write lock from construction until
// its first write commits, so a caller never shows a box while it holds one.
// A file another workstation holds (beyond one short wait), that is not a tips file, or that is
// damaged is "not open": callers show IDS_FILE_IN_USE and nothing in it is changed.
// Every write is a transaction on SQLite's rollback journal: a crash during Store or Remove
// leaves the tips as they were before it.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// A tip reference has 1 to 16 bytes.
inline constexpr std::size_t TIP_KEY_LENGTH = 16;
// A tip's text is at most this many bytes (the record format's 16-bit length).
inline constexpr std::size_t TIP_TEXT_LIMIT = 65535;

// A tip's text: six fields separated by single tabs.
struct TTipRecord {
    std::string subject;
    std::string iris;     // the symptom code
    std::string date;     // the date of saving (fw::TDate, numeric form)
    std::string userName; // as typed in the editor
    std::string models;   // free text, may hold line breaks
    std::string text;     // symptom, diagnosis and remedy; may hold line breaks and tabs

    // Splits at the first five tabs; missing fields are empty, the rest is the text.
    static TTipRecord Split(std::string_view record);
    // Joins the fields; a tab in one of the first five becomes a blank, so that it cannot shift
    // the fields after it.
    std::string Join() const;
};

// The summary of a tip that the service search lists and searches: fixed, always terminated
// buffers, each field cut to its buffer. The reference is always whole.
struct TTipRef {
    char reference[TIP_KEY_LENGTH + 1] = {};
    char subject[128] = {};
    char iris[16] = {};
    char date[32] = {};
    char userName[32] = {};
    char models[64] = {};

    // Fills the summary from a reference and its record.
    void Fill(std::string_view tipReference, std::string_view record);
};

class TTipTree {
public:
    // Opens the tips file of the tips directory (FilePath), creating an empty tips file when
    // none exists (also for a read-only store). A read-only store refuses writes.
    explicit TTipTree(bool readOnly);
    // Opens the tips file at path (the tests' and tools' entry; the constructor above uses it).
    TTipTree(const std::string& path, bool readOnly);
    ~TTipTree();
    TTipTree(const TTipTree&) = delete;
    TTipTree& operator=(const TTipTree&) = delete;

    bool IsOpen() const { return m_db != nullptr; }
    bool IsReadOnly() const { return m_readOnly; }

    // Whether reference can be a key: 1 to TIP_KEY_LENGTH bytes.
    static bool IsValidReference(std::string_view reference);

    // Stores text under reference, replacing the tip there; an empty text deletes the tip
    // (true also when there was none). False when read-only, not open, the reference is not
    // valid, the text longer than TIP_TEXT_LIMIT, or the write failed (then the file holds
    // what it held before).
    bool Store(std::string_view reference, std::string_view text);
    // The tip under reference; none when absent, the reference not valid, or not open.
    std::optional<std::string> Fetch(std::string_view reference) const;
    // Removes the tip under reference; false when refused as Store is, or when there was none.
    bool Remove(std::string_view reference);
    // The number of tips; -1 when not open or the file could not be read.
    int Count() const;
    // Visits every tip in reference order with its summary; false when not open or the file
    // could not be read to its end.
    bool ForEach(const std::function<void(const TTipRef&)>& visit) const;

    // The tips file: [Settings] TIPSPATH of KORA.INI, a separator when needed, and string
    // IDS_TIPS_FILE (KORATIP.DAT when it is missing). Empty when the name is longer than 259
    // characters: such a store is never opened, rather than a shortened name being written to.
    static std::string FilePath();

private:
    bool exec(const char* sql) const;
    bool commit();
    void close();

    sqlite3* m_db = nullptr;
    bool m_readOnly;
    bool m_inTransaction = false;
    int m_waitLeft; // ms of lock waiting left to this store
};

// The summaries of all tips of the tips file in reference order (what the service search
// reads); none when the file cannot be opened or read.
std::optional<std::vector<TTipRef>> ReadTipSummaries();
// One tip of the tips file split into its fields; none when absent or the file not open.
std::optional<TTipRecord> ReadTip(std::string_view reference);
