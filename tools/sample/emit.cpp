// Writes the catalogue model as three disc directories through the data set builder:
// every table in its record layout, the search-index terms, and the document files in
// their folders. Global tables go on every disc; the model parts lists and photographs of
// a product go on the disc its category names.
#include "tools/sample/emit.h"

#include "engine/builder.h"
#include "engine/kordata.h"
#include "tools/sample/text.h"

#include <array>
#include <cstring>
#include <set>
#include <stdexcept>

namespace sample {

namespace {

using Head = std::vector<std::uint8_t>;

// Layout of one table. Size covers the whole record: the binary head, the text and one spare byte,
// so table "1" with size 137 and head 9 takes at most 127 bytes of text.
struct TableSpec {
    std::string name;
    int id, size, head;
    // Ids under which records of this table carry binary data. An id given to addBlob() for such a
    // record should be one listed here, such as 130 for table "15".
    std::vector<int> blobs;
};

// The layout is the same on every disc except for the last two rows, whose names and ids follow
// the disc number: disc 2 gets "102" with id 502, and "202" with id 402 and blob id 452. manuals()
// and productInfo() compute the same names again, so the formulas must change together.
std::vector<TableSpec> tablesOf(int disc) {
    const std::string d = std::to_string(disc - 1);
    return {
        {"1", 100, 137, 9, {}},
        {"2", 101, 65, 1, {}},
        {"3", 102, 64, 0, {}},
        {"4", 103, 1024, 0, {}},
        {"5", 104, 255, 0, {}},
        {"6", 105, 65, 1, {}},
        {"7", 106, 65, 1, {}},
        {"8", 107, 129, 1, {}},
        {"9", 108, 256, 1, {}},
        {"10", 109, 255, 0, {}},
        {"11", 110, 129, 1, {}},
        {"12", 111, 256, 1, {}},
        {"13", 112, 128, 0, {}},
        {"14", 113, 129, 1, {}},
        {"15", 114, 72, 8, {130}},
        {"17", 115, 513, 1, {}},
        {"18", 116, 255, 0, {}},
        {"19", 117, 64, 0, {}},
        {"20", 118, 512, 0, {}},
        {"21", 119, 1501, 1, {}},
        {"22", 120, 1000, 0, {}},
        {"23", 121, 64, 0, {}},
        {"24", 122, 66, 2, {}},
        {"25", 123, 66, 2, {}},
        {"26", 128, 72, 8, {129}},
        {"27", 124, 255, 0, {}},
        {"28", 125, 512, 0, {}},
        {"30", 127, 255, 0, {}},
        {"43", 131, 128, 0, {}},
        {"301", 201, 66, 2, {}},
        {"303", 203, 66, 2, {}},
        {"501", 300, 545, 33, {301, 302, 303, 304, 305}},
        {std::to_string(101 + disc - 1), 500 + disc, 256, 1, {}},
        {std::to_string(201 + disc - 1), 400 + disc, 74, 10, {450 + disc}},
    };
}

// Pairs of index name and the table its terms lead to. A record passed to term() must come from
// that table: index "42" is searched by bulletin reference but leads to product records in table
// "1".
const std::pair<const char*, const char*> INDEXES[] = {
    {"31", "14"}, {"32", "501"}, {"33", "501"},  {"34", "501"},  {"35", "501"},
    {"36", "12"}, {"37", "12"},  {"38", "12"},   {"39", "11"},   {"40", "1"},
    {"41", "1"},  {"42", "1"},   {"401", "501"}, {"403", "501"},
};

// Builds a zeroed head of the given size and sets the bits that are on. All flags land in byte 0,
// so bit numbers run from 0 to 7 and the size must be at least 1. Bits 0 and 1 both on give 0x03.
Head flagHead(int size, std::initializer_list<std::pair<int, bool>> flags) {
    Head h(static_cast<std::size_t>(size), 0);
    for (auto [n, on] : flags)
        if (on)
            h[0] = static_cast<std::uint8_t>(h[0] | (1u << n));
    return h;
}

// Stores the low 16 bits with the low byte first, so 0x0102 becomes 02 01. The head must reach at
// least to at + 1, as nothing here checks it.
void putU16(Head& h, std::size_t at, unsigned v) {
    h[at] = static_cast<std::uint8_t>(v & 0xFF);
    h[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Low byte first again: 1000 becomes E8 03 00 00. The value goes through an unsigned type so that
// the shifts work on a plain bit pattern for negative numbers too.
void putI32(Head& h, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

// Gives a view of the array's own memory, not a copy, so the array must stay alive and unchanged
// while the span is in use.
std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}
// Also a view into the string. The length leaves out the terminating zero.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Collects the content of one disc in its own builder and writes it at the end. The catalogue and
// the file map are held by reference, so both must outlive the object.
class Disc {
public:
    // Declares the tables and indexes up front, since the emit methods refer to them by name only.
    // info() is static and can therefore be called here while the members are still being set up.
    Disc(const Catalogue& c, const std::map<std::string, QByteArray>& files, int disc)
        : m_c(c), m_files(files), m_disc(disc), m_builder(info(disc)) {
        for (const TableSpec& t : tablesOf(disc)) {
            m_builder.defineTable(t.name, t.id, t.size, t.head, t.blobs);
            // Kept beside the builder's definition so that add() can check a record's length
            // itself.
            m_sizes[t.name] = {t.size, t.head};
        }
        for (auto [index, target] : INDEXES)
            m_builder.defineIndex(index, target);
    }

    static kordata::DiscInfo info(int disc) {
        kordata::DiscInfo i;
        i.name = "KORA";
        i.program = "TECORA.EXE";
        i.addin = "QZLKOR32.API";
        i.version = "2.2";
        i.disk = std::to_string(disc - 1); // disc numbers in INFO.QZL count from 0
        i.release = "2.1";
        i.date = 19991115;
        i.indexYear = 1999;
        i.flags = 0;
        return i;
    }

    // The way in for table records. An unknown table name makes at() throw, and so does the length
    // check below; writeDiscs() turns either into its error text. The returned reference is what
    // term() and addBlob() need to attach search terms or binary data to the record.
    kordata::RecordRef add(const std::string& table, const Head& head, const std::string& text) {
        const auto& [size, headSize] = m_sizes.at(table);
        // The text is measured against the declared head size even if the given head is shorter.
        // Table "2", with size 65 and head 1, accepts 63 bytes of text and rejects 64.
        if (static_cast<int>(head.size()) > headSize ||
            headSize + static_cast<int>(text.size()) + 1 > size)
            throw std::runtime_error("record does not fit table " + table + ": " + text);
        return m_builder.addRecord(table, head, text);
    }
    void term(const char* index, const std::string& term, kordata::RecordRef r) {
        m_builder.addIndexTerm(index, term, r);
    }
    // For documents with no title or models to give: the kind is worked out from the path, and the
    // other two fields stay empty.
    void file(const std::string& path, const std::string& key) {
        file(path, key, kordata::DocumentText{kordata::documentTextKind(path), {}, {}});
    }
    // A document with what the full-text index tells of it.
    void file(const std::string& path, const std::string& key, kordata::DocumentText about) {
        // A key with no file is skipped without an error. documents() counts on this for waveform
        // pictures and help files, which it adds without asking hasFile() first.
        auto it = m_files.find(key);
        if (it != m_files.end())
            m_builder.addFile(path, bytesOf(it->second), std::move(about));
    }
    // Lists the models of all products in the family, so a document shared by a family is tied to
    // each of them. With a null family the model list stays empty.
    kordata::DocumentText about(int kind, const std::string& title, const Family* family) const {
        kordata::DocumentText t{kind, title, {}};
        if (family != nullptr)
            for (int p : family->products)
                t.models.push_back(m_c.products[static_cast<std::size_t>(p)].model);
        return t;
    }
    bool hasFile(const std::string& key) const { return m_files.count(key) != 0; }
    bool write(const std::string& dir, std::string& error) { return m_builder.write(dir, error); }
    void shareTexts(std::shared_ptr<kordata::DocumentTexts> texts) {
        m_builder.shareTexts(std::move(texts));
    }

    void emitAll();

private:
    void products();
    void productInfo();
    void manuals();
    void parts();
    void service();
    void documents();

    const Catalogue& m_c;
    const std::map<std::string, QByteArray>& m_files;
    int m_disc;
    kordata::DiscBuilder m_builder;
    // Table name to record size and head size, filled by the constructor and read by add().
    std::map<std::string, std::pair<int, int>> m_sizes;
    // Model to its record in table "1". products() fills it and service() reads it to link
    // bulletins to products.
    std::map<std::string, kordata::RecordRef> m_productRef;
};

// Only English and German are supplied; the empty strings hold the places of the other three
// languages, so that the fields after them keep their positions. Callers pass the result as one
// argument of an outer joinFields().
std::string lang5(const std::string& en, const std::string& de) {
    // Fields k .. k+4: English, French, German, Italian, Spanish.
    return joinFields({en, "", de, "", ""});
}

// Writes categories and products with their dependent rows, then the code lists for destinations
// and specifications. Nothing here is filtered by disc, so each disc describes the full range.
void Disc::products() {
    for (const Category& cat : m_c.categories)
        add("2", Head{static_cast<std::uint8_t>(cat.disc)},
            joinFields({cat.key(), cat.description}));
    for (const Product& p : m_c.products) {
        const Category& cat = m_c.categories[static_cast<std::size_t>(p.category)];
        Head h(9, 0);
        // Sixteen flags are spread over nine bytes: flags 0 to 7 are bits of byte 0, while flags 8
        // to 15 take a whole byte each, in bytes 1 to 8. Flag 3 sets 0x08 in byte 0, and flag 9
        // sets byte 2 to 1.
        for (int n = 0; n < 16; ++n)
            if (p.hasFlag(n)) {
                if (n < 8)
                    h[0] = static_cast<std::uint8_t>(h[0] | (1u << n));
                else
                    h[static_cast<std::size_t>(n - 7)] = 1;
            }
        const auto r = add("1", h,
                           joinFields({p.model, cat.code, cat.sub, p.description, p.photo, p.date,
                                       p.connections}));
        // Must be stored before service() runs, which finds products by model alone.
        m_productRef[p.model] = r;
        term("40", wrappedTerm(p.model), r);
        term("41", cat.code, r);
        for (const std::string& d : p.destinations)
            add("3", {}, joinFields({p.model, d}));
        for (const Spec& s : p.specs)
            add("4", {},
                joinFields({p.key(), s.item, s.group, s.unit, s.value, s.upper, s.note, ""}));
        // The optional mark is bit 1 of the head; bit 0 stays clear. Systems below use the same
        // form in table "7".
        for (const Link& l : p.accessories)
            add("6", flagHead(1, {{1, l.optional}}),
                joinFields({p.model, l.destination, l.linked}));
        for (const Link& l : p.systems)
            add("7", flagHead(1, {{1, l.optional}}),
                joinFields({p.model, l.destination, l.linked}));
        // A family row is written only when the product has relatives. A product with no family
        // has a negative index, which has to be ruled out before the vector is accessed.
        if (p.family >= 0 && m_c.families[static_cast<std::size_t>(p.family)].products.size() > 1)
            add("19", {},
                joinFields({p.key(), m_c.families[static_cast<std::size_t>(p.family)].key}));
    }
    // Each destination needs a German text as well: a code absent from destinationsDe makes at()
    // throw and ends the run for this disc.
    for (const auto& [code, en] : m_c.destinations)
        add("18", {}, joinFields({code, lang5(en, m_c.destinationsDe.at(code))}));
    for (const auto& [code, text] : m_c.specDescriptions)
        add("5", {}, joinFields({code, lang5(text, {})}));
}

// Stores each photograph as a record with the picture as its blob, then lists the manuals. The
// photographs are limited to this disc, the manual list is not.
void Disc::productInfo() {
    // Photographs of the products on this disc.
    std::set<std::string> done;
    const std::string table = std::to_string(201 + m_disc - 1);
    for (const Product& p : m_c.products) {
        // The order of these tests matters. insert() comes last, so a photo is marked as done only
        // for a product of this disc; placed earlier, a product of another disc sharing the photo
        // could block it here.
        if (p.photo.empty() ||
            m_c.categories[static_cast<std::size_t>(p.category)].disc != m_disc ||
            !done.insert(p.photo).second)
            continue;
        auto it = m_files.find("PH:" + p.photo);
        if (it == m_files.end())
            continue;
        Head h(10, 0);
        // Bytes 4 to 7 of the head hold the picture's length in bytes and the rest stay zero. Pin
        // layouts and waveform pictures use the same place for theirs.
        putI32(h, 4, static_cast<std::int32_t>(it->second.size()));
        const auto r = add(table, h, p.photo);
        // The blob id has to match the one tablesOf() declares for this disc's photograph table,
        // such as 451 for disc 1.
        m_builder.addBlob(r, 450 + m_disc, bytesOf(it->second));
    }
    for (const Catalogue::Manual& m : m_c.manuals)
        add("8", Head{m.flags}, joinFields({m.key, m.title, m.ref, m.kind}));
}

// Contents entries and component positions are written for every volume on every disc. The parts
// list rows come after a disc check and go only where the family's category belongs.
void Disc::manuals() {
    const std::string plist = std::to_string(101 + m_disc - 1);
    for (const Family& f : m_c.families) {
        const int catDisc = m_c.categories[static_cast<std::size_t>(f.category)].disc;
        for (const Volume& v : f.volumes) {
            for (const TocEntry& e : v.toc) {
                // The display mode orders the entries of one page: header, entry, sub-entry.
                const char* mode = e.level == 1 ? "" : (e.level == 2 ? "a" : "e");
                add("9", Head{static_cast<std::uint8_t>(e.level)},
                    joinFields({v.ref, pageText(e.page), mode, e.section, e.title}));
            }
            for (const Component& k : v.components) {
                if (!k.located)
                    continue;
                // Writes one position of a component on one kind of drawing. Page 0 means that the
                // component has no place on that kind, so up to three rows result for each located
                // component.
                auto loc = [&](const char* kind, int page, const Box& b) {
                    if (page == 0)
                        return;
                    // The box is stored as two corners instead of a corner and a size: x 100, y
                    // 50, w 30, h 20 becomes 100, 50, 130, 70.
                    add("43", {},
                        joinFields({v.ref, k.ref, kind, std::to_string(page), std::to_string(b.x),
                                    std::to_string(b.y), std::to_string(b.x + b.w),
                                    std::to_string(b.y + b.h), "842", "595"}));
                };
                loc("BLK", k.blkPage, k.blk);
                loc("MCB", k.mcbPage, k.mcb);
                loc("CCT", k.cctPage, k.cct);
            }
            // Everything below this test belongs to the parts list. Work that should reach all
            // discs must stay above it.
            if (catDisc != m_disc || !f.partsList)
                continue;
            // The row number starts again for each volume and runs on from the components into the
            // exploded views, so a number occurs once within a volume.
            int seq = 0;
            auto row = [&](int page, const std::string& ref, const std::string& partNo,
                           const std::string& desc, const std::string& board,
                           const std::string& cat, const std::string& semi) {
                // Uses find() and not at(), so a part number outside the catalogue still gets its
                // row, only without the bulletin flag.
                const auto part = m_c.parts.find(partNo);
                const bool sb = part != m_c.parts.end() && part->second.bulletins;
                // Tested before seq is raised in the row below, so the flag falls on the rows
                // numbered 0004, 0011, 0018 and so on.
                const bool pm = (seq % 7) == 3;
                add(plist, flagHead(1, {{0, sb}, {1, pm}}),
                    joinFields({v.ref, pageText(page), format("%04d", ++seq), ref, partNo, desc,
                                board, cat, semi}));
            };
            for (const Component& k : v.components) {
                const std::string& b = v.boards[static_cast<std::size_t>(k.board)];
                row(k.listPage, k.ref, k.partNo, k.description, b, k.category, k.semicon);
            }
            for (const ExplodedView& view : v.views)
                for (std::size_t i = 0; i < view.parts.size(); ++i) {
                    // The board code depends on the part's position in its view, in a cycle of
                    // five: positions 0 to 4 give "000", "011", "12" and two empty codes, and
                    // position 6 gives "016". The cycle restarts with each view.
                    const ViewPart& p = view.parts[i];
                    // Board codes: "000" is shown, other three-digit numbers are not.
                    const std::string board = i % 5 == 0 ? "000"
                                              : i % 5 == 1
                                                  ? format("%03d", 10 + static_cast<int>(i))
                                              : i % 5 == 2 ? "12"
                                                           : "";
                    row(view.page, p.ref, p.partNo, p.description, board, p.category, {});
                }
        }
    }
}

// Writes the part code lists, the parts with their replacements, the key parts of each product,
// the semiconductors and the pin layouts. Search terms are attached right after each record, while
// its reference is at hand.
void Disc::parts() {
    for (const auto& [code, text] : m_c.partCategories)
        add("13", {}, joinFields({code, lang5(text, {})}));
    for (const auto& [code, text] : m_c.keyClasses)
        add("10", {}, joinFields({code, lang5(text, {})}));
    for (const auto& [number, p] : m_c.parts) {
        // A part's own record carries its number twice: first as the number looked up, then as the
        // number supplied. In the replacement records below the second one differs and bit 0 of
        // the head is set.
        const auto own = add("12", flagHead(1, {{1, p.bulletins}}),
                             joinFields({number, number, p.description, p.stock, p.price,
                                         p.category, p.semicon, ""}));
        term("36", wrappedTerm(number), own);
        term("37", wrappedTerm(p.category), own);
        term("38", descriptionTerm(p.description), own);
        for (const std::string& r : p.replacements) {
            // A replacement must itself be a catalogued part, otherwise at() throws.
            const Part& rp = m_c.parts.at(r);
            const auto rec = add("12", flagHead(1, {{0, true}, {1, p.bulletins}}),
                                 joinFields({number, r, rp.description, rp.stock, rp.price,
                                             rp.category, rp.semicon, ""}));
            // Filed under the original number, so a search for that number finds the part together
            // with its replacements. The category term comes from the replacement.
            term("36", wrappedTerm(number), rec);
            term("37", wrappedTerm(rp.category), rec);
        }
    }
    for (const Product& p : m_c.products)
        for (const std::string& number : p.keyParts) {
            const Part& part = m_c.parts.at(number);
            // Derived from the last digit of the number: 1, 5 and 9 turn the flag on. The number
            // must not be empty, as back() needs a character.
            const bool pm = (number.back() - '0') % 4 == 1;
            const auto r = add("11", flagHead(1, {{0, part.bulletins}, {1, pm}}),
                               joinFields({p.key(), number, m_c.keyClassOfPart.at(number),
                                           part.description, part.category == "ACC" ? "" : "MAIN",
                                           "", "", part.category, part.semicon}));
            term("39", wrappedTerm(number), r);
        }
    for (const auto& [type, s] : m_c.semiconductors) {
        // A replacement type gets no turn of its own, because it is written below together with
        // the type that names it in replacedBy.
        if (s.isReplacement)
            continue;
        // Writes one record that describes device x under the type given as key. The two differ
        // when a replacement is listed under the type it replaces.
        auto one = [&](const Semiconductor& x, bool replacement, const std::string& key,
                       const std::string& replPicture) {
            // A device counts as orderable only if it has a part number and that number is in the
            // parts catalogue.
            const bool orderable = !x.partNo.empty() && m_c.parts.count(x.partNo);
            const auto r =
                add("14", flagHead(1, {{0, replacement}, {1, x.bulletins}, {2, orderable}}),
                    joinFields({key, x.shown, x.picture, replPicture, x.partNo,
                                x.staticSensitive ? "ESD" : ""}));
            term("31", wrappedTerm(key), r);
            // The shown name gets a second term only if it differs from the key after compact();
            // otherwise the same record would be entered twice for one spelling.
            if (compact(x.shown) != compact(key))
                term("31", wrappedTerm(x.shown), r);
        };
        const Semiconductor* repl =
            s.replacedBy.empty() ? nullptr : &m_c.semiconductors.at(s.replacedBy);
        // The type's own record also carries its replacement's picture, or an empty field if there
        // is none.
        one(s, false, type, repl ? repl->picture : "");
        if (repl) {
            one(*repl, true, type, ""); // follows the record it replaces
            // Written a second time under its own name and without the replacement flag, so that
            // the replacement can also be looked up directly.
            one(*repl, false, repl->type, "");
        }
    }
    for (const std::string& key : m_c.pinLayouts) {
        auto it = m_files.find("PIN:" + key);
        if (it == m_files.end())
            continue;
        Head h(8, 0);
        putI32(h, 4, static_cast<std::int32_t>(it->second.size()));
        const auto r = add("15", h, key);
        m_builder.addBlob(r, 130, bytesOf(it->second));
    }
}

// Writes symptom codes, bulletins, flow charts and waveforms. It needs m_productRef filled by
// products(); with an empty map, index "42" would get no terms.
void Disc::service() {
    for (const SymptomCode& s : m_c.symptoms) {
        // The first byte plus 127 is the outline's level byte; codes below the groups can
        // be chosen (bit 7).
        const std::uint8_t head = s.level == 0 ? 0x81 : static_cast<std::uint8_t>(s.level + 1);
        // With level 0 the head is 0x81, and adding 127 gives 256, which wraps to 0 in a byte.
        // Level 1 gives 2 and then 0x81, which is bit 7 plus level 1; level 2 gives 3 and then
        // 0x82.
        add("17", Head{head}, joinFields({s.code, lang5(s.description, s.descriptionDe)}));
    }
    for (const Bulletin& b : m_c.bulletins) {
        // The 33 bytes are three leading bytes and five slots of six bytes, one for each language
        // in the order of lang5(). A text length sits at offset 4 of its slot: byte 7 for English
        // in slot 0, byte 19 for German in slot 2.
        Head h(33, 0);
        putU16(h, 0, static_cast<unsigned>(b.disc));
        h[2] = static_cast<std::uint8_t>(b.summary.empty() ? 0 : 0x02);
        const std::string stub = " ";
        // A stub is a single space and not an empty string, so the bulletin still gets a German
        // length of 1 and a German blob.
        const std::string& de = b.germanStub ? stub : b.bodyDe;
        putU16(h, 3 + 4, static_cast<unsigned>(b.body.size()));
        // Same condition as for the German blob below. The two must agree, or the head would give
        // a length for a text that is not there.
        if (!de.empty())
            putU16(h, 3 + 2 * 6 + 4, static_cast<unsigned>(de.size()));
        const auto r =
            add("501", h,
                joinFields({b.reference, b.symptom, b.date,
                            lang5(b.title, b.hasGerman ? b.titleDe : ""), b.summary, b.document}));
        // Blob ids follow the language order as well: 301 is English and 303 German.
        m_builder.addBlob(r, 301, bytesOf(b.body));
        if (!de.empty())
            m_builder.addBlob(r, 303, bytesOf(de));
        for (const std::string& m : b.models)
            term("32", wrappedTerm(m), r);
        term("33", wrappedTerm(b.reference), r);
        term("34", wrappedTerm(b.symptom), r);
        for (const std::string& p : b.parts)
            term("35", wrappedTerm(p), r);
        // The space keeps the last word of the title apart from the first word of the body.
        // English words go to index "401", German ones to "403".
        for (const std::string& w : wordTerms(b.title + " " + b.body))
            term("401", w, r);
        if (b.hasGerman)
            for (const std::string& w : wordTerms(b.titleDe + " " + b.bodyDe))
                term("403", w, r);
        // Links the bulletin's reference to the product records of its models. A model with no
        // product record is passed over here, though it can still be searched through index "32".
        for (const std::string& m : b.models) {
            auto it = m_productRef.find(m);
            if (it != m_productRef.end())
                term("42", wrappedTerm(b.reference), it->second);
        }
    }
    for (const FlowChart& ch : m_c.charts) {
        // One row for each product the chart applies to. The steps below are stored once and found
        // through the chart id.
        for (int p : ch.products)
            add("20", {},
                joinFields({m_c.products[static_cast<std::size_t>(p)].key(), ch.qualifier, ch.id,
                            lang5(ch.title, ch.titleDe)}));
        for (const FlowStep& s : ch.steps) {
            add("21", flagHead(1, {{0, s.final}, {1, s.waiting}}),
                joinFields({ch.id, format("%04d", s.number), lang5(s.description, {}),
                            lang5(s.comment, {})}));
            for (std::size_t o = 0; o < s.options.size(); ++o) {
                const FlowOption& opt = s.options[o];
                // Options are numbered from 1, so the first is "001". Chart id, step number and
                // option number together tie a row of table "23" to its option in table "22".
                const std::string optNo = format("%03d", static_cast<int>(o) + 1);
                add("22", {},
                    joinFields({ch.id, format("%04d", s.number), optNo, lang5(opt.text, {}),
                                lang5(opt.comment, {}), std::to_string(opt.next)}));
                // A zero docKind means that the option refers to no document. Otherwise the
                // character itself is written as a field of one letter.
                if (opt.docKind)
                    add("23", {},
                        joinFields({ch.id, format("%04d", s.number), optNo, opt.docName,
                                    std::to_string(opt.docPage), std::string(1, opt.docKind)}));
            }
        }
    }
    for (const auto& [code, texts] : m_c.waveModes)
        add("27", {}, joinFields({code, lang5(texts.first, texts.second)}));
    for (const Family& f : m_c.families) {
        // The waveforms are repeated for each product of the family and the count restarts each
        // time, so a given waveform has the same number under all of them.
        for (int p : f.products) {
            int seq = 0;
            for (const Waveform& w : f.waveforms)
                add("28", {},
                    joinFields({m_c.products[static_cast<std::size_t>(p)].key(),
                                format("%03d", ++seq), w.device, w.pin, w.mode, w.partNo, w.comment,
                                w.pinDescription, w.ground, w.description, w.picture,
                                lang5(w.section, w.sectionDe)}));
        }
        // The pictures are stored outside the product loop, so they are not repeated for each
        // product. Rows refer to them by picture name.
        for (const Waveform& w : f.waveforms) {
            auto it = m_files.find("WPNG:" + w.picture);
            if (it == m_files.end())
                continue;
            Head h(8, 0);
            putI32(h, 4, static_cast<std::int32_t>(it->second.size()));
            const auto r = add("26", h, w.picture);
            m_builder.addBlob(r, 129, bytesOf(it->second));
        }
    }
    for (const MiscDocument& m : m_c.misc)
        add("30", {}, joinFields({m.ref, m.title, m.subtitle}));
}

// Turns disc numbers, counted from 1, into a bit mask: discs 1 and 3 give 0x05. An empty list
// gives 0, and a repeated number changes nothing.
unsigned maskOf(const std::vector<int>& discs) {
    unsigned mask = 0;
    for (int d : discs)
        mask |= 1u << (d - 1);
    return mask;
}

// Each disc records where the documents are to be found, as a mask of discs, but receives only the
// files whose mask includes it. A disc can thus name a document that lies on another one.
void Disc::documents() {
    // The two-byte head is the disc mask and the text is the document's key.
    auto pagesRecord = [&](const char* table, const std::string& key, unsigned mask) {
        Head h(2, 0);
        putU16(h, 0, mask);
        add(table, h, key);
    };
    // Puts a dot after the seventh character, so "ABCDEFG12" becomes "ABCDEFG.12". A key shorter
    // than seven characters makes the second substr() throw.
    auto pagesName = [](const std::string& key) { return key.substr(0, 7) + "." + key.substr(7); };
    const std::string d = std::to_string(m_disc);
    const unsigned all = (1u << DISC_COUNT) - 1;
    // Shared by manuals, instructions, guides and miscellaneous documents. The first use of a key
    // decides its mask, title and models; later uses are ignored.
    std::set<std::string> done;
    auto pagesDoc = [&](const std::string& key, const std::string& fileKey, unsigned mask,
                        kordata::DocumentText text) {
        // The file is checked first, so a key without a file is neither recorded nor marked as
        // done.
        if (!hasFile(fileKey) || !done.insert(key).second)
            return;
        pagesRecord("24", key, mask);
        if (mask & (1u << (m_disc - 1)))
            file("PAGES" + d + "/" + pagesName(key), fileKey, std::move(text));
    };
    for (const Family& f : m_c.families) {
        for (const Volume& v : f.volumes)
            pagesDoc(v.ref, "SM:" + v.ref, maskOf(f.discs), about(SA_TEXT_MANUAL, v.title, &f));
        pagesDoc(f.instructions, "OI:" + f.instructions, maskOf(f.discs),
                 about(SA_TEXT_INSTRUCTIONS, "", &f));
    }
    for (const Catalogue::Manual& m : m_c.manuals)
        if (m.kind == "TECHNICAL GUIDE") {
            // The disc comes from the category whose code equals the first two characters of the
            // manual's key. If several match, the last one with a positive disc number counts;
            // with no match it stays 1.
            int disc = 1;
            for (const Category& cat : m_c.categories)
                if (cat.code == m.key.substr(0, 2) && cat.disc > 0)
                    disc = cat.disc;
            const Family* f =
                m.family >= 0 ? &m_c.families[static_cast<std::size_t>(m.family)] : nullptr;
            pagesDoc(m.ref, "TG:" + m.ref, 1u << (disc - 1), about(SA_TEXT_MANUAL, m.title, f));
        }
    for (const MiscDocument& m : m_c.misc)
        pagesDoc(m.ref, "MI:" + m.ref, all, about(SA_TEXT_INSTRUCTIONS, m.title, nullptr));

    std::set<std::string> conns;
    for (const Product& p : m_c.products) {
        // Products can share a connection diagram, so it is handled once, with the family of the
        // first product that names it.
        if (p.connections.empty() || !conns.insert(p.connections).second ||
            !hasFile("CN:" + p.connections))
            continue;
        const Family& f = m_c.families[static_cast<std::size_t>(p.family)];
        const unsigned mask = maskOf(f.discs);
        pagesRecord("25", p.connections, mask);
        if (mask & (1u << (m_disc - 1)))
            file("SECONN" + d + "/" + pagesName(p.connections), "CN:" + p.connections,
                 about(SA_TEXT_CONNECTIONS, "", &f));
    }
    for (const Bulletin& b : m_c.bulletins) {
        if (!b.hasDocument)
            continue;
        // A bulletin tied to no family goes on all discs, any other on its own disc alone: disc 3
        // gives 0x04.
        const unsigned mask = b.family < 0 ? all : (1u << (b.disc - 1));
        const std::string name = b.docName();
        if (hasFile("SB:" + name)) {
            pagesRecord("301", name, mask);
            if (mask & (1u << (m_disc - 1)))
                file("SBE" + d + "/" + name + ".PDF", "SB:" + name,
                     kordata::DocumentText{SA_TEXT_BULLETIN, b.title, b.models});
        }
        // Checked separately from the English file, so a bulletin can have either document or
        // both, each with its own table and folder.
        if (b.hasGerman && hasFile("SBG:" + name)) {
            pagesRecord("303", name, mask);
            if (mask & (1u << (m_disc - 1)))
                file("SBG" + d + "/" + name + ".PDF", "SBG:" + name,
                     kordata::DocumentText{SA_TEXT_BULLETIN, b.titleDe, b.models});
        }
    }
    // No mask applies here: waveform documents go on every disc. They are separate files from the
    // pictures that service() stores as blobs.
    for (const Family& f : m_c.families)
        for (const Waveform& w : f.waveforms)
            file("WAVEPICT/" + w.picture + ".PDF", "WP:" + w.picture,
                 about(SA_TEXT_WAVEFORM, "", &f));
    file("HELP/tecoraE.PDF", "HELP:tecora");
    file("HELP/miscinfE.PDF", "HELP:miscinf");
}

// products() must come before service(), which reads the product references it leaves behind.
void Disc::emitAll() {
    products();
    productInfo();
    manuals();
    parts();
    service();
    documents();
}

} // namespace

// Builds the discs one after another, each with a fresh Disc, and stops at the first failure with
// false and a message in error. Discs finished before that stay written.
bool writeDiscs(const Catalogue& c, const std::map<std::string, QByteArray>& files,
                const std::string& outDir, std::string& error) {
    // The waveform pictures and the documents of every disc are read once for all three.
    std::shared_ptr<kordata::DocumentTexts> texts = kordata::makeDocumentTexts();
    for (int disc = 1; disc <= DISC_COUNT; ++disc) {
        Disc d(c, files, disc);
        d.shareTexts(texts);
        try {
            d.emitAll();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        // Comes after emitAll() has succeeded, so a record that does not fit is reported before
        // write() is called for that disc. Here write() itself supplies the error text.
        if (!d.write(outDir + "/disc" + std::to_string(disc), error))
            return false;
    }
    return true;
}

} // namespace sample
