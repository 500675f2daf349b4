/*
 * Draws an A4 PDF into memory through a QPainter and hands back its bytes. The constructor opens
 * the buffer, puts a writer on it and starts the painter; the drawing calls go through that one
 * painter, and finish() closes the chain in reverse order. The orientation and page number are
 * shared state: newPage() sets them, and frame() and footer() take their positions and number from
 * them. Nothing may be drawn after finish(), because the writer is gone by then.
 */
#include "tools/sample/pdfkit.h"

#include "plat/qt/cp1252.h"

#include <QPageLayout>
#include <QPageSize>

namespace sample {

QString qt(const std::string& cp1252) {
    return plat::toQt(cp1252);
}

static QPageLayout a4(bool landscape) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

PdfDoc::PdfDoc(const std::string& title, bool landscape)
    : m_buffer(&m_bytes), m_landscape(landscape) {
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(72);
    // Set before the painter begins, so that the first page already has the right size.
    m_writer->setPageLayout(a4(landscape));
    m_writer->setTitle(qt(title));
    m_writer->setCreator(QStringLiteral("Kora service literature"));
    m_painter.begin(m_writer.get());
    m_painter.setRenderHint(QPainter::Antialiasing, true);
}

PdfDoc::~PdfDoc() {
    // After finish() the painter is inactive. Without that call it must end here, while the writer
    // and buffer still exist.
    if (m_painter.isActive())
        m_painter.end();
}

void PdfDoc::newPage(bool landscape) {
    m_landscape = landscape;
    // A new layout takes effect on the next page, so it has to come before newPage().
    m_writer->setPageLayout(a4(landscape));
    m_writer->newPage();
    ++m_page;
}

QByteArray PdfDoc::finish() {
    m_painter.end();
    m_writer.reset();
    m_buffer.close();
    // The writer stamps the current time; a fixed one of the same length keeps the file
    // the same from run to run (and its cross-reference offsets valid).
    const QByteArray marker = "/CreationDate (D:";
    const int at = m_bytes.indexOf(marker);
    if (at >= 0) {
        const int digits = at + marker.size();
        const QByteArray fixed = "19991115120000";
        // Digits are replaced one for one: 20240307101530 becomes 19991115120000, and no byte
        // moves. Without the marker the bytes stay as written.
        for (int i = 0; i < fixed.size() && digits + i < m_bytes.size(); ++i)
            if (m_bytes[digits + i] >= '0' && m_bytes[digits + i] <= '9')
                m_bytes[digits + i] = fixed[i];
    }
    return m_bytes;
}

QFont PdfDoc::font(double size, bool bold, bool mono) {
    QFont f(mono ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

void PdfDoc::text(double x, double y, const std::string& s, double size, bool bold) {
    m_painter.setFont(font(size, bold));
    m_painter.drawText(QPointF(x, y), qt(s));
}

void PdfDoc::textIn(const QRectF& r, const std::string& s, double size, int flags, bool bold) {
    m_painter.setFont(font(size, bold));
    m_painter.drawText(r, flags, qt(s));
}

double PdfDoc::paragraph(double x, double y, double width, const std::string& s, double size,
                         bool bold) {
    m_painter.setFont(font(size, bold));
    // Measured in a box taller than any A4 page, so long text is not cut short. There is no page
    // break: the caller must check the returned y. With y 100, size 10 and a measured height of
    // 24, it returns 130.
    const QRectF bound =
        m_painter.boundingRect(QRectF(x, y, width, 2000), Qt::TextWordWrap | Qt::AlignLeft, qt(s));
    m_painter.drawText(QRectF(x, y, width, bound.height() + 2), Qt::TextWordWrap | Qt::AlignLeft,
                       qt(s));
    return y + bound.height() + size * 0.6;
}

void PdfDoc::footer(const std::string& foot) {
    // The pen and font set below must not leak into the caller's drawing.
    m_painter.save();
    m_painter.setPen(QPen(Qt::black, 0.8));
    m_painter.drawLine(QPointF(36, height() - 40), QPointF(width() - 36, height() - 40));
    textIn(QRectF(36, height() - 36, width() - 72, 14), foot, 7.5,
           Qt::AlignLeft | Qt::AlignVCenter);
    textIn(QRectF(36, height() - 36, width() - 72, 14), "- " + std::to_string(m_page) + " -", 7.5,
           Qt::AlignHCenter | Qt::AlignVCenter);
    m_painter.restore();
}

void PdfDoc::frame(const std::string& head, const std::string& foot) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QPointF(36, 44), QPointF(width() - 36, 44));
    p.drawLine(QPointF(36, height() - 40), QPointF(width() - 36, height() - 40));
    text(36, 38, "KORA", 11, true);
    // The box ends at the right end of the rule: in portrait 90 + 469 = 559, which is 595 - 36.
    textIn(QRectF(90, 26, width() - 126, 16), head, 8.5, Qt::AlignRight | Qt::AlignVCenter);
    textIn(QRectF(36, height() - 36, width() - 72, 14), foot, 7.5,
           Qt::AlignLeft | Qt::AlignVCenter);
    textIn(QRectF(36, height() - 36, width() - 72, 14), "- " + std::to_string(m_page) + " -", 7.5,
           Qt::AlignHCenter | Qt::AlignVCenter);
    p.restore();
}

} // namespace sample
