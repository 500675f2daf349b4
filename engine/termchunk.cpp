/*
 * Packs terms and their position lists into one chunk and reads them back in place. The chunk
 * holds a count, the end offsets of the terms, the end offsets of the postings, the
 * zero-terminated terms and then the postings as varint gaps. The writer collects these parts in
 * add() and joins them in finish(). The view copies nothing, so the bytes must outlive it; open()
 * checks the outer sizes, and single entries are checked when term() or appendPositions() reads
 * them.
 */
#include "engine/termchunk.h"

#include "engine/recordblock.h"

#include <algorithm>
#include <cstring>

namespace kordata {
namespace {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
void putVarint(std::string& out, std::uint32_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

} // namespace

void TermChunkWriter::add(std::string_view term, const std::vector<std::uint32_t>& positions) {
    if (m_count == 0)
        m_first = std::string(term);
    m_terms.append(term);
    m_terms += '\0';
    // The end offset lies behind the zero byte, which term() checks and cuts off.
    m_termEnd.push_back(static_cast<std::uint32_t>(m_terms.size()));
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Positions 5, 9, 300 are stored as 5, 4, 291. They must be strictly ascending: a repeat
        // gives a gap of 0, which appendPositions() refuses, and a descent wraps around.
        putVarint(m_postings, i == 0 ? positions[i] : positions[i] - previous);
        previous = positions[i];
    }
    m_postEnd.push_back(static_cast<std::uint32_t>(m_postings.size()));
    ++m_count;
}

std::size_t TermChunkWriter::sizeWith(std::string_view term,
                                      const std::vector<std::uint32_t>& positions) const {
    // The 1 is the term's zero byte and the 8 its two offset words. The loop below must count
    // bytes exactly as putVarint writes them.
    std::size_t bytes = size() + term.size() + 1 + 8;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::uint32_t v = i == 0 ? positions[i] : positions[i] - previous;
        previous = positions[i];
        bytes += 1;
        while (v >= 0x80) {
            v >>= 7;
            ++bytes;
        }
    }
    return bytes;
}

// Leaves the writer empty, ready for the next chunk.
std::string TermChunkWriter::finish() {
    std::string out;
    out.reserve(size());
    putWord(out, static_cast<std::uint32_t>(m_count));
    for (std::uint32_t v : m_termEnd)
        putWord(out, v);
    for (std::uint32_t v : m_postEnd)
        putWord(out, v);
    out += m_terms;
    out += m_postings;
    *this = TermChunkWriter();
    return out;
}

std::optional<TermChunkView> TermChunkView::open(std::string_view bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    std::size_t n = getWord(bytes.data());
    // Dividing avoids an overflow of 8 * n. A chunk of 28 bytes can hold at most (28 - 4) / 8 = 3
    // entries. Refusing 0 keeps n - 1 valid below.
    if (n == 0 || n > (bytes.size() - 4) / 8)
        return std::nullopt;
    TermChunkView view;
    view.m_bytes = bytes;
    // Must be set before word() is called, which uses it to find the second table.
    view.m_count = n;
    std::size_t regions = 4 + 8 * n;
    std::size_t rest = bytes.size() - regions;
    // The last offsets are the regions' sizes; the ones before are checked as they are read.
    std::size_t termBytes = view.word(0, n - 1);
    if (termBytes == 0 || termBytes > rest)
        return std::nullopt;
    std::size_t postingBytes = view.word(1, n - 1);
    if (postingBytes > rest - termBytes)
        return std::nullopt;
    view.m_terms = bytes.substr(regions, termBytes);
    view.m_postings = bytes.substr(regions + termBytes, postingBytes);
    return view;
}

std::uint32_t TermChunkView::word(std::size_t table, std::size_t i) const {
    // Table 0 holds the term ends, table 1 the posting ends. With 3 terms, word(1, 0) is at byte 4
    // + 4 * 3 = 16. The index is not checked here.
    return getWord(m_bytes.data() + 4 + 4 * (table * m_count + i));
}

std::size_t TermChunkView::termEnd(std::size_t i) const {
    return word(0, i);
}

std::string_view TermChunkView::term(std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : word(0, i - 1);
    std::size_t end = word(0, i);
    // An empty term still has its zero byte, so equal offsets mean damage. The flag tells that
    // case from an empty term, as both return an empty view.
    if (begin >= end || end > m_terms.size() || m_terms[end - 1] != '\0') {
        m_damaged = true;
        return {};
    }
    return m_terms.substr(begin, end - 1 - begin);
}

// Needs the terms in ascending byte order. Returns m_count when all of them are below key.
std::size_t TermChunkView::lowerBound(std::string_view key) const {
    std::size_t lo = 0, hi = m_count;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (term(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t TermChunkView::termAt(std::size_t offset) const {
    // The first term whose end lies behind the offset.
    std::size_t lo = 0, hi = m_count;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        // An end is exclusive: with ends 4 and 9, offset 3 finds term 0 and offset 4 finds term 1.
        // An offset past the last end gives m_count.
        if (word(0, mid) <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TermChunkView::appendPositions(std::size_t i, std::uint32_t limit,
                                    std::vector<std::uint32_t>& out) const {
    std::size_t begin = i == 0 ? 0 : word(1, i - 1);
    std::size_t end = word(1, i);
    // Equal offsets are allowed here: the term has no positions.
    if (begin > end || end > m_postings.size())
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(m_postings.data()) + begin;
    const auto* stop = reinterpret_cast<const unsigned char*>(m_postings.data()) + end;
    // 64 bits wide, so that adding a gap cannot wrap around and slip below limit.
    std::uint64_t value = 0;
    bool first = true;
    while (p < stop) {
        std::uint64_t v = 0;
        int shift = 0;
        while (true) {
            // A varint has at most five bytes, with shifts 0 to 28, and must end within this
            // term's postings.
            if (p == stop || shift > 28)
                return false;
            unsigned char b = *p++;
            v |= std::uint64_t(b & 0x7F) << shift;
            shift += 7;
            if ((b & 0x80) == 0)
                break;
        }
        if (!first && v == 0)
            return false;
        value = first ? v : value + v;
        first = false;
        // limit itself is excluded. On failure, positions decoded so far stay in out, which is
        // never cleared here.
        if (value >= limit)
            return false;
        out.push_back(static_cast<std::uint32_t>(value));
    }
    return true;
}

} // namespace kordata
