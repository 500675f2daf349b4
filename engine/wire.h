// The wire form of the remote mode: what libkordata's server client and kordatad send each
// other inside HTTP bodies. Every Transport call is one request that carries its step as its
// canonical encoding (stepspec.h), so the server keeps no session state. Numbers are
// little-endian and fixed-width, texts are a 32-bit length and their bytes. Decoding checks
// every length against what is left and against the limits below, and never trusts a count
// it has not seen the bytes for: damaged or hostile input gives false, never a crash or a
// large allocation. Pure functions; any thread.
#pragma once

#include "engine/transport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kordata::wire {

inline constexpr const char* CONTENT_TYPE = "application/x-kordata";

// Paths of the service (all under one version prefix). The queries (count, position, read)
// are POST with the body (what the library sends: head and body in one write), or GET with
// the body percent-encoded in the parameter "q".
inline constexpr const char* PATH_HEALTH = "/v1/health";
inline constexpr const char* PATH_CATALOGUE = "/v1/catalogue"; // GET: tables and discs
inline constexpr const char* PATH_RESCAN = "/v1/rescan";       // POST: look for the discs again
inline constexpr const char* PATH_COUNT = "/v1/count";         // POST: step
inline constexpr const char* PATH_POSITION = "/v1/position";   // POST: PositionRequest
inline constexpr const char* PATH_READ = "/v1/read";           // POST: ReadRequest
inline constexpr const char* PATH_DOCUMENT = "/v1/document";   // GET ?name=:1:<disc>:<path>
inline constexpr const char* PATH_TEXT = "/v1/text";           // POST: TextQuery

// Limits both sides hold to.
inline constexpr std::size_t MAX_REQUEST_BYTES = 2u << 20; // a request body
inline constexpr std::size_t MAX_TEXT = 1u << 20;          // one text in a message
inline constexpr std::size_t MAX_KEY = 1024;               // a position key
inline constexpr std::size_t MAX_READS = 65536;            // slots of one read request
inline constexpr std::size_t MAX_READ_DATA = 16u << 20;    // data bytes of one read reply
inline constexpr std::int32_t MAX_BLOB_SLOT = 16 << 20;    // bytes of one blob slot served
inline constexpr std::size_t MAX_READ_WORK = 64u << 20;    // slot bytes one read may ask for
inline constexpr std::size_t MAX_TABLES = 4096;            // tables in a catalogue
inline constexpr std::size_t MAX_CATALOGUE_BYTES = 8u << 20;

class Writer {
public:
    explicit Writer(std::string& out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v);
    void text(std::string_view v);
    void bytes(std::string_view v) { m_out.append(v); }

private:
    std::string& m_out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    bool u8(std::uint8_t& v);
    bool u32(std::uint32_t& v);
    bool i32(std::int32_t& v);
    bool i64(std::int64_t& v);
    // A text of at most limit bytes.
    bool text(std::string& v, std::size_t limit = MAX_TEXT);
    bool textView(std::string_view& v, std::size_t limit = MAX_TEXT);
    bool bytes(std::size_t n, std::string_view& v);
    std::size_t left() const { return m_in.size(); }
    bool atEnd() const { return m_in.empty(); }

private:
    std::string_view m_in;
};

// GET /v1/catalogue: the tables served and the disc set.
std::string encodeCatalogue(const std::vector<TableInfo>& tables, const DiscSummary& discs);
bool decodeCatalogue(std::string_view in, std::vector<TableInfo>& tables, DiscSummary& discs);

// POST /v1/count: the step; the reply is the count or a negative error.
std::string encodeCountRequest(const StepSpec& step);
bool decodeCountRequest(std::string_view in, std::string& step);
std::string encodeNumber(std::int64_t value);
bool decodeNumber(std::string_view in, std::int64_t& value);

// POST /v1/position: the position of key in the step's selection and, when fetch is set and
// a record lies there, that record's block (recordSize bytes of its table, trailing zeros
// left out), so that a seek and the read of the record found cost one round trip.
struct PositionRequest {
    std::string step; // encoding
    std::string key;
    bool fetch = false;
};
struct PositionReply {
    std::int64_t position = 0; // or a negative error
    bool hasRecord = false;
    std::int32_t fieldId = 0;   // the record block's field id (its table's id)
    std::int32_t blockSize = 0; // the block's full size (its table's record size)
    std::string record;         // the block without its trailing zeros
};
std::string encodePositionRequest(const PositionRequest& request);
bool decodePositionRequest(std::string_view in, PositionRequest& request);
std::string encodePositionReply(const PositionReply& reply);
bool decodePositionReply(std::string_view in, PositionReply& reply);

