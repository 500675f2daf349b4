// The program's pictures, drawn with QPainter in one flat style: dark outlines, a few solid
// fills, no gradients in small images. Symbols are drawn in a 32 x 32 box and scaled; the
// outline glyphs are drawn in their own 16 x 16 box so that they stay crisp.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QtMath>

#include <functional>

namespace bmpgen {

namespace color {
// Inline variables give the program one shared copy of each colour, however many sources include
// this header. Some also serve as default arguments: ink for inkPen and rule for the lines of
// sheet, so a change there reaches calls that name no colour.
inline const QColor ink(34, 44, 58);
inline const QColor navy(0, 70, 140);
inline const QColor navyDark(0, 45, 95);
inline const QColor sky(130, 185, 235);
inline const QColor paper(255, 255, 255);
inline const QColor rule(150, 170, 195);
inline const QColor note(255, 222, 95);
inline const QColor noteFold(225, 180, 40);
inline const QColor orange(238, 128, 28);
inline const QColor red(208, 44, 40);
inline const QColor green(40, 150, 70);
inline const QColor steel(168, 178, 190);
inline const QColor steelDark(110, 122, 136);
inline const QColor silver(214, 220, 228);
inline const QColor folder(246, 196, 72);
inline const QColor folderDark(214, 156, 34);
} // namespace color

using Draw = std::function<void(QPainter&)>;

// The width is in the units of the drawing box and grows with the painter's scale: 1.5 in a
// 32-unit box becomes 3 pixels in a 64-pixel image. Round caps reach half the width past the end
// points of a line, so leave room for them near the edge.
inline QPen inkPen(qreal width = 1.5, const QColor& c = color::ink) {
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

inline QImage transparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the areas a drawing leaves
    // untouched would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// A drawing made in a box of `box` units, painted into a size x size image.
inline QImage render(int size, const Draw& draw, qreal box = 32) {
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is a qreal, so this is a floating-point division: 24 pixels for a 32-unit box give
    // 0.75, where integers would give 0. The outline glyphs need 16 passed as the box, and their
    // variant bound by the caller, because a Draw takes only the painter.
    p.scale(size / box, size / box);
    draw(p);
    return image;
}

// The disabled form of an image: grey, lighter and flatter, with the same shape.
inline QImage disabled(const QImage& source) {
    // The loop needs colours that are not multiplied by alpha: grey is computed from the true
    // colour, and v may be larger than the alpha stored beside it, which a premultiplied pixel
    // does not allow. The source keeps its pixels, since scanLine detaches the data before it is
    // written.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(row[x]);
            // Squeezes 0..255 into 150..240, so black turns mid grey and white is dimmed slightly.
            // For example, grey 128 gives 150 + 45 = 195.
            const int v = 150 + grey * 90 / 255;
            // Three quarters of the alpha, rounded up: 255 becomes 192, 1 stays 1 and 0 stays 0,
            // so the faintest edge pixels do not vanish.
            row[x] = qRgba(v, v, v, (qAlpha(row[x]) * 3 + 3) / 4); // see-through stays see-through
        }
    }
    return image;
}

