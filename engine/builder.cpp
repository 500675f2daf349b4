/*
 * Collects the tables, records, blobs, index terms and document files of one disc in memory, then
 * writes them out as a SQLite database, a description file and the documents. The define and add
 * calls keep insertion numbers and record only the first error, which makes the final write
 * refuse. The write checks the whole input, works out each record's place in key order and
 * extracts the PDF texts. Only then does it store rows, because blocks, terms and blobs are all
 * addressed by those places. A table must be defined before its records are added, and a record
 * before its blobs and terms.
 */
#include "engine/builder.h"

#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/kordata.h"
#include "engine/pdftext.h"
#include "engine/recordblock.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "engine/termchunk.h"
#include "engine/textindex.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace kordata {
namespace {

// The text of the INFO.QZL file of a disc description (CR LF line ends).
std::string infoFileText(const DiscInfo& info) {
    std::string text;
    auto line = [&text](std::string_view key, std::string_view value) {
        text.append(key);
        text += '=';
        text.append(value);
        text += "\r\n";
    };
    text += "[Info32]\r\n";
    line("Name", info.name);
    line("Program", info.program);
    line("Addin", info.addin);
    line("Version", info.version);
    text += "\r\n[Info]\r\n";
    line("Disk", info.disk);
    line("Release", info.release);
    line("Date", std::to_string(info.date));
    line("IndexYear", std::to_string(info.indexYear));
    line("Flags", std::to_string(info.flags));
    return text;
}

// The bound is inclusive: a name of 31 bytes is accepted, one of 32 is refused. It holds for
// tables and indexes alike.
constexpr std::size_t MAX_NAME = 31;

// Records of one table, kept as the bytes they are stored with (head then text) in one
// arena, so that a large table costs little more than its data.
struct TableDef {
    std::string name;
    int id = 0;
    int recordSize = 0;
    int headSize = 0;
    std::vector<int> blobFields;
    // Each record takes exactly headSize bytes of head and then its text, without an ending zero.
    // A record's end is therefore known only from the start of the next one, or from the arena's
    // end for the last.
    std::string arena;
    std::vector<std::size_t> starts;     // record i is arena[starts[i], starts[i + 1])
    // Empty until sortTables runs. Everything that refers to a record by its insertion index
    // (postings, blobs) is turned into a stored position through this.
    std::vector<std::uint32_t> position; // insertion index -> place in key order (at write)

