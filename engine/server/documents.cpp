#include "engine/server/documents.h"

#include "plat/paths.h"
#include "plat/util.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kordata::server {
namespace {

constexpr std::size_t MAX_NAME = 1024;

// The canonical path of an existing file or directory; empty when there is none.
std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return {};
    return buffer;
}

// Where the open descriptor really is, whatever links led to it.
std::string pathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(link, buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool insideRoot(const std::string& path, const std::string& root) {
    return !root.empty() && path.size() > root.size() + 1 &&
           path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

} // namespace

DocumentFile::~DocumentFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

DocumentFile::DocumentFile(DocumentFile&& other) noexcept
    : m_status(other.m_status), m_fd(other.m_fd), m_size(other.m_size),
      m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

DocumentFile& DocumentFile::operator=(DocumentFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_status = other.m_status;
        m_fd = other.m_fd;
        m_size = other.m_size;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

int DocumentFile::release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

DocumentFile DocumentFile::failed(Status status) {
    DocumentFile f;
    f.m_status = status;
    return f;
}

DocumentFile DocumentFile::opened(int fd, std::uint64_t size, std::string path) {
    DocumentFile f;
    f.m_status = Status::OPENED;
    f.m_fd = fd;
    f.m_size = size;
    f.m_path = std::move(path);
    return f;
}

bool parseDocumentName(std::string_view name, int& disc, std::string& relative) {
    if (name.size() > MAX_NAME || name.substr(0, 3) != ":1:")
        return false;
    name.remove_prefix(3);
    std::size_t colon = name.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 2)
        return false;
    int number = 0;
    for (char c : name.substr(0, colon)) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 16)
        return false;
    disc = number;
    relative.assign(name.substr(colon + 1));
    return !relative.empty();
}

DocumentFile openDocument(const DiscSummary& discs, std::string_view name) {
    using Status = DocumentFile::Status;
    int disc = 0;
    std::string relative;
    if (!parseDocumentName(name, disc, relative))
        return DocumentFile::failed(Status::BAD_NAME);
    // Only names inside the root: no NUL, no absolute path, no drive or stream, no "..".
    std::string local = plat::localName(relative);
    if (local.find('\0') != std::string::npos || local.front() == '/' ||
        local.find(':') != std::string::npos)
        return DocumentFile::failed(Status::OUTSIDE);
    std::size_t pos = 0;
    while (pos <= local.size()) {
        std::size_t slash = local.find('/', pos);
        std::size_t end = slash == std::string::npos ? local.size() : slash;
        if (std::string_view(local).substr(pos, end - pos) == "..")
            return DocumentFile::failed(Status::OUTSIDE);
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    // A name that ends in a separator or "." names a directory, never a document (the file
    // lookup would pass over such a last part and find the file before it).
    std::string_view last = std::string_view(local).substr(local.rfind('/') + 1);
    if (last.empty() || last == ".")
        return DocumentFile::failed(Status::MISSING);

    const DiscEntry* entry = nullptr;
    for (const DiscEntry& e : discs.entries)
        if (e.number == disc - 1)
            entry = &e;
    if (entry == nullptr)
        return DocumentFile::failed(Status::MISSING);
    std::string root = realPath(entry->root);
    std::optional<std::string> found = plat::findFile(entry->root, local);
    if (root.empty() || !found)
        return DocumentFile::failed(Status::MISSING);

    // The file is checked before it is opened for reading, through a descriptor that only
    // names it: opening a device or FIFO that a link on the disc points to could have effects
    // of its own. Only regular files inside the root pass; the reading descriptor is opened
    // through the checked one, so it is the same file.
    int named = ::open(found->c_str(), O_PATH | O_CLOEXEC);
    if (named < 0)
        return DocumentFile::failed(Status::MISSING);
    DocumentFile checked = DocumentFile::opened(named, 0, *found);
    struct stat st {};
    if (::fstat(named, &st) != 0 || !S_ISREG(st.st_mode))
        return DocumentFile::failed(Status::MISSING);
    if (!insideRoot(pathOfDescriptor(named), root))
        return DocumentFile::failed(Status::OUTSIDE);
    std::string self = "/proc/self/fd/" + std::to_string(named);
    int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return DocumentFile::failed(Status::MISSING);
    return DocumentFile::opened(fd, static_cast<std::uint64_t>(st.st_size), *found);
}

const char* documentContentType(std::string_view path) {
    std::size_t dot = path.rfind('.');
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    struct Type {
        const char* ext;
        const char* type;
    } types[] = {{"pdf", "application/pdf"}, {"png", "image/png"},   {"jpg", "image/jpeg"},
                 {"jpeg", "image/jpeg"},     {"gif", "image/gif"},   {"bmp", "image/bmp"},
                 {"tif", "image/tiff"},      {"tiff", "image/tiff"}, {"txt", "text/plain"}};
    for (const Type& t : types)
        if (plat::equalsNoCase(ext, t.ext))
            return t.type;
    return "application/octet-stream";
}

} // namespace kordata::server
