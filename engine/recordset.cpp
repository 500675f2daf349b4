/*
 * Holds a set of positions either as two ends or as a sorted list, an empty list marking the range
 * form. Computed positions pass through list(), which turns a run without gaps back into a range,
 * so the members that read a set first ask isRange().
 */
#include "engine/recordset.h"

#include <algorithm>

namespace kordata {

RecordSet RecordSet::range(std::uint32_t begin, std::uint32_t end) {
    RecordSet s;
    s.m_begin = begin;
    // Keeps count() from wrapping below zero: range(7, 3) becomes the empty [7, 7).
    s.m_end = std::max(begin, end);
    return s;
}

RecordSet RecordSet::list(std::vector<std::uint32_t> positions) {
    if (positions.empty())
        return RecordSet();
    // Sorted, distinct positions have no gap when their span equals their number: 4, 5, 6 become
    // [4, 7), while 4, 6 span 3 with two members and stay a list.
    if (positions.back() - positions.front() + 1 == positions.size())
        return range(positions.front(), positions.back() + 1);
    RecordSet s;
    s.m_list = std::move(positions);
    s.m_list.shrink_to_fit();
    return s;
}

RecordSet RecordSet::unsorted(std::vector<std::uint32_t> positions) {
    std::sort(positions.begin(), positions.end());
    // Duplicates would mislead the span test in list(): 4, 4, 6 has span 3 and size 3, and would
    // pass for [4, 7).
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return list(std::move(positions));
}

std::uint32_t RecordSet::count() const {
    return isRange() ? m_end - m_begin : static_cast<std::uint32_t>(m_list.size());
}

std::uint32_t RecordSet::at(std::uint32_t i) const {
    return isRange() ? m_begin + i : m_list[i];
}

std::uint32_t RecordSet::rank(std::uint32_t position) const {
    // In [10, 20), position 5 has rank 0, 13 has 3, and 50 is cut to 20 and has 10.
    if (isRange())
        return position <= m_begin ? 0 : std::min(position, m_end) - m_begin;
    return static_cast<std::uint32_t>(std::lower_bound(m_list.begin(), m_list.end(), position) -
                                      m_list.begin());
}

RecordSet RecordSet::intersect(const RecordSet& other) const {
    if (isRange() && other.isRange())
        return range(std::max(m_begin, other.m_begin), std::min(m_end, other.m_end));
    if (isRange() || other.isRange()) {
        const RecordSet& r = isRange() ? *this : other;
        const std::vector<std::uint32_t>& v = isRange() ? other.m_list : m_list;
        auto first = std::lower_bound(v.begin(), v.end(), r.m_begin);
        auto last = std::lower_bound(first, v.end(), r.m_end);
        return list(std::vector<std::uint32_t>(first, last));
    }
    // Two lists: walk the shorter one and gallop through the longer.
    const std::vector<std::uint32_t>& small =
        m_list.size() <= other.m_list.size() ? m_list : other.m_list;
    const std::vector<std::uint32_t>& large =
        m_list.size() <= other.m_list.size() ? other.m_list : m_list;
    std::vector<std::uint32_t> out;
    out.reserve(small.size());
    // Ten positions against 176 or more are searched for one by one; against fewer, one merge
    // passes over both lists.
    if (large.size() / 16 > small.size()) {
        auto from = large.begin();
        for (std::uint32_t p : small) {
            // Both lists ascend, so each search resumes where the last one stopped.
            from = std::lower_bound(from, large.end(), p);
            if (from == large.end())
                break;
            if (*from == p)
                out.push_back(p);
        }
    } else {
        std::set_intersection(small.begin(), small.end(), large.begin(), large.end(),
                              std::back_inserter(out));
    }
    return list(std::move(out));
}

bool operator==(const RecordSet& a, const RecordSet& b) {
    // Compares members, not ends, so empty ranges with different ends are equal.
    if (a.count() != b.count())
        return false;
    for (std::uint32_t i = 0; i < a.count(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

} // namespace kordata
