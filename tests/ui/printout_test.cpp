// The window printout, printed into a PDF file whose text and pictures the test reads back.
#include <gtest/gtest.h>

#include "uitest.h"

#include <cctype>

#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>

#include "fw/dialog.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "support/tempdir.h"
#include "ui/bitmapwin.h"
#include "ui/winprint.h"

namespace {

// Text without its blanks and line breaks: how the PDF's text extraction splits a line into
// runs depends on the glyphs' spacing, so the tests compare the characters alone.
std::string squash(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

struct Pdf {
    std::vector<std::string> pages; // the text of each page, squashed
    std::vector<QImage> images;
};

Pdf readPdf(const std::string& path) {
    QPdfDocument doc;
    EXPECT_EQ(doc.load(QString::fromStdString(path)), QPdfDocument::Error::None);
    Pdf pdf;
    for (int i = 0; i < doc.pageCount(); ++i) {
        pdf.pages.push_back(squash(doc.getAllText(i).text().toStdString()));
        pdf.images.push_back(doc.render(i, QSize(300, 424)));
    }
    return pdf;
}

int count(const std::string& text, const std::string& what) {
    std::string needle = squash(what);
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        ++n;
    return n;
}

std::size_t find(const std::string& text, const std::string& what) {
    return text.find(squash(what));
}

// The share of pixels of a colour close to c.
double share(const QImage& image, QColor c) {
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                40)
                ++hits;
        }
    return static_cast<double>(hits) / (image.width() * image.height());
}

class PrintoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new fw::TDialog(&frame, 300, uitest::resources());
        picture = new ui::BitmapWindow(page, 8, &pictureFile);
        page->create();
        frame.resize(700, 700);
        frame.show();
        QApplication::processEvents();
        ASSERT_TRUE(picture->HasImage());
    }
    void TearDown() override { fw::setModalResponder(nullptr); }

    uitest::App app;
    testing_support::TempDir dir;
    uitest::MemoryFile pictureFile{uitest::pngBytes(400, 300, QColor(40, 90, 160))};
    QWidget frame;
    fw::TDialog* page = nullptr;
    ui::BitmapWindow* picture = nullptr;
};

TEST_F(PrintoutTest, PrintsWhatThePageShows) {
    page->setItemText(2, "The drum motor stops after ten seconds.\r\nReplace IC201.");
    auto* list = page->control<fw::TListBox>(5);
    for (int i = 0; i < 120; ++i)
        list->addString("Row " + std::to_string(i));
    page->setItemText(7, "VX-100 combo");
    ui::TWindowPrintout printout("Print page - VX-100", page, true);
    int minPage = -1, maxPage = -1, from = -1, to = -1;
    printout.getDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(minPage + maxPage + from + to, 0); // no page selection
    fw::TPrinter printer;
    std::string path = dir.file("page.pdf");
    ASSERT_TRUE(printer.printToPdf(printout, path));
    EXPECT_TRUE(printout.isDone());

    Pdf pdf = readPdf(path);
    ASSERT_GE(pdf.pages.size(), 1u);
    std::string all;
    for (const std::string& p : pdf.pages) {
        EXPECT_EQ(count(p, "Print page - VX-100"), 1); // the title on every page
        all += p + "\n";
    }
    for (const char* shown : {"Bulletin text", "The drum motor stops after ten seconds.",
                              "Replace IC201.", "Close", "Row 0", "Row 49", "...", "VX-100 combo"})
        EXPECT_EQ(count(all, shown), 1) << shown;
    // 50 of the 120 rows, no command button, nothing hidden.
    EXPECT_EQ(count(all, "Row 50"), 0);
    EXPECT_EQ(count(all, "Row"), 50);
    EXPECT_EQ(count(all, "Print..."), 0);
    EXPECT_EQ(count(all, "Invisible label"), 0);
    // The picture is on a page.
    double blue = 0;
    for (const QImage& image : pdf.images)
        blue = std::max(blue, share(image, QColor(40, 90, 160)));
    EXPECT_GT(blue, 0.005); // 400 x 300 printer pixels at 300 dpi: about 1.4 % of the page
}

TEST_F(PrintoutTest, ALongTextGoesOnAtTheNextPage) {
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "Line " + std::to_string(1000 + i) + "\r\n";
    page->setItemText(2, text);
    ui::TWindowPrintout printout("Long", page->control(2), false);
    fw::TPrinter printer;
    std::string path = dir.file("long.pdf");
    ASSERT_TRUE(printer.printToPdf(printout, path));
    Pdf pdf = readPdf(path);
    ASSERT_GE(pdf.pages.size(), 2u);
    // Every line once, in order, the second page going on where the first stopped.
    std::string all;
    for (const std::string& p : pdf.pages)
        all += p + "\n";
    std::size_t at = 0;
    for (int i = 1; i <= 150; ++i) {
        std::string line = "Line " + std::to_string(1000 + i);
        EXPECT_EQ(count(all, line), 1) << line;
        std::size_t found = find(all, line);
        EXPECT_GE(found, at) << line;
        at = found;
    }
    EXPECT_NE(find(pdf.pages[0], "Line 1001"), std::string::npos);
    EXPECT_EQ(find(pdf.pages[1], "Line 1001"), std::string::npos);
    EXPECT_EQ(find(pdf.pages[0], "Line 1150"), std::string::npos);
}

TEST_F(PrintoutTest, APictureAlonePrintsWithTheDialogFirst) {
    std::string path = dir.file("picture.pdf");
    int dialogs = 0;
    // The print dialog goes through the modal entry; the answer sends the job to a file.
    fw::setModalResponder([&](QDialog&) -> std::optional<int> {
        ++dialogs;
        return QDialog::Accepted;
    });
    fw::TPrinter printer;
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(QString::fromStdString(path));
    ui::TWindowPrintout printout("", picture, false);
    ASSERT_TRUE(printer.print(nullptr, printout, true));
    EXPECT_EQ(dialogs, 1);
    Pdf pdf = readPdf(path);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_GT(share(pdf.images[0], QColor(40, 90, 160)), 0.005);

    // Cancelling the dialog prints nothing.
    fw::setModalResponder([](QDialog&) -> std::optional<int> { return QDialog::Rejected; });
    ui::TWindowPrintout again("", picture, false);
    EXPECT_FALSE(printer.print(nullptr, again, true));
}

TEST_F(PrintoutTest, NothingToPrint) {
    ui::TWindowPrintout none("Title", nullptr, true);
    EXPECT_FALSE(none.hasPage(1));
    fw::TPrinter printer;
    std::string path = dir.file("none.pdf");
    EXPECT_TRUE(printer.printToPdf(none, path));
}

} // namespace