// Text as a filled outline, so that small sizes look the same wherever the images are drawn.
inline void drawText(QPainter& p, const QRectF& box, const QString& text, int pixelSize,
                     const QColor& fill, Qt::Alignment align = Qt::AlignCenter, bool bold = true,
                     const QColor& halo = Qt::transparent, qreal haloWidth = 0) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Hinting would fit the letter shapes to a pixel grid at this size and distort them once the
    // painter scales the path.
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // The text is placed by the bounds of its outline, not by font metrics. It is centred as the
    // eye sees it, but two labels with different letters, say one with a descender, can end up on
    // different baselines.
    const QRectF r = path.boundingRect();
    qreal dx = box.center().x() - r.center().x();
    if (align & Qt::AlignLeft)
        dx = box.left() - r.left();
    else if (align & Qt::AlignRight)
        dx = box.right() - r.right();
    // Only the left and right flags of align are looked at; vertically the text is centred in
    // every case.
    const qreal dy = box.center().y() - r.center().y();
    path.translate(dx, dy);
    p.save();
    // The halo goes first because its stroke is centred on the outline: the fill then covers the
    // inner half, and a halo of width 3 shows 1.5 around the letters. The test also matters
    // because a pen of width 0 would still draw a thin line.
    if (haloWidth > 0) {
        p.setPen(QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

// A block arrow from `from` to `to`: a shaft of the given width and a head at `to`.
inline void blockArrow(QPainter& p, QPointF from, QPointF to, const QColor& fill, qreal shaft,
                       qreal head, qreal headLength) {
    const QPointF d = to - from;
    const qreal length = qSqrt(d.x() * d.x() + d.y() * d.y());
    p.save();
    p.translate(from);
    // The arrow is built along the x axis from the origin and turned into place, so one shape
    // serves all directions. In drawBack, from (29, 16) to (2.5, 16), the length is 26.5 and the
    // angle 180 degrees.
    p.rotate(qRadiansToDegrees(qAtan2(d.y(), d.x())));
    // The neck is where the shaft meets the head: 26.5 - 12 = 14.5 in drawBack. Keep headLength
    // below the distance between the points, or the neck falls behind the start and the shape
    // folds over itself.
    const qreal s = shaft / 2, h = head / 2, neck = length - headLength;
    const QPolygonF shape{{0, -s},   {neck, -s}, {neck, -h}, {length, 0},
                          {neck, h}, {neck, s},  {0, s}};
    p.setPen(inkPen(1.3));
    p.setBrush(fill);
    p.drawPolygon(shape);
    p.restore();
}

// A sheet with its bottom-right corner folded and a few ruled lines.
inline void sheet(QPainter& p, const QRectF& r, const QColor& fill, const QColor& foldFill,
                  int lines, const QColor& lineColor = color::rule, qreal penWidth = 1.5) {
    // The fold takes 30% of the shorter side, so it stays a square corner on any sheet: 5.7 units
    // on the 19 x 23 note of drawAnnotate. Unlike the helpers that save and restore, this one
    // leaves its last pen and brush set, so callers choose their own afterwards.
    const qreal f = qMin(r.width(), r.height()) * 0.3;
    const QPolygonF outline{r.topLeft(),
                            r.topRight(),
                            {r.right(), r.bottom() - f},
                            {r.right() - f, r.bottom()},
                            r.bottomLeft()};
    p.setPen(inkPen(penWidth));
    p.setBrush(fill);
    p.drawPolygon(outline);
    p.setBrush(foldFill);
    p.drawPolygon(QPolygonF{
        {r.right(), r.bottom() - f}, {r.right() - f, r.bottom() - f}, {r.right() - f, r.bottom()}});
    if (lines <= 0)
        return;
    p.setPen(inkPen(penWidth * 0.8, lineColor));
    const qreal margin = r.width() * 0.18;
    // The lines are spread over the height above the fold only. On that 19 x 23 note with three
    // lines the step is 17.3 / 4 = 4.325, and the last line lies 12.975 below the top, clear of
    // the fold at 17.3.
    const qreal step = (r.height() - f) / (lines + 1);
    for (int i = 1; i <= lines; ++i) {
        const qreal y = r.top() + step * i;
        // The last line stops short of the fold's left edge, which also makes it look like the end
        // of a paragraph.
        const qreal right = i == lines ? r.right() - f - margin / 2 : r.right() - margin;
        p.drawLine(QPointF(r.left() + margin, y), QPointF(right, y));
    }
}

// A compact disc: silver ring, hub and hole (the hole stays transparent).
inline void disc(QPainter& p, QPointF c, qreal r) {
    QPainterPath ring;
    ring.addEllipse(c, r, r);
    QPainterPath hole;
    hole.addEllipse(c, r * 0.16, r * 0.16);
    p.setPen(inkPen(1.4));
    p.setBrush(color::silver);
    p.drawPath(ring.subtracted(hole));
    p.setPen(inkPen(1.1, color::sky));
    p.setBrush(Qt::NoBrush);
    // Arc angles count in sixteenths of a degree, anticlockwise from three o'clock. This glint
    // runs from 30 to 100 degrees and the next from 210 to 280, exactly opposite.
    p.drawArc(QRectF(c.x() - r * 0.72, c.y() - r * 0.72, r * 1.44, r * 1.44), 30 * 16, 70 * 16);
    p.drawArc(QRectF(c.x() - r * 0.72, c.y() - r * 0.72, r * 1.44, r * 1.44), 210 * 16, 70 * 16);
    p.setPen(inkPen(1.0, color::steelDark));
    p.setBrush(color::paper);
    QPainterPath hub;
    hub.addEllipse(c, r * 0.36, r * 0.36);
    // The hole is cut from the hub as well as from the ring; a whole hub painted here would fill
    // it with white again.
    p.drawPath(hub.subtracted(hole));
}

// A globe: blue sphere with a meridian and two parallels.
inline void globe(QPainter& p, QPointF c, qreal r) {
    p.setPen(inkPen(1.4));
    p.setBrush(color::sky);
    p.drawEllipse(c, r, r);
    p.setPen(inkPen(1.1, color::navy));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    // At half the radius above or below the centre a circle is 0.866 r wide on each side, so 0.85
    // ends the parallels just inside the rim.
    p.drawLine(QPointF(c.x() - r * 0.85, c.y() - r * 0.5),
               QPointF(c.x() + r * 0.85, c.y() - r * 0.5));
    p.drawLine(QPointF(c.x() - r * 0.85, c.y() + r * 0.5),
               QPointF(c.x() + r * 0.85, c.y() + r * 0.5));
    p.setPen(inkPen(1.4));
    // The rim is drawn again over the ends of the blue lines. The brush must still be empty here,
    // or the fill would hide them.
    p.drawEllipse(c, r, r);
}

// A pencil lying on the diagonal, its point at `tip`, `length` long.
inline void pencil(QPainter& p, QPointF tip, qreal length, qreal width = 5) {
    p.save();
    p.translate(tip);
    p.rotate(45); // the point towards the bottom left, the eraser towards the top right
    // The body is drawn upwards from the tip at the origin, and length covers point and body but
    // not the eraser, which adds 0.6 of the width. In drawAnnotate, length 18 and width 5.5 give a
    // point of 6.05, a body of 11.95 and 21.3 in all.
    const qreal w = width / 2, point = width * 1.1;
    p.setPen(inkPen(1.2));
    p.setBrush(color::orange);
    p.drawRect(QRectF(-w, -length, width, length - point));
    p.setBrush(QColor(240, 205, 160));
    p.drawPolygon(QPolygonF{{-w, -point}, {w, -point}, {0, 0}});
    p.setBrush(color::ink);
    // The lead is the wooden point scaled by 0.35 about the tip, so its sides lie exactly on those
    // of the wood.
    p.drawPolygon(QPolygonF{{-w * 0.35, -point * 0.35}, {w * 0.35, -point * 0.35}, {0, 0}});
    p.setBrush(QColor(235, 140, 150));
    p.drawRect(QRectF(-w, -length - width * 0.6, width, width * 0.6));
    p.restore();
}

// A magnifying glass: lens centred at c, handle towards the bottom right.
inline void magnifier(QPainter& p, QPointF c, qreal r, qreal handle) {
    // The cosine of 45 degrees, which turns a distance along the diagonal into equal x and y
    // steps.
    const qreal k = 0.7071;
    p.setPen(inkPen(r * 0.75, color::ink));
    // The handle comes before the lens so that the rim covers the joint. It runs from 1.15 r to r
    // + handle along the diagonal, so handle must exceed 0.15 r to point outwards.
    p.drawLine(QPointF(c.x() + r * k * 1.15, c.y() + r * k * 1.15),
               QPointF(c.x() + (r + handle) * k, c.y() + (r + handle) * k));
    p.setPen(inkPen(r * 0.3));
    // The slight transparency lets whatever was drawn beneath the lens show through faintly.
    p.setBrush(QColor(220, 238, 252, 230));
    p.drawEllipse(c, r, r);
}

// A red cross, for erasing.
inline void cross(QPainter& p, const QRectF& r, qreal width) {
    // Both dark strokes come before both red ones. Finishing one diagonal at a time would let the
    // dark edge of the second cut through the red of the first. The extra 2.2 leaves a rim of 1.1
    // on each side.
    p.setPen(inkPen(width + 2.2, color::ink));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.setPen(inkPen(width, color::red));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// The product mark: a navy tile with a white T and an orange foot.
inline void mark(QPainter& p, const QRectF& r) {
    // All proportions are taken from the width, so the rectangle should be square.
    const qreal s = r.width();
    QPainterPath tile;
    tile.addRoundedRect(r, s * 0.18, s * 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(color::navy);
    p.drawPath(tile);
    p.save();
    // The clip gives the foot the tile's rounded bottom corners. It has to be lifted by the
    // restore, which also brings back the navy brush, so the white one is set after it.
    p.setClipPath(tile);
    p.setBrush(color::orange);
    p.drawRect(QRectF(r.left(), r.bottom() - s * 0.14, s, s * 0.14));
    p.restore();
    p.setBrush(color::paper);
    p.drawRect(QRectF(r.left() + s * 0.2, r.top() + s * 0.17, s * 0.6, s * 0.17));
    p.drawRect(QRectF(r.left() + s * 0.415, r.top() + s * 0.17, s * 0.17, s * 0.58));
}

// ---- Control-bar symbols (32 x 32 box) --------------------------------------------------------

inline void drawExit(QPainter& p) {
    p.setPen(inkPen());
    p.setBrush(QColor(236, 238, 242));
    p.drawRect(QRectF(4.5, 3.5, 15, 25));
    p.setBrush(color::navy);
    // The door leaf is taller on its right edge than at the hinge, which makes it look swung open
    // towards the viewer.
    p.drawPolygon(QPolygonF{{4.5, 3.5}, {12.5, 1.5}, {12.5, 30.5}, {4.5, 28.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(color::paper);
    p.drawEllipse(QPointF(10.5, 17), 1.3, 1.3);
    blockArrow(p, {14, 16}, {30.5, 16}, color::orange, 6, 14, 7.5);
}

inline void drawBack(QPainter& p) {
    blockArrow(p, {29, 16}, {2.5, 16}, color::navy, 9, 22, 12);
}

inline void drawProduct(QPainter& p) {
    p.setPen(inkPen());
    p.setBrush(color::steelDark);
    // The stand is painted first and reaches up to 24, so the casing, which ends at 24.5, covers
    // its upper edge.
    p.drawPolygon(QPolygonF{{12, 24}, {20, 24}, {23.5, 29.5}, {8.5, 29.5}});
    p.setBrush(color::navy);
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 20), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(color::sky);
    p.drawRect(QRectF(5.5, 7.5, 21, 14));
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawPolygon(QPolygonF{{5.5, 7.5}, {15, 7.5}, {5.5, 16}});
    p.setBrush(color::orange);
    p.drawEllipse(QPointF(26, 23), 0.9, 0.9);
}

inline void drawParts(QPainter& p) {
    const QPointF c(16, 16);
    const int teeth = 8;
    QPolygonF outline;
    for (int i = 0; i < teeth; ++i) {
        const qreal base = i * 360.0 / teeth;
        const auto at = [&](qreal degrees, qreal radius) {
            const qreal a = qDegreesToRadians(base + degrees);
            return QPointF(c.x() + radius * qCos(a), c.y() + radius * qSin(a));
        };
        // Each tooth gives four points: root, tip, tip, root. With 8 teeth the bases are 45
        // degrees apart, so a tooth ends at 17 degrees and the next begins at 28, leaving a gap of
        // 11 at the root. Eleven or more teeth would overlap at these angles.
        outline << at(-17, 10.8) << at(-10, 14.5) << at(10, 14.5) << at(17, 10.8);
    }
    QPainterPath gear;
    gear.addPolygon(outline);
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 4.5, 4.5);
    p.setPen(inkPen());
    p.setBrush(color::steel);
    p.drawPath(gear.subtracted(hole));
    p.setPen(inkPen(1.2, color::steelDark));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 7.5, 7.5);
}

inline void drawService(QPainter& p) {
    // Screwdriver from the bottom right to the top left.
    p.save();
    // Each tool is drawn upright around the centre of the box and then turned. The separate save
    // and restore keep the first rotation from adding to the second.
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(inkPen(1.2));
    p.setBrush(color::steel);
    p.drawRect(QRectF(-1.3, -15, 2.6, 15));
    p.setBrush(color::red);
    p.drawRoundedRect(QRectF(-3.4, 0, 6.8, 14), 2.6, 2.6);
    p.restore();
    // Wrench from the bottom left to the top right.
    p.save();
    p.translate(16, 16);
    p.rotate(45);
    QPainterPath wrench;
    wrench.addRoundedRect(QRectF(-2.8, -5, 5.6, 19.5), 2.8, 2.8);
    QPainterPath head;
    head.addEllipse(QPointF(0, -8.5), 7, 7);
    QPainterPath notch;
    // The notch starts at -17, above the top of the head at -15.5, so it opens the jaw; one that
    // began inside the head would only punch a hole.
    notch.addRect(QRectF(-2.6, -17, 5.2, 9));
    p.setPen(inkPen());
    p.setBrush(color::steel);
    // Joining the shapes before drawing gives one continuous outline, with no line where the
    // handle enters the head.
    p.drawPath(wrench.united(head).subtracted(notch));
    p.restore();
}

inline void drawPrint(QPainter& p) {
    p.setPen(inkPen());
    p.setBrush(color::paper);
    // The printer is layered from back to front: the body hides the lower end of this sheet, and
    // the printed page is painted last so that it seems to come out of the slot.
    p.drawRect(QRectF(9.5, 2.5, 13, 11));
    p.setBrush(color::steel);
    p.drawRoundedRect(QRectF(2.5, 10.5, 27, 13), 2, 2);
    p.setBrush(color::steelDark);
    p.drawRect(QRectF(7.5, 18.5, 17, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(color::green);
    p.drawEllipse(QPointF(25.5, 14), 1.4, 1.4);
    p.setPen(inkPen());
    p.setBrush(color::paper);
    p.drawRect(QRectF(8.5, 19.5, 15, 10));
    p.setPen(inkPen(1.2, color::rule));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(18, 26));
}

inline void drawVarious(QPainter& p) {
    p.setPen(inkPen());
    p.setBrush(color::navy);
    p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(color::paper);
    p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
    // Without a pen, the stem, its serif and the foot overlap and merge into a single white
    // letter.
    p.drawRoundedRect(QRectF(13.6, 13, 4.8, 12.5), 1.2, 1.2);
    p.drawRect(QRectF(12, 13, 4, 2.2));
    p.drawRect(QRectF(12, 23.3, 8, 2.2));
}

inline void drawAnnotate(QPainter& p) {
    sheet(p, QRectF(3.5, 3.5, 19, 23), color::note, color::noteFold, 3, color::noteFold);
    pencil(p, {14.5, 26}, 18, 5.5);
}

inline void drawSearchNotes(QPainter& p) {
    sheet(p, QRectF(3.5, 2.5, 19, 23), color::note, color::noteFold, 3, color::noteFold);
    magnifier(p, {20, 19}, 6.5, 9);
}

inline void drawLocalRemote(QPainter& p) {
    globe(p, {21.5, 11}, 9);
    // The disc overlaps the globe, but its hole stays transparent only because the globe does not
    // reach it: the centres are about 13.8 apart, while the globe's radius is 9 and the hole's
    // 1.6.
    disc(p, {11.5, 20.5}, 10);
}

// ---- Bitmap-button symbols (32 x 32 box, shown at 24 x 24) ------------------------------------

inline void drawWildcardSearch(QPainter& p) {
    magnifier(p, {13, 13}, 10, 10);
    p.setPen(inkPen(2.6, color::navy));
    for (int i = 0; i < 3; ++i) {
        // Three strokes through the centre, at 90, 150 and 210 degrees, make the six arms of an
        // asterisk. With its cap an arm reaches 6.8, inside the lens, whose rim begins at 8.5.
        const qreal a = qDegreesToRadians(90.0 + i * 60.0);
        const QPointF d(5.5 * qCos(a), 5.5 * qSin(a));
        p.drawLine(QPointF(13, 13) - d, QPointF(13, 13) + d);
    }
}

// A list of three lines with the middle one marked.
inline void listWithCurrentLine(QPainter& p) {
    // This fills an opaque background, so drawEditLine and drawEraseLine call it before adding
    // their own mark.
    p.setPen(inkPen());
    p.setBrush(color::paper);
    p.drawRect(QRectF(2.5, 4.5, 27, 23));
    p.setPen(Qt::NoPen);
    p.setBrush(color::sky);
    p.drawRect(QRectF(4, 12.5, 24, 7));
    p.setPen(inkPen(1.6, color::rule));
    p.drawLine(QPointF(6, 9), QPointF(25, 9));
    p.drawLine(QPointF(6, 24), QPointF(25, 24));
    p.setPen(inkPen(1.8, color::navy));
    p.drawLine(QPointF(6, 16), QPointF(22, 16));
}

inline void drawEditLine(QPainter& p) {
    listWithCurrentLine(p);
    pencil(p, {17, 22}, 16, 6);
}

inline void drawEraseLine(QPainter& p) {
    listWithCurrentLine(p);
    // The cross is centred at (22.5, 16), on the marked line; move the two together.
    cross(p, QRectF(17, 10, 11, 12), 3);
}

inline void drawEraseList(QPainter& p) {
    sheet(p, QRectF(3.5, 2.5, 22, 27), color::paper, QColor(225, 230, 238), 4, color::navy, 1.8);
    cross(p, QRectF(15, 15, 13, 13), 3.2);
}

inline void drawOrdering(QPainter& p) {
    p.setPen(inkPen(2.2));
    // The rail goes down along the basket's left edge, so it is drawn first and the basket partly
    // covers it.
    p.drawPolyline(QPolygonF{{2, 6}, {6, 6}, {10.5, 21.5}, {26, 21.5}});
    p.setPen(inkPen());
    p.setBrush(color::orange);
    p.drawPolygon(QPolygonF{{7, 9}, {29.5, 9}, {26.5, 19}, {9.8, 19}});
    p.setPen(inkPen(1.1, color::ink));
    p.drawLine(QPointF(14, 9), QPointF(15, 19));
    p.drawLine(QPointF(21, 9), QPointF(20.8, 19));
    p.setPen(inkPen(1.4));
    p.setBrush(color::ink);
    p.drawEllipse(QPointF(12.5, 26.5), 2.5, 2.5);
    p.drawEllipse(QPointF(24, 26.5), 2.5, 2.5);
}

// ---- Outline glyphs (16 x 16 box); variant 1 is the marked kind of entry ----------------------

inline QColor variantColor(int variant, const QColor& normal) {
    // Any value other than 0 counts as marked, not just 1.
    return variant ? color::red : normal;
}

inline void drawPageGlyph(QPainter& p, int variant) {
    sheet(p, QRectF(3.5, 1.5, 9, 13), color::paper, QColor(225, 230, 238), 3,
          variantColor(variant, color::rule), 1.0);
}

inline void drawClosedBook(QPainter& p, int variant) {
    const QColor cover = variantColor(variant, color::navy);
    p.setPen(inkPen(1.0));
    p.setBrush(color::paper);
    p.drawRect(QRectF(4.5, 3.5, 9, 11));
    p.setBrush(cover);
    // The cover lies 1.5 units up and to the left of the white block, leaving the page edges
    // visible on the right and at the bottom.
    p.drawRect(QRectF(3, 2, 9, 11));
    p.setPen(inkPen(1.0, color::paper));
    p.drawLine(QPointF(5, 2.8), QPointF(5, 12.2));
    p.drawLine(QPointF(7, 5.5), QPointF(10, 5.5));
}

inline void drawOpenBook(QPainter& p, int variant) {
    const QColor cover = variantColor(variant, color::navy);
    p.setPen(inkPen(1.0));
    p.setBrush(cover);
    p.drawPolygon(QPolygonF{{0.5, 4.5}, {8, 6.5}, {15.5, 4.5}, {15.5, 13.5}, {8, 15}, {0.5, 13.5}});
    p.setBrush(color::paper);
    // Both pages meet at x = 8 and stop short of the cover drawn before them, so its colour, the
    // only part that changes with the variant, remains visible around them.
    p.drawPolygon(QPolygonF{{1.5, 3}, {8, 5}, {8, 13.5}, {1.5, 12}});
    p.drawPolygon(QPolygonF{{14.5, 3}, {8, 5}, {8, 13.5}, {14.5, 12}});
    p.setPen(inkPen(0.8, color::rule));
    p.drawLine(QPointF(3, 6), QPointF(6.5, 7));
    p.drawLine(QPointF(3, 8.5), QPointF(6.5, 9.5));
    p.drawLine(QPointF(13, 6), QPointF(9.5, 7));
    p.drawLine(QPointF(13, 8.5), QPointF(9.5, 9.5));
}

inline void drawClosedFolder(QPainter& p, int variant) {
    // A folder needs two shades, so variantColor is not enough here. drawOpenFolder repeats the
    // same pairs; change both together, or a folder will change colour when it opens.
    const QColor fill = variant ? QColor(240, 140, 110) : color::folder;
    const QColor dark = variant ? color::red : color::folderDark;
    p.setPen(inkPen(1.0));
    p.setBrush(dark);
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {7.5, 6}, {1.5, 6}});
    p.setBrush(fill);
    p.drawRect(QRectF(1.5, 5.5, 13, 8.5));
}

inline void drawOpenFolder(QPainter& p, int variant) {
    const QColor fill = variant ? QColor(240, 140, 110) : color::folder;
    const QColor dark = variant ? color::red : color::folderDark;
    p.setPen(inkPen(1.0));
    p.setBrush(dark);
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 8}, {1.5, 14}});
    p.setBrush(color::paper);
    // The sheet sits between the back and the front of the folder: the front starts at y = 8 and
    // hides all but the top 1.5 units of it.
    p.drawRect(QRectF(3.5, 6.5, 9, 5));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF{{1.5, 14}, {4.5, 8}, {15.5, 8}, {12.5, 14}});
}

} // namespace bmpgen
