// The shopping list file, without any widget: where it is, the order line the part information
// dialog appends, the sorted list the shopping list page shows with its total, the page's edits,
// and the numbered archive that erasing the list leaves. The file is CP-1252 text, one order of
// six tab-separated fields per line (part number, quantity, description, comment, date, user);
// lines are written with CR LF and read with CR LF or LF, whole.
// Several workstations may share the file: every writer (an append, an edit, the archive) holds
// an exclusive lock on "<file>.lock" beside it for the whole operation, so an append never lands
// in a file that a save is replacing. A save re-reads the file under the lock, applies its one
// change to the file as it is then, and renames a new file over it: a failure leaves the old
// file intact and lines appended meanwhile are kept. Plain POSIX and Qt Core; any thread, and a
// process may call it from several threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shopfile {

// The widths the writers give the fields (the part information dialog's order record); a line
// is at most these and the five tabs long, and no reader cuts a field below them.
inline constexpr std::size_t PART_NUMBER_WIDTH = 31;
inline constexpr std::size_t QUANTITY_WIDTH = 7;
inline constexpr std::size_t DESCRIPTION_WIDTH = 31;
inline constexpr std::size_t COMMENT_WIDTH = 254;
inline constexpr std::size_t DATE_WIDTH = 31;
inline constexpr std::size_t USER_WIDTH = 31;
// The sort key: the sort field up to this many characters.
inline constexpr std::size_t KEY_WIDTH = 31;
// How long a writer waits for another one's lock before the file counts as in use.
inline constexpr int LOCK_WAIT_MS = 2000;
// Sets that wait (tests shorten it); a negative value restores LOCK_WAIT_MS.
void SetLockWait(int milliseconds);

enum Field : std::size_t { PART_NUMBER, QUANTITY, DESCRIPTION, COMMENT, DATE, USER, FIELD_COUNT };

// The fields of one order.
struct OrderFields {
    std::string partNumber;
    std::string quantity;
    std::string description;
    std::string comment;
    std::string date; // "YYYY/MM/DD"
    std::string user;
};

// The list's file: [Settings] TIPSPATH of KORA.INI (a separator added when it has none) followed
// by string IDS_SHOPPING_FILE ("SHOPPING.TXT" when the string is missing).
std::string FilePath();

// The part number as the file keeps an appended order: every character whose code is below
// that of '0' left out (blanks, '-', '/', '.').
std::string CompactPartNumber(std::string_view partNumber);

// The line of an order, without its line end: the six fields joined by tabs, each cut to its
// writer's width, with tabs and line breaks inside a field made blanks so that they cannot shift
// or split the fields. With compact the part number is written as CompactPartNumber gives it.
std::string OrderLine(const OrderFields& fields, bool compact);

// The fields of a line, each cut to its writer's width; missing fields are empty.
OrderFields SplitLine(std::string_view line);

// Appends line and CR LF in one checked write under the list's lock, creating the file when it
// is missing. False when the lock, the file or the write failed: then nothing was written.
bool Append(const std::string& path, std::string_view line);

// The lines of a file's content: split at LF with a CR before it dropped, empty lines skipped.
std::vector<std::string> SplitLines(std::string_view content);

// One entry of the list in memory: the sort key and the whole line.
struct TOrderRef {
    std::string key;
    std::string line;
};

enum class SortBy { PartNumber, Date };

// The sort key of a line: field 0 (part number) or field 4 (date), or the line's last field
// when it has fewer, up to KEY_WIDTH characters.
std::string SortKey(std::string_view line, SortBy by);

// The quantity a line adds to the total: the leading decimal digits of field 1, 0 when none.
long LineQuantity(std::string_view line);

struct ShoppingList {
    std::vector<TOrderRef> entries;
    long total = 0;
};

// The entries of lines sorted by key with the locale's collation, equal keys in file order,
// and the total of their quantities.
ShoppingList SortLines(std::vector<std::string> lines, SortBy by);

// Reads the file and sorts it (SortLines); a missing or unreadable file is an empty list.
ShoppingList Load(const std::string& path, SortBy by);

enum class SaveResult {
    Saved,   // the file holds the change
    Missing, // the file no longer holds the line (another workstation changed or erased it)
    Failed,  // the lock or the write failed; the file is as it was
};

// Replaces the first line of the file that equals oldLine with newLine (none: erases it), as
// the file is when the lock is had; every other line stays, in its order.
SaveResult ReplaceLine(const std::string& path, std::string_view oldLine,
                       const std::optional<std::string>& newLine);

// The name of archive number n: the file name's extension (after its last '.'; appended when
// it has none) made the number as three digits or more ("SHOPPING.TXT" 42: "SHOPPING.042").
std::string ArchiveName(const std::string& path, int number);

struct ArchiveResult {
    bool ok = false;
    int number = 0;       // the archive's number
    std::string path;     // the archive's name
    std::size_t kept = 0; // lines that stay in the list (not among the lines archived)
};

// Moves lines (those that were shown or printed) from the file to a new archive under the
// lock: the lines of the file that match them, one for one, go to the archive, every other
// line stays in the list (the list's file is removed when none stays). The archive takes the
// first number from [Shopping] Counter + 1 in iniPath whose name is free, never replacing an
// archive, and Counter becomes that number. On failure nothing was moved.
ArchiveResult Archive(const std::string& path, const std::vector<std::string>& lines,
                      const std::string& iniPath);

// How the ordering system is started: a web address (a URL scheme before ':') opens in the
// desktop's browser; anything else is a program and its arguments, split as a command line.
struct OrderingLaunch {
    bool url = false;
    std::string scheme;            // lower case; only for a web address
    std::vector<std::string> argv; // only for a program; empty when the path is blank
};
OrderingLaunch ParseOrderingPath(std::string_view ordaPath);

// A command line split into arguments: blanks and tabs separate them, double quotes group
// blanks into one and are removed; 2n backslashes before a quote give n backslashes, 2n + 1 give
// n and a literal quote; other backslashes stand for themselves (Windows paths).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

} // namespace shopfile
