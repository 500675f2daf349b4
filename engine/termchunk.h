// The stored form of a search index: its terms, sorted and distinct, cut into chunks of a few
// kilobytes; each chunk holds its terms and, for each, the sorted target record positions.
// Exact and prefix searches read the one or few chunks that hold the range; a search for a
// run anywhere in the term reads every chunk once and scans its term bytes.
//
// Chunk layout (integers little-endian):
//   u32 n; u32 termEnd[n]; u32 postEnd[n]; term bytes; posting bytes
// Term i is the bytes [termEnd[i-1], termEnd[i] - 1) of the term region, followed by a zero
// byte (so a run found in the region never spans two terms). Its postings are the bytes
// [postEnd[i-1], postEnd[i]) of the posting region: LEB128 varints, the first position
// absolute, then the differences to the one before (each at least 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

class TermChunkWriter {
public:
    void add(std::string_view term, const std::vector<std::uint32_t>& positions);
    std::size_t size() const { return m_terms.size() + m_postings.size() + 4 + 8 * m_count; }
    // The size once the term is added.
    std::size_t sizeWith(std::string_view term, const std::vector<std::uint32_t>& positions) const;
    std::size_t count() const { return m_count; }
    const std::string& firstTerm() const { return m_first; }
    std::string finish();

private:
    std::string m_first;
    std::vector<std::uint32_t> m_termEnd, m_postEnd;
    std::string m_terms, m_postings;
    std::size_t m_count = 0;
};

// A read-only view over one chunk's bytes, valid while they are. open() checks the counts and
// the sizes of the regions, which is all a lookup needs before it reads the few terms of its
// binary search; each term's offsets are checked when the term is read. A term whose offsets
// are damaged reads as empty and marks the view damaged(), which its reader checks before it
// trusts what it found. Damaged bytes never make a read leave the chunk.
class TermChunkView {
public:
    static std::optional<TermChunkView> open(std::string_view bytes);

    std::size_t count() const { return m_count; }
    std::string_view term(std::size_t i) const;
    // Index of the first term not below key (count() when none).
    std::size_t lowerBound(std::string_view key) const;
    // Appends term i's positions; false when they are damaged (not increasing, overflowing,
    // outside the region) or not below limit.
    bool appendPositions(std::size_t i, std::uint32_t limit, std::vector<std::uint32_t>& out) const;

    // The term region, for scanning; termAt(offset) gives the index of the term that holds a
    // byte of the region.
    std::string_view termRegion() const { return m_terms; }
    std::size_t termAt(std::size_t offset) const;
    std::size_t termEnd(std::size_t i) const; // offset just behind term i's zero byte

    // Whether a term read so far had damaged offsets.
    bool damaged() const { return m_damaged; }

private:
    std::uint32_t word(std::size_t table, std::size_t i) const;

    std::string_view m_bytes;
    std::size_t m_count = 0;
    std::string_view m_terms, m_postings;
    mutable bool m_damaged = false;
};

} // namespace kordata
