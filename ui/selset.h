// TSelectionSet: the selected rows of a virtual list, as an ordered vector of disjoint,
// non-adjacent ranges (first, last) and the number of selected rows. Its size does not depend
// on the number of rows, only on how fragmented the selection is. Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

class TSelectionSet {
public:
    struct Range {
        int first;
        int last;
        bool operator==(const Range&) const = default;
    };

    bool Contains(int row) const;
    // False when the row was already (not) selected.
    bool Add(int row);
    bool Remove(int row);
    // Drops every selected row at or beyond n.
    void SetSize(int n);
    void Clear();
    bool IsEmpty() const { return m_count == 0; }
    int Count() const { return m_count; }
    // The k-th selected row (from 0) in ascending order, -1 when there are fewer.
    int Nth(int k) const;
    const std::vector<Range>& Ranges() const { return m_ranges; }

    // Iteration over the selected rows in ascending order.
    class Iterator {
    public:
        explicit Iterator(const TSelectionSet& set) : m_set(&set) {}
        // The first selected row, -1 when none.
        int First();
        // The next one, -1 at the end.
        int Next();

    private:
        const TSelectionSet* m_set;
        std::size_t m_range = 0;
        int m_row = -1;
    };

private:
    // The first range whose last row is at or after row.
    std::size_t lowerBound(int row) const;

    std::vector<Range> m_ranges;
    int m_count = 0;
};

} // namespace ui
