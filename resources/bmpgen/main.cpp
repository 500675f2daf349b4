// Draws the program's bitmaps and icons into a directory, for windres to compile through
// bitmaps.rc ("b<number>.bmp", "i<number>.ico"):
//   bmpgen <output directory> [--contact-sheet <file.png>]
// The contact sheet shows every image enlarged on one page, for looking them over.
#include "ids.h"
#include "imagefiles.h"
#include "symbols.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>

#include <cstdio>
#include <vector>

namespace bmpgen {
namespace {

// One picture to be written as b<id>.bmp. The id is therefore the resource number and must be
// unique in the list, as a second picture with the same id would overwrite the first file.
struct Bitmap {
    int id;
    QImage image;
    bool alpha;      // written with its alpha channel; otherwise opaque
    QString caption; // for the contact sheet
};

// One icon file, i<id>.ico, that holds all the listed sizes.
struct Icon {
    int id;
    QList<QImage> sizes;
    QString caption;
};

// Control-bar buttons: the enabled image and, under its own number, the disabled one.
constexpr int kButtonSize = 32;
// Bitmap buttons on pages: the enabled image above the disabled one.
constexpr int kBitmapButtonSize = 24;
// The title band's indicators are as high as the band.
constexpr int kBandHeight = 32;
// The disc strip is 16 cells of 32 pixels, 512 in all; a glyph strip is two cells of 16. Code that
// picks a cell by its offset depends on these sizes.
constexpr int kDiscs = 16;
constexpr int kGlyphCell = 16;

// Gives an image 24 wide and 48 high: the enabled state from y = 0, the disabled one from y = 24.
// Both come from a single rendering, so their outlines agree.
QImage stackedButton(const Draw& draw) {
    const QImage up = render(kBitmapButtonSize, draw);
    QImage both = transparentImage(kBitmapButtonSize, 2 * kBitmapButtonSize);
    QPainter p(&both);
    p.drawImage(0, 0, up);
    p.drawImage(0, kBitmapButtonSize, disabled(up));
    return both;
}

// An outline glyph: two cells side by side, the plain kind and the marked kind.
QImage glyphStrip(void (*draw)(QPainter&, int)) {
    QImage strip = transparentImage(2 * kGlyphCell, kGlyphCell);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int variant = 0; variant < 2; ++variant) {
        // Saving and restoring drops the pen, brush and offset that draw leaves behind, so the
        // second cell starts from the same state as the first.
        p.save();
        p.translate(variant * kGlyphCell, 0);
        draw(p, variant);
        p.restore();
    }
    return strip;
}

// The disc indicator: disc d + 1 in cell d.
QImage discStrip() {
    QImage strip = transparentImage(kDiscs * kBandHeight, kBandHeight);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int d = 0; d < kDiscs; ++d) {
        // The offset is counted from the left edge of the strip each time, so the previous one
        // must be undone. Without the restore, cell 2 would begin at 32 + 64 = 96 instead of 64.
        p.save();
        p.translate(d * kBandHeight, 0);
        // The figures below are given for a cell of 32 units. At the present band height the
        // factor is 1; another height would scale the drawing along with its cell.
        p.scale(kBandHeight / 32.0, kBandHeight / 32.0);
        disc(p, {16, 16}, 15);
        p.setPen(inkPen(1.2));
        p.setBrush(color::navy);
        p.drawEllipse(QPointF(16, 16), 9.5, 9.5);
        const QString number = QString::number(d + 1);
        // Numbers from 10 on get a smaller font, 11 instead of 13, so that two digits fit into the
        // same box of 19 units.
        drawText(p, QRectF(6.5, 6.5, 19, 19), number, number.size() > 1 ? 11 : 13, color::paper);
        p.restore();
    }
    return strip;
}

