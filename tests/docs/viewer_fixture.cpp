/*
 * Builds what the viewer's tests run on: PDF bytes, either painted through Qt or assembled object
 * by object, and the surroundings of a test, such as the answers to message boxes and the data
 * directory. WritePdf notes where an object starts while it appends, then derives the
 * cross-reference from those notes, so the order of its steps matters. The message box responder
 * and XDG_DATA_HOME are state of the whole process: a fixture sets them up before the viewer
 * starts, and puts the variable back after stopping it. The sample manual is generated on first
 * use and then shared.
 */
#include "viewer_fixture.h"

#include "docs/pdflink.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "plat/process.h"
#include "resources/ids.h"
#include "support/qtapp.h"
#include "tools/sample/assets.h"
#include "tools/sample/catalogue.h"
#include "tools/sample/pdfkit.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdlib>
#include <cstring>

namespace docs_test {
namespace {

std::string zlibDeflate(const std::string& data) {
    // qCompress puts the length in front of a zlib stream.
    const QByteArray packed =
        qCompress(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    // Dropping the four length bytes leaves the bare zlib stream that /FlateDecode expects.
    return std::string(packed.constData() + 4, static_cast<std::size_t>(packed.size() - 4));
}

// The text starts with the object number, so a caller that needs the object's offset takes the
// size of its output just before appending this.
std::string objectText(const PdfObject& o) {
    std::string text = std::to_string(o.num) + " 0 obj\n";
    if (o.stream.empty())
        return text + o.body + "\nendobj\n";
    std::string dict = o.body;
    // Searching from the end finds the bracket that closes the outer dictionary, past nested ones
    // such as /DecodeParms. A stream object's body must contain ">>", or the insert throws.
    dict.insert(dict.rfind(">>"), " /Length " + std::to_string(o.stream.size()) + " ");
    return text + dict + "\nstream\n" + o.stream + "\nendstream\nendobj\n";
}

} // namespace

QByteArray DrawPdf(int pages, const std::vector<Word>& words, const std::vector<int>& landscape) {
    testing_support::qtApp();
    auto isLandscape = [&](int page) {
        return std::find(landscape.begin(), landscape.end(), page) != landscape.end();
    };
    // The constructor already opens page 0 with its orientation, so the loop adds pages from the
    // second one on.
    sample::PdfDoc doc("test", isLandscape(0));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            doc.newPage(isLandscape(page));
        doc.painter().setPen(Qt::black);
        // A word whose page is not below the page count is left out without notice. The box is
        // twice the font size high: 24 points for size 12.
        for (const Word& w : words)
            if (w.page == page)
                doc.textIn(QRectF(w.at, QSizeF(400, w.size * 2)), w.text, w.size,
                           Qt::AlignLeft | Qt::AlignTop);
    }
    return doc.finish();
}

std::string WritePdf(const std::vector<PdfObject>& objects, int root, bool compressed) {
    // The four bytes above 127 in the second line mark the file as binary for programs that guess.
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    // The highest number, not the count: numbers may have gaps. PdfWithDestinations has 12 objects
    // but reaches 13, so its classic table has 14 rows with row 0.
    int last = 0;
    for (const PdfObject& o : objects)
        last = std::max(last, o.num);
    // Per object: 1 at an offset, 2 inside the object stream (with its index).
    std::map<int, std::pair<int, std::int64_t>> entries;
    std::vector<const PdfObject*> packed;
    for (const PdfObject& o : objects) {
        // A stream cannot stand inside an object stream, so stream objects are written directly in
        // both forms.
        if (compressed && o.stream.empty()) {
            entries[o.num] = {2, static_cast<std::int64_t>(packed.size())};
            packed.push_back(&o);
            continue;
        }
        // Taken before the object is appended, so it is the offset of its first byte.
        entries[o.num] = {1, static_cast<std::int64_t>(out.size())};
        out += objectText(o);
    }
    if (!compressed) {
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(last + 1) + "\n0000000000 65535 f \n";
        for (int n = 1; n <= last; ++n) {
            // Classic entries must be exactly 20 bytes long, as readers find entry n by
            // multiplying. The space before the newline makes up the length.
            char line[32];
            auto it = entries.find(n);
            // A number nobody uses, such as 11 in PdfWithDestinations, becomes a free entry to
            // keep the rows aligned with the numbers.
            if (it == entries.end())
                std::snprintf(line, sizeof line, "0000000000 65535 f \n");
            else
                std::snprintf(line, sizeof line, "%010lld 00000 n \n",
                              static_cast<long long>(it->second.second));
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(last + 1) + " /Root " + std::to_string(root) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
    // The two added objects take the numbers above the highest one, so they cannot clash with the
    // caller's.
    const int objstm = last + 1;
    const int xrefNum = last + 2;
    std::string header, bodies;
    for (const PdfObject* o : packed) {
        // Offsets count from the first body, not from the start of the stream; /First, the
        // header's length, tells readers where that is.
        header += std::to_string(o->num) + " " + std::to_string(bodies.size()) + " ";
        bodies += o->body + "\n";
    }
    PdfObject stream{objstm,
                     "<< /Type /ObjStm /N " + std::to_string(packed.size()) + " /First " +
                         std::to_string(header.size()) + " /Filter /FlateDecode >>",
                     zlibDeflate(header + bodies)};
    entries[objstm] = {1, static_cast<std::int64_t>(out.size())};
    out += objectText(stream);
    // The cross-reference stream lists itself, so its offset is noted before its rows exist.
    // Nothing may be appended between here and the stream itself.
    entries[xrefNum] = {1, static_cast<std::int64_t>(out.size())};
    // Rows of 1 + 4 + 2 bytes, each sent through the PNG "Up" filter.
    std::string rows;
    std::string previous(7, '\0');
    // Number 0 and unused numbers have no entry; their rows stay zero, which means type 0, a free
    // object.
    for (int n = 0; n <= xrefNum; ++n) {
        std::string row(7, '\0');
        auto it = entries.find(n);
        if (it != entries.end()) {
            row[0] = static_cast<char>(it->second.first);
            // The second field is a byte offset for type 1 and the number of the containing object
            // stream for type 2, whose index goes into the third field.
            const std::int64_t field2 = it->second.first == 1 ? it->second.second : objstm;
            // Highest byte first: offset 1000 is stored as 00 00 03 E8.
            for (int b = 0; b < 4; ++b)
                row[static_cast<std::size_t>(1 + b)] = static_cast<char>(field2 >> (8 * (3 - b)));
            const std::int64_t field3 = it->second.first == 2 ? it->second.second : 0;
            row[5] = static_cast<char>(field3 >> 8);
            row[6] = static_cast<char>(field3);
        }
        // The filter type leads the row and is not counted in /Columns 7.
        rows += '\x02';
        // The difference wraps at 256: 5 below 250 is stored as 11, and the reader's addition
        // wraps back to 5.
        for (int b = 0; b < 7; ++b)
            rows += static_cast<char>(row[static_cast<std::size_t>(b)] -
                                      previous[static_cast<std::size_t>(b)]);
        previous = row;
    }
    // This dictionary also replaces the trailer, hence /Size and /Root.
    PdfObject xref{xrefNum,
                   "<< /Type /XRef /Size " + std::to_string(xrefNum + 1) + " /Root " +
                       std::to_string(root) +
                       " 0 R /W [1 4 2] /Filter /FlateDecode /DecodeParms << /Columns 7 "
                       "/Predictor 12 >> >>",
                   zlibDeflate(rows)};
    const std::size_t at = out.size();
    out += objectText(xref);
    out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return out;
}

std::string PdfWithDestinations(bool compressed) {
    // Closes the page dictionary too, so the entries that use it leave theirs open.
    const std::string portrait = "/MediaBox [0 0 595 842] /Contents 9 0 R /Resources << >> >>";
    // The page order comes from the tree, not from the numbers: node 10 gives pages 5 and 6, then
    // 7 follows. The destinations take different routes on purpose of coverage: a direct array, a
    // reference to a dictionary, and the older /Dests dictionary.
    std::vector<PdfObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 3 0 R >> /Dests 4 0 R >>", ""},
        {2, "<< /Type /Pages /Kids [10 0 R 7 0 R] /Count 3 >>", ""},
        {3, "<< /Kids [8 0 R 12 0 R] >>", ""},
        {4, "<< /beta [5 0 R /FitH 500] >>", ""},
        {5, "<< /Type /Page /Parent 10 0 R " + portrait, ""},
        {6, "<< /Type /Page /Parent 10 0 R " + portrait, ""},
        {7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Contents 9 0 R >>", ""},
        {8, "<< /Limits [(alpha) (alpha)] /Names [(alpha) [6 0 R /XYZ 36 700 0]] >>", ""},
        // "delta" written as UTF-16 text, as some writers do.
        {12,
         "<< /Limits [(delta) (gamma)] /Names [<FEFF00640065006C00740061> [5 0 R /Fit] (gamma) "
         "13 0 R] >>",
         ""},
        {13, "<< /D [7 0 R /Fit] >>", ""},
        {10, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>", ""},
        {9, "<< >>", "0 0 1 rg 100 100 50 50 re f"},
    };
    return WritePdf(objects, 1, compressed);
}

bool WriteFile(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The responder keeps a pointer to this object, so the log must not move and its destructor must
// replace the responder.
MessageLog::MessageLog() {
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        unsigned id = 0;
        // Relies on the viewer's string numbers being consecutive. The loop does not stop at a
        // match, so of two equal texts the higher number is recorded.
        for (unsigned candidate = IDS_NOT_FOR_VIEWER; candidate <= IDS_VIEWER_INSTALLED;
             ++candidate)
            if (r.text == fw::loadString(candidate))
                id = candidate;
        ids.push_back(id);
        types.push_back(r.type);
        // The low four bits of the type select the buttons; the other bits must not disturb the
        // comparison.
        return (r.type & 0xF) == fw::MB_YESNO ? fw::IDYES : fw::IDOK;
    });
}

// Puts the failing responder in place, not the one that was there before, so an outer log does not
// resume after an inner one.
MessageLog::~MessageLog() {
    FailOnMessages();
}

void FailOnMessages() {
    fw::setMessageBoxResponder([](const fw::MessageBoxRequest& r) {
        ADD_FAILURE() << "unexpected message box: " << r.text;
        return fw::IDOK;
    });
}

bool FakePathSource::GetPath(char* buffer, std::size_t maximum) {
    ++calls;
    // The terminator needs a byte as well: a root of 10 characters needs a maximum of 11. On
    // failure the buffer is untouched, but the call has been counted.
    if (m_root.empty() || m_root.size() >= maximum)
        return false;
    std::memcpy(buffer, m_root.c_str(), m_root.size() + 1);
    return true;
}

void ViewerHome::SetUp() {
    testing_support::qtApp();
    FailOnMessages();
    docs::StopViewer();
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer. Unset and empty both become an empty
    // string, and TearDown unsets the variable for either.
    m_oldData = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", m_data.path().c_str(), 1);
}

void ViewerHome::TearDown() {
    docs::StopViewer();
    if (m_oldData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
}

void ViewerHome::StartViewer() {
    FakePathSource disc(m_files.path());
    // A failing ASSERT leaves this method but not the test body that called it.
    ASSERT_EQ(docs::LaunchViewer(&disc, nullptr), 0);
    ASSERT_TRUE(docs::ViewerRunning());
}

void WaitIdle(docs::TPdfView& view) {
    QElapsedTimer clock;
    clock.start();
    // Three idle rounds in a row are required, as events or a repaint may start new work after one
    // idle answer. After ten seconds the wait ends without reporting anything.
    int quiet = 0;
    while (quiet < 3 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        view.Area().viewport()->repaint();
        quiet = view.Busy() ? 0 : quiet + 1;
    }
}

QImage Snapshot(docs::TPdfView& view) {
    WaitIdle(view);
    return view.Area().viewport()->grab().toImage();
}

} // namespace docs_test

namespace docs_test {

const SampleManual& Manual() {
    // The pointer is never deleted, so the reference stays valid until the program ends.
    static SampleManual* manual = [] {
        testing_support::qtApp();
        auto* m = new SampleManual;
        // Static, so that the directory outlives this function and the PDF stays readable for
        // later tests.
        static testing_support::TempDir dir;
        const sample::Catalogue c = sample::makeCatalogue(1, 0.05);
        const sample::Family* family = nullptr;
        const sample::Volume* volume = nullptr;
        // Picks the drawn volume with the most pages; on a tie the first one stays.
        for (const sample::Family& f : c.families)
            for (const sample::Volume& v : f.volumes)
                if (f.drawn && (volume == nullptr || v.pages.size() > volume->pages.size())) {
                    family = &f;
                    volume = &v;
                }
        // With no drawn volume the manual stays empty: no path and 0 pages.
        if (volume == nullptr)
            return m;
        m->path = dir.file("manual.pdf");
        WriteFile(m->path, sample::drawServiceManual(c, *family, *volume));
        m->pages = static_cast<int>(volume->pages.size());
        for (const sample::Component& k : volume->components)
            if (k.located && k.cctPage > 0 && k.kind == sample::CompKind::Ic) {
                m->cctPage = k.cctPage;
                m->ref = k.ref;
                m->box = QRectF(k.cct.x, k.cct.y, k.cct.w, k.cct.h);
                // The table holds edges, not sizes: x 100 with width 30 gives 100 as first and 130
                // as third value.
                m->location = std::to_string(k.cct.x) + "," + std::to_string(k.cct.y) + "," +
                              std::to_string(k.cct.x + k.cct.w) + "," +
                              std::to_string(k.cct.y + k.cct.h) + ",842,595";
                break;
            }
        // How often poppler's text finds the reference: the count a search must reach.
        m->word = m->ref;
        const plat::ProcessResult text = plat::runProcess({"pdftotext", m->path, "-"}, 20000);
        // If pdftotext cannot be run or fails, wordCount stays 0.
        if (text.started && text.exitCode == 0) {
            const QString all = QString::fromUtf8(text.output.c_str());
            // Counts occurrences inside longer words too: IC1 is also found in IC10.
            m->wordCount =
                static_cast<int>(all.count(QString::fromStdString(m->word), Qt::CaseInsensitive));
        }
        return m;
    }();
    return *manual;
}

} // namespace docs_test