// POST /v1/read: the slots of one read. The reply holds the result and, on success, each
// slot's length (Transport::read) and its data without trailing zeros.
struct ReadRequest {
    std::string step; // encoding
    std::vector<FieldRead> reads;
};
struct ReadReply {
    std::int32_t result = 0;
    std::vector<std::int32_t> lengths;
    std::vector<std::string_view> data; // into the decoded or the encoding buffer
};
std::string encodeReadRequest(std::string_view step, std::span<const FieldRead> reads);
bool decodeReadRequest(std::string_view in, ReadRequest& request);
// A successful reply: each slot's length and the size of its data (what is left after its
// trailing zeros), then the data of every slot, one after the other.
std::string encodeReadReply(std::span<const std::int32_t> lengths,
                            std::span<const std::uint32_t> sizes, std::string_view data);
std::string encodeReadFailure(int result);
// Checks the reply against the request: as many slots, each no longer than asked.
bool decodeReadReply(std::string_view in, std::span<const FieldRead> reads, ReadReply& reply);

// POST /v1/text: a full-text search. The query is held to SA_TEXT_MAX_QUERY bytes, the
// model to MAX_TEXT_MODEL, the kinds to SA_TEXT_ALL, the hits to 1 ... SA_TEXT_MAX_HITS.
// The reply is the result and, on success, the hits, no more than were asked for.
inline constexpr std::size_t MAX_TEXT_MODEL = 255;
inline constexpr std::size_t MAX_HIT_TEXT = 4096; // a file, title or snippet of a hit
std::string encodeTextRequest(const TextQuery& query);
bool decodeTextRequest(std::string_view in, TextQuery& query);
std::string encodeTextReply(std::int32_t result, const std::vector<TextHit>& hits);
bool decodeTextReply(std::string_view in, std::int32_t maxHits, std::int32_t& result,
                     std::vector<TextHit>& hits);

// The data of a slot without its trailing zero bytes.
std::string_view trimZeros(const std::uint8_t* slot, std::size_t length);

// ---- HTTP/1.1 framing ----
// The heads of the HTTP messages that carry these bodies, as the client and the server parse
// them: strict (CRLF line ends, token names, no folded lines, no control bytes in values) and
// bounded, with views into the caller's buffer. A body is framed by Content-Length only.

inline constexpr std::size_t MAX_HEAD_BYTES = 16384;  // request or status line and headers
inline constexpr std::size_t MAX_REQUEST_LINE = 8192; // a longer request line: 414
inline constexpr std::size_t MAX_HEAD_FIELDS = 64;
// The largest reply body a client accepts: a read reply of the most slots and data.
inline constexpr std::size_t MAX_REPLY_BYTES = MAX_READ_DATA + 8 * MAX_READS + 4096;

struct HttpHead {
    std::string_view method; // requests
    std::string_view target; // requests
    int status = 0;          // responses
    int minor = 1;           // HTTP/1.<minor>
    std::size_t length = 0;  // bytes of the head, its blank line included
    std::vector<std::pair<std::string_view, std::string_view>> fields;

    // The value of the first field of that name (ASCII case ignored), and how many there are.
    std::string_view field(std::string_view name) const;
    std::size_t fieldCount(std::string_view name) const;
    // Whether the connection stays open after this message (HTTP/1.1 unless "close";
    // HTTP/1.0 only with "keep-alive").
    bool keepAlive() const;
};

enum class HeadParse {
    COMPLETE,   // head filled in
    INCOMPLETE, // no blank line yet, and within the limits
    MALFORMED,  // 400
    TOO_LONG,   // the request line is longer than MAX_REQUEST_LINE: 414
    TOO_LARGE,  // the head is longer than MAX_HEAD_BYTES or has too many fields: 400
};
HeadParse parseRequestHead(std::string_view in, HttpHead& head);
HeadParse parseResponseHead(std::string_view in, HttpHead& head);

// A Content-Length value: digits only, no larger than limit.
bool parseContentLength(std::string_view text, std::size_t limit, std::size_t& value);

// The body length a head states in its Content-Length fields. Several fields must all state
// the same length: where they differ, two parties on the message's way (a proxy, the server)
// could each frame it by another one, so the message is malformed (INVALID), as it is when a
// value is not digits or above limit.
enum class StatedLength { NONE, STATED, INVALID };
StatedLength statedLength(const HttpHead& head, std::size_t limit, std::size_t& length);

} // namespace kordata::wire
