/*
 * Packs engine requests and replies into byte strings, unpacks them again, and parses the heads of
 * HTTP/1.1 messages. Integers go low byte first and a text goes as a 32-bit length followed by its
 * bytes, so both ends must write and read the same fields in the same order. The reader consumes
 * its input from the front and checks sizes before it moves; a decoder refuses a message that ends
 * early, breaks a range or has bytes left over. The HTTP part works on a growing buffer: find the
 * end of the head first, then cut the first line and the fields out of it as views.
 */
#include "engine/wire.h"

#include "engine/kordata.h"

#include <cstring>

namespace kordata::wire {
namespace {

// Being a u32 it goes out low byte first, so the message starts with the bytes 31 43 44 4B. A
// change to the catalogue's layout needs a new value here, or an old decoder would read the new
// fields as the old ones.
constexpr std::uint32_t CATALOGUE_MAGIC = 0x4B444331; // "KDC1"
// The caps on counts and path lengths are applied by decodeCatalogue alone. A catalogue beyond
// them still encodes but is refused at the other end, so raising one matters first on the decoding
// side.
constexpr std::size_t MAX_BLOB_FIELDS = 64;
constexpr std::size_t MAX_DISCS = 64;
constexpr std::size_t MAX_PATH_TEXT = 4096;

} // namespace

// Shifting byte by byte fixes the order whatever the machine's own is: 0x01020304 goes out as 04
// 03 02 01.
void Writer::u32(std::uint32_t v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
    m_out.append(b, 4);
}

// The low half goes first, matching Reader::i64. The unsigned copy makes the shift well defined
// for negative values: -2 goes out as FE followed by seven FF bytes.
void Writer::i64(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    u32(static_cast<std::uint32_t>(u));
    u32(static_cast<std::uint32_t>(u >> 32));
}

// The length is a u32, so v must be shorter than 4 GiB. There is no terminator, so zero bytes
// inside v survive.
void Writer::text(std::string_view v) {
    u32(static_cast<std::uint32_t>(v.size()));
    m_out.append(v);
}

bool Reader::u8(std::uint8_t& v) {
    if (m_in.empty())
        return false;
    v = static_cast<std::uint8_t>(m_in.front());
    m_in.remove_prefix(1);
    return true;
}

// Needs all four bytes or consumes none. The bytes are read as unsigned char, since a signed char
// above 0x7F would spread its sign over the higher bits.
bool Reader::u32(std::uint32_t& v) {
    if (m_in.size() < 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(m_in.data());
    v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    m_in.remove_prefix(4);
    return true;
}

bool Reader::i32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

// If the low half is there and the high half is not, four bytes are already consumed when this
// fails. After a failed read the reader's place is no longer meaningful; the decoders here give up
// at once.
bool Reader::i64(std::int64_t& v) {
    std::uint32_t lo = 0, hi = 0;
    if (!u32(lo) || !u32(hi))
        return false;
    v = static_cast<std::int64_t>(static_cast<std::uint64_t>(hi) << 32 | lo);
    return true;
}

// The result points into the reader's input and lives only as long as that does. The length is
// held against both the caller's limit and what is left, so a length of 1000 with 10 bytes
// remaining fails before anything is cut or copied.
bool Reader::textView(std::string_view& v, std::size_t limit) {
    std::uint32_t n = 0;
    if (!u32(n) || n > limit || n > m_in.size())
        return false;
    v = m_in.substr(0, n);
    m_in.remove_prefix(n);
    return true;
}

bool Reader::text(std::string& v, std::size_t limit) {
    std::string_view view;
    if (!textView(view, limit))
        return false;
    v.assign(view);
    return true;
}

bool Reader::bytes(std::size_t n, std::string_view& v) {
    if (n > m_in.size())
        return false;
    v = m_in.substr(0, n);
    m_in.remove_prefix(n);
    return true;
}

// ---- catalogue ----

std::string encodeCatalogue(const std::vector<TableInfo>& tables, const DiscSummary& discs) {
    // The field order here is the format, and decodeCatalogue mirrors it line for line. Each list
    // is preceded by its count, so the decoder knows how many elements to take.
    std::string out;
    Writer w(out);
    w.u32(CATALOGUE_MAGIC);
    w.u32(static_cast<std::uint32_t>(tables.size()));
    for (const TableInfo& t : tables) {
        w.text(t.name);
        w.u8(t.isIndex ? 1 : 0);
        w.i32(t.id);
        w.i32(t.recordSize);
        w.i32(t.headSize);
        w.text(t.target);
        w.i64(t.records);
        w.i64(t.terms);
        w.u32(static_cast<std::uint32_t>(t.blobFields.size()));
        for (int f : t.blobFields)
            w.i32(f);
        w.i32(t.disc);
    }
    const InfoFile& d = discs.description;
    w.text(d.name);
    w.text(d.program);
    w.text(d.addin);
    w.i32(d.version);
    w.u32(static_cast<std::uint32_t>(d.discs.size()));
    for (int n : d.discs)
        w.i32(n);
    w.i32(d.release);
    w.i32(d.date);
    w.i32(d.indexYear);
    w.i32(d.flags);
    w.u32(static_cast<std::uint32_t>(discs.entries.size()));
    for (const DiscEntry& e : discs.entries) {
        w.i32(e.number);
        w.text(e.root);
    }
    return out;
}

bool decodeCatalogue(std::string_view in, std::vector<TableInfo>& tables, DiscSummary& discs) {
    // Everything is read into local objects and moved out at the very end, so a refused message
    // leaves the caller's tables and discs as they were.
    Reader r(in);
    std::uint32_t magic = 0, n = 0;
    if (!r.u32(magic) || magic != CATALOGUE_MAGIC || !r.u32(n) || n > MAX_TABLES)
        return false;
    std::vector<TableInfo> read;
    // Reserving is reasonable here because n has just been held against MAX_TABLES; a damaged
    // count cannot ask for a huge allocation.
    read.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        TableInfo t;
        std::uint8_t index = 0;
        std::uint32_t blobs = 0;
        if (!r.text(t.name, 64) || !r.u8(index) || index > 1 || !r.i32(t.id) ||
            !r.i32(t.recordSize) || !r.i32(t.headSize) || !r.text(t.target, 64) ||
            !r.i64(t.records) || !r.i64(t.terms) || !r.u32(blobs) || blobs > MAX_BLOB_FIELDS)
            return false;
        // Sizes and counts are signed in TableInfo, so negative ones have to be refused by hand.
        // The id and the disc are not tested, and a disc of -1 passes as it is.
        if (t.recordSize < 0 || t.headSize < 0 || t.records < 0 || t.terms < 0)
            return false;
        t.isIndex = index != 0;
        for (std::uint32_t b = 0; b < blobs; ++b) {
            int f = 0;
            if (!r.i32(f))
                return false;
            t.blobFields.push_back(f);
        }
        if (!r.i32(t.disc))
            return false;
        read.push_back(std::move(t));
    }
    DiscSummary summary;
    InfoFile& d = summary.description;
    std::uint32_t numbers = 0, entries = 0;
    if (!r.text(d.name, 64) || !r.text(d.program, MAX_PATH_TEXT) ||
        !r.text(d.addin, MAX_PATH_TEXT) || !r.i32(d.version) || !r.u32(numbers) ||
        numbers > static_cast<std::uint32_t>(InfoFile::MAX_NUMBERS))
        return false;
    for (std::uint32_t i = 0; i < numbers; ++i) {
        int v = 0;
        if (!r.i32(v))
            return false;
        d.discs.push_back(v);
    }
    if (!r.i32(d.release) || !r.i32(d.date) || !r.i32(d.indexYear) || !r.i32(d.flags) ||
        !r.u32(entries) || entries > MAX_DISCS)
        return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
        DiscEntry e;
        if (!r.i32(e.number) || !r.text(e.root, MAX_PATH_TEXT))
            return false;
        summary.entries.push_back(std::move(e));
    }
    // Bytes after the last disc mean the two ends disagree about the layout, so the whole message
    // is refused.
    if (!r.atEnd())
        return false;
    tables = std::move(read);
    discs = std::move(summary);
    return true;
}

