// Document references: the key of a PDF document on the discs, and for its kind which table
// tells the discs it is on, how its file is named relative to a disc's root, and how the
// viewer treats it. A small value object; the data manager turns it into a full file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TDatabase;
class TableDoc;

// The letters of the document languages by language index 0-4.
inline constexpr char LANGUAGE_LETTERS[] = "EFGIS";
// The letter of language (an index outside 0-4 gives 'E').
char LanguageLetter(int language);

class TDocRef {
public:
    explicit TDocRef(std::string_view key);
    virtual ~TDocRef() = default;

    // The file's name relative to a disc's root, with '\' between folder and file.
    virtual std::string RelativePath(int disc, int language) const = 0;
    // The discs the document is on: bit d = disc d + 1; 0 = not in the table; -1 = any disc.
    virtual int16_t DiscMask(TDatabase& database) const = 0;
    // The kind under which notes made while viewing the document are filed; 0 for none.
    virtual char AnnotationType() const { return 0; }
    virtual bool HasTableOfContents() const { return false; }
    // True only for connection documents.
    virtual bool IsConnection() const { return false; }
    virtual bool AllowsComponentSearch() const { return false; }

    const char* Key() const { return m_key; }

protected:
    // The disc mask of the document's record in table: SeekExact on the key.
    int16_t MaskFromTable(TableDoc& table) const;

    char m_key[12];
};

// A service bulletin: SB<letter><disc>\<key>.PDF.
class TDocRefSb : public TDocRef {
public:
    using TDocRef::TDocRef;
    std::string RelativePath(int disc, int language) const override;
    int16_t DiscMask(TDatabase& database) const override;
    char AnnotationType() const override { return '0'; }
};

// A manual page document: PAGES<disc>\<7-character name>.<extension>.
class TDocRefPages : public TDocRef {
public:
    using TDocRef::TDocRef;
    std::string RelativePath(int disc, int language) const override;
    int16_t DiscMask(TDatabase& database) const override;
    char AnnotationType() const override { return '6'; }
    bool HasTableOfContents() const override { return true; }
    bool AllowsComponentSearch() const override { return true; }
};

// A connection document: SECONN<disc>\<7-character name>.<extension>.
class TDocRefSeconn : public TDocRef {
public:
    using TDocRef::TDocRef;
    std::string RelativePath(int disc, int language) const override;
    int16_t DiscMask(TDatabase& database) const override;
    char AnnotationType() const override { return '9'; }
    bool IsConnection() const override { return true; }
};

// A waveform picture: WAVEPICT\<name>.PDF, on whatever disc is current. Picture names run to
// 15 characters, longer than the key the other kinds keep, so the file is named from the whole
// name (a cut name would be another waveform's file).
class TDocRefWavepict : public TDocRef {
public:
    explicit TDocRefWavepict(std::string_view name);
    std::string RelativePath(int disc, int language) const override;
    int16_t DiscMask(TDatabase& database) const override;

private:
    char m_name[16];
};
