/*
 * Runs a printout page by page on a printer, after an optional print dialog, or into a PDF file.
 * Both public ways set up a device and then share run, which brackets the pages with beginPrinting
 * and endPrinting and asks hasPage before each one. The member printer keeps what the dialog
 * changed, and the PDF way borrows its page layout.
 */
#include "fw/printer.h"

#include "fw/msgbox.h"
#include "plat/qt/cp1252.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace fw {

TPrinter::TPrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter() = default;

bool TPrinter::print(QWidget* parent, TPrintout& printout, bool prompt) {
    if (prompt) {
        int minPage = 0, maxPage = 0, fromPage = 0, toPage = 0;
        printout.getDialogInfo(minPage, maxPage, fromPage, toPage);
        QPrintDialog dialog(m_printer.get(), parent);
        if (maxPage > 0) {
            dialog.setMinMax(minPage, maxPage);
            // A first page of 0 leaves the range the printer already has.
            if (fromPage > 0)
                m_printer->setFromTo(fromPage, toPage);
        } else {
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        }
        if (execModal(dialog) != QDialog::Accepted)
            return false;
    }
    m_printer->setDocName(plat::toQt(printout.title()));
    return run(*m_printer, printout);
}

bool TPrinter::printToPdf(TPrintout& printout, const std::string& path) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setResolution(kPdfResolution);
    // Paper, orientation and margins follow the kept printer, while resolution and output file
    // belong to this job alone.
    pdf.setPageLayout(m_printer->pageLayout());
    pdf.setOutputFileName(QString::fromLocal8Bit(path.c_str()));
    pdf.setDocName(plat::toQt(printout.title()));
    return run(pdf, printout);
}

bool TPrinter::run(QPrinter& device, TPrintout& printout) {
    // A PDF has no pixels of its own; printouts that measure in printer pixels get those of a
    // common office printer.
    if (device.outputFormat() == QPrinter::PdfFormat && device.resolution() != kPdfResolution)
        device.setResolution(kPdfResolution);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Only the size is kept: the painter's origin is already the corner of the printable area, so
    // the margins must not be added again.
    QRect pageRect(QPoint(0, 0), device.pageLayout().paintRectPixels(device.resolution()).size());
    printout.beginPrinting();
    int first = 1;
    int last = kMaxPages;
    if (device.printRange() == QPrinter::PageRange && device.fromPage() > 0) {
        first = device.fromPage();
        // A last page below the first prints one page: 4 to 0 becomes 4 to 4.
        last = std::max(first, device.toPage());
    }
    // Pages before the range are still laid out, into a scratch document of the same
    // resolution, so that a printout that flows its content starts the range at the right place.
    QBuffer scratchBytes;
    // Declared between its buffer and its painter, so that destruction runs painter, writer,
    // buffer.
    std::unique_ptr<QPdfWriter> scratch;
    QPainter scratchPainter;
    bool printed = false;
    for (int page = 1; page <= last && printout.hasPage(page); ++page) {
        if (page < first) {
            if (!scratch) {
                scratchBytes.open(QIODevice::WriteOnly);
                scratch = std::make_unique<QPdfWriter>(&scratchBytes);
                scratch->setResolution(device.resolution());
                scratch->setPageLayout(device.pageLayout());
                scratchPainter.begin(scratch.get());
            } else {
                scratch->newPage();
            }
            printout.printPage(page, scratchPainter, pageRect);
            continue;
        }
        // The device starts on a fresh page, so a range of 3 to 5 calls newPage only before 4 and
        // 5.
        if (printed)
            device.newPage();
        // Pens, fonts or transforms a page sets must not carry over to the next.
        painter.save();
        printout.printPage(page, painter, pageRect);
        painter.restore();
        printed = true;
    }
    if (scratchPainter.isActive())
        scratchPainter.end();
    printout.endPrinting();
    return painter.end();
}

} // namespace fw
