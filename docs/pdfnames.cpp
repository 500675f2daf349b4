/*
 * Finds a named destination by reading the PDF's own structure from the byte source. PdfReader
 * first loads the cross-reference sections, newest to oldest, into a map from object number to
 * place; objects are then parsed by Lexer on demand and cached. The lookup goes from the trailer's
 * root to the name tree or the older dictionary of destinations, and the page reference found
 * there is turned into an index by walking the page tree. Pointers to objects point into the
 * reader's caches, so they are good only while that reader lives. Damaged input gives no result,
 * and depth, size and visited-node limits keep the walks finite.
 */
#include "docs/pdfnames.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace docs {
namespace {

// Bounds on what a damaged file can make the reader do.
constexpr std::int64_t MAX_WINDOW = 4 << 20;  // bytes read to parse one object or table
// Also caps every single read from the source, see read().
constexpr std::int64_t MAX_STREAM = 32 << 20; // a stream's bytes, before and after decoding
constexpr int MAX_DEPTH = 48;                 // nesting of objects, trees, references
// A longer chain is cut here and the sections read so far are used.
constexpr int MAX_SECTIONS = 64;              // cross-reference sections in a chain
constexpr std::int64_t TAIL = 1024;           // where "startxref" is looked for

// A parsed PDF object; kind says which fields count. A Bool keeps 1 or 0 in number, a Ref uses num
// and gen, and a Stream keeps its dictionary in dict beside the raw bytes in text. Lexer::parse
// appends to text, items and dict, so it has to be given a fresh Obj.
struct Obj {
    enum Kind { Null, Bool, Number, Name, String, Array, Dictionary, Ref, Stream, Keyword };
    Kind kind = Null;
    double number = 0;
    std::string text; // name, string, keyword, or a stream's raw bytes
    std::vector<Obj> items;
    std::vector<std::pair<std::string, Obj>> dict;
    int num = 0, gen = 0;

    // With a duplicate key the first one wins. The pointer is into dict, so it is good only as
    // long as dict is not changed.
    const Obj* get(std::string_view key) const {
        for (const auto& [k, v] : dict)
            if (k == key)
                return &v;
        return nullptr;
    }
    bool isName(std::string_view n) const { return kind == Name && text == n; }
    // Judged by value, not by spelling: 3.0 passes, 3.5 does not.
    bool isInt() const { return kind == Number && number == static_cast<double>(toInt()); }
    std::int64_t toInt() const { return static_cast<std::int64_t>(number); }
};

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
// strchr also finds the string's closing zero, so '\0' counts as a delimiter here as well as a
// blank in isSpace.
bool isDelimiter(char c) {
    return std::strchr("()<>[]{}/%", c) != nullptr;
}
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Objects from a window of the file's bytes.
class Lexer {
public:
    // Only a view is held: the string behind s has to outlive the lexer.
    explicit Lexer(std::string_view s, std::size_t at = 0) : m_s(s), m_p(at) {}
    std::size_t pos() const { return m_p; }
    void seek(std::size_t p) { m_p = p; }

    void skipSpace() {
        while (m_p < m_s.size()) {
            if (isSpace(m_s[m_p])) {
                ++m_p;
            } else if (m_s[m_p] == '%') {
                while (m_p < m_s.size() && m_s[m_p] != '\n' && m_s[m_p] != '\r')
                    ++m_p;
            } else {
                break;
            }
        }
    }

    // A bare word (keyword or number text) at the position, or empty.
    std::string_view word() {
        skipSpace();
        std::size_t start = m_p;
        // Stops right before the blank or delimiter that ends the word. indirect() counts on this:
        // after the word "stream" the position must not have moved into the data. At a delimiter
        // the word is empty.
        while (m_p < m_s.size() && !isSpace(m_s[m_p]) && !isDelimiter(m_s[m_p]))
            ++m_p;
        return m_s.substr(start, m_p - start);
    }

    // Takes the word only when the whole of it matches; otherwise the position goes back, so a
    // caller can try one reading after another.
    bool keyword(std::string_view k) {
        std::size_t save = m_p;
        if (word() == k)
            return true;
        m_p = save;
        return false;
    }

    bool integer(std::int64_t& value) {
        std::size_t save = m_p;
        std::string_view w = word();
        // Any 18 digits fit in 64 bits (the limit is about 9.2e18), so the sum below cannot
        // overflow. A sign or a point makes the word fail, and the position is then restored.
        if (w.empty() || w.size() > 18 ||
            !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            m_p = save;
            return false;
        }
        value = 0;
        for (char c : w)
            value = value * 10 + (c - '0');
        return true;
    }