// The annotation indicator: cell 0 no notes (an empty, greyed sheet), cell 1 notes.
QImage noteStrip() {
    QImage strip = transparentImage(2 * kBandHeight, kBandHeight);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // Confines the reduced opacity to cell 0. Without the restore, the sheet with notes would come
    // out faded too.
    p.save();
    p.setOpacity(0.55);
    sheet(p, QRectF(7.5, 4.5, 17, 23), QColor(248, 248, 248), QColor(220, 222, 226), 0, color::rule,
          1.3);
    p.restore();
    // Moves on to cell 1. As the last cell it needs no saved state.
    p.translate(kBandHeight, 0);
    sheet(p, QRectF(7.5, 4.5, 17, 23), color::note, color::noteFold, 4, color::noteFold);
    p.setPen(inkPen(1.2));
    p.setBrush(color::red);
    p.drawEllipse(QPointF(16, 5), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(QPointF(15, 4), 1, 1);
    return strip;
}

// List cells combine this with their window colour by AND: black on white, opaque.
QImage checkMark() {
    // White has all bits set and leaves the cell's colour as it is under AND, while black stays
    // black. The image has no alpha channel, since the combination works on the colour bits alone.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(6.5, 11), QPointF(13, 3.5)}));
    return image;
}

QImage logo() {
    QImage image(120, kBandHeight, QImage::Format_RGB32);
    image.fill(color::navy);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color::navyDark);
    p.drawRect(QRectF(0, 0, 34, kBandHeight));
    p.setBrush(color::orange);
    // Painted after the dark block so that the stripe, the lowest three rows, runs unbroken over
    // the full width.
    p.drawRect(QRectF(0, kBandHeight - 3, 120, 3));
    p.setBrush(color::paper);
    // The two rectangles form a T. The bar runs from 7 to 27 and the stem from 14.5 to 19.5, so
    // both are centred on 17, the middle of the 34 pixel block.
    p.drawRect(QRectF(7, 6, 20, 5));
    p.drawRect(QRectF(14.5, 6, 5, 18));
    drawText(p, QRectF(40, 1, 76, 27), "Tecora", 20, color::paper, Qt::AlignLeft);
    return image;
}

QImage splash() {
    const int w = 420, h = 260;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0, 78, 152));
    sky.setColorAt(1, QColor(0, 36, 78));
    // A new QImage has undefined pixels, so the gradient must cover the whole area before anything
    // else is drawn.
    p.fillRect(image.rect(), sky);
    // Rings of a disc in the background, cut by the right edge.
    p.setBrush(Qt::NoBrush);
    // The rings share the centre (380, 130). Their radii grow from 60 to 190 in steps of 26, and
    // with a pen of 10 that leaves gaps of 16. The opacity rises from 18 to 38 of 255, so the
    // outer rings are slightly clearer. Without the empty brush set above, the ellipses would be
    // filled.
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 18 + i * 4), 10));
        p.drawEllipse(QPointF(w - 40, h / 2.0), 60.0 + i * 26, 60.0 + i * 26);
    }
    mark(p, QRectF(36, 44, 72, 72));
    drawText(p, QRectF(126, 40, 260, 56), "Tecora", 50, color::paper, Qt::AlignLeft);
    drawText(p, QRectF(128, 94, 200, 28), "2.2", 24, color::orange, Qt::AlignLeft);
    p.setPen(Qt::NoPen);
    p.setBrush(color::orange);
    p.drawRect(QRectF(36, 150, w - 72, 3));
    drawText(p, QRectF(36, 164, w - 72, 24), "Repair and spare-parts information", 17, color::paper,
             Qt::AlignLeft, false);
    drawText(p, QRectF(36, 190, w - 72, 20), "for service workshops", 14, QColor(190, 210, 235),
             Qt::AlignLeft, false);
    return image;
}

// The mark is drawn anew for each size instead of being scaled from a finished picture, which
// keeps its edges sharp in the small icons.
QImage appIcon(int size) {
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    mark(p, QRectF(0, 0, size, size));
    return image;
}

// Shown beside "Static sensitivity !": a warning sign with a spark.
QImage staticWarning(int size) {
    // The points are laid out for a square of 32 units, though the sign is also made at 16 pixels;
    // fitting them to the size is left to render. The spark comes after the triangle because it
    // lies on top of it.
    return render(size, [](QPainter& p) {
        p.setPen(inkPen(1.8));
        p.setBrush(QColor(255, 206, 40));
        p.drawPolygon(QPolygonF{{16, 2.5}, {30, 28.5}, {2, 28.5}});
        p.setPen(inkPen(1.0));
        p.setBrush(color::ink);
        p.drawPolygon(QPolygonF{
            {17.5, 9}, {11.5, 19}, {15.5, 19}, {13.5, 26}, {20.5, 15.5}, {16.5, 15.5}, {19, 9}});
    });
}

// Adds two entries from one rendering, so the disabled picture keeps the shape of the enabled one
// and cannot drift from it when the drawing changes.
void addButton(std::vector<Bitmap>& out, int enabledId, int disabledId, const Draw& draw,
               const QString& caption) {
    const QImage image = render(kButtonSize, draw);
    out.push_back({enabledId, image, true, caption});
    out.push_back({disabledId, disabled(image), true, caption + " (disabled)"});
}