// ---- count ----

std::string encodeCountRequest(const StepSpec& step) {
    std::string out;
    // The step is encoded on its own and wrapped as one text, so this message does not depend on
    // how a step is laid out.
    Writer(out).text(encodeStep(step));
    return out;
}

bool decodeCountRequest(std::string_view in, std::string& step) {
    // Unwraps the step's bytes without interpreting them; the caller still has to decode them. The
    // atEnd test rejects a second field or stray bytes.
    Reader r(in);
    return r.text(step) && r.atEnd();
}

std::string encodeNumber(std::int64_t value) {
    std::string out;
    Writer(out).i64(value);
    return out;
}

// A number is exactly eight bytes; seven or nine fail. With nine, value has already been written
// when the call returns false.
bool decodeNumber(std::string_view in, std::int64_t& value) {
    Reader r(in);
    return r.i64(value) && r.atEnd();
}

// ---- text ----

std::string encodeTextRequest(const TextQuery& query) {
    std::string out;
    Writer w(out);
    w.text(query.query);
    w.i32(query.kindMask);
    w.text(query.model);
    w.i32(query.maxHits);
    return out;
}

bool decodeTextRequest(std::string_view in, TextQuery& query) {
    Reader r(in);
    // The chain stops at the first failure, so query may be partly filled when this returns false.
    // The range tests come after the reads: a kindMask of 0 passes, a bit outside SA_TEXT_ALL does
    // not, and maxHits must be from 1 to SA_TEXT_MAX_HITS.
    return r.text(query.query, SA_TEXT_MAX_QUERY) && r.i32(query.kindMask) &&
           r.text(query.model, MAX_TEXT_MODEL) && r.i32(query.maxHits) && r.atEnd() &&
           (query.kindMask & ~SA_TEXT_ALL) == 0 && query.maxHits >= 1 &&
           query.maxHits <= SA_TEXT_MAX_HITS;
}

