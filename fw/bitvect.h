// TDihVect: a bit vector over the positions of an in-memory list, bit i standing for entry i.
// Filtered lists show the entries of the set bits in list order: row n is the entry of the
// n-th set bit (Position).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace fw {

class TDihVect {
public:
    explicit TDihVect(std::size_t count = 0, bool on = false) : m_bits(count, on) {}
    std::size_t Size() const { return m_bits.size(); }
    void Fill() { m_bits.assign(m_bits.size(), true); }
    void Clear() { m_bits.assign(m_bits.size(), false); }
    void SetBit(std::size_t i, bool on) { m_bits.at(i) = on; }
    bool Bit(std::size_t i) const { return m_bits.at(i); }
    // The number of set bits.
    std::size_t Count() const;
    // The position of the n-th set bit (from 0); none when fewer are set.
    std::optional<std::size_t> Position(std::size_t n) const;

private:
    std::vector<bool> m_bits;
};

} // namespace fw