// The order here is also the order on the contact sheet. Most control-bar pictures use the number
// of their command as bitmap number, with a separate number for the disabled state; Print has a
// bitmap number of its own.
std::vector<Bitmap> bitmaps() {
    std::vector<Bitmap> out;
    addButton(out, CM_EXIT, IDB_EXIT_DISABLED, drawExit, "Exit");
    addButton(out, CM_GO_BACK, IDB_GO_BACK_DISABLED, drawBack, "Go back");
    addButton(out, CM_PRODUCT_MENU, IDB_PRODUCT_MENU_DISABLED, drawProduct, "Product information");
    addButton(out, CM_PARTS_MENU, IDB_PARTS_MENU_DISABLED, drawParts, "Parts information");
    addButton(out, CM_SERVICE_MENU, IDB_SERVICE_MENU_DISABLED, drawService, "Service information");
    addButton(out, IDB_PRINT, IDB_PRINT_DISABLED, drawPrint, "Print");
    addButton(out, CM_VARIOUS_MENU, IDB_VARIOUS_MENU_DISABLED, drawVarious, "Various Info");
    addButton(out, CM_ANNOTATE, IDB_ANNOTATE_DISABLED, drawAnnotate, "Annotate");
    addButton(out, CM_NOTE_SEARCH, IDB_NOTE_SEARCH_DISABLED, drawSearchNotes, "Search notes");
    addButton(out, CM_LOCAL_REMOTE_MENU, IDB_LOCAL_REMOTE_MENU_DISABLED, drawLocalRemote,
              "Local/remote");
    // These pictures are numbered by their control and hold both states in one bitmap, so there is
    // no second number for the disabled state.
    out.push_back({IDC_WILDCARD, stackedButton(drawWildcardSearch), true, "Wildcard search"});
    out.push_back({IDC_EDIT_LINE, stackedButton(drawEditLine), true, "Edit line"});
    out.push_back({IDC_ERASE_LINE, stackedButton(drawEraseLine), true, "Erase line"});
    out.push_back({IDC_ERASE_ALL, stackedButton(drawEraseList), true, "Erase list"});
    out.push_back({IDC_ORDERING_SYSTEM, stackedButton(drawOrdering), true, "Ordering system"});
    out.push_back({IDB_GLYPH_CLOSED, glyphStrip(drawClosedBook), true, "Closed branch"});
    out.push_back({IDB_GLYPH_OPEN, glyphStrip(drawOpenBook), true, "Open branch"});
    out.push_back({IDB_GLYPH_OPEN_SUB, glyphStrip(drawOpenFolder), true, "Open sub-branch"});
    out.push_back({IDB_GLYPH_CLOSED_SUB, glyphStrip(drawClosedFolder), true, "Closed sub-branch"});
    out.push_back({IDB_GLYPH_PAGE, glyphStrip(drawPageGlyph), true, "Page entry"});
    // The check mark, logo and splash are painted on opaque images, hence false: they are saved
    // without an alpha channel.
    out.push_back({IDB_CHECK_MARK, checkMark(), false, "Check mark"});
    out.push_back({IDB_ANNOTATION_STRIP, noteStrip(), true, "Annotation indicator"});
    out.push_back({IDB_DISC_STRIP, discStrip(), true, "Disc indicator"});
    out.push_back({IDB_LOGO, logo(), false, "Logo"});
    out.push_back({IDB_SPLASH, splash(), false, "Splash"});
    return out;
}

// The 16 pixel program icon has its own number and file, whereas the static warning keeps both of
// its sizes in one.
std::vector<Icon> icons() {
    return {
        {IDI_PROGRAM, {appIcon(32), appIcon(48)}, "Large icon"},
        {IDI_PROGRAM_SMALL, {appIcon(16)}, "Small icon"},
        {IDI_STATIC_WARNING, {staticWarning(32), staticWarning(16)}, "Static sensitivity"},
    };
}