    std::size_t size() const { return starts.size(); }
    std::string_view stored(std::size_t i) const {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : arena.size();
        return std::string_view(arena).substr(starts[i], end - starts[i]);
    }
    // The cut at headSize works because addRecord pads a short head with zeros to its full size.
    std::string_view text(std::size_t i) const { return stored(i).substr(headSize); }
};

// The numbers are those of insertion: term is an index into IndexDef::terms, table into the
// builder's tables, record into that table. They become sorted ranks and positions only in
// writeIndex.
struct Posting {
    std::uint32_t term;
    std::uint32_t table;
    std::uint32_t record;
};

// termIds and terms are the two directions of one mapping: for each id i, termIds[terms[i]] == i.
// Both hold folded terms, and ids follow the order of first appearance, not the sorted order.
struct IndexDef {
    std::string name;
    std::string target;
    std::unordered_map<std::string, std::uint32_t> termIds;
    std::vector<std::string> terms;
    std::vector<Posting> postings;
};

// The record is named by its insertion index; its place in key order is looked up when the row is
// written.
struct BlobDef {
    std::uint32_t table;
    std::uint32_t record;
    int field;
    std::string bytes;
};

// Byte order of folded keys, then of the raw text, so that keys differing only in case still
// sort the same way on every run.
int compareKeys(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(plat::upperAscii(a[i]));
        auto y = static_cast<unsigned char>(plat::upperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Reached only when the folded texts are equal. For "ab" and "AB" the loop finds no difference
    // and the lengths agree, so the raw bytes decide and "AB" comes first, as 'A' is 0x41 and 'a'
    // is 0x61. The result may be any negative or positive number, so callers should test its sign
    // only.
    return a.compare(b);
}

std::string blobFieldList(const std::vector<int>& fields) {
    std::string text;
    for (int f : fields) {
        if (!text.empty())
            text += ',';
        text += std::to_string(f);
    }
    return text;
}

// A document name made safe for writing below the disc root: parts separated by '/', no
// empty, "." or ".." parts. None when the name cannot be written there.
std::optional<std::string> safeRelativePath(std::string_view name) {
    std::string path = plat::localName(name);
    if (path.empty() || path.front() == '/')
        return std::nullopt;
    std::size_t pos = 0;
    // The test is <= so that the part after a trailing slash is looked at too. For "A/" the second
    // round starts at 2, which equals the size, finds an empty part and refuses the name.
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        std::string_view part = std::string_view(path).substr(pos, end - pos);
        if (part.empty() || part == "." || part == ".." ||
            part.find('\0') != std::string_view::npos)
            return std::nullopt;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return path;
}

// A document file's entry in the full-text index, with its pages' text once extracted.
struct TextDocument {
    // Both pointers lead into the builder's files map, whose nodes stay where they are when others
    // are added. They hold as long as the map keeps the entry.
    const std::string* path = nullptr;
    const std::string* bytes = nullptr;
    DocumentText about;
    // Stays empty when the extraction gives no text; such a document is left out of the full-text
    // index.
    std::optional<PdfText> text;
};

// Extracts the text of the documents on several threads (the files are independent); the
// index is written from the results in the documents' order afterwards, so the threads
// change nothing of what is written.
} // namespace

// Keyed by the bytes' size and hash: the text of the same bytes is the same.
class DocumentTexts {
public:
    using Key = std::pair<std::size_t, std::size_t>;
    static Key keyOf(std::string_view bytes) {
        return {bytes.size(), std::hash<std::string_view>{}(bytes)};
    }
    // The return value tells whether the key is known, not whether there is text. A document that
    // gave no text is remembered as an empty optional, so true with an empty text means that it
    // need not be tried again.
    bool find(const Key& key, std::optional<PdfText>& text) {
        std::lock_guard lock(m_mutex);
        auto it = m_texts.find(key);
        if (it == m_texts.end())
            return false;
        text = it->second;
        return true;
    }
    void add(const Key& key, const std::optional<PdfText>& text) {
        std::lock_guard lock(m_mutex);
        // emplace keeps an entry that is already there, so when two threads have extracted the
        // same bytes the later result is dropped.
        m_texts.emplace(key, text);
    }

private:
    std::mutex m_mutex;
    std::map<Key, std::optional<PdfText>> m_texts;
};

// The class is complete only in this source file; other code can hold and pass on the pointer but
// not look inside. The shared_ptr made here carries the right deleter with it.
std::shared_ptr<DocumentTexts> makeDocumentTexts() {
    return std::make_shared<DocumentTexts>();
}

namespace {

void extractAll(std::vector<TextDocument>& documents, DocumentTexts* shared) {
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    // With 16 processors and 3 documents the result is 8, then 3. With no documents it is 0: no
    // thread is started, and the work done by the caller ends at once.
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    threads = std::min(threads, documents.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to exactly one thread, so a document's text is
        // written without a lock. Documents of very different sizes also spread themselves evenly
        // this way.
        for (std::size_t i = next++; i < documents.size(); i = next++) {
            TextDocument& d = documents[i];
            DocumentTexts::Key key = DocumentTexts::keyOf(*d.bytes);
            if (shared != nullptr && shared->find(key, d.text))
                continue;
            // The extraction runs outside the store's mutex, so threads wait for each other only
            // during a lookup or an insertion. Two threads that meet the same bytes at once may
            // both extract them, which costs time but gives the same text.
            d.text = extractPdfText(*d.bytes);
            if (shared != nullptr)
                shared->add(key, d.text);
        }
    };
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread does a share of the work itself. All threads
    // are joined before the return, since they use this function's locals by reference.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

} // namespace

// Decides by the first folder of the path, ignoring case. The first three tests are prefix tests
// because documentPath may add a language letter or a disc number to those folders: "SBG3\X.PDF"
// is a bulletin. WAVEPICT never gets a number and must match whole. A path without any separator
// is tested as if it were the folder.
int documentTextKind(std::string_view relativePath) {
    std::string folder =
        plat::upperAscii(relativePath.substr(0, relativePath.find_first_of("/\\")));
    if (folder.rfind("SB", 0) == 0)
        return SA_TEXT_BULLETIN;
    if (folder.rfind("PAGES", 0) == 0)
        return SA_TEXT_MANUAL;
    if (folder.rfind("SECONN", 0) == 0)
        return SA_TEXT_CONNECTIONS;
    if (folder == "WAVEPICT")
        return SA_TEXT_WAVEFORM;
    return SA_TEXT_OTHER;
}

// Disc 0 means a folder without a number. With disc 2, PAGES and key "123456789" give
// "PAGES2\1234567.89"; a key of up to seven characters still gets the dot, with nothing after it.
std::string documentPath(DocumentKind kind, std::string_view key, int disc, int language) {
    std::string number = disc != 0 ? std::to_string(disc) : "";
    auto split = [&](const char* folder) {
        // "%7.7s.%s": the first seven characters, right-aligned in seven, then the rest.
        std::string name(key.substr(0, 7));
        // name has at most seven characters here, so the count cannot go below zero. The key
        // "12345" gets two blanks in front.
        name.insert(0, 7 - name.size(), ' ');
        return std::string(folder) + number + "\\" + name + "." +
               std::string(key.size() > 7 ? key.substr(7) : "");
    };
    switch (kind) {
    case DocumentKind::BULLETIN: {
        const char letters[] = "EFGIS";
        // The language is an index into the letters, and a number outside 0 to 4 falls back to
        // 'E'. Language 2 on disc 3 with key "A1" gives "SBG3\A1.PDF".
        char letter = language >= 0 && language < 5 ? letters[language] : 'E';
        return std::string("SB") + letter + number + "\\" + std::string(key) + ".PDF";
    }
    case DocumentKind::PAGES:
        return split("PAGES");
    case DocumentKind::CONNECTIONS:
        return split("SECONN");
    // Disc and language play no part in this name.
    case DocumentKind::WAVEFORM:
        return "WAVEPICT\\" + std::string(key) + ".PDF";
    }
    return {};
}

// Holds the input as it was given. Only the positions inside the tables and textDocuments are
// worked out during a write, and both are rebuilt by each one.
struct DiscBuilder::Impl {
    DiscInfo info;
    std::vector<TableDef> tables;
    std::vector<IndexDef> indexes;
    std::vector<BlobDef> blobs;
    std::map<std::string, std::string> files;           // path -> bytes, in byte order of the path
    // Serves to find names that differ only in case; the value is the spelling given first, which
    // the error message shows.
    std::map<std::string, std::string> fileNamesFolded; // folded path -> path
    std::map<std::string, DocumentText> about;          // path -> what the index tells of it
    // Its entries point into files, so files must not lose entries while this is in use.
    std::vector<TextDocument> textDocuments;            // the PDF files, by path
    std::shared_ptr<DocumentTexts> texts;               // shared with other builders, or none
    std::string error;

