/*
 * Packs records into one block and reads it back: the writer gathers record bytes and their
 * running ends apart, and finish() joins them behind the count and leaves the writer empty for the
 * next block.
 */
#include "engine/recordblock.h"

namespace kordata {

void RecordBlockWriter::add(std::string_view stored) {
    m_records.append(stored);
    // An end is the region's size after the append: records of 3 and 5 bytes give 3 and 8.
    m_ends.push_back(static_cast<std::uint32_t>(m_records.size()));
}

std::string RecordBlockWriter::finish() {
    std::string out;
    out.reserve(size());
    putWord(out, static_cast<std::uint32_t>(m_ends.size()));
    for (std::uint32_t v : m_ends)
        putWord(out, v);
    out += m_records;
    *this = RecordBlockWriter();
    return out;
}

std::optional<RecordBlockView> RecordBlockView::open(std::string_view bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    std::size_t n = getWord(bytes.data());
    // Comes before end(n - 1), which reads without a bound of its own: 20 bytes have room for at
    // most 4 ends.
    if (n == 0 || n > (bytes.size() - 4) / 4)
        return std::nullopt;
    RecordBlockView view;
    view.m_bytes = bytes;
    view.m_count = n;
    std::size_t region = 4 + 4 * n;
    // The last end is the region's size; the ones before are checked as they are read.
    if (view.end(n - 1) != bytes.size() - region)
        return std::nullopt;
    view.m_records = bytes.substr(region);
    return view;
}

} // namespace kordata