// Every image enlarged (small ones most) on a light chequer that shows transparency, captioned.
QImage contactSheet(const std::vector<Bitmap>& bitmaps, const std::vector<Icon>& icons) {
    struct Tile {
        QImage image;
        QString caption;
    };
    std::vector<Tile> tiles;
    for (const Bitmap& b : bitmaps)
        tiles.push_back({b.image, QString("%1 %2").arg(b.id).arg(b.caption)});
    for (const Icon& i : icons)
        for (const QImage& size : i.sizes)
            tiles.push_back({size, QString("icon %1 %2px").arg(i.id).arg(size.width())});

    const int pad = 12, caption = 16, width = 1400;
    // The factor is what fits the page width, held between 1 and 4, or 2 for images higher than 48
    // pixels. A button of 32 gets 4. The disc strip gets 1376 / 512 = 2, and the splash, for which
    // 3 would fit, is held to 2. An image wider than the page would give 0 and is drawn at 1.
    const auto scaleOf = [&](const QImage& image) {
        return qBound(1, (width - 2 * pad) / image.width(), image.height() <= 48 ? 4 : 2);
    };
    // Lay out the tiles in rows.
    std::vector<QPoint> at;
    int x = pad, y = pad, rowHeight = 0;
    for (const Tile& t : tiles) {
        const int scale = scaleOf(t.image);
        // A tile is at least 200 wide to give its caption room: a button of 32 is drawn at 128 but
        // takes 200 by 144, caption included. Six such tiles fit in a row, as a seventh would
        // start at 1284 and pass the limit of 1388.
        const int w = qMax(t.image.width() * scale, 200), h = t.image.height() * scale + caption;
        // The second condition keeps the first tile of a row where it is even if it is too wide;
        // otherwise an empty row would be added before it.
        if (x + w > width - pad && x > pad) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        at.push_back({x, y});
        x += w + pad;
        rowHeight = qMax(rowHeight, h);
    }
    // The loop adds a row's height only when the next row begins, so the last row is added here.
    QImage sheet(width, y + rowHeight + pad, QImage::Format_RGB32);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QImage& image = tiles[i].image;
        // Uses the same scale as the layout did, so that the picture fills exactly the place kept
        // for it.
        const QRect box(at[i], image.size() * scaleOf(image));
        // Squares of 8 pixels alternate by the parity of column plus row, counted from the corner
        // of the box so that every tile starts with the same shade. Squares at the edge are
        // clipped to the box.
        for (int cy = box.top(); cy < box.bottom(); cy += 8)
            for (int cx = box.left(); cx < box.right(); cx += 8)
                p.fillRect(QRect(cx, cy, 8, 8).intersected(box),
                           ((cx - box.left()) / 8 + (cy - box.top()) / 8) % 2
                               ? QColor(236, 236, 236)
                               : QColor(214, 214, 214));
        // Drawn over the chequer, which shows through transparent parts. No smoothing is switched
        // on, so the enlarged pixels keep hard edges.
        p.drawImage(box, image);
        p.setPen(QColor(60, 60, 60));
        p.setFont(QFont("DejaVu Sans", 8));
        // The text position is the baseline, 13 pixels below the picture, which leaves 3 of the 16
        // caption pixels for descenders.
        p.drawText(QPoint(box.left(), box.bottom() + caption - 3), tiles[i].caption);
    }
    return sheet;
}

} // namespace
} // namespace bmpgen

int main(int argc, char** argv) {
    using namespace bmpgen;
    // Has to exist before any picture is made, because drawing text needs Qt's font system. It
    // also takes Qt's own options, such as -platform, out of the arguments, so the counts below
    // see only the program's.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString sheetPath;
    // Four arguments are the program name, the directory, the option and its file, in this order;
    // two are the name and the directory. Anything else gives the usage text and exit code 2,
    // while failures in the work itself give 1.
    if (args.size() == 4 && args[2] == "--contact-sheet")
        sheetPath = args[3];
    else if (args.size() != 2) {
        std::fprintf(stderr, "usage: bmpgen <output directory> [--contact-sheet <file.png>]\n");
        return 2;
    }
    QDir dir(args[1]);
    // Creates the directory with any missing parents, and also succeeds when it is already there.
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "bmpgen: cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    const std::vector<Bitmap> allBitmaps = bitmaps();
    const std::vector<Icon> allIcons = icons();
    bool ok = true;
    for (const Bitmap& b : allBitmaps) {
        const QString path = dir.filePath(QString("b%1.bmp").arg(b.id));
        // The save comes before "&& ok", so one failure does not stop the remaining images from
        // being written; it is reported once at the end.
        ok = (b.alpha ? saveAlphaBmp(b.image, path) : saveOpaqueBmp(b.image, path)) && ok;
    }
    for (const Icon& i : allIcons)
        ok = saveIco(i.sizes, dir.filePath(QString("i%1.ico").arg(i.id))) && ok;
    if (!sheetPath.isEmpty())
        ok = contactSheet(allBitmaps, allIcons).save(sheetPath, "PNG") && ok;
    if (!ok) {
        std::fprintf(stderr, "bmpgen: could not write every image\n");
        return 1;
    }
    return 0;
}
