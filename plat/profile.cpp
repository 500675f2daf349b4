#include "plat/profile.h"

#include "plat/codepage.h"
#include "plat/util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The directory part of a path ("." when there is none) and its last component.
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

enum class FileState { Loaded, Missing, Unreadable };

// Reads a settings file of at most MAX_PROFILE_BYTES. Only a regular file is read: it is opened
// without blocking and checked before reading, so that a FIFO or a device put in its place can
// neither hang the program nor fill its memory.
FileState readProfileBytes(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    FileState state = FileState::Loaded;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > MAX_PROFILE_BYTES)
        state = FileState::Unreadable;
    bytes.clear();
    char buffer[8192];
    while (state == FileState::Loaded) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > MAX_PROFILE_BYTES)
            state = FileState::Unreadable; // a read error, or the file grew past the bound
        else if (n == 0)
            break;
        else
            bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return state;
}

// The text of a settings file as CP-1252 bytes, and the way back to the file's own bytes. Most
// files are CP-1252 already; a file that starts with a UTF-16 byte-order mark (as some Windows
// editors write) is decoded, characters outside CP-1252 becoming '?'. A write keeps the file's
// encoding: untouched text is copied as the file's own bytes, so no character of other lines is
// lost, and new text is encoded like the rest.
class ProfileText {
public:
    explicit ProfileText(std::string bytes) : m_bytes(std::move(bytes)) {
        auto byte = [this](std::size_t i) { return static_cast<unsigned char>(m_bytes[i]); };
        if (m_bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
            m_encoding = Encoding::Utf16Le;
        else if (m_bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
            m_encoding = Encoding::Utf16Be;
        else
            return;
        auto unit = [&](std::size_t i) -> char16_t {
            return m_encoding == Encoding::Utf16Be ? (byte(i) << 8) | byte(i + 1)
                                                   : byte(i) | (byte(i + 1) << 8);
        };
        // An odd last byte belongs to no character: it is left out, and a rewrite drops it.
        std::size_t pos = 2;
        while (pos + 1 < m_bytes.size()) {
            m_offsets.push_back(pos);
            char16_t ch = unit(pos);
            pos += 2;
            if (ch >= 0xD800 && ch < 0xDC00 && pos + 1 < m_bytes.size() && unit(pos) >= 0xDC00 &&
                unit(pos) < 0xE000) {
                pos += 2; // a character beyond the BMP: never in CP-1252
                m_text.push_back('?');
                continue;
            }
            int cp1252 = unicodeToCp1252(ch);
            m_text.push_back(cp1252 < 0 ? '?' : static_cast<char>(cp1252));
        }
        m_offsets.push_back(pos);
    }

    std::string_view text() const {
        return m_encoding == Encoding::Cp1252 ? std::string_view(m_bytes)
                                              : std::string_view(m_text);
    }

    // What precedes the text in the file: its byte-order mark.
    std::string_view head() const {
        return std::string_view(m_bytes).substr(0, m_encoding == Encoding::Cp1252 ? 0 : 2);
    }

    // Appends the file's own bytes of text()[from, to).
    void appendOriginal(std::string& out, std::size_t from, std::size_t to) const {
        if (m_encoding == Encoding::Cp1252)
            out.append(m_bytes, from, to - from);
        else
            out.append(m_bytes, m_offsets[from], m_offsets[to] - m_offsets[from]);
    }

    // Appends CP-1252 text in the file's encoding.
    void appendEncoded(std::string& out, std::string_view cp1252) const {
        if (m_encoding == Encoding::Cp1252) {
            out.append(cp1252);
            return;
        }
        for (char c : cp1252) {
            char16_t ch = cp1252ToUnicode(static_cast<unsigned char>(c));
            char high = static_cast<char>(ch >> 8), low = static_cast<char>(ch & 0xFF);
            if (m_encoding == Encoding::Utf16Be)
                out.append({high, low});
            else
                out.append({low, high});
        }
    }

private:
    enum class Encoding { Cp1252, Utf16Le, Utf16Be };

    std::string m_bytes;
    Encoding m_encoding = Encoding::Cp1252;
    // UTF-16 only: the decoded text, and where in m_bytes each of its bytes starts (and ends).
    std::string m_text;
    std::vector<std::size_t> m_offsets;
};

// The file that a write replaces: the end of the chain of symbolic links that starts at path
// (path itself when it is no link, or when nothing is there yet), so that the link stays a link.
// None for a loop or a link that cannot be read.
std::optional<std::string> linkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        if (std::size_t slash = path.rfind('/');
            target.front() != '/' && slash != std::string::npos)
            target.insert(0, path, 0, slash + 1); // relative to the link's directory
        path = std::move(target);
    }
    return std::nullopt;
}

