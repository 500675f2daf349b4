// The stored form of a table's records: consecutive records in key order, packed into blocks
// of about a page, so that a window of records is read with a few steps of SQLite rather than
// one a record. A block is a row of r<tno> (schema.h) keyed by the position of its first
// record. The same form lists the first terms of an index's chunks (kordata_chunks).
//
// Block layout (integers little-endian):
//   u32 n; u32 end[n]; record bytes
// Record i is the bytes [end[i-1], end[i]) of the record region (head, then text without its
// terminator). The little-endian words here are those of the term chunks too (termchunk.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

inline void putWord(std::string& out, std::uint32_t v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
    out.append(b, 4);
}

inline std::uint32_t getWord(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

class RecordBlockWriter {
public:
    void add(std::string_view stored);
    std::size_t count() const { return m_ends.size(); }
    std::size_t size() const { return 4 + 4 * m_ends.size() + m_records.size(); }
    // The size once a record of that many bytes is added.
    std::size_t sizeWith(std::size_t bytes) const { return size() + 4 + bytes; }
    std::string finish();

private:
    std::vector<std::uint32_t> m_ends;
    std::string m_records;
};

// A read-only view over one block's bytes, valid while they are. open() checks the count and
// the size of the region; each record's offsets are checked when it is read.
class RecordBlockView {
public:
    static std::optional<RecordBlockView> open(std::string_view bytes);

    std::size_t count() const { return m_count; }
    // Record i (i < count()); none when its offsets are damaged.
    std::optional<std::string_view> record(std::size_t i) const {
        std::size_t begin = i == 0 ? 0 : end(i - 1);
        std::size_t stop = end(i);
        if (begin > stop || stop > m_records.size())
            return std::nullopt;
        return m_records.substr(begin, stop - begin);
    }

private:
    std::size_t end(std::size_t i) const { return getWord(m_bytes.data() + 4 + 4 * i); }

    std::string_view m_bytes;
    std::size_t m_count = 0;
    std::string_view m_records;
};

} // namespace kordata
