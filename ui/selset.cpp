/*
 * Keeps selected rows as sorted ranges: one binary search finds the only range that could hold a
 * row, and the ranges around it are then grown, joined, shrunk or split. Add, Remove and Contains
 * all start from that search, and each change adjusts the row count in step. The iterator walks
 * the ranges by index and must be started with First.
 */
#include "ui/selset.h"

#include <algorithm>

namespace ui {

// The last rows ascend with the ranges, so they can be searched. With 2-4 and 8-9, row 6 gives
// index 1 and row 10 gives 2, the size.
std::size_t TSelectionSet::lowerBound(int row) const {
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), row,
                               [](const Range& r, int v) { return r.last < v; });
    return static_cast<std::size_t>(it - m_ranges.begin());
}

bool TSelectionSet::Contains(int row) const {
    std::size_t i = lowerBound(row);
    return i < m_ranges.size() && m_ranges[i].first <= row;
}

bool TSelectionSet::Add(int row) {
    if (row < 0)
        return false;
    std::size_t i = lowerBound(row);
    if (i < m_ranges.size() && m_ranges[i].first <= row)
        return false;
    // Touching ranges are joined to keep them non-adjacent: adding 5 to 2-4 and 6-9 leaves 2-9.
    bool joinsPrevious = i > 0 && m_ranges[i - 1].last == row - 1;
    bool joinsNext = i < m_ranges.size() && m_ranges[i].first == row + 1;
    if (joinsPrevious && joinsNext) {
        m_ranges[i - 1].last = m_ranges[i].last;
        m_ranges.erase(m_ranges.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (joinsPrevious) {
        m_ranges[i - 1].last = row;
    } else if (joinsNext) {
        m_ranges[i].first = row;
    } else {
        m_ranges.insert(m_ranges.begin() + static_cast<std::ptrdiff_t>(i), Range{row, row});
    }
    ++m_count;
    return true;
}

bool TSelectionSet::Remove(int row) {
    std::size_t i = lowerBound(row);
    if (i >= m_ranges.size() || m_ranges[i].first > row)
        return false;
    Range& r = m_ranges[i];
    if (r.first == row && r.last == row) {
        m_ranges.erase(m_ranges.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (r.first == row) {
        ++r.first;
    } else if (r.last == row) {
        --r.last;
    } else {
        // Removing 5 from 2-9 leaves 2-4 and 6-9. The upper part is copied before r.last is
        // overwritten.
        Range upper{row + 1, r.last};
        r.last = row - 1;
        m_ranges.insert(m_ranges.begin() + static_cast<std::ptrdiff_t>(i + 1), upper);
    }
    --m_count;
    return true;
}

void TSelectionSet::SetSize(int n) {
    while (!m_ranges.empty() && m_ranges.back().first >= n) {
        m_count -= m_ranges.back().last - m_ranges.back().first + 1;
        m_ranges.pop_back();
    }
    // A range across the limit is cut: 4-9 with n = 7 loses 3 rows and becomes 4-6.
    if (!m_ranges.empty() && m_ranges.back().last >= n) {
        m_count -= m_ranges.back().last - n + 1;
        m_ranges.back().last = n - 1;
    }
}

void TSelectionSet::Clear() {
    m_ranges.clear();
    m_count = 0;
}

int TSelectionSet::Nth(int k) const {
    if (k < 0)
        return -1;
    for (const Range& r : m_ranges) {
        int size = r.last - r.first + 1;
        if (k < size)
            return r.first + k;
        // With 2-4 and 8-9, k = 4 becomes 1 after the first range and gives row 9.
        k -= size;
    }
    return -1;
}

int TSelectionSet::Iterator::First() {
    m_range = 0;
    m_row = m_set->m_ranges.empty() ? -1 : m_set->m_ranges.front().first;
    return m_row;
}

int TSelectionSet::Iterator::Next() {
    const auto& ranges = m_set->m_ranges;
    if (m_row < 0 || m_range >= ranges.size())
        return -1;
    if (m_row < ranges[m_range].last) {
        ++m_row;
        return m_row;
    }
    ++m_range;
    m_row = m_range < ranges.size() ? ranges[m_range].first : -1;
    return m_row;
}

} // namespace ui
