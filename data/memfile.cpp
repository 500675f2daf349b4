/*
 * Copies bytes out of an owned, zero-filled buffer, starting at a position that Seek sets and Read
 * advances.
 */
#include "data/memfile.h"

#include <cstring>

tMemFile::tMemFile(std::int64_t size)
    : m_data(new unsigned char[static_cast<std::size_t>(size > 0 ? size : 0)]()),
      m_size(size > 0 ? size : 0) {}

std::int64_t tMemFile::Seek(std::int64_t offset, int origin) {
    m_position = SeekTarget(m_position, m_size, offset, origin);
    return m_position;
}

std::int64_t tMemFile::Read(void* buffer, std::int64_t n) {
    if (buffer == nullptr || n <= 0 || m_position >= m_size)
        return 0;
    // With 10 bytes, position 7 and a request for 5, n becomes 3.
    if (n > m_size - m_position)
        n = m_size - m_position;
    std::memcpy(buffer, m_data.get() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}
