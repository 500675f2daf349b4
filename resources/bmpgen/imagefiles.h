// Writers for the two file forms windres takes: .bmp (a DIB after a file header) and .ico.
// Opaque images are written as 24-bit DIBs; images with transparency as 32-bit DIBs with a
// BITMAPV4HEADER whose alpha mask tells readers to keep the alpha channel.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

namespace bmpgen {

class ByteWriter {
public:
    void u8(unsigned v) { m_out.append(char(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const QByteArray& b) { m_out.append(b); }
    const QByteArray& data() const { return m_out; }

private:
    QByteArray m_out;
};

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

inline bool saveOpaqueBmp(const QImage& image, const QString& path) {
    return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

// 32 bits per pixel, bottom-up rows, BI_BITFIELDS with masks for B, G, R and A (straight alpha).
inline bool saveAlphaBmp(const QImage& source, const QString& path) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const quint32 w = quint32(image.width());
    const quint32 h = quint32(image.height());
    const quint32 headerSize = 108; // BITMAPV4HEADER
    const quint32 pixels = w * h * 4;
    ByteWriter out;
    out.bytes("BM");
    out.u32(14 + headerSize + pixels);
    out.u32(0);
    out.u32(14 + headerSize);
    out.u32(headerSize);
    out.u32(w);
    out.u32(h);
    out.u16(1);      // planes
    out.u16(32);     // bits per pixel
    out.u32(3);      // BI_BITFIELDS
    out.u32(pixels); // image size
    out.u32(2835);   // 72 dpi
    out.u32(2835);
    out.u32(0);          // colours used
    out.u32(0);          // colours important
    out.u32(0x00FF0000); // red mask
    out.u32(0x0000FF00); // green mask
    out.u32(0x000000FF); // blue mask
    out.u32(0xFF000000); // alpha mask
    out.u32(0x73524742); // 'sRGB'
    for (int i = 0; i < 9 + 3; ++i)
        out.u32(0); // end points and gamma, unused with sRGB
    for (int y = int(h) - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (quint32 x = 0; x < w; ++x) {
            out.u8(qBlue(row[x]));
            out.u8(qGreen(row[x]));
            out.u8(qRed(row[x]));
            out.u8(qAlpha(row[x]));
        }
    }
    return writeFile(path, out.data());
}

// An .ico file holding one PNG image per size.
inline bool saveIco(const QList<QImage>& images, const QString& path) {
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(png);
    }
    ByteWriter out;
    out.u16(0);
    out.u16(1); // icon
    out.u16(unsigned(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        out.u8(images[i].width() >= 256 ? 0 : unsigned(images[i].width()));
        out.u8(images[i].height() >= 256 ? 0 : unsigned(images[i].height()));
        out.u8(0); // no palette
        out.u8(0);
        out.u16(1);  // planes
        out.u16(32); // bits per pixel
        out.u32(quint32(pngs[i].size()));
        out.u32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.bytes(png);
    return writeFile(path, out.data());
}

} // namespace bmpgen
