// Printing. A TPrintout draws pages; TPrinter runs it on a QPrinter: after the print dialog
// (which goes through the one modal entry, so tests can answer it), or straight into a PDF
// file without a dialog. Pages are drawn in the device's own pixels with the origin at the top
// left of the printable area. A printer object may be kept for the whole run (its settings
// persist between jobs) or made for one job. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include <QRect>

class QPainter;
class QPrinter;
class QWidget;

namespace fw {

class TPrintout {
public:
    explicit TPrintout(std::string title = {}) : m_title(std::move(title)) {}
    virtual ~TPrintout() = default;
    TPrintout(const TPrintout&) = delete;
    TPrintout& operator=(const TPrintout&) = delete;

    const std::string& title() const { return m_title; }

    // The page range offered in the print dialog; all 0 offers no page selection.
    virtual void getDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage) {
        minPage = maxPage = fromPage = toPage = 0;
    }
    virtual void beginPrinting() {}
    virtual void endPrinting() {}
    // Whether page (from 1) is to be printed; the job ends at the first page that is not.
    virtual bool hasPage(int page) { return page == 1; }
    // Draws page into painter; pageRect is the printable area in device pixels (origin 0, 0).
    virtual void printPage(int page, QPainter& painter, const QRect& pageRect) = 0;

private:
    std::string m_title;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    QPrinter& printer() { return *m_printer; }

    // Prints printout; with prompt, the print dialog comes first. False when the user cancelled
    // or the job could not start.
    bool print(QWidget* parent, TPrintout& printout, bool prompt);

    // Prints printout into a PDF file, without a dialog. False when the file cannot be written.
    bool printToPdf(TPrintout& printout, const std::string& path);

    // The resolution of PDF output (also a PDF file chosen in the print dialog), in dots per inch.
    static constexpr int kPdfResolution = 300;

    // The most pages one job prints; a printout that never ends stops there.
    static constexpr int kMaxPages = 2000;

private:
    static bool run(QPrinter& device, TPrintout& printout);
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace fw
