// The rules of the "Find in documents" page, without widgets: the query as it is sent, the
// word the viewer finds when a hit is opened, the hits grouped by document for the list, the
// marked words of a snippet, the kinds a choice of the kind box stands for, and the reference
// of a hit's document. Text is CP-1252; pure functions.
#pragma once

#include "data/docref.h"
#include "engine/kordata.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textsearch {

// The most hits one search shows.
inline constexpr int MAX_HITS = 200;

// The query as typed without its outer blanks, blanks inside it one space; empty when it
// holds nothing to look for (only blanks, quotes and stars).
std::string NormaliseQuery(std::string_view typed);

// What the viewer finds in the document of a hit: the query's first phrase, or its first
// word, without quotes and star; empty for none.
std::string FindTextOf(std::string_view query);

// A row of the result list: a document (its title, or its file name when it has none), or one
// of its pages found, under it. hit is the hit's index in the search's hits; for a document
// row, that of its best page.
struct Row {
    bool document = false;
    std::size_t hit = 0;
};

// The hits grouped by document (disc and file): the documents in the order of their best
// page, the pages of each in the order found (best first).
std::vector<Row> GroupHits(const std::vector<SA_TEXTHIT>& hits);

// The texts of a snippet, with whether the engine marked each as a word found. A mark that is
// not closed marks to the end.
struct Span {
    std::string text;
    bool marked = false;
};
std::vector<Span> SnippetSpans(std::string_view snippet);
// The snippet without its marks.
std::string PlainSnippet(std::string_view snippet);

// The kinds (SA_TEXT_ bits) of the kind box's choice: 0 every kind, then bulletins, manuals,
// connection documents, instructions, waveforms, other documents.
inline constexpr int KIND_CHOICES = 7;
int KindMaskOfChoice(int choice);

// What a hit's document is for a document reference: the key its kind names it by (the file
// name without the folder: bulletins and waveform pictures without ".PDF", page and
// connection documents without the dot after their seven-character name), and the kind under
// which notes made while it is viewed are filed ('0' bulletins, '6' manuals, '9' connection
// documents, none for the others).
std::string DocumentKey(int kind, std::string_view file);
char AnnotationKindOf(int kind);

// The document row's text: the title, or the file's name without its folder.
std::string DocumentLabel(const SA_TEXTHIT& hit);

// The document of a hit as a reference the data manager turns into a file name: on the
// hit's disc, at the hit's file (the disc and language given are not used).
class TDocRefTextHit : public TDocRef {
public:
    explicit TDocRefTextHit(const SA_TEXTHIT& hit);
    std::string RelativePath(int disc, int language) const override;
    int16_t DiscMask(TDatabase& database) const override;
    char AnnotationType() const override { return m_annotation; }
    bool IsConnection() const override { return m_kind == SA_TEXT_CONNECTIONS; }

private:
    std::string m_file;
    int m_disc;
    int m_kind;
    char m_annotation;
};

} // namespace textsearch