std::string encodeTextReply(std::int32_t result, const std::vector<TextHit>& hits) {
    std::string out;
    Writer w(out);
    w.i32(result);
    // A negative result is the whole message: no count and no hits follow, and decodeTextReply
    // expects the input to end there.
    if (result < 0)
        return out;
    w.u32(static_cast<std::uint32_t>(hits.size()));
    for (const TextHit& h : hits) {
        w.i32(h.disc);
        w.i32(h.kind);
        w.i32(h.page);
        std::int64_t score = 0;
        static_assert(sizeof score == sizeof h.score);
        // The score travels as the bit pattern of the double, so it arrives exactly, without
        // rounding through text. memcpy is the defined way to reinterpret the bits; a cast would
        // convert the value instead.
        std::memcpy(&score, &h.score, sizeof score);
        w.i64(score);
        w.text(h.file);
        w.text(h.title);
        w.text(h.snippet);
    }
    return out;
}

bool decodeTextReply(std::string_view in, std::int32_t maxHits, std::int32_t& result,
                     std::vector<TextHit>& hits) {
    Reader r(in);
    hits.clear();
    std::uint32_t n = 0;
    if (!r.i32(result))
        return false;
    // Returning true here means the message is well formed, not that the search worked: the caller
    // must look at result as well.
    if (result < 0)
        return r.atEnd();
    // maxHits is what the caller asked for, and a reply with more hits is refused. The test for a
    // negative maxHits has to precede the cast, which would turn -1 into 4294967295 and let any
    // count through.
    if (result != 0 || !r.u32(n) || maxHits < 0 || n > static_cast<std::uint32_t>(maxHits))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        TextHit h;
        std::int64_t score = 0;
        if (!r.i32(h.disc) || !r.i32(h.kind) || !r.i32(h.page) || !r.i64(score) ||
            !r.text(h.file, MAX_HIT_TEXT) || !r.text(h.title, MAX_HIT_TEXT) ||
            !r.text(h.snippet, MAX_HIT_TEXT) || h.disc < 0 || h.disc > 15 || h.page < 1)
            return false;
        std::memcpy(&h.score, &score, sizeof score);
        // Hits are added as they are read, so a failure further on can leave the earlier ones in
        // the list. Use the list only when the call returned true and result is 0.
        hits.push_back(std::move(h));
    }
    return r.atEnd();
}

