#include "plat/profile.h"

#include "plat/util.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One line of the file with its end-of-line bytes kept apart, so that a rewrite can restore
// the file byte for byte except for the line that changes.
struct Line {
    std::string_view text;
    std::string_view eol;
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? content.size() : nl;
        std::size_t textEnd = end;
        if (textEnd > pos && content[textEnd - 1] == '\r')
            --textEnd;
        std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, next - textEnd)});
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
    std::string dir = ".";
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string temp = path + ".XXXXXX";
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
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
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
    std::optional<std::string> content = readWholeFile(m_path);
    if (!content)
        return std::nullopt;
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : splitLines(*content)) {
        if (auto name = sectionName(line.text)) {
            // Only the first section of a name counts, as on Windows.
            if (inSection)
                return std::nullopt;
            inSection = !seenSection && equalsNoCase(*name, trim(section));
            seenSection = seenSection || inSection;
            continue;
        }
        std::string_view k, v;
        if (inSection && splitKey(line.text, k, v) && equalsNoCase(k, trim(key)))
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

    std::optional<std::string> old = readWholeFile(m_path);
    if (!old) {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0)
            return false; // there but unreadable: never replace what cannot be read back
        if (!value)
            return true;
        std::size_t slash = m_path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            makeDirectories(m_path.substr(0, slash));
        old = std::string();
    }
    std::vector<Line> lines = splitLines(*old);
    std::string eol = "\n";
    if (!lines.empty() && !lines.front().eol.empty())
        eol = std::string(lines.front().eol);
    if (!lines.empty() && lines.back().eol.empty())
        lines.back().eol = eol; // the file's last line gets an end before anything follows it

    // A value with blanks or quotes at its ends would change on reading: keep it in quotes.
    std::string entry;
    if (value) {
        std::string stored(*value);
        if (!stored.empty() && (isBlank(stored.front()) || isBlank(stored.back()) ||
                                stored.front() == '"' || stored.front() == '\''))
            stored = '"' + stored + '"';
        entry = std::string(key) + "=" + stored;
    }

    // Find the first section of that name, the key's line in it and its last non-blank line.
    std::size_t header = std::string::npos, keyLine = std::string::npos, last = std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = sectionName(lines[i].text)) {
            if (header != std::string::npos)
                break;
            if (equalsNoCase(*name, section))
                header = last = i;
            continue;
        }
        if (header == std::string::npos)
            continue;
        std::string_view k, v;
        if (keyLine == std::string::npos && splitKey(lines[i].text, k, v) && equalsNoCase(k, key))
            keyLine = i;
        if (!trim(lines[i].text).empty())
            last = i;
    }

    std::string newSection; // text of a section that has to be added at the end
    if (keyLine != std::string::npos) {
        if (value) {
            std::string_view text = lines[keyLine].text;
            // Keep the key as it was spelled and the blanks before '='.
            std::size_t eq = text.find('=');
            entry = std::string(text.substr(0, eq + 1)) + entry.substr(key.size() + 1);
        }
    } else if (!value) {
        return true; // nothing to remove
    } else if (header == std::string::npos) {
        if (!lines.empty())
            newSection = eol;
        newSection += "[" + std::string(section) + "]" + eol + entry + eol;
    }

    std::string out;
    out.reserve(old->size() + entry.size() + newSection.size() + 4);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == keyLine) {
            if (value)
                out.append(entry).append(lines[i].eol);
            continue;
        }
        out.append(lines[i].text).append(lines[i].eol);
        if (keyLine == std::string::npos && i == last && value)
            out.append(entry).append(eol);
    }
    out += newSection;
    return writeFileAtomically(m_path, out);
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

std::string koraIniPath() { return settingsDirectory() + "KORA.INI"; }

} // namespace plat
