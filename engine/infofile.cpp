/*
 * Turns a disc's description file into an InfoFile. readInfoFile finds the path, and readInfoPath
 * checks the file type before the profile reader gets it, then passes the list and fraction fields
 * through parseDiskList and parseScaled. A file that is not found, is not regular or has an empty
 * name gives nullopt; a list or fraction that cannot be parsed only leaves its field empty or 0.
 */
#include "engine/infofile.h"

#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kordata {

std::vector<int> parseDiskList(std::string_view value) {
    std::vector<int> numbers;
    std::size_t pos = 0;
    // After a trailing comma pos equals value.size(), which substr still accepts; it yields one
    // last empty token.
    while (pos <= value.size() &&
           numbers.size() < static_cast<std::size_t>(InfoFile::MAX_NUMBERS)) {
        std::size_t comma = value.find(',', pos);
        std::size_t end = comma == std::string_view::npos ? value.size() : comma;
        std::string_view token = value.substr(pos, end - pos);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
            token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
            token.remove_suffix(1);
        // Only a one-character token can be a letter, in either case: "A, c" gives 0 and 2. Longer
        // tokens go to the number parser.
        char c = token.size() == 1 ? plat::upperAscii(token[0]) : '\0';
        if (c >= 'A' && c <= 'Z') {
            numbers.push_back(c - 'A');
        } else if (std::optional<int> n = plat::parseProfileInt(token)) {
            numbers.push_back(*n);
        }
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return numbers;
}

std::optional<int> parseScaled(std::string_view text, int scale) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    double value = 0;
    const char* first = text.data();
    // from_chars takes a leading '-' but not a '+', so the plus is stepped over here.
    if (!text.empty() && text.front() == '+')
        ++first;
    auto [end, ec] =
        std::from_chars(first, text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end == first)
        return std::nullopt;
    // Rounding matters because binary fractions fall short: 1.15 * 100 is slightly under 115, and
    // a plain cast would give 114.
    double scaled = std::round(value * scale);
    // Written as a negated range test so that NaN, which from_chars can produce and which fails
    // every comparison, is rejected too; casting such a value to int would be undefined.
    if (!(scaled >= -2147483647.0 && scaled <= 2147483647.0))
        return std::nullopt;
    return static_cast<int>(scaled);
}

bool sameApplication(std::string_view fileName, std::string_view wanted) {
    // Without a '.', find gives npos and substr keeps the whole name.
    fileName = fileName.substr(0, fileName.find('.'));
    wanted = wanted.substr(0, wanted.find('.'));
    return plat::equalsNoCase(fileName, wanted);
}

bool isRegularFile(const std::string& path) {
    // O_NOCTTY keeps a terminal device at this path from becoming the process's controlling
    // terminal.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

std::optional<InfoFile> readInfoPath(const std::string& path) {
    if (!isRegularFile(path))
        return std::nullopt;
    plat::ProfileFile file(path);
    InfoFile info;
    info.name = file.readString("Info32", "Name", "", 31);
    if (info.name.empty())
        return std::nullopt;
    info.program = file.readString("Info32", "Program", "", 259);
    info.addin = file.readString("Info32", "Addin", "", 259);
    info.version = parseScaled(file.readString("Info32", "Version"), 100).value_or(0);
    info.discs = parseDiskList(file.readString("Info", "Disk", "", 31));
    info.release = parseScaled(file.readString("Info", "Release"), 10).value_or(0);
    info.date = file.readInt("Info", "Date", 0);
    info.indexYear = file.readInt("Info", "IndexYear", 0);
    info.flags = file.readInt("Info", "Flags", 0);
    return info;
}

std::optional<InfoFile> readInfoFile(const std::string& directory) {
    std::optional<std::string> path = plat::findFile(directory, "INFO.QZL");
    if (!path)
        return std::nullopt;
    return readInfoPath(*path);
}

} // namespace kordata
