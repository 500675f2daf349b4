/*
 * Counts a filter's set bits and maps a filtered row to its entry, scanning from bit 0.
 */
#include "fw/bitvect.h"

#include <algorithm>

namespace fw {

std::size_t TDihVect::Count() const {
    return static_cast<std::size_t>(std::count(m_bits.begin(), m_bits.end(), true));
}

std::optional<std::size_t> TDihVect::Position(std::size_t n) const {
    // n drops only at set bits: with bits 1 and 4 set, n = 1 returns 4 and n = 2 returns none.
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        if (m_bits[i] && n-- == 0)
            return i;
    return std::nullopt;
}

} // namespace fw
