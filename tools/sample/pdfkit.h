// A PDF being drawn: QPdfWriter at 72 dots per inch, so that painter units are PDF points
// with the origin at the top-left corner of the page, and A4 pages in either orientation.
// finish() returns the file's bytes with a fixed creation date, so that the same drawing
// gives the same bytes on every run. Text goes in as CP-1252, as the catalogue holds it.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <string>

namespace sample {

class PdfDoc {
public:
    PdfDoc(const std::string& title, bool landscape);
    ~PdfDoc();
    PdfDoc(const PdfDoc&) = delete;
    PdfDoc& operator=(const PdfDoc&) = delete;

    QPainter& painter() { return m_painter; }
    void newPage(bool landscape);
    int width() const { return m_landscape ? 842 : 595; }
    int height() const { return m_landscape ? 595 : 842; }
    int pageNumber() const { return m_page; }
    QByteArray finish();

    // Text at a baseline position, in the document font of the given size.
    void text(double x, double y, const std::string& s, double size, bool bold = false);
    // Text within a rectangle, with Qt alignment flags; word-wrapped when wrap is set.
    void textIn(const QRectF& r, const std::string& s, double size, int flags, bool bold = false);
    // A paragraph from x, y with the given width; returns the y below it.
    double paragraph(double x, double y, double width, const std::string& s, double size,
                     bool bold = false);
    // The page frame of a service document: a rule under a running head and a footer.
    void frame(const std::string& head, const std::string& foot);
    // Only the footer, for pages with a banner of their own.
    void footer(const std::string& foot);

    static QFont font(double size, bool bold = false, bool mono = false);

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    bool m_landscape;
    int m_page = 1;
};

QString qt(const std::string& cp1252);

} // namespace sample