    // Chooses the kind of object by its first character and calls itself for nested ones. False
    // means the text is malformed or ends too early; the position and out are then left half-way,
    // so the callers give up on both.
    bool parse(Obj& out, int depth = 0) {
        if (depth > MAX_DEPTH)
            return false;
        skipSpace();
        if (m_p >= m_s.size())
            return false;
        const char c = m_s[m_p];
        if (c == '/') {
            ++m_p;
            out.kind = Obj::Name;
            while (m_p < m_s.size() && !isSpace(m_s[m_p]) && !isDelimiter(m_s[m_p])) {
                char ch = m_s[m_p++];
                // "#" and two hex digits stand for one byte: A#42 gives AB, as 4 * 16 + 2 = 66. A
                // "#" without two digits after it stays as it is.
                if (ch == '#' && m_p + 1 < m_s.size() && hexValue(m_s[m_p]) >= 0 &&
                    hexValue(m_s[m_p + 1]) >= 0) {
                    ch = static_cast<char>(hexValue(m_s[m_p]) * 16 + hexValue(m_s[m_p + 1]));
                    m_p += 2;
                }
                out.text += ch;
            }
            return true;
        }
        if (c == '(')
            return literal(out);
        if (c == '<' && m_p + 1 < m_s.size() && m_s[m_p + 1] == '<') {
            m_p += 2;
            out.kind = Obj::Dictionary;
            for (;;) {
                skipSpace();
                if (m_p + 1 < m_s.size() && m_s[m_p] == '>' && m_s[m_p + 1] == '>') {
                    m_p += 2;
                    return true;
                }
                Obj key, value;
                // A key without a value fails too: parse then meets the closing ">" and refuses
                // it.
                if (!parse(key, depth + 1) || key.kind != Obj::Name || !parse(value, depth + 1))
                    return false;
                out.dict.emplace_back(std::move(key.text), std::move(value));
            }
        }
        if (c == '<')
            return hex(out);
        if (c == '[') {
            ++m_p;
            out.kind = Obj::Array;
            for (;;) {
                skipSpace();
                if (m_p < m_s.size() && m_s[m_p] == ']') {
                    ++m_p;
                    return true;
                }
                Obj item;
                if (!parse(item, depth + 1))
                    return false;
                out.items.push_back(std::move(item));
            }
        }
        // Closing brackets are taken by the loops that look for them, so one met here stands where
        // an object should begin.
        if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}')
            return false;
        std::string_view w = word();
        if (w.empty())
            return false;
        if (w == "true" || w == "false") {
            out.kind = Obj::Bool;
            out.number = w == "true";
            return true;
        }
        if (w == "null") {
            out.kind = Obj::Null;
            return true;
        }
        char* end = nullptr;
        std::string text(w);
        const double number = std::strtod(text.c_str(), &end);
        // strtod must use up the whole word. The letter test keeps words that strtod would also
        // accept, such as inf and nan, as keywords.
        if (end != text.c_str() + text.size() || std::isalpha(static_cast<unsigned char>(w[0]))) {
            out.kind = Obj::Keyword;
            out.text = text;
            return true;
        }
        out.kind = Obj::Number;
        out.number = number;
        // "num gen R" is a reference.
        std::size_t after = m_p;
        std::int64_t gen = 0;
        // For "12 0 R" the 12 is already read, integer takes the 0 as the generation and keyword
        // takes the R. The test for a point keeps "12.0 0 R" from passing as a reference.
        if (out.isInt() && number >= 0 && w.find('.') == std::string_view::npos && integer(gen) &&
            keyword("R")) {
            out.kind = Obj::Ref;
            out.num = static_cast<int>(number);
            out.gen = static_cast<int>(gen);
            return true;
        }
        // Gives back an integer read ahead in vain: in [12 0 5] the 0 is the next item of the
        // array, not a generation.
        m_p = after;
        return true;
    }

private:
    // Parentheses inside the string nest and belong to its text: (a(b)c) gives a(b)c. Only the one
    // that brings nesting to 0 ends it.
    bool literal(Obj& out) {
        ++m_p;
        out.kind = Obj::String;
        int nesting = 1;
        while (m_p < m_s.size()) {
            char ch = m_s[m_p++];
            if (ch == '\\') {
                if (m_p >= m_s.size())
                    return false;
                char e = m_s[m_p++];
                switch (e) {
                case 'n':
                    out.text += '\n';
                    break;
                case 'r':
                    out.text += '\r';
                    break;
                case 't':
                    out.text += '\t';
                    break;
                case 'b':
                    out.text += '\b';
                    break;
                case 'f':
                    out.text += '\f';
                    break;
                // A backslash at the end of a line joins it to the next one and adds nothing to
                // the text; CR LF counts as one line end.
                case '\r':
                    if (m_p < m_s.size() && m_s[m_p] == '\n')
                        ++m_p;
                    break;
                case '\n':
                    break;
                default:
                    // One to three octal digits make a byte: \101 gives 1 * 64 + 0 * 8 + 1 = 65,
                    // an "A". The mask keeps the low eight bits, so \777 (511) gives 255.
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int k = 0;
                             k < 2 && m_p < m_s.size() && m_s[m_p] >= '0' && m_s[m_p] <= '7'; ++k)
                            value = value * 8 + (m_s[m_p++] - '0');
                        out.text += static_cast<char>(value & 0xFF);
                    } else {
                        out.text += e;
                    }
                }
                continue;
            }
            if (ch == '(')
                ++nesting;
            else if (ch == ')' && --nesting == 0)
                return true;
            out.text += ch;
        }
        return false;
    }

    bool hex(Obj& out) {
        ++m_p;
        out.kind = Obj::String;
        int high = -1;
        while (m_p < m_s.size()) {
            char ch = m_s[m_p++];
            if (ch == '>') {
                // A last digit without a partner counts as if a 0 followed: <415> gives the bytes
                // 0x41 and 0x50.
                if (high >= 0)
                    out.text += static_cast<char>(high * 16);
                return true;
            }
            if (isSpace(ch))
                continue;
            int v = hexValue(ch);
            if (v < 0)
                return false;
            if (high < 0) {
                high = v;
            } else {
                out.text += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        return false;
    }

    std::string_view m_s;
    std::size_t m_p;
};

// Inflates zlib data in chunks of 16 KiB. The chunks are appended, so out has to come in empty.
bool inflateAll(std::string_view in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        // Checked after each chunk, so out passes the limit by less than one chunk before the loop
        // ends; the status set here makes the result false.
        if (static_cast<std::int64_t>(out.size()) > MAX_STREAM)
            status = Z_MEM_ERROR;
        // When the input runs out early, inflate can make no progress on its next call and returns
        // Z_BUF_ERROR, which also ends the loop and still counts as success below.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // a stream without its end marker: what came is kept, as readers do
    }
    inflateEnd(&z);
    return status == Z_STREAM_END || status == Z_BUF_ERROR;
}

