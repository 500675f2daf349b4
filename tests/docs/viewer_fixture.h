// What the viewer's tests share: PDF files drawn for the test (words at known places, in
// points from the top left), PDF files written object by object (for named destinations, with
// classic or compressed cross-references), a viewer directory of the test's own
// ($XDG_DATA_HOME), the message boxes answered and recorded by their string numbers, a path
// source with or without a disc, and waiting until a view has rendered and searched.
#pragma once

#include "data/datamgr.h"
#include "docs/pdfview.h"
#include "support/tempdir.h"

#include <QByteArray>
#include <QRectF>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace docs_test {

// A word drawn on a page of a test PDF.
struct Word {
    int page = 0;
    std::string text;
    QPointF at; // top left of the text, points
    double size = 12;
};

// A PDF of A4 pages (landscape pages are listed), with the words drawn in Liberation Sans.
QByteArray DrawPdf(int pages, const std::vector<Word>& words,
                   const std::vector<int>& landscape = {});

// One object of a hand-written PDF: its number and its text ("<< ... >>", or a stream with its
// dictionary and data).
struct PdfObject {
    int num = 0;
    std::string body;
    std::string stream; // set for a stream object: body is its dictionary without /Length
};
// The file: classic cross-reference table, or (compressed) the objects that are not streams in
// one Flate object stream and a cross-reference stream with the PNG Up predictor. Root is the
// catalogue's number.
std::string WritePdf(const std::vector<PdfObject>& objects, int root, bool compressed);

// Three pages with named destinations: "alpha" -> page 2 at top 700 (name tree), "gamma" ->
// page 3 (name tree, a dictionary with /D), "beta" -> page 1 at top 500 (the catalogue's
// /Dests). Page 3 is landscape.
std::string PdfWithDestinations(bool compressed);

bool WriteFile(const std::string& path, const QByteArray& bytes);

// A service manual of the sample catalogue (its largest volume at a small scale), drawn by the
// catalogue's generator once per test program, with a component that the location table places
// on a circuit diagram.
struct SampleManual {
    std::string path;
    int pages = 0;
    int cctPage = 0; // 1-based, as the location table gives it
    std::string ref;
    QRectF box;           // where its reference stands, points from the top left
    std::string location; // the six values as the location table holds them
    std::string word;     // a word on the manual's pages, and how many times it is there
    int wordCount = 0;
};
const SampleManual& Manual();

// Message boxes answered with OK (Yes for questions), recorded as string numbers of the
// viewer's messages (0 for any other text).
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    std::vector<unsigned> ids;
    std::vector<unsigned> types;
};

// Any message box from now on fails the test (and is answered with OK).
void FailOnMessages();

class FakePathSource : public TPathMonikerAbstract {
public:
    explicit FakePathSource(std::string root) : m_root(std::move(root)) {}
    bool GetPath(char* buffer, std::size_t maximum) override;
    int calls = 0;

private:
    std::string m_root; // empty: no disc
};

// A fresh $XDG_DATA_HOME for the test; the viewer is stopped before and after.
class ViewerHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string ViewerDir() const { return m_data.path() + "/tecora/reader/"; }
    // Launches the viewer with a disc; the test fails when it does not start.
    void StartViewer();
    std::string File(const std::string& name) const { return m_files.file(name); }

    testing_support::TempDir m_data;
    testing_support::TempDir m_files;
    std::string m_oldData;
};

// Processes events until the view has rendered what it shows and ended its search (at most a
// few seconds).
void WaitIdle(docs::TPdfView& view);
// The view's viewport as the user sees it now.
QImage Snapshot(docs::TPdfView& view);

} // namespace docs_test
