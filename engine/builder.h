// The data set builder: takes the records of a disc (fixed layouts: a binary head and a text of
// tab-separated fields), their blobs, the search-index terms and the document files, and
// writes a disc directory the engine reads: INFO.QZL, KORDATA.DB and the document folders.
// Tables are sorted into key order (the record text, ASCII case ignored) when written, so
// records may be added in any order. Output is deterministic: the same input gives the same
// bytes. Not thread-safe; one builder per disc.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

// What INFO.QZL says of the disc.
struct DiscInfo {
    std::string name = "KORA";   // [Info32] Name: the application the disc belongs to
    std::string program;         // [Info32] Program
    std::string addin;           // [Info32] Addin
    std::string version = "2.2"; // [Info32] Version
    std::string disk = "1";      // [Info] Disk: the disc's number counted from 0 ("0" or "A" is
                                 // the first disc of the set), then further numbers, by ","
    std::string release = "2.1"; // [Info] Release
    int date = 0;                // [Info] Date
    int indexYear = 0;           // [Info] IndexYear
    int flags = 0;               // [Info] Flags
};

// A record added to the builder; it names the record for its blobs and index terms.
// A failed add gives a reference that is not valid(); blobs and terms given for it are
// ignored, and write() reports the failure.
struct RecordRef {
    static constexpr std::uint32_t INVALID = 0xFFFFFFFF;
    std::uint32_t table = 0;
    std::uint32_t index = 0; // insertion order within the table
    bool valid() const { return table != INVALID; }
};

// The name of a document file relative to a disc's root, as the program derives it from the
// document's key: bulletins "SB<letter><disc>\<key>.PDF", manual pages "PAGES<disc>\" and
// connection documents "SECONN<disc>\" + the key's first 7 characters + "." + the rest,
// waveform pictures "WAVEPICT\<key>.PDF". disc counts from 1 (0: the folder without a
// number); language 0-4 picks the letter of "EFGIS".
enum class DocumentKind { BULLETIN, PAGES, CONNECTIONS, WAVEFORM };
std::string documentPath(DocumentKind kind, std::string_view key, int disc, int language = 0);

// What the full-text index tells of a document file: its kind (one SA_TEXT_ bit of
// kordata.h), its title (CP-1252; empty: the title the PDF file gives, if any) and the models
// it is for (none: it is for no model in particular, and a search for a model leaves it out).
struct DocumentText {
    int kind = 0;
    std::string title;
    std::vector<std::string> models;
};

// The kind a document file's folder gives it: SB... bulletins, PAGES... page documents,
// SECONN... connection documents, WAVEPICT waveform pictures, anything else other.
int documentTextKind(std::string_view relativePath);

// The text of the PDF files builders have read, by the files' bytes, so that the builders of
// the discs of one set read a document that several discs hold once. Thread-safe; share it
// among the builders with DiscBuilder::shareTexts.
class DocumentTexts;
std::shared_ptr<DocumentTexts> makeDocumentTexts();

class DiscBuilder {
public:
    explicit DiscBuilder(DiscInfo info);
    ~DiscBuilder();
    DiscBuilder(const DiscBuilder&) = delete;
    DiscBuilder& operator=(const DiscBuilder&) = delete;

    // A table of records of recordSize bytes whose first headSize bytes are binary.
    // blobFields lists the field ids whose blobs the table's records may carry (picture
    // fields, bulletin texts). engineName is what SA_NewStep names; id the table id used in
    // field descriptors.
    void defineTable(std::string_view engineName, int id, int recordSize, int headSize,
                     std::vector<int> blobFields = {});

    // A search index over a table: terms pointing at records of targetTable.
    void defineIndex(std::string_view indexName, std::string_view targetTable);

    // A record: head (at most headSize bytes, zero-filled) and text (its fields joined with
    // tabs; head + text + terminator must fit the record size, else the add fails).
    RecordRef addRecord(std::string_view table, std::span<const std::uint8_t> head,
                        std::string_view text);
    RecordRef addRecord(std::string_view table, std::string_view text) {
        return addRecord(table, {}, text);
    }

    void addBlob(RecordRef record, int fieldId, std::span<const std::uint8_t> bytes);

    // A term of an index that selects record (a record of the index's target table).
    void addIndexTerm(std::string_view index, std::string_view term, RecordRef record);

    // A document file at a relative name (folders separated by '/' or '\'). The text of
    // every page of a file that is a PDF goes into the disc's full-text index, in the order of
    // the files' names; a file that cannot be read as one is left out of it. Without about,
    // the file's kind is its folder's (documentTextKind).
    void addFile(std::string_view relativePath, std::span<const std::uint8_t> bytes);
    void addFile(std::string_view relativePath, std::span<const std::uint8_t> bytes,
                 DocumentText about);

    // Reads the text of its documents through texts (what another builder read is taken from
    // there, what this one reads is put there).
    void shareTexts(std::shared_ptr<DocumentTexts> texts);

    // Writes the disc into directory (created when missing; an existing KORDATA.DB is
    // replaced). False with a message in error when anything could not be written or a
    // record did not fit.
    bool write(const std::string& directory, std::string& error);

private:
    struct Impl;
    Impl* m_impl;
};

} // namespace kordata