// Undoes PNG row predictors (one byte per pixel component of 8 bits).
bool unpredict(std::string& data, int columns, int colors) {
    const std::size_t bpp = static_cast<std::size_t>(std::max(1, colors));
    const std::size_t row = static_cast<std::size_t>(columns) * bpp;
    if (row == 0 || row > 1 << 16)
        return false;
    std::string out;
    std::string previous(row, '\0');
    // Each stored row is a filter byte and then row bytes: with 5 columns of one component, 12
    // bytes of data hold two rows and give 10 bytes. An incomplete row at the end is dropped.
    for (std::size_t at = 0; at + row + 1 <= data.size(); at += row + 1) {
        const int filter = static_cast<unsigned char>(data[at]);
        std::string cur = data.substr(at + 1, row);
        for (std::size_t i = 0; i < row; ++i) {
            // a is the byte one pixel to the left, b the one above and c the one above a. They are
            // decoded values, since cur is undone in place from left to right and previous is the
            // finished row. Beyond the left or top edge they are 0.
            const int a = i >= bpp ? static_cast<unsigned char>(cur[i - bpp]) : 0;
            const int b = static_cast<unsigned char>(previous[i]);
            const int c = i >= bpp ? static_cast<unsigned char>(previous[i - bpp]) : 0;
            int add = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                add = a;
                break;
            case 2:
                add = b;
                break;
            case 3:
                add = (a + b) / 2;
                break;
            case 4: {
                // Takes whichever of a, b and c is nearest to a + b - c, with ties going to a,
                // then b. With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6,
                // so b is added.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                add = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                return false;
            }
            // The sum is kept modulo 256: 200 + 100 gives 44.
            cur[i] = static_cast<char>(static_cast<unsigned char>(cur[i]) + add);
        }
        out += cur;
        previous = cur;
    }
    data = std::move(out);
    return true;
}

