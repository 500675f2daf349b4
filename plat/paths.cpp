/*
 * Converts data set names to local paths and finds them on disk regardless of ASCII case. findFile
 * tries the exact name first and only then walks the parts, reading a directory just where a part
 * is not there as spelled. Nothing is cached, so each call sees the disk as it is at that moment.
 */
#include "plat/paths.h"

#include "plat/util.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

std::string localName(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Accepts directories as well as files, because findFile tests the intermediate parts of a name
// with it.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of dir that matches part without regard to case, if any.
std::optional<std::string> matchEntry(const std::string& dir, std::string_view part) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == ".." || !equalsNoCase(name, part))
            continue;
        // An exact spelling ends the search; otherwise the smallest name in byte order wins, so
        // the result does not depend on the order readdir delivers. Of "ABC.pdf" and "abc.pdf", a
        // search for "Abc.pdf" gives "ABC.pdf", as 'A' sorts before 'a'.
        if (name == part) {
            best = std::string(name);
            break;
        }
        if (!best || name < *best)
            best = std::string(name);
    }
    ::closedir(d);
    return best;
}

} // namespace

std::optional<std::string> findFile(std::string_view root, std::string_view relative) {
    std::string rel = localName(relative);
    std::string exact = joinPath(root, rel);
    if (exists(exact))
        return exact;

    // With "PAGES3\A.PDF" and "pages3/a.pdf" on disk, the first round extends path by "pages3" and
    // the second by "a.pdf". The spelling chosen for one part is final for the parts after it.
    std::string path(root);
    std::size_t pos = 0;
    while (pos <= rel.size()) {
        std::size_t slash = rel.find('/', pos);
        std::size_t end = slash == std::string::npos ? rel.size() : slash;
        std::string_view part = std::string_view(rel).substr(pos, end - pos);
        pos = end + 1;
        // Doubled, leading and trailing slashes give empty parts, which leave path unchanged.
        if (part.empty() || part == ".") {
            if (slash == std::string::npos)
                break;
            continue;
        }
        std::string candidate = joinPath(path, part);
        if (!exists(candidate)) {
            std::optional<std::string> entry = matchEntry(path, part);
            if (!entry)
                return std::nullopt;
            candidate = joinPath(path, *entry);
        }
        path = std::move(candidate);
        if (slash == std::string::npos)
            break;
    }
    return exists(path) ? std::optional<std::string>(path) : std::nullopt;
}

std::string programDirectory() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return "./";
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace plat