// How long a write waits for another writer of the same file before it fails.
constexpr auto LOCK_WAIT = std::chrono::seconds(2);

// An exclusive lock on "<file>.lock" beside a settings file, held by each writer from reading
// the file to renaming its new text into place, so that two writers never both start from the
// same old text. The file itself cannot carry the lock, because the rename puts a new file in
// its place. flock locks belong to the open file: they keep two writers in one process apart
// as well, and the system drops them when their holder dies. The lock file is opened for
// writing where it can be, since NFS carries flock as a write lock.
class WriterLock {
public:
    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }

    // False when the lock file cannot be had or another writer keeps the lock past LOCK_WAIT.
    bool acquire(const std::string& path) {
        int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        m_fd = ::open(path.c_str(), O_RDWR | flags, 0666);
        if (m_fd < 0 && errno == EACCES)
            m_fd = ::open(path.c_str(), O_RDONLY | flags, 0666);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        return errno == EWOULDBLOCK && waitForLock();
    }

private:
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool locked = false;
    };

    // Waits in the kernel's queue of the lock (polling would let a busy writer that takes the
    // lock again at once starve this one), on a thread of its own so that the wait can end
    // after LOCK_WAIT. The thread locks a duplicate of our descriptor, which shares its open
    // file and so its lock; after a wait that was given up, it drops the lock once it has it.
    bool waitForLock() {
        int waitFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (waitFd < 0)
            return false;
        auto wait = std::make_shared<Wait>();
        try {
            std::thread([wait, waitFd] {
                int result;
                do
                    result = ::flock(waitFd, LOCK_EX);
                while (result != 0 && errno == EINTR);
                std::lock_guard<std::mutex> guard(wait->mutex);
                wait->finished = true;
                wait->locked = result == 0;
                // When the wait was given up, our descriptor is closed or about to be: this
                // close then drops the lock.
                ::close(waitFd);
                wait->done.notify_one();
            }).detach();
        } catch (const std::system_error&) {
            ::close(waitFd);
            return false;
        }
        std::unique_lock<std::mutex> guard(wait->mutex);
        wait->done.wait_for(guard, LOCK_WAIT, [&] { return wait->finished; });
        return wait->locked;
    }

    int m_fd = -1;
};

// A settings file's temporary files are "<name>.tmp-" and six letters or digits; the mark keeps
// them apart from the user's own files beside it ("KORA.INI.backup").
constexpr std::string_view TEMP_MARK = ".tmp-";