// A name tree key or a name as plain bytes: UTF-16BE text (with its mark) that holds only
// Latin-1 characters becomes those characters.
std::string plainKey(const std::string& key) {
    if (key.size() < 2 || key.size() % 2 != 0 || static_cast<unsigned char>(key[0]) != 0xFE ||
        static_cast<unsigned char>(key[1]) != 0xFF)
        return key;
    std::string plain;
    // The bytes FE FF 00 41 00 42 become "AB". One character with a high byte other than 0 returns
    // the key unchanged, mark included.
    for (std::size_t i = 2; i + 1 < key.size(); i += 2) {
        if (key[i] != '\0')
            return key;
        plain += key[i + 1];
    }
    return plain;
}

// Random access to a PDF's objects by number. load() has to succeed before root() or object() can
// find anything. Parsed objects and decoded object streams stay in std::map nodes, which do not
// move when others are added, so the pointers handed out stay good for the reader's life.
class PdfReader {
public:
    explicit PdfReader(TByteSource& source) : m_source(source), m_size(source.Size()) {}

    bool load() {
        if (m_size <= 0)
            return false;
        // For a file of 5000 bytes this reads from 3976 to the end; a file shorter than TAIL is
        // read whole.
        const std::int64_t tailAt = std::max<std::int64_t>(0, m_size - TAIL);
        std::string tail = read(tailAt, m_size - tailAt);
        // The last mark is the one wanted: a PDF changed by appending to it can hold earlier ones
        // as well. The 9 below is the length of the word.
        const std::size_t mark = tail.rfind("startxref");
        if (mark == std::string::npos)
            return false;
        Lexer lx(tail, mark + 9);
        std::int64_t offset = 0;
        if (!lx.integer(offset))
            return false;
        std::set<std::int64_t> seen;
        bool first = true;
        // Goes from the newest section to older ones along Prev. An offset met before ends the
        // walk, so a Prev that points back in a circle cannot loop for ever; an offset of 0 is
        // tried only as the first.
        while (offset > 0 || first) {
            if (static_cast<int>(seen.size()) >= MAX_SECTIONS || !seen.insert(offset).second)
                break;
            Obj trailer;
            // A failure in an older section ends the chain but keeps the entries read so far; only
            // a failure in the first one makes load fail.
            if (!section(offset, trailer))
                return !first;
            // The newest trailer is the one whose Root counts. It is copied because the loop still
            // needs its XRefStm and Prev.
            if (first)
                m_trailer = trailer;
            first = false;
            // A table may name a cross-reference stream that goes with it. It is read after the
            // table and before Prev, so it adds numbers the table did not add and comes ahead of
            // older sections.
            if (const Obj* stm = trailer.get("XRefStm"); stm != nullptr && stm->isInt()) {
                Obj ignored;
                if (seen.insert(stm->toInt()).second)
                    section(stm->toInt(), ignored);
            }
            const Obj* prev = trailer.get("Prev");
            if (prev == nullptr || !prev->isInt())
                break;
            offset = prev->toInt();
        }
        return true;
    }

    const Obj* root() { return resolve(m_trailer.get("Root")); }

    // The object a value stands for: itself, or the object a reference names (null when it
    // cannot be had).
    const Obj* resolve(const Obj* value, int depth = 0) {
        if (value == nullptr || value->kind != Obj::Ref)
            return value;
        if (depth > MAX_DEPTH)
            return nullptr;
        return object(value->num, depth + 1);
    }

    // Parses the object on its first use and keeps it; a failure is not kept and would be tried
    // again. Null when the number has no entry or the object cannot be read.
    const Obj* object(int num, int depth = 0) {
        auto cached = m_objects.find(num);
        if (cached != m_objects.end())
            return &cached->second;
        auto entry = m_xref.find(num);
        // m_resolving holds the numbers being read right now. A stream 5 whose Length is "5 0 R"
        // would need itself to be read; the second insert of 5 fails and the inner call returns
        // null.
        if (entry == m_xref.end() || depth > MAX_DEPTH || !m_resolving.insert(num).second)
            return nullptr;
        Obj obj;
        bool ok = false;
        if (entry->second.type == 1)
            ok = indirect(entry->second.value, obj, depth, num);
        else if (entry->second.type == 2)
            ok = inObjectStream(static_cast<int>(entry->second.value), entry->second.index, obj,
                                depth);
        m_resolving.erase(num);
        if (!ok)
            return nullptr;
        return &m_objects.emplace(num, std::move(obj)).first->second;
    }