// ---- position ----

std::string encodePositionRequest(const PositionRequest& request) {
    std::string out;
    Writer w(out);
    w.text(request.step);
    w.text(request.key);
    w.u8(request.fetch ? 1 : 0);
    return out;
}

bool decodePositionRequest(std::string_view in, PositionRequest& request) {
    // The flag must be exactly 0 or 1, and it is copied to request.fetch only after the end of the
    // input has been checked. The step and the key may already be filled in when this fails.
    Reader r(in);
    std::uint8_t fetch = 0;
    if (!r.text(request.step) || !r.text(request.key, MAX_KEY) || !r.u8(fetch) || fetch > 1 ||
        !r.atEnd())
        return false;
    request.fetch = fetch != 0;
    return true;
}

std::string encodePositionReply(const PositionReply& reply) {
    std::string out;
    Writer w(out);
    w.i64(reply.position);
    w.u8(reply.hasRecord ? 1 : 0);
    // The record's three fields are present only when the flag before them is 1, so the decoder
    // has to read the flag first to know whether more follows.
    if (reply.hasRecord) {
        w.i32(reply.fieldId);
        w.i32(reply.blockSize);
        w.text(reply.record);
    }
    return out;
}

bool decodePositionReply(std::string_view in, PositionReply& reply) {
    Reader r(in);
    std::uint8_t has = 0;
    if (!r.i64(reply.position) || !r.u8(has) || has > 1)
        return false;
    reply.hasRecord = has != 0;
    // The record may be shorter than blockSize but not longer: with a blockSize of 100, 60 bytes
    // pass and 101 fail. Without a record, fieldId, blockSize and record keep whatever the caller
    // had in them.
    if (reply.hasRecord) {
        if (!r.i32(reply.fieldId) || !r.i32(reply.blockSize) || reply.blockSize < 0 ||
            reply.blockSize > 65536 || !r.text(reply.record, 65536) ||
            reply.record.size() > static_cast<std::size_t>(reply.blockSize))
            return false;
    }
    return r.atEnd();
}

// ---- read ----

// Slots go as runs: consecutive records with the same field and length (a window of rows is
// one run).
std::string encodeReadRequest(std::string_view step, std::span<const FieldRead> reads) {
    std::string out;
    Writer w(out);
    w.text(step);
    // The number of runs goes before the runs but is known only after the loop, so they are
    // collected in a second buffer and appended once counted.
    std::string runs;
    Writer r(runs);
    std::uint32_t count = 0;
    std::size_t i = 0;
    while (i < reads.size()) {
        std::size_t j = i + 1;
        // Compared in 64 bits, because recNo plus the distance could overflow 32 bits near the top
        // of the range. Records 10, 11, 12 and 20 with the same field and length give two runs:
        // first 10 with count 3, and first 20 with count 1.
        while (j < reads.size() && reads[j].fieldId == reads[i].fieldId &&
               reads[j].length == reads[i].length &&
               static_cast<std::int64_t>(reads[j].recNo) ==
                   static_cast<std::int64_t>(reads[i].recNo) + static_cast<std::int64_t>(j - i))
            ++j;
        r.i32(reads[i].recNo);
        r.u32(static_cast<std::uint32_t>(j - i));
        r.i32(reads[i].fieldId);
        r.i32(reads[i].length);
        ++count;
        i = j;
    }
    w.u32(count);
    w.bytes(runs);
    return out;
}

