// The document files kordatad serves: a name ":1:<disc>:<relative path>" (disc 1-16, the
// relative path as the data set writes it, '\' between its parts) names that file of that
// disc, found as the local engine finds files (the exact name, else without regard to case).
// Only files strictly inside the disc's root are served: a name with "..", an absolute path,
// a drive or stream colon, or a NUL byte is refused, and so is a file that a symbolic link
// takes outside the root (checked on the file actually opened). A name that ends in a
// separator or "." is no file's. Any thread.
#pragma once

#include "engine/transport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kordata::server {

// An open document file; closes it when it goes.
class DocumentFile {
public:
    enum class Status { OPENED, BAD_NAME, OUTSIDE, MISSING };

    DocumentFile() = default;
    ~DocumentFile();
    DocumentFile(DocumentFile&& other) noexcept;
    DocumentFile& operator=(DocumentFile&& other) noexcept;
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    Status status() const { return m_status; }
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    const std::string& path() const { return m_path; }
    // Gives up the descriptor (the caller closes it).
    int release();

    static DocumentFile failed(Status status);
    static DocumentFile opened(int fd, std::uint64_t size, std::string path);

private:
    Status m_status = Status::MISSING;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_path;
};

// The parts of a document name; false when it is not one.
bool parseDocumentName(std::string_view name, int& disc, std::string& relative);

// Opens the document of name on the discs of summary.
DocumentFile openDocument(const DiscSummary& discs, std::string_view name);

// The content type of a file name by its extension.
const char* documentContentType(std::string_view path);

} // namespace kordata::server