    // The decoded bytes of a stream object.
    bool decode(const Obj& stream, std::string& out, int depth) {
        if (stream.kind != Obj::Stream)
            return false;
        const Obj* filter = resolve(stream.get("Filter"), depth);
        const Obj* parms = resolve(stream.get("DecodeParms"), depth);
        // An array with a single filter is handled like that filter alone. A longer one stays an
        // array, fails the name test below and is refused.
        if (filter != nullptr && filter->kind == Obj::Array && filter->items.size() == 1) {
            filter = &filter->items[0];
            if (parms != nullptr && parms->kind == Obj::Array && parms->items.size() == 1)
                parms = resolve(&parms->items[0], depth);
        }
        if (filter == nullptr || filter->kind == Obj::Null) {
            out = stream.text;
            return true;
        }
        if (!filter->isName("FlateDecode") || !inflateAll(stream.text, out))
            return false;
        if (parms != nullptr && parms->kind == Obj::Dictionary) {
            const Obj* predictor = parms->get("Predictor");
            // From 10 up the predictor means PNG rows, and each row names its own filter, so the
            // exact value does not matter. 1 or no predictor leaves the data alone; the values
            // between are refused. Columns and Colors default to 1.
            if (predictor != nullptr && predictor->isInt() && predictor->toInt() >= 10) {
                const Obj* columns = parms->get("Columns");
                const Obj* colors = parms->get("Colors");
                return unpredict(out, columns != nullptr ? static_cast<int>(columns->toInt()) : 1,
                                 colors != nullptr ? static_cast<int>(colors->toInt()) : 1);
            }
            if (predictor != nullptr && predictor->isInt() && predictor->toInt() > 1)
                return false;
        }
        return true;
    }

private:
    // For type 1 value is the object's offset in the file. For type 2 value is the number of the
    // object stream that holds it and index its position there.
    struct Entry {
        int type = 0; // 1 at an offset, 2 inside an object stream
        std::int64_t value = 0;
        int index = 0;
    };