bool decodeReadRequest(std::string_view in, ReadRequest& request) {
    Reader r(in);
    std::uint32_t runs = 0;
    // A run is four 32-bit values, 16 bytes, and nothing follows the runs, so the remaining size
    // must match exactly. The cap is tested before the multiplication. Zero runs are refused, so
    // an empty list of reads encodes but does not decode.
    if (!r.text(request.step) || !r.u32(runs) || runs == 0 || runs > MAX_READS ||
        r.left() != runs * 16u)
        return false;
    request.reads.clear();
    for (std::uint32_t k = 0; k < runs; ++k) {
        std::int32_t first = 0, fieldId = 0, length = 0;
        std::uint32_t count = 0;
        if (!r.i32(first) || !r.u32(count) || !r.i32(fieldId) || !r.i32(length))
            return false;
        // A few bytes can stand for many reads, so the total is limited before the list grows. The
        // list never exceeds MAX_READS, so the subtraction cannot wrap. The last record number
        // must fit 32 bits: first 0x7FFFFFFF passes with count 1 and fails with count 2.
        if (first < 0 || length < 0 || count == 0 || count > MAX_READS - request.reads.size() ||
            static_cast<std::int64_t>(first) + count - 1 > 0x7FFFFFFF)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            request.reads.push_back(FieldRead{
                static_cast<std::int32_t>(first + static_cast<std::int32_t>(i)), fieldId, length});
    }
    return r.atEnd();
}

std::string_view trimZeros(const std::uint8_t* slot, std::size_t length) {
    // Record slots are mostly zeros past their data: those are skipped 64 bytes at a time
    // (a loop the compiler turns into vector loads), then 8, then one.
    std::size_t n = length;
    // Each loop stops at the first block holding a non-zero byte and leaves it to the next, finer
    // one. With 200 bytes whose last non-zero one is at index 69, n goes 200, 136, 72 here, stays
    // at 72 in the second loop and ends at 70 in the last. Zeros before the last non-zero byte are
    // kept. memcpy lets slot have any alignment.
    while (n >= 64) {
        std::uint64_t w[8];
        std::memcpy(w, slot + n - 64, 64);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0)
            break;
        n -= 64;
    }
    while (n >= 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, slot + n - 8, 8);
        if (w != 0)
            break;
        n -= 8;
    }
    while (n > 0 && slot[n - 1] == 0)
        --n;
    return std::string_view(reinterpret_cast<const char*>(slot), n);
}

std::string encodeReadReply(std::span<const std::int32_t> lengths,
                            std::span<const std::uint32_t> sizes, std::string_view data) {
    std::string reply;
    // This is the exact size: result and count take 8 bytes, each slot a length and a size of 4
    // bytes each, then the data.
    reply.reserve(8 + lengths.size() * 8 + data.size());
    Writer w(reply);
    w.i32(0);
    w.u32(static_cast<std::uint32_t>(lengths.size()));
    // sizes needs an entry for each of lengths, and data must hold the slots' bytes back to back
    // in the same order, sizes[i] bytes for slot i. Nothing marks the borders in data, so a wrong
    // size would shift all the slots after it.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        w.i32(lengths[i]);
        w.u32(sizes[i]);
    }
    w.bytes(data);
    return reply;
}

std::string encodeReadFailure(int result) {
    std::string reply;
    // 0 announces a successful reply with slots after it, and the decoder refuses positive
    // results, so whatever is not negative is sent as -1.
    Writer(reply).i32(result < 0 ? result : -1);
    return reply;
}

bool decodeReadReply(std::string_view in, std::span<const FieldRead> reads, ReadReply& reply) {
    Reader r(in);
    if (!r.i32(reply.result))
        return false;
    // A well-formed failure returns true with the error in reply.result; lengths and data are then
    // left untouched.
    if (reply.result != 0)
        return reply.result < 0 && r.atEnd();
    std::uint32_t n = 0;
    // reads must be the list the request was made from, in the same order, as the reply does not
    // repeat it. Each slot needs 8 bytes of table, so dividing what is left bounds n before the
    // vectors are sized, with no product that could overflow.
    if (!r.u32(n) || n != reads.size() || r.left() / 8 < n)
        return false;
    reply.lengths.resize(n);
    std::vector<std::uint32_t> sizes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!r.i32(reply.lengths[i]) || !r.u32(sizes[i]))
            return false;
        // Both numbers are held against the slot the caller asked for, so neither can exceed the
        // room set aside for it. They are not compared with each other.
        if (reply.lengths[i] < 0 || reply.lengths[i] > reads[i].length ||
            sizes[i] > static_cast<std::uint32_t>(reads[i].length))
            return false;
    }
    // The data entries are views into in, not copies, so the input must stay alive and unchanged
    // while reply.data is used.
    reply.data.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!r.bytes(sizes[i], reply.data[i]))
            return false;
    return r.atEnd();
}

} // namespace kordata::wire

