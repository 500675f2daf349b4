/*
 * Takes byte room from the heap below MAPPED and from mmap at or above it. ScratchBytes and
 * IoBuffer both keep the capacity that allocate() settled on and hand it back to release(). That
 * number alone tells how the room was made, so the two must agree.
 */
#include "engine/server/iobuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace kordata::server {
namespace {

constexpr std::size_t PAGE = 4096;

// Room of at least `capacity` bytes (rounded up to what is taken), zeroed when mapped.
char* allocate(std::size_t& capacity) {
    if (capacity < MAPPED)
        return new char[capacity];
    // Rounding up never takes the capacity below MAPPED, so release() will choose munmap: 70000
    // becomes 18 pages, 73728.
    capacity = (capacity + PAGE - 1) / PAGE * PAGE;
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

void release(char* p, std::size_t capacity) {
    if (p == nullptr)
        return;
    if (capacity < MAPPED)
        delete[] p;
    else
        ::munmap(p, capacity);
}

} // namespace

ScratchBytes::ScratchBytes(std::size_t size)
    : m_size(size), m_capacity(std::max<std::size_t>(size, 1)) {
    m_data = allocate(m_capacity);
    if (m_capacity < MAPPED)
        std::memset(m_data, 0, m_capacity);
}

ScratchBytes::~ScratchBytes() {
    release(m_data, m_capacity);
}

IoBuffer::~IoBuffer() {
    release(m_data, m_capacity);
}

char* IoBuffer::space(std::size_t n) {
    if (m_capacity - m_end < n) {
        std::size_t used = size();
        // Sliding the unread bytes to the front is enough here: with capacity 100, begin 60, end
        // 90 and n 20, 30 bytes move and 70 are free after them.
        if (m_capacity - used >= n && m_begin > 0) {
            std::memmove(m_data, m_data + m_begin, used);
        } else {
            std::size_t capacity = std::max(used + n, m_capacity * 2);
            // Allocated before the old room is released, so a throw leaves the buffer as it was.
            char* bigger = allocate(capacity);
            if (used > 0)
                std::memcpy(bigger, m_data + m_begin, used);
            release(m_data, m_capacity);
            m_data = bigger;
            m_capacity = capacity;
        }
        m_begin = 0;
        m_end = used;
    }
    return m_data + m_end;
}

void IoBuffer::append(std::string_view s) {
    if (!s.empty()) {
        std::memcpy(space(s.size()), s.data(), s.size());
        grow(s.size());
    }
}

void IoBuffer::trim() {
    if (empty() && m_capacity >= MAPPED) {
        release(m_data, m_capacity);
        m_data = nullptr;
        m_capacity = 0;
        clear();
    }
}

} // namespace kordata::server