    std::string read(std::int64_t offset, std::int64_t n) {
        if (offset < 0 || offset >= m_size)
            return {};
        // Clips the request to the end of the file and to MAX_STREAM. A short read gives fewer
        // bytes and a failed one none, so callers that need an exact count compare the size
        // themselves.
        n = std::min({n, m_size - offset, MAX_STREAM});
        std::string bytes(static_cast<std::size_t>(n), '\0');
        const std::int64_t got = m_source.ReadAt(offset, bytes.data(), n);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

    void add(int num, Entry e) {
        if (num >= 0)
            m_xref.emplace(num, e); // a newer section was read first and wins
    }

    // A section is either a table, which starts with the word "xref", or a stream object of type
    // XRef; the first word decides.
    bool section(std::int64_t offset, Obj& trailer) {
        std::string window = read(offset, std::min<std::int64_t>(MAX_WINDOW, 64 * 1024));
        Lexer probe(window);
        if (probe.keyword("xref"))
            return table(offset, trailer);
        Obj stream;
        // Passing -1 skips the check of the object's number, which is not known from the offset
        // alone.
        if (!indirect(offset, stream, 0, -1) || stream.kind != Obj::Stream)
            return false;
        const Obj* type = stream.get("Type");
        if (type == nullptr || !type->isName("XRef"))
            return false;
        return xrefStream(stream, trailer);
    }

    bool table(std::int64_t offset, Obj& trailer) {
        std::string window = read(offset, MAX_WINDOW);
        Lexer lx(window);
        lx.keyword("xref");
        // Reads groups of "start count" and their entries until the word "trailer". Everything is
        // taken word by word, so the spacing and width of the entries do not matter.
        for (;;) {
            if (lx.keyword("trailer"))
                return lx.parse(trailer) && trailer.kind == Obj::Dictionary;
            std::int64_t start = 0, count = 0;
            if (!lx.integer(start) || !lx.integer(count) || count < 0 || count > 8'000'000)
                return false;
            // A group headed "12 3" describes objects 12, 13 and 14. Entries marked "f" are free
            // and are not added.
            for (std::int64_t i = 0; i < count; ++i) {
                std::int64_t where = 0, gen = 0;
                if (!lx.integer(where) || !lx.integer(gen))
                    return false;
                std::string_view kind = lx.word();
                if (kind == "n")
                    add(static_cast<int>(start + i), Entry{1, where, 0});
                else if (kind != "f")
                    return false;
            }
        }
    }

    bool xrefStream(const Obj& stream, Obj& trailer) {
        trailer.kind = Obj::Dictionary;
        // A cross-reference stream has no separate trailer: its own dictionary carries Root and
        // Prev.
        trailer.dict = stream.dict;
        std::string data;
        if (!decode(stream, data, 0))
            return false;
        const Obj* w = stream.get("W");
        if (w == nullptr || w->kind != Obj::Array || w->items.size() != 3)
            return false;
        int widths[3];
        for (int i = 0; i < 3; ++i) {
            widths[i] = static_cast<int>(w->items[static_cast<std::size_t>(i)].toInt());
            if (widths[i] < 0 || widths[i] > 8)
                return false;
        }
        // W gives the bytes of each field. With widths 1, 2 and 1 a row has 4 bytes, and 01 02 10
        // 00 reads as type 1, offset 0x0210 = 528, third field 0.
        const std::size_t row = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
        if (row == 0)
            return false;
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        // Index lists pairs of first number and count: [3 2 10 1] covers objects 3, 4 and 10.
        // Without it the rows run from 0 up to Size.
        if (const Obj* index = stream.get("Index"); index != nullptr && index->kind == Obj::Array) {
            for (std::size_t i = 0; i + 1 < index->items.size(); i += 2)
                ranges.emplace_back(index->items[i].toInt(), index->items[i + 1].toInt());
        } else if (const Obj* size = stream.get("Size"); size != nullptr) {
            ranges.emplace_back(0, size->toInt());
        }
        std::size_t at = 0;
        for (auto [start, count] : ranges) {
            // The rows of all ranges follow one another, so at runs on from one range to the next.
            // The test against the data's size stops a count larger than the rows that are there.
            for (std::int64_t i = 0; i < count && at + row <= data.size(); ++i, at += row) {
                // A type field of width 0 means that every row is type 1; the other fields default
                // to 0.
                std::int64_t fields[3] = {widths[0] == 0 ? 1 : 0, 0, 0};
                std::size_t p = at;
                for (int f = 0; f < 3; ++f) {
                    if (widths[f] == 0)
                        continue;
                    std::int64_t v = 0;
                    for (int b = 0; b < widths[f]; ++b)
                        v = (v << 8) | static_cast<unsigned char>(data[p++]);
                    fields[f] = v;
                }
                if (fields[0] == 1 || fields[0] == 2)
                    add(static_cast<int>(start + i),
                        Entry{static_cast<int>(fields[0]), fields[1], static_cast<int>(fields[2])});
            }
        }
        return true;
    }

    // "num gen obj" at offset, then the object; a stream keeps its raw bytes.
    bool indirect(std::int64_t offset, Obj& out, int depth, int expected) {
        std::string window = read(offset, 64 * 1024);
        Lexer lx(window);
        std::int64_t num = 0, gen = 0;
        if (!lx.integer(num) || !lx.integer(gen) || !lx.keyword("obj"))
            return false;
        // An entry that leads to an object with another number is refused rather than taken for
        // the one asked for.
        if (expected >= 0 && num != expected)
            return false;
        if (!lx.parse(out))
            return false;
        if (out.kind != Obj::Dictionary)
            return true;
        std::size_t save = lx.pos();
        if (!lx.keyword("stream")) {
            lx.seek(save);
            return true;
        }
        // Only one line end after the word is skipped, byte by byte: skipSpace would also swallow
        // data that happens to begin with blanks.
        std::size_t start = lx.pos();
        if (start < window.size() && window[start] == '\r')
            ++start;
        if (start < window.size() && window[start] == '\n')
            ++start;
        // The length may itself be a reference, which reads another object in the middle of this
        // one; depth + 1 and m_resolving bound that.
        const Obj* length = resolve(out.get("Length"), depth + 1);
        if (length == nullptr || !length->isInt() || length->toInt() < 0 ||
            length->toInt() > MAX_STREAM)
            return false;
        out.kind = Obj::Stream;
        // The data is read from the file by its length and not taken from the window, so only the
        // dictionary has to fit in the 64 KiB.
        out.text = read(offset + static_cast<std::int64_t>(start), length->toInt());
        return static_cast<std::int64_t>(out.text.size()) == length->toInt();
    }

    // Reads object number index of an object stream. The stream is decoded on first use and its
    // bytes are kept, so its other objects cost only a parse.
    bool inObjectStream(int streamNum, int index, Obj& out, int depth) {
        auto decoded = m_objectStreams.find(streamNum);
        if (decoded == m_objectStreams.end()) {
            const Obj* stream = object(streamNum, depth + 1);
            std::string data;
            if (stream == nullptr || stream->kind != Obj::Stream || !decode(*stream, data, depth))
                return false;
            const Obj* first = stream->get("First");
            const Obj* n = stream->get("N");
            if (first == nullptr || n == nullptr || !first->isInt() || !n->isInt())
                return false;
            decoded =
                m_objectStreams
                    .emplace(streamNum, ObjectStream{std::move(data), first->toInt(), n->toInt()})
                    .first;
        }
        const ObjectStream& os = decoded->second;
        if (index < 0 || index >= os.count)
            return false;
        // The data starts with pairs of object number and offset, and offsets count from First.
        // With the header "7 0 9 12 " and First 9, index 1 gives rel 12, so the object starts at
        // byte 21.
        Lexer header(os.data);
        std::int64_t num = 0, rel = 0;
        for (int i = 0; i <= index; ++i)
            if (!header.integer(num) || !header.integer(rel))
                return false;
        const std::int64_t at = os.first + rel;
        if (at < 0 || at >= static_cast<std::int64_t>(os.data.size()))
            return false;
        Lexer lx(os.data, static_cast<std::size_t>(at));
        return lx.parse(out);
    }

    struct ObjectStream {
        std::string data;
        std::int64_t first = 0;
        std::int64_t count = 0;
    };

    TByteSource& m_source;
    std::int64_t m_size;
    std::map<int, Entry> m_xref;
    std::map<int, Obj> m_objects;
    std::map<int, ObjectStream> m_objectStreams;
    std::set<int> m_resolving;
    Obj m_trailer;
};

// Searches a name tree depth first and returns the value beside the key, which may still be a
// reference. The pointer is into the reader's objects. seen refuses a node met before, so a tree
// that loops back ends with null.
const Obj* lookupTree(PdfReader& pdf, const Obj* node, const std::string& key, int depth,
                      std::set<const Obj*>& seen) {
    node = pdf.resolve(node);
    if (node == nullptr || node->kind != Obj::Dictionary || depth > MAX_DEPTH ||
        !seen.insert(node).second)
        return nullptr;
    if (const Obj* names = pdf.resolve(node->get("Names")); names && names->kind == Obj::Array) {
        // Names holds keys and values by turns. It is scanned from end to end, so a node whose
        // keys are out of order still works; a key without a value at the end is ignored.
        for (std::size_t i = 0; i + 1 < names->items.size(); i += 2) {
            const Obj* k = pdf.resolve(&names->items[i]);
            if (k != nullptr && k->kind == Obj::String && plainKey(k->text) == key)
                return &names->items[i + 1];
        }
    }
    const Obj* kids = pdf.resolve(node->get("Kids"));
    if (kids == nullptr || kids->kind != Obj::Array)
        return nullptr;
    for (const Obj& kidRef : kids->items) {
        const Obj* kid = pdf.resolve(&kidRef);
        if (kid == nullptr || kid->kind != Obj::Dictionary)
            continue;
        const Obj* limits = pdf.resolve(kid->get("Limits"));
        // Limits gives the lowest and highest key under a kid: with (C) and (F) the key "B" skips
        // it. Limits that are missing or malformed skip nothing, and the kid is searched.
        if (limits != nullptr && limits->kind == Obj::Array && limits->items.size() == 2 &&
            limits->items[0].kind == Obj::String && limits->items[1].kind == Obj::String &&
            (key < plainKey(limits->items[0].text) || plainKey(limits->items[1].text) < key))
            continue;
        if (const Obj* found = lookupTree(pdf, kid, key, depth + 1, seen))
            return found;
    }
    return nullptr;
}

// The 0-based index of page object target in the page tree under node; counter counts the
// pages passed.
bool pageIndex(PdfReader& pdf, const Obj* node, int target, int& counter, int depth,
               std::set<int>& seen) {
    const Obj* kids = pdf.resolve(node->get("Kids"));
    if (kids == nullptr || kids->kind != Obj::Array || depth > MAX_DEPTH)
        return false;
    for (const Obj& kidRef : kids->items) {
        // A kid met before is skipped and not counted again, which also stops a tree that contains
        // itself.
        if (kidRef.kind != Obj::Ref || !seen.insert(kidRef.num).second)
            continue;
        const Obj* kid = pdf.resolve(&kidRef);
        if (kid == nullptr || kid->kind != Obj::Dictionary)
            continue;
        const Obj* type = kid->get("Type");
        // A node with Kids counts as a branch even when its Type is missing or says something
        // else.
        const bool branch = (type != nullptr && type->isName("Pages")) || kid->get("Kids");
        if (!branch) {
            if (kidRef.num == target)
                return true;
            // Counts the pages before the target: for kids A, a branch with B and C, then D, the
            // target C is reached with counter at 2, its 0-based index.
            ++counter;
        } else if (pageIndex(pdf, kid, target, counter, depth + 1, seen)) {
            return true;
        }
    }
    return false;
}

// Turns a destination into a page index and a position. The value may be the array itself or a
// dictionary that holds it under D; the array is the page, the name of the fit, then the numbers
// of that fit.
std::optional<TNamedDestination> destination(PdfReader& pdf, const Obj* value) {
    value = pdf.resolve(value);
    if (value != nullptr && value->kind == Obj::Dictionary)
        value = pdf.resolve(value->get("D"));
    if (value == nullptr || value->kind != Obj::Array || value->items.size() < 2)
        return std::nullopt;
    TNamedDestination dest;
    const Obj& page = value->items[0];
    if (page.kind == Obj::Ref) {
        const Obj* root = pdf.root();
        const Obj* pages = root != nullptr ? pdf.resolve(root->get("Pages")) : nullptr;
        if (pages == nullptr || pages->kind != Obj::Dictionary)
            return std::nullopt;
        int counter = 0;
        std::set<int> seen;
        if (!pageIndex(pdf, pages, page.num, counter, 0, seen))
            return std::nullopt;
        dest.page = counter;
    } else if (page.isInt() && page.number >= 0) {
        dest.page = static_cast<int>(page.toInt());
    } else {
        return std::nullopt;
    }
    // An item that is missing or null gives no value, so that coordinate stays unset in the
    // result.
    auto number = [&](std::size_t i) -> std::optional<double> {
        if (i < value->items.size() && value->items[i].kind == Obj::Number)
            return value->items[i].number;
        return std::nullopt;
    };
    const Obj& fit = value->items[1];
    if (fit.isName("XYZ")) {
        dest.left = number(2);
        dest.top = number(3);
    } else if (fit.isName("FitH") || fit.isName("FitBH")) {
        dest.top = number(2);
    } else if (fit.isName("FitV") || fit.isName("FitBV")) {
        dest.left = number(2);
    } else if (fit.isName("FitR")) {
        // FitR lists left, bottom, right and top after its name, which puts left at item 2 and top
        // at item 5.
        dest.left = number(2);
        dest.top = number(5);
    }
    return dest;
}

} // namespace

// Starts a new reader on every call, so nothing is kept between lookups. The name is compared as
// bytes with keys that plainKey has reduced to Latin-1 where it can.
std::optional<TNamedDestination> FindNamedDestination(TByteSource& source, std::string_view name) {
    if (name.empty())
        return std::nullopt;
    PdfReader pdf(source);
    if (!pdf.load())
        return std::nullopt;
    const Obj* root = pdf.root();
    if (root == nullptr || root->kind != Obj::Dictionary)
        return std::nullopt;
    const std::string key(name);
    if (const Obj* names = pdf.resolve(root->get("Names"));
        names && names->kind == Obj::Dictionary) {
        std::set<const Obj*> seen;
        // A name found here whose destination cannot be read does not end the search: the
        // dictionary below is still tried.
        if (const Obj* found = lookupTree(pdf, names->get("Dests"), key, 0, seen))
            if (auto dest = destination(pdf, found))
                return dest;
    }
    // Documents may also keep destinations in a plain dictionary under the root, with the names as
    // its keys.
    if (const Obj* dests = pdf.resolve(root->get("Dests")); dests && dests->kind == Obj::Dictionary)
        if (const Obj* found = dests->get(key))
            return destination(pdf, found);
    return std::nullopt;
}

} // namespace docs