// ---- HTTP/1.1 framing ----

namespace kordata::wire {
namespace {

bool isTokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminator of its string, so without the test for 0 a NUL byte would
    // count as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool isToken(std::string_view s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A field value: visible bytes, blanks and tabs, and bytes above 0x7F; no other controls.
bool isFieldValue(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    return true;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Folds only A to Z, independent of the locale, so bytes above 0x7F must match exactly.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "HTTP/1.0" or "HTTP/1.1".
bool parseVersion(std::string_view s, int& minor) {
    if (s.size() != 8 || s.substr(0, 7) != "HTTP/1." || (s[7] != '0' && s[7] != '1'))
        return false;
    minor = s[7] - '0';
    return true;
}

// The header fields after the first line, up to the blank line that ends the head (at `end`,
// the offset just past it). Fields are views into in.
HeadParse parseFields(std::string_view in, std::size_t from, std::size_t end, HttpHead& head) {
    head.fields.clear();
    std::size_t at = from;
    // The last two bytes before end are the blank line, so the loop stops in front of them. For a
    // head without fields, from is already end - 2 and nothing is read. Since findHeadEnd has seen
    // the closing blank line, the search for a line end always succeeds.
    while (at < end - 2) {
        std::size_t eol = in.find("\r\n", at);
        std::string_view line = in.substr(at, eol - at);
        at = eol + 2;
        if (line.empty() || line.front() == ' ' || line.front() == '\t')
            return HeadParse::MALFORMED; // folded lines are obsolete and refused
        std::size_t colon = line.find(':');
        // A blank between the name and the colon is refused too, because a blank is no token
        // character; "Host : a" is malformed, while blanks around the value are trimmed.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return HeadParse::MALFORMED;
        std::string_view value = trimBlanks(line.substr(colon + 1));
        if (!isFieldValue(value))
            return HeadParse::MALFORMED;
        if (head.fields.size() >= MAX_HEAD_FIELDS)
            return HeadParse::TOO_LARGE;
        head.fields.emplace_back(line.substr(0, colon), value);
    }
    head.length = end;
    return HeadParse::COMPLETE;
}

// The end of the head (just past its blank line), npos when it has not all come. A bare LF
// anywhere in the head makes it malformed.
HeadParse findHeadEnd(std::string_view in, std::size_t& end) {
    // The scan restarts at the beginning on each call, so a caller can append bytes and try again
    // without keeping any position. INCOMPLETE asks for more; once MAX_HEAD_BYTES have come
    // without a blank line the answer is TOO_LARGE.
    std::size_t limit = std::min(in.size(), MAX_HEAD_BYTES);
    for (std::size_t i = 0; i < limit; ++i) {
        if (in[i] != '\n')
            continue;
        if (i == 0 || in[i - 1] != '\r')
            return HeadParse::MALFORMED;
        // The CR just before this LF is already established, so this completes the test for CR LF
        // CR LF. In "A\r\n\r\n" the last LF is at index 4 and end becomes 5, the first byte of the
        // body.
        if (i >= 3 && in[i - 2] == '\n' && in[i - 3] == '\r') {
            end = i + 1;
            return HeadParse::COMPLETE;
        }
        if (i == 1) // a head that starts with a blank line
            return HeadParse::MALFORMED;
    }
    return in.size() >= MAX_HEAD_BYTES ? HeadParse::TOO_LARGE : HeadParse::INCOMPLETE;
}

} // namespace

// Gives the first field of that name. A missing field and one with an empty value both come back
// empty; fieldCount tells them apart, and also shows repeats.
std::string_view HttpHead::field(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (asciiEqualNoCase(n, name))
            return v;
    return {};
}

std::size_t HttpHead::fieldCount(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& f : fields)
        n += asciiEqualNoCase(f.first, name) ? 1 : 0;
    return n;
}

bool HttpHead::keepAlive() const {
    // The Connection field is a list; only its "close" and "keep-alive" members matter here.
    bool close = false, keep = false;
    for (const auto& [n, v] : fields) {
        if (!asciiEqualNoCase(n, "Connection"))
            continue;
        std::string_view rest = v;
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            std::string_view option = trimBlanks(rest.substr(0, comma));
            close = close || asciiEqualNoCase(option, "close");
            keep = keep || asciiEqualNoCase(option, "keep-alive");
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    // "close" wins over "keep-alive" wherever the two stand. Without either, HTTP/1.1 keeps the
    // connection and HTTP/1.0 ends it.
    return !close && (minor >= 1 || keep);
}

HeadParse parseRequestHead(std::string_view in, HttpHead& head) {
    std::size_t lineEnd = in.find("\r\n");
    // Tested before the end of the head is looked for, so an overlong first line is reported even
    // while it is still arriving: with no line end yet, all the bytes so far count as the line.
    if ((lineEnd == std::string_view::npos ? in.size() : lineEnd) > MAX_REQUEST_LINE)
        return HeadParse::TOO_LONG;
    std::size_t end = 0;
    HeadParse found = findHeadEnd(in, end);
    if (found != HeadParse::COMPLETE)
        return found;
    std::string_view line = in.substr(0, lineEnd);
    std::size_t sp1 = line.find(' ');
    std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two blanks are allowed. A third, as in "GET /a b HTTP/1.1", is malformed rather than
    // guessed to be part of the target.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return HeadParse::MALFORMED;
    // The method and target, like the fields, are views into in. A caller that appends to or
    // shifts its buffer must finish with head first or parse again.
    head.method = line.substr(0, sp1);
    head.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    head.status = 0;
    if (!isToken(head.method) || head.target.empty() ||
        !parseVersion(line.substr(sp2 + 1), head.minor))
        return HeadParse::MALFORMED;
    for (unsigned char c : head.target)
        if (c <= 0x20 || c >= 0x7F)
            return HeadParse::MALFORMED;
    return parseFields(in, lineEnd + 2, end, head);
}

HeadParse parseResponseHead(std::string_view in, HttpHead& head) {
    std::size_t end = 0;
    HeadParse found = findHeadEnd(in, end);
    if (found != HeadParse::COMPLETE)
        return found;
    std::size_t lineEnd = in.find("\r\n");
    std::string_view line = in.substr(0, lineEnd);
    // "HTTP/1.1 200 OK": the version, three digits, a blank and any reason.
    if (line.size() < 12 || !parseVersion(line.substr(0, 8), head.minor) || line[8] != ' ')
        return HeadParse::MALFORMED;
    int status = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return HeadParse::MALFORMED;
        status = status * 10 + (line[i] - '0');
    }
    if (line.size() > 12 && line[12] != ' ')
        return HeadParse::MALFORMED;
    // substr throws when its start lies past the end, so for a line of 12 characters the start is
    // held at 12, which gives an empty reason.
    if (!isFieldValue(line.substr(std::min<std::size_t>(13, line.size()))))
        return HeadParse::MALFORMED;
    head.method = head.target = {};
    head.status = status;
    return parseFields(in, lineEnd + 2, end, head);
}

bool parseContentLength(std::string_view text, std::size_t limit, std::size_t& value) {
    // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum below
    // cannot wrap in a 64-bit size_t. Signs, blanks and lists such as "5, 5" fail the digit test,
    // and leading zeros count towards the 19.
    if (text.empty() || text.size() > 19)
        return false;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n > limit)
        return false;
    value = n;
    return true;
}

StatedLength statedLength(const HttpHead& head, std::size_t limit, std::size_t& length) {
    bool stated = false;
    for (const auto& [name, value] : head.fields) {
        if (!asciiEqualNoCase(name, "Content-Length"))
            continue;
        std::size_t n = 0;
        // Repeated fields are accepted when they agree: 5 and 5 give 5, while 5 and 6 are INVALID,
        // since the end of the body would be ambiguous. length may already hold the first value
        // then, so it counts only with STATED.
        if (!parseContentLength(value, limit, n) || (stated && n != length))
            return StatedLength::INVALID;
        length = n;
        stated = true;
    }
    return stated ? StatedLength::STATED : StatedLength::NONE;
}

} // namespace kordata::wire
