// The bytes kordatad's connections read in and write out, and the scratch room of large
// replies. Room of MAPPED bytes or more is mapped from the system for each use and unmapped
// when it is let go, so that memory a burst of large replies took goes back to the system at
// once, never kept by the heap for the process (kordatad keeps the heap's freed memory, for
// the evaluations' sake). One owner at a time; throws std::bad_alloc when there is no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kordata::server {

inline constexpr std::size_t MAPPED = 65536;

// Zeroed bytes of a fixed size.
class ScratchBytes {
public:
    explicit ScratchBytes(std::size_t size);
    ~ScratchBytes();
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(m_data); }
    std::size_t size() const { return m_size; }

private:
    char* m_data;
    std::size_t m_size, m_capacity;
};

// Bytes read into at the end and taken from the front; it grows as needed.
class IoBuffer {
public:
    IoBuffer() = default;
    ~IoBuffer();
    IoBuffer(const IoBuffer&) = delete;
    IoBuffer& operator=(const IoBuffer&) = delete;

    std::string_view view() const { return {m_data + m_begin, m_end - m_begin}; }
    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_begin == m_end; }
    std::size_t room() const { return m_capacity - m_end; }

    // Room for at least n more bytes at the end.
    char* space(std::size_t n);
    void grow(std::size_t n) { m_end += n; }
    void append(std::string_view s);
    void consume(std::size_t n) {
        m_begin += n;
        if (m_begin == m_end)
            m_begin = m_end = 0;
    }
    void clear() { m_begin = m_end = 0; }
    // Lets mapped room go once the buffer is empty (smaller room is kept for the next use).
    void trim();

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0, m_begin = 0, m_end = 0;
};

} // namespace kordata::server
