/*
 * Orders travel through these functions as plain text lines. OrderLine builds one, Append adds it
 * to the file, and Load reads the file back through SplitLines and SortLines into sorted entries
 * with a total. ReplaceLine and Archive find their lines again by comparing the whole text, not by
 * row number, so a caller must hand back exactly the line it was given. These two and Append share
 * ListLock, take it before they read or open the list, and give up when it is not held.
 * ParseOrderingPath and SplitCommandLine stand apart and only take the ordering system's path to
 * pieces.
 */
#include "pages/parts/shopfile.h"

#include "fw/resmodule.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <QCollator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace shopfile {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::size_t MAX_PATH_LENGTH = 259;
// Indexed by Field, so the order here must follow that enum.
constexpr std::size_t WIDTHS[FIELD_COUNT] = {PART_NUMBER_WIDTH, QUANTITY_WIDTH, DESCRIPTION_WIDTH,
                                             COMMENT_WIDTH,     DATE_WIDTH,     USER_WIDTH};

int& lockWait() {
    static int milliseconds = LOCK_WAIT_MS;
    return milliseconds;
}

// The exclusive lock of every writer of a list: flock on "<file>.lock", which outlives the
// renames that replace the file itself. Tried without blocking until LOCK_WAIT_MS has passed,
// since each holder keeps it only for one short operation.
class ListLock {
public:
    // flock belongs to the open file description and each ListLock opens the lock file anew, so
    // two threads of one process exclude each other just as two processes do. The constructor does
    // not throw when it fails to get the lock; callers must ask held() before they touch the list.
    explicit ListLock(const std::string& path) {
        m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWait());
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // A lock held elsewhere or an interrupted call is worth another try until the
            // deadline; another error ends the attempt at once. With a wait of 0 the lock is tried
            // once.
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ~ListLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// write may take only part of the bytes, so the rest is offered again until none is left. A result
// of 0 counts as a failure, which keeps the loop from running forever.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += LINE_END;
    }
    return content;
}

// The list's lines as the file holds them now; none when it cannot be read (a missing file
// is read as no lines).
std::optional<std::vector<std::string>> readLines(const std::string& path) {
    // The two outcomes must stay apart: an empty vector lets a writer go on with a list of no
    // lines, while nullopt stops it before it replaces a file whose lines it could not read.
    if (!exists(path))
        return std::vector<std::string>{};
    std::optional<std::string> content = plat::readWholeFile(path);
    if (!content)
        return std::nullopt;
    return SplitLines(*content);
}

std::string cut(std::string_view text, std::size_t width) {
    return std::string(text.substr(0, width));
}

} // namespace

void SetLockWait(int milliseconds) {
    lockWait() = milliseconds < 0 ? LOCK_WAIT_MS : milliseconds;
}

std::string FilePath() {
    plat::ProfileFile ini(plat::koraIniPath());
    std::string tips = ini.readString("Settings", "TIPSPATH", "", MAX_PATH_LENGTH);
    std::string name = fw::loadString(IDS_SHOPPING_FILE);
    if (name.empty())
        name = "SHOPPING.TXT";
    return plat::localName(plat::joinPath(tips, name));
}

std::string CompactPartNumber(std::string_view partNumber) {
    std::string compact;
    // Compared as unsigned so that CP-1252 letters above 127 are kept; as negative chars they
    // would fall below '0' and be lost. "WE 12-34/5" becomes "WE12345".
    for (char c : partNumber)
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>('0'))
            compact += c;
    return compact;
}

std::string OrderLine(const OrderFields& fields, bool compact) {
    // In the order of Field, since f indexes both this table and WIDTHS.
    const std::string* values[FIELD_COUNT] = {&fields.partNumber,  &fields.quantity,
                                              &fields.description, &fields.comment,
                                              &fields.date,        &fields.user};
    std::string line;
    for (std::size_t f = 0; f < FIELD_COUNT; ++f) {
        std::string value =
            f == PART_NUMBER && compact ? CompactPartNumber(*values[f]) : *values[f];
        // Cut after compacting, so that characters which are dropped anyway do not use up the part
        // number's width. The blanks put in below replace one character each and leave the length
        // as it is.
        value = cut(value, WIDTHS[f]);
        for (char& c : value)
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
        if (f > 0)
            line += '\t';
        line += value;
    }
    return line;
}

OrderFields SplitLine(std::string_view line) {
    auto field = [line](Field f) { return cut(plat::nthField(line, '\t', f), WIDTHS[f]); };
    return OrderFields{field(PART_NUMBER), field(QUANTITY), field(DESCRIPTION),
                       field(COMMENT),     field(DATE),     field(USER)};
}