    // Later messages are dropped because they are often consequences of the first. An error is
    // never cleared: once one is recorded, every write of this builder fails with it.
    void fail(std::string message) {
        if (error.empty())
            error = std::move(message);
    }

    // The number given back counts from 0 and is what RecordRef::table holds; the table's number
    // in the database is one higher. The pointer leads into a vector, so it does not outlive the
    // next defineTable.
    TableDef* findTable(std::string_view name, std::uint32_t* number = nullptr) {
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (plat::equalsNoCase(tables[i].name, name)) {
                if (number != nullptr)
                    *number = static_cast<std::uint32_t>(i);
                return &tables[i];
            }
        return nullptr;
    }
    IndexDef* findIndex(std::string_view name) {
        for (IndexDef& x : indexes)
            if (plat::equalsNoCase(x.name, name))
                return &x;
        return nullptr;
    }

    // Tables and indexes share one set of names, since both become rows of kordata_tables, whose
    // name column is UNIQUE.
    bool nameTaken(std::string_view name) { return findTable(name) || findIndex(name); }

    bool validate();
    void sortTables();
    bool writeDatabase(const std::string& path, std::string& message);
    bool writeIndex(sql::Connection& db, long long tno, const IndexDef& x, std::string& message);
    void extractTexts();
    bool writeTextIndex(sql::Connection& db);
};

DiscBuilder::DiscBuilder(DiscInfo info) : m_impl(new Impl) {
    m_impl->info = std::move(info);
}

// The builder owns the Impl through a plain pointer, and the destructor has to stand here, where
// the type is complete.
DiscBuilder::~DiscBuilder() {
    delete m_impl;
}

void DiscBuilder::defineTable(std::string_view engineName, int id, int recordSize, int headSize,
                              std::vector<int> blobFields) {
    std::string name(engineName);
    if (name.empty() || name.size() > MAX_NAME) {
        m_impl->fail("table name \"" + name + "\" is empty or longer than 31 characters");
        return;
    }
    if (m_impl->nameTaken(name)) {
        m_impl->fail("table \"" + name + "\" is defined twice");
        return;
    }
    // The head must be smaller than the record, because addRecord needs at least one byte beyond
    // it even for an empty text. Whether the id is unique is checked later, in validate.
    if (recordSize < 1 || recordSize > schema::MAX_RECORD_SIZE || headSize < 0 ||
        headSize >= recordSize) {
        m_impl->fail("table \"" + name + "\" has an impossible record or head size");
        return;
    }
    // addBlob looks fields up by binary search, so the list must be sorted. Repeated ids are
    // removed because validate would otherwise report the table as clashing with itself.
    std::sort(blobFields.begin(), blobFields.end());
    blobFields.erase(std::unique(blobFields.begin(), blobFields.end()), blobFields.end());
    TableDef def;
    def.name = std::move(name);
    def.id = id;
    def.recordSize = recordSize;
    def.headSize = headSize;
    def.blobFields = std::move(blobFields);
    m_impl->tables.push_back(std::move(def));
}

// The target is only noted here, so an index may be defined before its table. validate checks that
// the table exists.
void DiscBuilder::defineIndex(std::string_view indexName, std::string_view targetTable) {
    std::string name(indexName);
    if (name.empty() || name.size() > MAX_NAME) {
        m_impl->fail("index name \"" + name + "\" is empty or longer than 31 characters");
        return;
    }
    if (m_impl->nameTaken(name)) {
        m_impl->fail("index \"" + name + "\" is defined twice");
        return;
    }
    IndexDef def;
    def.name = std::move(name);
    def.target = std::string(targetTable);
    m_impl->indexes.push_back(std::move(def));
}

RecordRef DiscBuilder::addRecord(std::string_view table, std::span<const std::uint8_t> head,
                                 std::string_view text) {
    RecordRef invalid{RecordRef::INVALID, RecordRef::INVALID};
    std::uint32_t number = 0;
    TableDef* def = m_impl->findTable(table, &number);
    if (def == nullptr) {
        m_impl->fail("record for unknown table \"" + std::string(table) + "\"");
        return invalid;
    }
    // One byte more than the stored text is counted, for an ending zero that the arena does not
    // hold. With a record size of 40 and a head of 8 the text may have 31 bytes. A zero byte
    // within the text is refused for the same reason: it would end the text early for a reader
    // that relies on the ending zero.
    if (head.size() > static_cast<std::size_t>(def->headSize) ||
        static_cast<std::size_t>(def->headSize) + text.size() + 1 >
            static_cast<std::size_t>(def->recordSize) ||
        text.find('\0') != std::string_view::npos) {
        m_impl->fail("record of table \"" + def->name + "\" does not fit its " +
                     std::to_string(def->recordSize) +
                     " bytes: " + std::string(text.substr(0, 80)));
        return invalid;
    }
    if (def->size() >= static_cast<std::size_t>(schema::MAX_COUNT)) {
        m_impl->fail("table \"" + def->name + "\" has too many records");
        return invalid;
    }
    // The start is noted before anything is appended, so it is the arena's old size. The new
    // record's index is then size() - 1.
    def->starts.push_back(def->arena.size());
    def->arena.append(reinterpret_cast<const char*>(head.data()), head.size());
    // A head shorter than headSize is filled up with zeros, which keeps the text of every record
    // at the same offset.
    def->arena.append(static_cast<std::size_t>(def->headSize) - head.size(), '\0');
    def->arena.append(text);
    return RecordRef{number, static_cast<std::uint32_t>(def->size() - 1)};
}

void DiscBuilder::addBlob(RecordRef record, int fieldId, std::span<const std::uint8_t> bytes) {
    // addRecord returns an invalid reference after it has recorded an error, so nothing more needs
    // to be reported here. Callers can pass its result on without testing it.
    if (!record.valid())
        return;
    if (record.table >= m_impl->tables.size() ||
        record.index >= m_impl->tables[record.table].size()) {
        m_impl->fail("blob for a record this builder did not make");
        return;
    }
    const TableDef& def = m_impl->tables[record.table];
    if (!std::binary_search(def.blobFields.begin(), def.blobFields.end(), fieldId)) {
        m_impl->fail("table \"" + def.name + "\" has no blob field " + std::to_string(fieldId));
        return;
    }
    // The bytes are copied, so the caller's buffer need not outlive the call. A second blob for
    // the same record and field is accepted here and found by validate.
    m_impl->blobs.push_back(
        BlobDef{record.table, record.index, fieldId,
                std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
}

void DiscBuilder::addIndexTerm(std::string_view index, std::string_view term, RecordRef record) {
    if (!record.valid())
        return;
    IndexDef* def = m_impl->findIndex(index);
    if (def == nullptr) {
        m_impl->fail("term for unknown index \"" + std::string(index) + "\"");
        return;
    }
    if (record.table >= m_impl->tables.size() ||
        record.index >= m_impl->tables[record.table].size()) {
        m_impl->fail("term for a record this builder did not make");
        return;
    }
    if (term.find('\0') != std::string_view::npos) {
        m_impl->fail("term of index \"" + def->name + "\" holds a zero byte");
        return;
    }
    std::string folded = foldKey(term);
    // The id offered is the present number of terms, which is exactly the place where push_back
    // puts a new one. For a term already known, also in another case, nothing is inserted and the
    // old id is used.
    auto [it, added] =
        def->termIds.try_emplace(std::move(folded), static_cast<std::uint32_t>(def->terms.size()));
    if (added)
        def->terms.push_back(it->first);
    // The same term and record may be given repeatedly; writeIndex removes the doubles. That the
    // record belongs to the index's target table is checked in validate.
    def->postings.push_back(Posting{it->second, record.table, record.index});
}

void DiscBuilder::addFile(std::string_view relativePath, std::span<const std::uint8_t> bytes) {
    // The kind comes from the folder name, and there are no models or title, so the index falls
    // back to the title found in the PDF.
    addFile(relativePath, bytes, DocumentText{documentTextKind(relativePath), {}, {}});
}

void DiscBuilder::addFile(std::string_view relativePath, std::span<const std::uint8_t> bytes,
                          DocumentText about) {
    std::optional<std::string> path = safeRelativePath(relativePath);
    if (!path) {
        m_impl->fail("document name \"" + std::string(relativePath) +
                     "\" does not lie below the disc root");
        return;
    }
    std::string folded = foldKey(*path);
    // These are the names write itself uses in the disc root. Only the whole path counts, so a
    // file of the same name in a folder below is accepted.
    if (folded == "INFO.QZL" || folded == "KORDATA.DB") {
        m_impl->fail("document name \"" + *path + "\" is the name of a disc file");
        return;
    }
    auto [it, added] = m_impl->fileNamesFolded.try_emplace(folded, *path);
    if (!added) {
        m_impl->fail("document \"" + *path + "\" is given twice (as \"" + it->second + "\")");
        return;
    }
    // The kind must be a single bit. kind & (kind - 1) clears the lowest bit set: 4 & 3 is 0 and
    // passes, 6 & 5 leaves 4 and is refused.
    if ((about.kind & SA_TEXT_ALL) == 0 || (about.kind & (about.kind - 1)) != 0) {
        m_impl->fail("document \"" + *path + "\" has no kind or more than one");
        return;
    }
    m_impl->files.emplace(*path,
                          std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    m_impl->about.emplace(*path, std::move(about));
}

// Has an effect only when called before write, which does the extraction. With a null pointer the
// builder extracts every document itself.
void DiscBuilder::shareTexts(std::shared_ptr<DocumentTexts> texts) {
    m_impl->texts = std::move(texts);
}

void DiscBuilder::Impl::extractTexts() {
    // Without this, a second write by the same builder would list each document twice.
    textDocuments.clear();
    // The map's order makes the documents' numbers follow the byte order of their paths, whatever
    // the order of the addFile calls. A file shorter than five bytes simply compares unequal.
    // about.at cannot fail, as addFile fills both maps together.
    for (const auto& [path, bytes] : files)
        if (bytes.compare(0, 5, "%PDF-") == 0)
            textDocuments.push_back(TextDocument{&path, &bytes, about.at(path), std::nullopt});
    extractAll(textDocuments, texts.get());
}

// The full-text index: documents and pages numbered from 1 in the order of the files' names,
// then the index merged into one segment (the smallest and quickest form, and the same bytes
// from the same input).
bool DiscBuilder::Impl::writeTextIndex(sql::Connection& db) {
    // Runs inside the transaction that writeDatabase has opened and needs its kordata_meta table.
    // On false the caller takes the message from the connection.
    if (!db.exec("CREATE TABLE kordata_text_docs(doc INTEGER PRIMARY KEY, file TEXT NOT NULL,"
                 " kind INTEGER NOT NULL, title TEXT NOT NULL, pages INTEGER NOT NULL)") ||
        !db.exec("CREATE TABLE kordata_text_models(model TEXT NOT NULL, doc INTEGER NOT NULL,"
                 " PRIMARY KEY(model, doc)) WITHOUT ROWID") ||
        !db.exec(std::string("CREATE VIRTUAL TABLE kordata_text USING fts5(body, doc UNINDEXED,"
                             " page UNINDEXED, tokenize='") +
                 schema::TEXT_TOKENIZER + "')"))
        return false;
    sql::Statement insertDoc(db.handle(), "INSERT INTO kordata_text_docs VALUES(?,?,?,?,?)");
    sql::Statement insertModel(db.handle(), "INSERT INTO kordata_text_models VALUES(?,?)");
    sql::Statement insertPage(db.handle(),
                              "INSERT INTO kordata_text(rowid, body, doc, page) VALUES(?,?,?,?)");
    std::int64_t doc = 0, rows = 0;
    for (const TextDocument& d : textDocuments) {
        if (!d.text)
            continue;
        // Only documents with text are counted, so the numbers have no gaps: if the second of
        // three gives no text, the others become 1 and 2.
        ++doc;
        // The title given with the file wins over the one in the PDF. It is in code page 1252 and
        // is converted, while the PDF's title is stored as it comes from the extraction.
        std::string title = !d.about.title.empty() ? utf8FromCp1252(d.about.title) : d.text->title;
        if (!insertDoc.bind(1, doc)
                 .bindText(2, *d.path)
                 .bind(3, static_cast<std::int64_t>(d.about.kind))
                 .bindText(4, title)
                 .bind(5, static_cast<std::int64_t>(d.text->pages.size()))
                 .run())
            return false;
        std::vector<std::string> models;
        for (const std::string& m : d.about.models)
            models.push_back(foldKey(m));
        // Models that are equal after folding must be reduced to one, or the primary key (model,
        // doc) would refuse the second row and the build would fail.
        std::sort(models.begin(), models.end());
        models.erase(std::unique(models.begin(), models.end()), models.end());
        for (const std::string& m : models)
            if (!insertModel.bindText(1, m).bind(2, doc).run())
                return false;
        for (std::size_t page = 0; page < d.text->pages.size(); ++page) {
            const std::string& body = d.text->pages[page];
            // A page that is empty or holds only blanks gets no row but keeps its number. With a
            // blank second page, the rows name pages 1 and 3, while the document's page count
            // stays 3.
            if (body.find_first_not_of(' ') == std::string::npos)
                continue;
            if (!insertPage.bind(1, ++rows)
                     .bindText(2, body)
                     .bind(3, doc)
                     .bind(4, static_cast<std::int64_t>(page + 1))
                     .run())
                return false;
        }
    }
    sql::Statement meta(db.handle(), "INSERT INTO kordata_meta VALUES(?, ?)");
    // The 'optimize' command is FTS5's way to merge its segments, so it has to follow the last
    // page. text_pages is the number of rows, blank pages not counted.
    return db.exec("INSERT INTO kordata_text(kordata_text) VALUES('optimize')") &&
           meta.bindText(1, "text_version")
               .bindText(2, std::to_string(schema::TEXT_VERSION))
               .run() &&
           meta.bindText(1, "text_documents").bindText(2, std::to_string(doc)).run() &&
           meta.bindText(1, "text_pages").bindText(2, std::to_string(rows)).run();
}

bool DiscBuilder::Impl::validate() {
    std::map<int, std::string> ids; // table ids and blob field ids share the descriptor
    for (const TableDef& t : tables) {
        if (auto [it, added] = ids.emplace(t.id, t.name); !added) {
            fail("id " + std::to_string(t.id) + " of table \"" + t.name + "\" is used by \"" +
                 it->second + "\" too");
            return false;
        }
    }
    // A second pass, so that a blob field is compared with the ids of all tables, including those
    // defined after its own.
    for (const TableDef& t : tables)
        for (int f : t.blobFields)
            if (auto [it, added] = ids.emplace(f, t.name); !added) {
                fail("blob field " + std::to_string(f) + " of table \"" + t.name +
                     "\" is used by \"" + it->second + "\" too");
                return false;
            }
    for (const IndexDef& x : indexes) {
        std::uint32_t number = 0;
        if (findTable(x.target, &number) == nullptr) {
            fail("index \"" + x.name + "\" names unknown table \"" + x.target + "\"");
            return false;
        }
        // writeIndex looks up target.position by the record number alone. A record of another
        // table would silently stand for a wrong one or lie beyond the end, so it has to be
        // stopped here.
        for (const Posting& p : x.postings)
            if (p.table != number) {
                fail("a term of index \"" + x.name + "\" names a record of table \"" +
                     tables[p.table].name + "\", not of \"" + x.target + "\"");
                return false;
            }
    }
    // Sorting pointers leaves the blobs' bytes where they are and brings equal (table, field,
    // record) triples side by side, so comparing neighbours finds every double. The primary key of
    // kordata_blobs would refuse such a pair.
    std::vector<const BlobDef*> sorted;
    for (const BlobDef& b : blobs)
        sorted.push_back(&b);
    std::sort(sorted.begin(), sorted.end(), [](const BlobDef* a, const BlobDef* b) {
        return std::tie(a->table, a->field, a->record) < std::tie(b->table, b->field, b->record);
    });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->table == sorted[i - 1]->table && sorted[i]->field == sorted[i - 1]->field &&
            sorted[i]->record == sorted[i - 1]->record) {
            fail("a record of table \"" + tables[sorted[i]->table].name +
                 "\" has two blobs of field " + std::to_string(sorted[i]->field));
            return false;
        }
    return true;
}

void DiscBuilder::Impl::sortTables() {
    for (TableDef& t : tables) {
        std::vector<std::uint32_t> order(t.size());
        std::iota(order.begin(), order.end(), 0u);
        // Records with identical texts keep the order in which they were added, because the sort
        // is stable.
        std::stable_sort(order.begin(), order.end(), [&t](std::uint32_t a, std::uint32_t b) {
            return compareKeys(t.text(a), t.text(b)) < 0;
        });
        t.position.assign(t.size(), 0);
        // Turns the order around. For the texts "C", "A", "B" order is {1, 2, 0} and position
        // becomes {2, 0, 1}: record 0, "C", is stored last.
        for (std::uint32_t pos = 0; pos < order.size(); ++pos)
            t.position[order[pos]] = pos;
    }
}

// Needs validate and sortTables to have run: the target is taken without a null test, and its
// positions must be filled in. On failure it sets the message itself.
bool DiscBuilder::Impl::writeIndex(sql::Connection& db, long long tno, const IndexDef& x,
                                   std::string& message) {
    std::uint32_t targetNumber = 0;
    const TableDef& target = *findTable(x.target, &targetNumber);
    std::vector<std::uint32_t> termOrder(x.terms.size());
    std::iota(termOrder.begin(), termOrder.end(), 0u);
    std::sort(termOrder.begin(), termOrder.end(),
              [&x](std::uint32_t a, std::uint32_t b) { return x.terms[a] < x.terms[b]; });
    // rank is the inverse of termOrder: it gives a term's place in byte order from its id. With
    // the terms "M", "Z", "A" termOrder is {2, 0, 1} and rank is {1, 2, 0}.
    std::vector<std::uint32_t> rank(x.terms.size());
    for (std::uint32_t r = 0; r < termOrder.size(); ++r)
        rank[termOrder[r]] = r;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs; // (term rank, target position)
    pairs.reserve(x.postings.size());
    for (const Posting& p : x.postings)
        pairs.emplace_back(rank[p.term], target.position[p.record]);
    // Sorting by (rank, position) groups the postings by term in the order the terms are written,
    // with rising positions within each. Doubles become neighbours and are dropped.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::string name = schema::termTable(tno);
    if (!db.exec("CREATE TABLE " + name + "(cno INTEGER PRIMARY KEY, data BLOB NOT NULL)")) {
        message = db.lastError();
        return false;
    }
    sql::Statement insert(db.handle(), "INSERT INTO " + name + "(cno, data) VALUES(?,?)");
    long long cno = 0;
    TermChunkWriter chunk;
    RecordBlockWriter firsts; // the first term of each chunk, in chunk order
    auto flush = [&]() {
        if (chunk.count() == 0)
            return true;
        // The first term is taken before finish() closes the chunk. One entry in firsts for each
        // row keeps the n-th entry matched to the row with cno n, counting from 0.
        firsts.add(chunk.firstTerm());
        std::string data = chunk.finish();
        return insert.bind(1, cno++).bind(2, std::string_view(data)).run();
    };
    std::vector<std::uint32_t> positions;
    std::size_t p = 0;
    for (std::uint32_t r = 0; r < termOrder.size(); ++r) {
        positions.clear();
        // p only moves forward, so all terms are served in one pass over the pairs. Every term has
        // at least one posting, since addIndexTerm adds both together.
        while (p < pairs.size() && pairs[p].first == r)
            positions.push_back(pairs[p++].second);
        // A chunk stays within one page's row; a term that would take it past that starts the
        // next chunk.
        const std::string& term = x.terms[termOrder[r]];
        // The count is tested first so that a term too large for the limit by itself is still
        // written, alone in its chunk.
        if (chunk.count() > 0 && chunk.sizeWith(term, positions) > schema::ROW_LIMIT && !flush()) {
            message = db.lastError();
            return false;
        }
        chunk.add(term, positions);
    }
    // Writes the last chunk, which the loop leaves open. With no terms at all this does nothing,
    // and the index gets no row in kordata_chunks.
    if (!flush()) {
        message = db.lastError();
        return false;
    }
    if (firsts.count() > 0) {
        sql::Statement directory(db.handle(), "INSERT INTO kordata_chunks VALUES(?,?)");
        std::string data = firsts.finish();
        if (!directory.bind(1, static_cast<std::int64_t>(tno))
                 .bind(2, std::string_view(data))
                 .run()) {
            message = db.lastError();
            return false;
        }
    }
    return true;
}

bool DiscBuilder::Impl::writeDatabase(const std::string& path, std::string& message) {
    ::unlink(path.c_str());
    sql::Connection db;
    if (!db.create(path, message))
        return false;
    // Reads the connection's latest error, so it must be called before anything else is run on it.
    auto failed = [&]() {
        message = db.lastError();
        return false;
    };
    // The page size has to be set before the first table is created. Without a journal and without
    // syncing there is no way back after a failure; that is acceptable because the file is a
    // temporary one that write deletes. A negative cache size counts KiB, so this is 64 MiB. The
    // single transaction ends with the COMMIT at the very end.
    if (!db.exec("PRAGMA page_size=" + std::to_string(schema::PAGE_SIZE) +
                 "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536; BEGIN") ||
        !db.exec("CREATE TABLE kordata_meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID") ||
        !db.exec("CREATE TABLE kordata_tables(tno INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                 " kind INTEGER NOT NULL, id INTEGER NOT NULL, record_size INTEGER NOT NULL,"
                 " head_size INTEGER NOT NULL, target TEXT, count INTEGER NOT NULL,"
                 " blob_fields TEXT NOT NULL)") ||
        !db.exec("CREATE TABLE kordata_blobs(tno INTEGER, field INTEGER, pos INTEGER, data BLOB,"
                 " PRIMARY KEY(tno, field, pos))") ||
        !db.exec("CREATE TABLE kordata_chunks(tno INTEGER PRIMARY KEY, firsts BLOB NOT NULL)"))
        return failed();
    {
        sql::Statement meta(db.handle(), "INSERT INTO kordata_meta VALUES(?, ?)");
        std::string version = std::to_string(schema::FORMAT_VERSION);
        std::string prefix = std::to_string(schema::KEY_PREFIX);
        if (!meta.bindText(1, "format").bindText(2, schema::FORMAT_NAME).run() ||
            !meta.bindText(1, "version").bindText(2, version).run() ||
            !meta.bindText(1, "key_prefix").bindText(2, prefix).run())
            return failed();
    }
    sql::Statement catalogue(db.handle(), "INSERT INTO kordata_tables VALUES(?,?,?,?,?,?,?,?,?)");
    // Tables are numbered from 1 in the order of their definition, and the indexes follow: with 3
    // tables and 2 indexes, the indexes are 4 and 5. The blobs rely on a table's number being its
    // place plus one.
    long long tno = 0;
    for (const TableDef& t : tables) {
        ++tno;
        std::string fields = blobFieldList(t.blobFields);
        if (!catalogue.bind(1, tno)
                 .bindText(2, t.name)
                 .bind(3, static_cast<std::int64_t>(schema::TABLE))
                 .bind(4, static_cast<std::int64_t>(t.id))
                 .bind(5, static_cast<std::int64_t>(t.recordSize))
                 .bind(6, static_cast<std::int64_t>(t.headSize))
                 .bindText(7, "")
                 .bind(8, static_cast<std::int64_t>(t.size()))
                 .bindText(9, fields)
                 .run())
            return failed();
        std::string records = schema::recordTable(tno);
        std::string keys = schema::keyTable(tno);
        // The keys go to a temporary table of the same form first: SQLite copies a whole table
        // into an empty one of the same form page by page, filling each page, where inserts in
        // order leave an eighth of every page of a table without rowid empty. Full pages make
        // the keys' tree smaller, and a seek reads fewer pages of it. A key is text compared
        // byte by byte (its bytes as they are, never converted): SQLite compares a text key
        // with a shorter path than a blob.
        const std::string keyColumns =
            "(k TEXT NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY(k, pos)) WITHOUT ROWID";
        // One string defines both key tables, because the page-by-page copy needs them to have the
        // same form. The temporary table has a fixed name and is dropped at the end of each round,
        // so that the next table can create it again.
        if (!db.exec("CREATE TABLE " + records +
                     "(first INTEGER PRIMARY KEY, data BLOB NOT NULL)") ||
            !db.exec("CREATE TABLE " + keys + keyColumns) ||
            !db.exec("CREATE TEMP TABLE kordata_keys" + keyColumns))
            return failed();
        // Turns the positions back into the order of writing: {2, 0, 1} gives {1, 2, 0}, so record
        // 1 is written first.
        std::vector<std::uint32_t> order(t.size());
        for (std::uint32_t i = 0; i < t.size(); ++i)
            order[t.position[i]] = i;
        // Both in key order: the records in blocks by the position of their first, the keys
        // by (key, position).
        sql::Statement insertBlock(db.handle(), "INSERT INTO " + records + " VALUES(?,?)");
        sql::Statement insertKey(db.handle(), "INSERT INTO temp.kordata_keys VALUES(?,?)");
        RecordBlockWriter block;
        // Position of the first record in the open block, which becomes the row's key. A reader
        // finds position p in the row with the greatest key not above p.
        std::uint32_t first = 0;
        auto flush = [&]() {
            if (block.count() == 0)
                return true;
            std::string data = block.finish();
            return insertBlock.bind(1, static_cast<std::int64_t>(first))
                .bind(2, std::string_view(data))
                .run();
        };
        for (std::uint32_t pos = 0; pos < order.size(); ++pos) {
            std::string_view stored = t.stored(order[pos]);
            // If a block holds positions 0 to 4 and record 5 would pass the limit, the block is
            // stored as row 0 and the next one starts at 5. A record too large by itself still
            // gets a block of its own.
            if (block.count() > 0 && block.sizeWith(stored.size()) > schema::ROW_LIMIT) {
                if (!flush())
                    return failed();
                // Must follow the flush, which stores the old block under the old value.
                first = pos;
            }
            block.add(stored);
            // Only the beginning of the text goes into the key, so longer texts may share one. The
            // position, as the second part of the primary key, keeps their rows apart and in
            // order.
            std::string key = foldKey(t.text(order[pos]).substr(0, schema::KEY_PREFIX));
            if (!insertKey.bindText(1, key).bind(2, static_cast<std::int64_t>(pos)).run())
                return failed();
        }
        // Releases the statement on the temporary table before that table is dropped; SQLite
        // refuses to drop a table that a running statement still uses.
        insertKey = sql::Statement();
        if (!flush() || !db.exec("INSERT INTO main." + keys + " SELECT * FROM temp.kordata_keys") ||
            !db.exec("DROP TABLE temp.kordata_keys"))
            return failed();
    }
    for (const IndexDef& x : indexes) {
        ++tno;
        // Cannot be null here, as validate has found every target. The catalogue gets the table's
        // own spelling of the name, which may differ in case from the one given to defineIndex.
        const TableDef& target = *findTable(x.target);
        // An index has no id of its own, so 0 is stored, and its record and head sizes are those
        // of the target. Its count is the number of different terms, not of postings.
        if (!catalogue.bind(1, tno)
                 .bindText(2, x.name)
                 .bind(3, static_cast<std::int64_t>(schema::INDEX))
                 .bind(4, 0)
                 .bind(5, static_cast<std::int64_t>(target.recordSize))
                 .bind(6, static_cast<std::int64_t>(target.headSize))
                 .bindText(7, target.name)
                 .bind(8, static_cast<std::int64_t>(x.terms.size()))
                 .bindText(9, "")
                 .run())
            return failed();
        // writeIndex has already set the message, so failed() is not used here.
        if (!writeIndex(db, tno, x, message))
            return false;
    }
    std::vector<const BlobDef*> sorted;
    for (const BlobDef& b : blobs)
        sorted.push_back(&b);
    auto positionOf = [this](const BlobDef* b) { return tables[b->table].position[b->record]; };
    // This is the order of the primary key (tno, field, pos), so each row's key goes to the end of
    // the key's tree. It differs from the order in validate, which compares insertion indexes.
    std::sort(sorted.begin(), sorted.end(), [&](const BlobDef* a, const BlobDef* b) {
        return std::make_tuple(a->table, a->field, positionOf(a)) <
               std::make_tuple(b->table, b->field, positionOf(b));
    });
    sql::Statement insertBlob(db.handle(), "INSERT INTO kordata_blobs VALUES(?,?,?,?)");
    for (const BlobDef* b : sorted)
        if (!insertBlob.bind(1, static_cast<std::int64_t>(b->table) + 1)
                 .bind(2, static_cast<std::int64_t>(b->field))
                 .bind(3, static_cast<std::int64_t>(positionOf(b)))
                 .bind(4, std::string_view(b->bytes))
                 .run())
            return failed();
    if (!writeTextIndex(db) || !db.exec("COMMIT"))
        return failed();
    return true;
}

bool DiscBuilder::write(const std::string& directory, std::string& error) {
    Impl& m = *m_impl;
    // An error recorded while collecting ends the write before validate runs and before anything
    // on disc is touched.
    if (!m.error.empty() || !m.validate()) {
        error = m.error;
        return false;
    }
    if (!plat::makeDirectories(directory)) {
        error = "cannot create the directory " + directory;
        return false;
    }
    // Must come before writeDatabase, which reads the positions and the extracted texts.
    m.sortTables();
    m.extractTexts();

    // The database is written beside its final name and renamed over it when complete, so a
    // failed build never leaves a half-written KORDATA.DB.
    std::string finalPath = plat::joinPath(directory, "KORDATA.DB");
    std::string temporary = finalPath + ".building";
    std::string message;
    if (!m.writeDatabase(temporary, message)) {
        ::unlink(temporary.c_str());
        error = "cannot write " + finalPath + ": " + message;
        return false;
    }
    // The connection was closed when writeDatabase returned, so the file is complete here. Both
    // names lie in the same directory, so the rename stays within one file system and replaces an
    // older database in one step.
    if (std::rename(temporary.c_str(), finalPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        error = "cannot replace " + finalPath;
        return false;
    }
    // From here on the new database is already in place. A failure below reports an error but does
    // not take back what has been written.
    std::string infoPath = plat::joinPath(directory, "INFO.QZL");
    if (!plat::writeFileAtomically(infoPath, infoFileText(m.info))) {
        error = "cannot write " + infoPath;
        return false;
    }
    for (const auto& [relative, bytes] : m.files) {
        std::string path = plat::joinPath(directory, relative);
        // The folders of the document are created first, as relative may have several levels. Its
        // parts are separated by '/', which safeRelativePath has made sure of.
        std::size_t slash = path.find_last_of('/');
        if ((slash != std::string::npos && !plat::makeDirectories(path.substr(0, slash))) ||
            !plat::writeFileAtomically(path, bytes)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

} // namespace kordata
