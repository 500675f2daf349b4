// Named destinations read from the PDF file itself: both ways a file can name them, through
// classic and compressed cross-references, and files that are damaged, cut short or built to
// send a reader round in circles.
#include "viewer_fixture.h"

#include "docs/pdfdoc.h"
#include "docs/pdfnames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace docs_test;

// Holds its own copy of the bytes, so the same PDF text can be given to the name reader and to the
// PDF library without a file on disk.
class MemorySource : public docs::TByteSource {
public:
    explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    // Returns -1 for a negative offset or count, 0 at or past the end, and otherwise the number of
    // bytes copied, which may be fewer than asked: with 10 bytes, a read of 5 at offset 8 gives 2.
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t n) override {
        if (offset < 0 || n < 0)
            return -1;
        if (offset >= Size())
            return 0;
        // The offset is below Size() by now, so the difference is at least 1 and the copy stays
        // inside the string.
        n = std::min(n, Size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string m_bytes;
};

std::optional<docs::TNamedDestination> find(const std::string& pdf, const char* name) {
    MemorySource source(pdf);
    return docs::FindNamedDestination(source, name);
}

TEST(NamedDestinations, AreFoundInTheNameTreeAndInTheCatalogue) {
    struct Case {
        const char* name;
        int page; // -1: none
        // Compared as optionals, so a coordinate the destination leaves open must come back empty,
        // not as 0: beta has a top of 500 and no left.
        std::optional<double> left, top;
    } cases[] = {
        {"alpha", 1, 36, 700},   // name tree, /XYZ
        {"gamma", 2, {}, {}},    // name tree, a dictionary with /D and /Fit
        {"delta", 0, {}, {}},    // name tree, a key written as UTF-16
        {"beta", 0, {}, 500},    // the catalogue's /Dests, /FitH
        {"Alpha", -1, {}, {}},   // names are compared exactly
        {"epsilon", -1, {}, {}}, // between the limits of a leaf, not in it
        {"", -1, {}, {}},
    };
    for (bool compressed : {false, true}) {
        const std::string pdf = PdfWithDestinations(compressed);
        // The PDF library opens the very same file: it is a real PDF, not only to our reader.
        auto doc = docs::TPdfDocument::Open(std::make_unique<MemorySource>(pdf));
        ASSERT_NE(doc, nullptr) << (compressed ? "compressed" : "classic");
        EXPECT_EQ(doc->PageCount(), 3);
        EXPECT_EQ(doc->PageSize(2), QSizeF(842, 595));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? " (compressed)" : " (classic)"));
            const auto dest = find(pdf, c.name);
            if (c.page < 0) {
                EXPECT_FALSE(dest);
                continue;
            }
            ASSERT_TRUE(dest);
            EXPECT_EQ(dest->page, c.page);
            EXPECT_EQ(dest->left, c.left);
            EXPECT_EQ(dest->top, c.top);
        }
    }
}

TEST(NamedDestinations, ADamagedFileGivesNoneAndNeverHangs) {
    for (bool compressed : {false, true}) {
        const std::string pdf = PdfWithDestinations(compressed);
        // Cut short anywhere.
        for (std::size_t cut = 0; cut < pdf.size();
             cut += std::max<std::size_t>(1, pdf.size() / 97)) {
            const auto dest = find(pdf.substr(0, cut), "alpha");
            // A shortened file may still hold enough to answer, so finding nothing is allowed but
            // a wrong page is not.
            if (dest) {
                EXPECT_EQ(dest->page, 1) << "cut at " << cut;
            }
        }
        // Bytes changed at random: any answer is one of the file's pages, or none.
        std::mt19937 random(compressed ? 7 : 11);
        // The seeds are fixed, so a failing round comes back on every run.
        for (int round = 0; round < 400; ++round) {
            std::string damaged = pdf;
            // Changes 1 to 8 bytes of a fresh copy: round 0 changes one, round 7 eight, round 8
            // one again.
            for (int k = 0; k < 1 + round % 8; ++k)
                damaged[random() % damaged.size()] = static_cast<char>(random());
            const auto dest = find(damaged, round % 2 ? "alpha" : "gamma");
            if (dest) {
                // Only the range is checked, since a changed byte may turn the reference into one
                // to another page that exists.
                EXPECT_GE(dest->page, 0);
                EXPECT_LT(dest->page, 3);
            }
        }
    }
}