bool isTemporaryOf(std::string_view name, std::string_view base) {
    std::size_t stem = base.size() + TEMP_MARK.size();
    if (name.size() != stem + 6 || name.substr(0, base.size()) != base ||
        name.substr(base.size(), TEMP_MARK.size()) != TEMP_MARK)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files that writers of the file at path left when they were killed.
// Called under the writer lock: every writer holds it for as long as its temporary file
// exists, so any temporary file seen then is one that no live writer has. Only regular files
// of our own user go.
void removeStaleTemporaries(const std::string& path) {
    std::string base = nameOf(path);
    DIR* d = ::opendir(directoryOf(path).c_str());
    if (d == nullptr)
        return;
    while (const dirent* entry = ::readdir(d)) {
        struct stat st {};
        if (isTemporaryOf(entry->d_name, base) &&
            ::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

// Replaces the file at path with content through the temporary file made from the mkstemp
// pattern temp (beside path).
bool replaceFile(const std::string& path, std::string_view content, std::string temp) {
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    ::fchmod(fd, mode);
    const char* data = content.data();
    std::size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t w = ::write(fd, data, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        data += w;
        left -= static_cast<std::size_t>(w);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(name.data(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// One line of the file as offsets into its text: the line's own text is [begin, textEnd), its
// end-of-line bytes [textEnd, next). A rewrite copies untouched lines byte for byte.
struct Line {
    std::size_t begin;
    std::size_t textEnd;
    std::size_t next;

    std::string_view text(std::string_view content) const {
        return content.substr(begin, textEnd - begin);
    }
    std::string_view eol(std::string_view content) const {
        return content.substr(textEnd, next - textEnd);
    }
};

// A line ends at LF, CR LF or a lone CR (the old Macintosh files that some editors still write).
std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.push_back({pos, content.size(), content.size()});
            break;
        }
        std::size_t next = end + 1;
        if (content[end] == '\r' && next < content.size() && content[next] == '\n')
            ++next;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

// A section header gives its name; other lines give none.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    std::size_t close = line.find(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return trim(line);
}

bool isComment(std::string_view line) {
    line = trim(line);
    return !line.empty() && line.front() == ';';
}

// A key line gives its key and the raw text after '='.
bool splitKey(std::string_view line, std::string_view& key, std::string_view& value) {
    if (isComment(line))
        return false;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    return !key.empty();
}

std::string_view unquote(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// A value that would not read back as written is refused: line breaks would make new lines.
bool writable(std::string_view text) {
    return text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos;
}

// The file's text with [section] key set to value, or removed when there is no value; none
// when that changes nothing. Every other line is kept byte for byte.
std::optional<std::string> editedText(const ProfileText& file, std::string_view section,
                                      std::string_view key,
                                      const std::optional<std::string_view>& value) {
    std::string_view content = file.text();
    std::vector<Line> lines = splitLines(content);
    std::string eol = "\n";
    if (!lines.empty() && lines.front().next > lines.front().textEnd)
        eol = std::string(lines.front().eol(content));

    // A value with blanks or quotes at its ends would change on reading: keep it in quotes.
    std::string stored;
    if (value) {
        stored = *value;
        if (!stored.empty() && (isBlank(stored.front()) || isBlank(stored.back()) ||
                                stored.front() == '"' || stored.front() == '\''))
            stored = '"' + stored + '"';
    }

    // Find the first section of that name, the key's line in it and its last non-blank line.
    std::size_t header = std::string::npos, keyLine = std::string::npos, last = std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i].text(content);
        if (auto name = sectionName(text)) {
            if (header != std::string::npos)
                break;
            if (equalsNoCase(*name, section))
                header = last = i;
            continue;
        }
        if (header == std::string::npos)
            continue;
        std::string_view k, v;
        if (keyLine == std::string::npos && splitKey(text, k, v) && equalsNoCase(k, key))
            keyLine = i;
        if (!trim(text).empty())
            last = i;
    }
    if (keyLine == std::string::npos && !value)
        return std::nullopt; // nothing to remove

    std::string entry = value ? std::string(key) + "=" + stored : std::string();
    std::string out(file.head());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (i == keyLine) {
            if (!value)
                continue;
            // Keep the key as it was spelled and the blanks before '='.
            std::size_t eq = line.text(content).find('=');
            file.appendOriginal(out, line.begin, line.begin + eq + 1);
            file.appendEncoded(out, stored);
            file.appendOriginal(out, line.textEnd, line.next);
        } else {
            file.appendOriginal(out, line.begin, line.next);
        }
        if (i + 1 == lines.size() && line.next == line.textEnd)
            file.appendEncoded(out, eol); // the last line gets an end before anything follows it
        if (keyLine == std::string::npos && i == last)
            file.appendEncoded(out, entry + eol);
    }
    if (value && header == std::string::npos)
        file.appendEncoded(out, (lines.empty() ? "" : eol) + "[" + std::string(section) + "]" +
                                    eol + entry + eol);
    return out;
}

} // namespace

bool makeDirectories(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeDirectories(path.substr(0, slash));
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::nullopt;
    std::string content;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return content;
}

bool writeFileAtomically(const std::string& path, std::string_view content) {
    return replaceFile(path, content, path + ".XXXXXX");
}

std::optional<int> parseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t digits = 0;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return static_cast<int>(value);
}

std::optional<std::string> ProfileFile::find(std::string_view section, std::string_view key) const {
    std::string bytes;
    if (readProfileBytes(m_path, bytes) != FileState::Loaded)
        return std::nullopt;
    ProfileText file(std::move(bytes));
    std::string_view content = file.text();
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : splitLines(content)) {
        std::string_view text = line.text(content);
        if (auto name = sectionName(text)) {
            // Only the first section of a name counts, as on Windows.
            if (inSection)
                return std::nullopt;
            inSection = !seenSection && equalsNoCase(*name, trim(section));
            seenSection = seenSection || inSection;
            continue;
        }
        std::string_view k, v;
        if (inSection && splitKey(text, k, v) && equalsNoCase(k, trim(key)))
            return std::string(unquote(v));
    }
    return std::nullopt;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxLength) const {
    std::optional<std::string> value = find(section, key);
    std::string result = value ? std::move(*value) : std::string(trim(defaultValue));
    if (result.size() > maxLength)
        result.resize(maxLength);
    return result;
}

int ProfileFile::readInt(std::string_view section, std::string_view key, int defaultValue) const {
    std::optional<std::string> value = find(section, key);
    if (!value)
        return defaultValue;
    return parseProfileInt(*value).value_or(defaultValue);
}

bool ProfileFile::hasKey(std::string_view section, std::string_view key) const {
    return find(section, key).has_value();
}

bool ProfileFile::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
    return update(section, key, value);
}

