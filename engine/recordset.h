// A step's result: a sorted set of distinct record positions of one table. A selection of a
// key range is a contiguous run and is kept as its two ends, so selecting most of a large
// table costs nothing; other selections hold their positions. Immutable once made; shared
// between threads through const pointers.
#pragma once

#include <cstdint>
#include <vector>

namespace kordata {

class RecordSet {
public:
    RecordSet() = default; // empty
    static RecordSet range(std::uint32_t begin, std::uint32_t end);
    // positions must be sorted and distinct; a contiguous list is kept as a range.
    static RecordSet list(std::vector<std::uint32_t> positions);
    // Sorts and removes duplicates first.
    static RecordSet unsorted(std::vector<std::uint32_t> positions);

    std::uint32_t count() const;
    bool empty() const { return count() == 0; }
    // The i-th position (i < count()).
    std::uint32_t at(std::uint32_t i) const;
    // How many members lie below position.
    std::uint32_t rank(std::uint32_t position) const;
    RecordSet intersect(const RecordSet& other) const;

    bool isRange() const { return m_list.empty(); }
    std::size_t memoryBytes() const { return sizeof(*this) + m_list.capacity() * 4; }

    friend bool operator==(const RecordSet& a, const RecordSet& b);

private:
    std::uint32_t m_begin = 0, m_end = 0; // when m_list is empty
    std::vector<std::uint32_t> m_list;
};

} // namespace kordata