TEST(NamedDestinations, CirclesOfReferencesEndTheWalk) {
    // Also closes the page's dictionary, which is why the entries that use it have no closing
    // brackets of their own.
    const std::string page = "/MediaBox [0 0 595 842] >>";
    // Stopping at a circle is not enough; the walk must go on past it. In the first case node 3
    // lists itself, then 5, which leads back to 3, then 7, which holds alpha. In the third the
    // page tree lists itself, then objects 4 and 6, so 6 is page 1.
    struct Case {
        const char* what;
        std::vector<PdfObject> objects;
        int page; // -1: none
    } cases[] = {
        {"a name tree node that is its own kid, the name past it",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 3 0 R >> >>", ""},
          {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", ""},
          {3, "<< /Kids [3 0 R 5 0 R 7 0 R] >>", ""},
          {5, "<< /Kids [3 0 R] >>", ""},
          {7, "<< /Names [(alpha) [4 0 R /Fit]] >>", ""},
          {4, "<< /Type /Page /Parent 2 0 R " + page, ""}},
         0},
        {"a name tree in a circle without the name",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 3 0 R >> >>", ""},
          {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", ""},
          {3, "<< /Kids [5 0 R] >>", ""},
          {5, "<< /Kids [3 0 R] >>", ""},
          {4, "<< /Type /Page /Parent 2 0 R " + page, ""}},
         -1},
        {"a page tree that is its own kid, the page past it",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Dests << /alpha [6 0 R /Fit] >> >>", ""},
          {2, "<< /Type /Pages /Kids [2 0 R 4 0 R 6 0 R] /Count 2 >>", ""},
          {4, "<< /Type /Page /Parent 2 0 R " + page, ""},
          {6, "<< /Type /Page /Parent 2 0 R " + page, ""}},
         1},
        {"a page that is not in the page tree",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Dests << /alpha [6 0 R /Fit] >> >>", ""},
          {2, "<< /Type /Pages /Kids [2 0 R 4 0 R] /Count 1 >>", ""},
          {4, "<< /Type /Page /Parent 2 0 R " + page, ""},
          {6, "<< /Type /Page " + page, ""}},
         -1},
        {"a reference to itself",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Dests 3 0 R >>", ""},
          {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", ""},
          {3, "3 0 R", ""},
          {4, "<< /Type /Page /Parent 2 0 R " + page, ""}},
         -1},
        {"a stream whose length is itself",
         {{1, "<< /Type /Catalog /Pages 2 0 R /Dests 4 0 R >>", ""},
          {2, "<< /Type /Pages /Kids [] /Count 0 >>", ""},
          {4, "<< /Length 4 0 R >>\nstream\nxx\nendstream", ""}},
         -1},
    };
    for (const Case& c : cases) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (compressed ? " (compressed)" : ""));
            const auto dest = find(WritePdf(c.objects, 1, compressed), "alpha");
            // No destination counts as -1, so one comparison covers both outcomes.
            EXPECT_EQ(dest ? dest->page : -1, c.page);
        }
    }
    // Cross-reference sections that point back at each other.
    std::string pdf = PdfWithDestinations(false);
    // The "0 " after the line break tells the table's own heading from the "xref" that ends
    // "startxref", which an offset follows.
    const std::size_t xref = pdf.rfind("xref\n0 ");
    // 11 is the length of "/Root 1 0 R". The trailer stands after the objects and the table, so
    // the longer text moves none of the offsets in use. The section now names itself as the one
    // before it, and alpha must still be found.
    pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Prev " + std::to_string(xref));
    const auto dest = find(pdf, "alpha");
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->page, 1);
}

} // namespace