bool ProfileFile::writeInt(std::string_view section, std::string_view key, int value) {
    return update(section, key, std::string_view(std::to_string(value)));
}

bool ProfileFile::removeKey(std::string_view section, std::string_view key) {
    return update(section, key, std::nullopt);
}

bool ProfileFile::update(std::string_view section, std::string_view key,
                         const std::optional<std::string_view>& value) {
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || !writable(section) || !writable(key) ||
        key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos ||
        (value && !writable(*value)))
        return false;

    std::optional<std::string> target = linkTarget(m_path);
    if (!target)
        return false;
    struct stat st {};
    if (!value && ::lstat(target->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return true; // nothing to remove from a file that is not there
    if (value)
        makeDirectories(directoryOf(*target));
    WriterLock lock;
    if (!lock.acquire(*target + ".lock"))
        return false;
    removeStaleTemporaries(*target);
    std::string old; // read under the lock: what other writers wrote before is kept
    switch (readProfileBytes(*target, old)) {
    case FileState::Unreadable:
        return false; // never replace what cannot be read back
    case FileState::Missing:
        if (!value)
            return true;
        break;
    case FileState::Loaded:
        break;
    }
    std::optional<std::string> edited =
        editedText(ProfileText(std::move(old)), section, key, value);
    if (!edited)
        return true; // nothing to change
    if (edited->size() > MAX_PROFILE_BYTES)
        return false; // it could not be read back
    return replaceFile(*target, *edited, *target + std::string(TEMP_MARK) + "XXXXXX");
}

std::string settingsDirectory() {
    std::string dir;
    if (const char* env = std::getenv("TECORA_INI_DIR"); env != nullptr && *env != '\0')
        dir = env;
    else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        dir = joinPath(xdg, "tecora");
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        dir = joinPath(joinPath(home, ".config"), "tecora");
    else
        dir = "./";
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

std::string koraIniPath() {
    return settingsDirectory() + "KORA.INI";
}

} // namespace plat
