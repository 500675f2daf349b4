/*
 * Reads a regular file through C stdio while keeping its own size and position. Open measures the
 * size once; Seek only moves the stored position, and Read takes the stream there before it reads.
 * Without an open file size and position are 0, so the calls stay harmless.
 */
#include "fw/readfile.h"

#include <sys/stat.h>

namespace fw {

TReadFile::TReadFile(const std::string& path) {
    Open(path);
}

TReadFile::~TReadFile() {
    Close();
}

bool TReadFile::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat info {};
    // fopen can succeed on a directory, so anything but a regular file is turned away here.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return false;
    }
    m_file = file;
    m_size = static_cast<std::int64_t>(info.st_size);
    m_position = 0;
    return true;
}

void TReadFile::Close() {
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_size = 0;
    m_position = 0;
}

std::int64_t TReadFile::Size() {
    return m_size;
}

std::int64_t TReadFile::Position() {
    return m_position;
}

std::int64_t TReadFile::SeekTarget(std::int64_t now, std::int64_t size, std::int64_t offset,
                                   int origin) {
    // An origin that is neither current nor end counts from the start.
    std::int64_t base = 0;
    if (origin == FROM_CURRENT)
        base = now;
    else if (origin == FROM_END)
        base = size;
    // Offsets come from file contents at times; keep the sum from overflowing.
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : size;
    // In a file of 100 bytes at position 40, -60 from the current position gives -20 and so 0; +10
    // from the end gives 110 and so 100.
    if (target < 0)
        target = 0;
    if (target > size)
        target = size;
    return target;
}

std::int64_t TReadFile::Seek(std::int64_t offset, int origin) {
    m_position = SeekTarget(m_position, m_size, offset, origin);
    return m_position;
}

std::int64_t TReadFile::Read(void* buffer, std::int64_t n) {
    if (m_file == nullptr || buffer == nullptr || n <= 0 || m_position >= m_size)
        return 0;
    // With 10 bytes left, a request for 20 becomes 10.
    if (n > m_size - m_position)
        n = m_size - m_position;
    if (::fseeko(m_file, static_cast<off_t>(m_position), SEEK_SET) != 0)
        return 0;
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(n), m_file);
    // After a short read the position moves only by what arrived.
    m_position += static_cast<std::int64_t>(got);
    return static_cast<std::int64_t>(got);
}

} // namespace fw