bool Append(const std::string& path, std::string_view line) {
    ListLock lock(path);
    if (!lock.held())
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Line and line end go out from one buffer, so that a single write normally carries both.
    std::string bytes(line);
    bytes += LINE_END;
    // The size before the write, to which the file is cut back if only part of the line got in.
    const off_t before = ::lseek(fd, 0, SEEK_END);
    bool ok = writeAll(fd, bytes);
    if (!ok && before >= 0)
        (void)::ftruncate(fd, before); // no torn line stays behind
    // The call stands before "&& ok" here and in the next line so that it runs even after an
    // earlier failure; the other way round the descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

std::vector<std::string> SplitLines(std::string_view content) {
    std::vector<std::string> lines;
    while (!content.empty()) {
        // Without a further LF, end is npos and substr takes all that remains, so a last line
        // without a line end is still read. "A\r\n\r\nB" gives "A" and "B".
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

// Steps over one tab for each field before the wanted one. For "P1\t2\tfan" by date, start moves
// to 3 and then to 5, no third tab is found, and the key is "fan".
std::string SortKey(std::string_view line, SortBy by) {
    const std::size_t wanted = by == SortBy::PartNumber ? PART_NUMBER : DATE;
    std::size_t start = 0;
    for (std::size_t f = 0; f < wanted; ++f) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos)
            break; // fewer fields: the last one
        start = tab + 1;
    }
    std::string_view key = line.substr(start);
    key = key.substr(0, key.find('\t'));
    return cut(key, KEY_WIDTH);
}

long LineQuantity(std::string_view line) {
    std::string_view quantity = plat::nthField(line, '\t', QUANTITY);
    long value = 0;
    for (char c : quantity) {
        // The limit is tested before each digit is added: a value of at most 100000000 grows to
        // 1000000009 at most, which fits even a 32-bit long. "12 pcs" counts 12, and "-5" counts 0
        // because the first character is no digit.
        if (c < '0' || c > '9' || value > 100000000L)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Sorts a table of indexes rather than the lines. The collation keys are made once per line, so
// the many comparisons of the sort need not collate the text again, and stable_sort keeps equal
// keys in file order.
ShoppingList SortLines(std::vector<std::string> lines, SortBy by) {
    ShoppingList list;
    const std::size_t n = lines.size();
    std::vector<std::string> keys(n);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(n);
    QCollator collator;
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = SortKey(lines[i], by);
        sortKeys.push_back(collator.sortKey(plat::toQt(keys[i])));
        list.total += LineQuantity(lines[i]);
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&sortKeys](std::size_t a, std::size_t b) {
        return sortKeys[a].compare(sortKeys[b]) < 0;
    });
    list.entries.reserve(n);
    // Each index occurs once in order, so each key and line is moved out exactly once.
    for (std::size_t i : order)
        list.entries.push_back(TOrderRef{std::move(keys[i]), std::move(lines[i])});
    return list;
}

// Takes no lock, so showing the list neither waits for a writer nor holds one up.
ShoppingList Load(const std::string& path, SortBy by) {
    std::optional<std::string> content = plat::readWholeFile(path);
    if (!content)
        return {};
    return SortLines(SplitLines(*content), by);
}

SaveResult ReplaceLine(const std::string& path, std::string_view oldLine,
                       const std::optional<std::string>& newLine) {
    ListLock lock(path);
    if (!lock.held())
        return SaveResult::Failed;
    std::optional<std::vector<std::string>> lines = readLines(path);
    if (!lines)
        return SaveResult::Failed;
    // Lines read from the file carry no line end, so oldLine must have none either. Of several
    // identical lines only the first is changed or erased.
    auto it = std::find(lines->begin(), lines->end(), oldLine);
    if (it == lines->end())
        return SaveResult::Missing;
    if (newLine)
        *it = *newLine;
    else
        lines->erase(it);
    return plat::writeFileAtomically(path, joinLines(*lines)) ? SaveResult::Saved
                                                              : SaveResult::Failed;
}

std::string ArchiveName(const std::string& path, int number) {
    std::size_t slash = path.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot before nameStart belongs to a directory: "/data.d/LIST" with number 7 gives
    // "/data.d/LIST.007", not a name cut off at "/data".
    std::size_t dot = path.find_last_of('.');
    std::string stem = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", number);
    return stem + extension;
}

ArchiveResult Archive(const std::string& path, const std::vector<std::string>& lines,
                      const std::string& iniPath) {
    ArchiveResult result;
    ListLock lock(path);
    if (!lock.held())
        return result;
    std::optional<std::vector<std::string>> current = readLines(path);
    if (!current)
        return result;
    // One line of the file for each line given, the first that matches; the rest stay.
    std::vector<std::string> pending = lines;
    // Each match is taken out of pending, so duplicates are counted. With A, A, B in the file and
    // A, B given, the first A and B are archived and the second A is kept.
    std::vector<std::string> archived, kept;
    for (std::string& line : *current) {
        auto match = std::find(pending.begin(), pending.end(), line);
        if (match != pending.end()) {
            pending.erase(match);
            archived.push_back(std::move(line));
        } else {
            kept.push_back(std::move(line));
        }
    }

    // Success with number 0 and an empty path: the file is left alone and no archive number is
    // used up.
    if (archived.empty()) { // nothing of it is left to archive
        result.ok = true;
        result.kept = kept.size();
        return result;
    }

    // The archive is written beside the list and linked under its name: link never replaces
    // an existing file, so an archive that another workstation made meanwhile takes the number.
    const std::string temporary = path + ".archive";
    // The fixed temporary name can be shared by all workstations because it is used only while the
    // list's lock is held.
    if (!plat::writeFileAtomically(temporary, joinLines(archived)))
        return result;
    plat::ProfileSection shopping("Shopping", iniPath);
    // A negative counter is taken as 0. With Counter at 41 the first name tried ends in .042; if
    // that exists, .043 follows.
    int number = std::max(shopping.readInt("Counter", 0), 0);
    std::string name;
    for (int tries = 0;; ++tries) {
        ++number;
        name = ArchiveName(path, number);
        if (tries > 100000 || number >= 1000000) {
            ::unlink(temporary.c_str());
            return result;
        }
        if (::link(temporary.c_str(), name.c_str()) == 0)
            break;
        if (errno != EEXIST) {
            ::unlink(temporary.c_str());
            return result;
        }
    }
    ::unlink(temporary.c_str());

    // The list shrinks only after the archive has its name. A stop between the two steps leaves
    // the lines in both files rather than in neither.
    const bool listOk = kept.empty() ? (::unlink(path.c_str()) == 0 || errno == ENOENT)
                                     : plat::writeFileAtomically(path, joinLines(kept));
    if (!listOk) {
        ::unlink(name.c_str()); // the lines are still in the list: no archive of them
        return result;
    }
    // Written last, so a failed archive does not advance the counter. A counter that lags behind
    // does no harm, as link passes over the names already taken.
    shopping.writeInt("Counter", number);
    result.ok = true;
    result.number = number;
    result.path = name;
    result.kept = kept.size();
    return result;
}

OrderingLaunch ParseOrderingPath(std::string_view ordaPath) {
    OrderingLaunch launch;
    std::size_t begin = ordaPath.find_first_not_of(" \t");
    std::string_view text =
        begin == std::string_view::npos ? std::string_view{} : ordaPath.substr(begin);
    // A scheme: a letter, then letters, digits, '+', '-', '.', before ':'. One letter before
    // ':' is a drive ("C:\\ORDER\\ORDER.EXE"), not a scheme.
    std::size_t colon = text.find(':');
    bool scheme = colon != std::string_view::npos && colon >= 2 &&
                  std::isalpha(static_cast<unsigned char>(text[0]));
    for (std::size_t i = 1; scheme && i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (scheme) {
        launch.url = true;
        for (std::size_t i = 0; i < colon; ++i)
            launch.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        return launch;
    }
    launch.argv = SplitCommandLine(text);
    return launch;
}

// inArgument is kept apart from current being empty, so that a pair of quotes with nothing between
// them still yields an empty argument. A quote that is never closed runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> argv;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i < commandLine.size() && commandLine[i] == '\\') {
                ++run;
                ++i;
            }
            inArgument = true;
            if (i < commandLine.size() && commandLine[i] == '"') {
                // Here i stands on the quote and the loop's own step passes it. Two backslashes
                // and a quote add one backslash and switch quoting; three add one backslash and a
                // literal quote.
                current.append(run / 2, '\\');
                if (run % 2 == 1)
                    current += '"';
                else
                    quoted = !quoted;
            } else {
                current.append(run, '\\');
                // The run ended one character too far; stepping back lets the loop's increment
                // land on that character instead of skipping it.
                --i;
            }
        } else if (c == '"') {
            inArgument = true;
            quoted = !quoted;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                argv.push_back(std::move(current));
            // current was moved from if an argument ended here, and clear puts it back into a
            // known empty state.
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        argv.push_back(std::move(current));
    return argv;
}

} // namespace shopfile
