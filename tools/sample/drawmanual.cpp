// Drawing a service manual volume from its plan: front page, notes, specifications,
// operating instructions, disassembly, adjustments, block diagram, circuit diagrams, board
// layouts, waveforms, pin layouts, exploded views and parts lists. Component and part
// references are drawn as text at the places the plan gives, so that searching the PDF
// finds them where the component location table says they are.
#include "tools/sample/assets.h"
#include "tools/sample/pdfkit.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace sample {

namespace {

const QColor INK(20, 20, 20);
const QColor GREY(120, 120, 120);
const QColor LIGHT(225, 225, 225);

// Tells which pages lie on their side. drawServiceManual asks it both for the first page and for
// each new one. The drawing functions of these kinds use fixed coordinates up to about x 800, so a
// kind that moves in or out of this list needs its coordinates changed as well.
bool landscapeKind(PageKind k) {
    return k == PageKind::Block || k == PageKind::Circuit || k == PageKind::Board ||
           k == PageKind::Exploded || k == PageKind::Waveforms;
}

// Searches the list from the front, so the first entry wins if a code occurs twice. An unknown or
// empty code without an entry gives an empty string, which prints as a missing label or unit
// rather than failing.
std::string specText(const Catalogue& c, const std::string& code) {
    for (const auto& [k, t] : c.specDescriptions)
        if (k == code)
            return t;
    return {};
}

// One schematic symbol centred on (cx, cy), about 40 x 24 points.
void drawSymbol(QPainter& p, CompKind kind, double cx, double cy) {
    // Colours and brushes set for one symbol must not leak into the wiring that drawCircuit draws
    // next. The resistor, capacitor, coil, diode, crystal and fuse end at cx - 18 and cx + 18,
    // which is where drawCircuit joins its wires; a changed lead length has to be changed there
    // too.
    p.save();
    p.setPen(QPen(INK, 0.9));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case CompKind::Resistor:
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx - 9, cy));
        p.drawRect(QRectF(cx - 9, cy - 3.5, 18, 7));
        p.drawLine(QPointF(cx + 9, cy), QPointF(cx + 18, cy));
        break;
    case CompKind::Capacitor:
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx - 2.5, cy));
        p.drawLine(QPointF(cx - 2.5, cy - 7), QPointF(cx - 2.5, cy + 7));
        p.drawLine(QPointF(cx + 2.5, cy - 7), QPointF(cx + 2.5, cy + 7));
        p.drawLine(QPointF(cx + 2.5, cy), QPointF(cx + 18, cy));
        break;
    case CompKind::Coil: {
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx - 12, cy));
        // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock, so 180 *
        // 16 is the upper half circle. Four turns of 6 points fill the 24 points between the two
        // leads.
        for (int i = 0; i < 4; ++i)
            p.drawArc(QRectF(cx - 12 + i * 6, cy - 3, 6, 6), 0, 180 * 16);
        p.drawLine(QPointF(cx + 12, cy), QPointF(cx + 18, cy));
        break;
    }
    case CompKind::Diode: {
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx + 18, cy));
        QPolygonF tri;
        tri << QPointF(cx - 5, cy - 6) << QPointF(cx - 5, cy + 6) << QPointF(cx + 5, cy);
        // The filled brush is for the triangle. The lead was drawn straight through first, and the
        // bar at cx + 5 closes the tip.
        p.setBrush(INK);
        p.drawPolygon(tri);
        p.drawLine(QPointF(cx + 5, cy - 6), QPointF(cx + 5, cy + 6));
        break;
    }
    case CompKind::Transistor:
        p.drawEllipse(QPointF(cx, cy), 10, 10);
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx - 4, cy));
        p.drawLine(QPointF(cx - 4, cy - 6), QPointF(cx - 4, cy + 6));
        p.drawLine(QPointF(cx - 4, cy - 3), QPointF(cx + 6, cy - 10));
        p.drawLine(QPointF(cx - 4, cy + 3), QPointF(cx + 6, cy + 10));
        p.drawLine(QPointF(cx + 6, cy + 10), QPointF(cx + 3, cy + 6));
        break;
    case CompKind::Ic:
    case CompKind::Module:
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(QRectF(cx - 16, cy - 11, 32, 22));
        // Four pins a side at offsets -8, -2.7, 2.6 and 7.9, all inside the box height of 11
        // either way. The pins reach out to 22, so a wire that ends at 18 overlaps them and leaves
        // no gap.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(cx - 22, cy - 8 + i * 5.3), QPointF(cx - 16, cy - 8 + i * 5.3));
            p.drawLine(QPointF(cx + 16, cy - 8 + i * 5.3), QPointF(cx + 22, cy - 8 + i * 5.3));
        }
        break;
    case CompKind::Transformer:
        // side is -1 for the left winding and 1 for the right one. The left arcs start at 90
        // degrees and the right ones at -90, so the turns of both bulge away from the two core
        // lines in the middle.
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < 3; ++i)
                p.drawArc(QRectF(cx + side * 7 - 3, cy - 9 + i * 6, 6, 6),
                          side < 0 ? 90 * 16 : -90 * 16, 180 * 16);
        p.drawLine(QPointF(cx - 1, cy - 10), QPointF(cx - 1, cy + 10));
        p.drawLine(QPointF(cx + 1, cy - 10), QPointF(cx + 1, cy + 10));
        break;
    case CompKind::Connector:
        p.drawRect(QRectF(cx - 6, cy - 10, 12, 20));
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(cx, cy - 7 + i * 4.7), 1.4, 1.4);
        break;
    case CompKind::Crystal:
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx - 6, cy));
        p.drawLine(QPointF(cx - 6, cy - 7), QPointF(cx - 6, cy + 7));
        p.drawRect(QRectF(cx - 3, cy - 8, 6, 16));
        p.drawLine(QPointF(cx + 6, cy - 7), QPointF(cx + 6, cy + 7));
        p.drawLine(QPointF(cx + 6, cy), QPointF(cx + 18, cy));
        break;
    case CompKind::Fuse:
        // The line runs through the box and stays visible because the brush is off; this is what
        // tells a fuse from a resistor.
        p.drawLine(QPointF(cx - 18, cy), QPointF(cx + 18, cy));
        p.drawRect(QRectF(cx - 9, cy - 4, 18, 8));
        break;
    }
    p.restore();
}

// The reference text exactly in its box (the place the location table gives).
void refText(PdfDoc& doc, const Box& b, const std::string& ref, double size) {
    // Callers arrive with grey, dashed or thin pens, so the ink pen is set here, and it is still
    // set when the function returns.
    doc.painter().setPen(INK);
    // The offsets place the text inside the box: a box at (100, 200) that is 10 high puts it at x
    // 101, y 208. Changing them would move the references away from the places recorded in the
    // plan.
    doc.text(b.x + 1, b.y + b.h - 2, ref, size, true);
}

// Draws the title block in the lower right corner, 254 points wide with 36 left to the page edge.
// It is filled white and the sheets call it last, so it covers whatever was drawn beneath. It
// leaves the white brush set.
void titleBlock(PdfDoc& doc, const Family& f, const Volume& v, const std::string& title) {
    QPainter& p = doc.painter();
    const double x = doc.width() - 290, y = doc.height() - 77;
    p.setPen(QPen(INK, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, y, 254, 34));
    p.drawLine(QPointF(x + 150, y), QPointF(x + 150, y + 34));
    doc.textIn(QRectF(x + 4, y + 2, 144, 15), title, 7.5, Qt::AlignLeft | Qt::AlignVCenter, true);
    doc.textIn(QRectF(x + 4, y + 17, 144, 15), "Chassis " + f.key, 7,
               Qt::AlignLeft | Qt::AlignVCenter);
    doc.textIn(QRectF(x + 152, y + 2, 100, 15), v.ref, 7.5, Qt::AlignCenter, true);
    doc.textIn(QRectF(x + 152, y + 17, 100, 15), "KORA", 8, Qt::AlignCenter, true);
}

void drawFront(PdfDoc& doc, const Catalogue& c, const Family& f, const Volume& v) {
    QPainter& p = doc.painter();
    p.fillRect(QRectF(0, 0, doc.width(), 130), QColor(30, 40, 70));
    p.setPen(Qt::white);
    doc.text(50, 80, "KORA", 40, true);
    doc.text(50, 110, "Service literature", 12);
    p.setPen(INK);
    doc.text(50, 200, v.supplement ? "SUPPLEMENT" : "SERVICE MANUAL", 30, true);
    // Description and picture come from the family's first product, so the family needs at least
    // one. The models line is taken from the volume's title instead.
    const Product& first = c.products[static_cast<std::size_t>(f.products[0])];
    doc.text(50, 235, first.description, 14);
    doc.text(50, 275, "Models: " + v.title, 13, true);
    doc.text(50, 298, "Chassis: " + f.key, 12);
    doc.text(50, 320, "Document number: " + v.ref, 12);
    // A line drawing of the product.
    p.setPen(QPen(INK, 1.5));
    p.setBrush(QColor(235, 235, 240));
    // A television is 230 high and other sets 90, so the picture ends at y 610 at the latest,
    // above the warning box at 680.
    const QRectF body(150, 380, 300, f.line == Line::Tv ? 230 : 90);
    p.drawRoundedRect(body, 8, 8);
    if (f.line == Line::Tv) {
        p.setBrush(QColor(60, 70, 90));
        p.drawRoundedRect(body.adjusted(20, 18, -20, -45), 14, 14);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(body.x() + 20, body.y() + 25, 120, 20));
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(body.x() + 180 + i * 20, body.y() + 60), 6, 6);
    }
    // The brush still holds the colour of the picture; left on, it would fill the warning frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(INK, 1));
    p.drawRect(QRectF(50, 680, doc.width() - 100, 90));
    doc.text(60, 700, "SAFETY-RELATED COMPONENT WARNING", 10, true);
    doc.paragraph(
        60, 708, doc.width() - 120,
        "Components marked with ! on the diagrams and in the parts lists are critical for "
        "safety. Replace them only with the part numbers given in this manual.",
        9);
    doc.text(50, 800, "1999 Kora service division. For authorised service workshops only.", 8);
}

void drawNotes(PdfDoc& doc) {
    double y = 80;
    doc.text(40, y, "Safety and service notes", 16, true);
    y += 20;
    const char* notes[] = {
        "1. Before replacing a part, disconnect the set from the mains. Parts of the primary "
        "side carry mains voltage even in standby.",
        "2. Use an isolating transformer for every measurement on the set while it is switched on.",
        "3. Discharge the picture tube anode and the main filter capacitor before touching them.",
        "4. Semiconductors marked ESD are sensitive to static electricity. Work on an earthed mat "
        "and wear a wrist strap.",
        "5. Boards of this chassis are soldered with lead-free solder. Use lead-free solder wire "
        "and an iron temperature of 350 degrees C.",
        "6. After a repair, check the insulation resistance between the mains plug and exposed "
        "metal parts: it must be at least 10 Mohm at 500 V DC.",
        "7. Route wires and cables as before the repair; keep them away from hot components.",
    };
    // The height returned by each paragraph feeds the next, so a note can be reworded or added
    // without moving the ones after it by hand.
    for (const char* n : notes)
        y = doc.paragraph(40, y, doc.width() - 80, n, 10);
    y += 10;
    doc.text(40, y, "Abbreviations", 12, true);
    y += 6;
    y = doc.paragraph(40, y, doc.width() - 80,
                      "CCT circuit diagram, MCB board layout, BLK block diagram, TP test point, "
                      "GND ground, B+ main supply, ESD electrostatic sensitive device.",
                      10);
}

// Prints the specifications of the family's first product only, one row each with a thin line
// below. The other models of the family do not appear, even where their values differ.
void drawSpecs(PdfDoc& doc, const Catalogue& c, const Family& f) {
    const Product& p = c.products[static_cast<std::size_t>(f.products[0])];
    doc.text(40, 80, "Specifications", 16, true);
    double y = 110;
    QPainter& pa = doc.painter();
    for (const Spec& s : p.specs) {
        // An item of "$$$$" has no text of its own, so the row takes its label from the group
        // code.
        const std::string label = s.item == "$$$$" ? specText(c, s.group) : specText(c, s.item);
        // Builds one printed value: value 10 with upper 20 and a unit described as W reads "10 -
        // 20 W". Without an upper value the dash is left out.
        std::string value =
            s.value + (s.upper.empty() ? "" : " - " + s.upper) + " " + specText(c, s.unit);
        doc.text(50, y, label, 10, true);
        doc.text(250, y, value, 10);
        if (!s.note.empty()) {
            std::string note = s.note;
            // The note is set as one line of text, so its line feeds become blanks. A row with a
            // note takes 32 points instead of 20.
            std::replace(note.begin(), note.end(), '\n', ' ');
            doc.text(250, y + 12, "(" + note + ")", 8.5);
            y += 12;
        }
        pa.setPen(QPen(LIGHT, 0.5));
        pa.drawLine(QPointF(50, y + 5), QPointF(doc.width() - 50, y + 5));
        pa.setPen(INK);
        y += 20;
        if (y > 760)
            break;
    }
    doc.text(50, y + 20, "Specifications are subject to change without notice.", 8.5);
}

void drawOperation(PdfDoc& doc, const PagePlan& page, const Family& f, int which) {
    QPainter& p = doc.painter();
    doc.text(40, 80, "Operating instructions - " + page.title, 15, true);
    p.setPen(QPen(INK, 1.2));
    p.setBrush(QColor(238, 238, 240));
    static const char* front[] = {
        "Power switch", "Standby indicator", "Programme up/down", "Volume +/-",
        "Menu",         "Headphone socket",  "Remote sensor",     "Display"};
    static const char* remote[] = {"Standby",  "Number keys", "Programme +/-", "Volume +/-", "Mute",
                                   "Teletext", "Menu",        "Cursor keys",   "OK"};
    static const char* rear[] = {"Aerial input",  "Scart AV1",   "Scart AV2",
                                 "Audio out L/R", "Mains inlet", "Speaker terminals"};
    // which 0 shows the front, 1 the remote control and anything higher the rear. The counts 8, 9
    // and 6 are the lengths of the three tables and must change with them, since the loop below
    // reads that many names.
    const char* const* names = which == 0 ? front : (which == 1 ? remote : rear);
    const int count = which == 0 ? 8 : (which == 1 ? 9 : 6);
    if (which == 1) {
        p.drawRoundedRect(QRectF(210, 120, 170, 420), 30, 30);
        for (int i = 0; i < 15; ++i)
            p.drawEllipse(QPointF(250 + (i % 3) * 45, 190 + (i / 3) * 60), 11, 8);
    } else {
        p.drawRoundedRect(QRectF(60, 140, doc.width() - 120, 160), 6, 6);
        for (int i = 0; i < count; ++i)
            p.drawRect(QRectF(90 + i * 55, 250, 30, 18));
    }
    double y = which == 1 ? 580 : 360;
    for (int i = 0; i < count; ++i) {
        p.setPen(INK);
        p.setBrush(Qt::white);
        // The numbered circles sit beside what they explain. On the front and rear they stand
        // above the controls: control i starts at 90 + 55 * i and is 30 wide, so its middle is 105
        // + 55 * i. On the remote control they run down its right side, whose edge is at x 380.
        const double bx = which == 1 ? 395 : 105 + i * 55;
        const double by = which == 1 ? 190 + i * 38 : 225;
        p.drawEllipse(QPointF(bx, by), 8, 8);
        doc.textIn(QRectF(bx - 8, by - 8, 16, 16), std::to_string(i + 1), 7.5, Qt::AlignCenter,
                   true);
        doc.text(70, y, std::to_string(i + 1) + "  " + names[i], 10);
        y += 16;
    }
    doc.paragraph(70, y + 10, doc.width() - 140,
                  "Chassis " + f.key +
                      ": the functions available depend on the model. See the "
                      "operating instructions supplied with the set for the full description.",
                  9);
}

void drawDisassembly(PdfDoc& doc, const PagePlan& page, Rng& rng) {
    QPainter& p = doc.painter();
    doc.text(40, 80, "Disassembly - " + page.title, 15, true);
    p.setPen(QPen(INK, 1.2));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(100, 130, 380, 250));
    p.drawRect(QRectF(140, 160, 300, 190));
    // Six screws in two rows of three, at x 110, 290 and 470 and y 140 and 370, just inside the
    // outer frame. The diagonal line is the slot.
    for (int i = 0; i < 6; ++i) {
        const QPointF s(110 + (i % 3) * 180, 140 + (i / 3) * 230);
        p.setBrush(Qt::white);
        p.drawEllipse(s, 5, 5);
        p.drawLine(s + QPointF(-3, -3), s + QPointF(3, 3));
    }
    p.setPen(QPen(INK, 2));
    p.drawLine(QPointF(490, 250), QPointF(540, 250));
    p.drawLine(QPointF(540, 250), QPointF(530, 244));
    p.drawLine(QPointF(540, 250), QPointF(530, 256));
    double y = 420;
    // The number of steps and the screws in each step come from the volume's generator. Another
    // draw here would change the random values on all later pages of the volume too.
    const int steps = rng.range(3, 5);
    for (int i = 1; i <= steps; ++i)
        y = doc.paragraph(60, y, doc.width() - 120,
                          format("%d. Remove the %d screws marked A%d and lift the part in the "
                                 "direction of the arrow.",
                                 i, rng.range(2, 6), i),
                          10);
    doc.paragraph(
        60, y + 10, doc.width() - 120,
        "When reassembling, make sure that no wire is trapped between cabinet and chassis.", 10);
}

void drawAdjustment(PdfDoc& doc, const PagePlan& page, const Volume& v, Rng& rng) {
    QPainter& p = doc.painter();
    doc.text(40, 80, "Adjustment - " + page.title, 15, true);
    // The first four values are the left edges of the columns and the fifth is the right edge of
    // the table; the vertical rules use all five.
    const double cols[] = {40, 170, 260, 350, 555};
    double y = 110;
    p.setPen(QPen(INK, 0.8));
    p.fillRect(QRectF(40, y, 515, 18), LIGHT);
    const char* heads[] = {"Item", "Test point", "Adjust", "Specification"};
    for (int i = 0; i < 4; ++i)
        doc.text(cols[i] + 4, y + 13, heads[i], 9, true);
    y += 18;
    // Makes one row for each IC of the volume, in component order. Rows are 18 high and start at
    // 128, so the limit of 700 allows 32 of them; further ICs are skipped. The generator is used
    // only for printed rows, so the number of ICs also affects the random values of later pages.
    for (const Component& k : v.components) {
        if (k.kind != CompKind::Ic || y > 700)
            continue;
        doc.text(cols[0] + 4, y + 13, v.blocks[static_cast<std::size_t>(k.block)], 8.5);
        doc.text(cols[1] + 4, y + 13, format("TP%d", 100 + rng.below(800)), 8.5);
        doc.text(cols[2] + 4, y + 13, format("VR%d", 100 + rng.below(800)), 8.5);
        doc.text(cols[3] + 4, y + 13,
                 format("%d.%d V +/- 0.%d V at pin %d of %s", rng.range(1, 12), rng.below(10),
                        rng.range(1, 5), rng.range(1, 9), k.ref.c_str()),
                 8.5);
        p.drawLine(QPointF(40, y + 18), QPointF(555, y + 18));
        y += 18;
    }
    // The vertical rules wait until the rows are done, because only then is the height of the
    // table known.
    for (double x : cols)
        p.drawLine(QPointF(x, 110), QPointF(x, y));
    doc.paragraph(40, y + 20, 515, "Let the set warm up for at least 15 minutes before adjusting.",
                  9);
}

void drawBlock(PdfDoc& doc, const Family& f, const Volume& v) {
    QPainter& p = doc.painter();
    doc.text(40, 80, "Block diagram", 16, true);
    for (std::size_t b = 0; b < v.blocks.size(); ++b) {
        // Blocks fill rows of four: block 5 goes to column 1 of row 1, so its frame starts at x
        // 235, y 330. The component boxes come with absolute positions from the plan, so this grid
        // and the plan must agree.
        const double bx = 40 + static_cast<double>(b % 4) * 195,
                     by = 110 + static_cast<double>(b / 4) * 220;
        p.setPen(QPen(INK, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(bx, by, 180, 200));
        p.setPen(INK);
        doc.text(bx + 6, by + 16, v.blocks[b], 9, true);
        for (const Component& k : v.components) {
            // blkPage is only compared with 0, not with the current page, so each block diagram
            // page of a volume would show the same blocks.
            if (k.block != static_cast<int>(b) || k.blkPage == 0)
                continue;
            p.setPen(QPen(INK, 1));
            p.setBrush(QColor(246, 246, 246));
            p.drawRect(QRectF(k.blk.x - 50, k.blk.y - 4, 150, 26));
            refText(doc, k.blk, k.ref, 8);
            doc.text(k.blk.x + k.blk.w + 6, k.blk.y + k.blk.h - 2, k.value, 7);
        }
        // The arrow fills the gap of 15 points to the next block. The last block has no next one,
        // and the fourth in a row has its successor on the row below, so neither gets an arrow.
        if (b + 1 < v.blocks.size() && b % 4 != 3) {
            p.setPen(QPen(INK, 1.2));
            const double ay = by + 100;
            p.drawLine(QPointF(bx + 180, ay), QPointF(bx + 195, ay));
            p.drawLine(QPointF(bx + 195, ay), QPointF(bx + 190, ay - 3));
            p.drawLine(QPointF(bx + 195, ay), QPointF(bx + 190, ay + 3));
        }
    }
    titleBlock(doc, f, v, "Block diagram");
}

void drawCircuit(PdfDoc& doc, const Family& f, const Volume& v, const PagePlan& page) {
    QPainter& p = doc.painter();
    doc.text(40, 70, page.title, 13, true);
    // page.index chooses the sheet, and the sheet lists the blocks drawn on it. The first block
    // starts at x 40 and the second at 430; the frames are 380 wide and the second one ends at
    // 800, so the layout has room for two.
    const std::vector<int>& sheet = v.sheets[static_cast<std::size_t>(page.index)];
    for (std::size_t half = 0; half < sheet.size(); ++half) {
        const int block = sheet[half];
        const double ax = 40 + static_cast<double>(half) * 390;
        p.setPen(QPen(GREY, 0.8, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(ax - 10, 84, 380, 432));
        p.setPen(INK);
        doc.text(
            ax - 4, 96,
            v.blocks[static_cast<std::size_t>(block)] + " (" +
                v.boards[static_cast<std::size_t>(v.blockBoard[static_cast<std::size_t>(block)])] +
                ")",
            8, true);
        // Supply rail above, ground below; each row of parts is a chain from a bus on the
        // left (to the supply) to a bus on the right (to ground).
        const double top = 106, bottom = 506;
        p.setPen(QPen(INK, 0.9));
        p.drawLine(QPointF(ax, top), QPointF(ax + 360, top));
        p.drawLine(QPointF(ax, bottom), QPointF(ax + 360, bottom));
        doc.text(ax + 342, top - 3, "B+", 6.5);
        doc.text(ax + 338, bottom + 8, "GND", 6.5);
        // The left bus joins the supply rail and stops 30 points above ground; the right bus joins
        // ground and starts 30 points below the supply. Neither may run the full height, as it
        // would draw a short circuit between the rails.
        p.drawLine(QPointF(ax + 2, top), QPointF(ax + 2, bottom - 30));
        p.drawLine(QPointF(ax + 358, top + 30), QPointF(ax + 358, bottom));
        // Collects pointers in the order of v.components. The wiring below compares each part with
        // its neighbours in this list, so the parts of one row must follow each other there, from
        // left to right. The pointers stay valid because the volume is not changed while drawing.
        std::vector<const Component*> comps;
        for (const Component& k : v.components)
            if (k.block == block && k.cctPage != 0)
                comps.push_back(&k);
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const Component& k = *comps[i];
            // The symbol is centred under its reference text: a box at (100, 150) that is 30 wide
            // gives cx 115 and cy 174. The value then goes 20 points below the centre.
            const double cx = k.cct.x + k.cct.w / 2.0, cy = k.cct.y + 24;
            drawSymbol(p, k.kind, cx, cy);
            refText(doc, k.cct, k.ref, 7);
            p.setPen(GREY);
            doc.text(cx - 16, cy + 20, k.value, 5.5);
            p.setPen(QPen(INK, 0.6));
            // There is no row number in the data, so rows are found by height: a part starts a row
            // when its y differs from that of the part before by 2 or more, and ends one when the
            // next part differs that much. The checks for the first and last index come first and
            // keep the neighbour lookups inside the list.
            const bool rowStart = i == 0 || std::abs(comps[i - 1]->cct.y - k.cct.y) >= 2;
            const bool rowEnd =
                i + 1 == comps.size() || std::abs(comps[i + 1]->cct.y - k.cct.y) >= 2;
            if (rowStart) {
                p.drawLine(QPointF(ax + 2, cy), QPointF(cx - 18, cy));
                p.setBrush(INK);
                p.drawEllipse(QPointF(ax + 2, cy), 1.3, 1.3);
                p.setBrush(Qt::NoBrush);
            }
            if (rowEnd) {
                p.drawLine(QPointF(cx + 18, cy), QPointF(ax + 358, cy));
                p.setBrush(INK);
                p.drawEllipse(QPointF(ax + 358, cy), 1.3, 1.3);
                p.setBrush(Qt::NoBrush);
            } else {
                // A next part exists here, because rowEnd is true for the last one. With centres
                // at x 115 and 185 the wire runs from 133 to 167, from the end of one symbol's
                // lead to the start of the next.
                const double nx = comps[i + 1]->cct.x + comps[i + 1]->cct.w / 2.0;
                p.drawLine(QPointF(cx + 18, cy), QPointF(nx - 18, cy));
                // Every other junction goes to ground through the part below it.
                if (i % 3 == 1) {
                    // Only a dot is drawn, halfway along the wire. i counts through the whole
                    // block, not through the row, so the dots follow parts 1, 4, 7 and so on,
                    // except where such a part ends its row.
                    p.setBrush(INK);
                    p.drawEllipse(QPointF((cx + nx) / 2, cy), 1.3, 1.3);
                    p.setBrush(Qt::NoBrush);
                }
            }
        }
    }
    titleBlock(doc, f, v, "Circuit diagram");
}

void drawBoard(PdfDoc& doc, const Family& f, const Volume& v, const PagePlan& page, Rng& rng) {
    QPainter& p = doc.painter();
    doc.text(40, 70, page.title, 13, true);
    p.setPen(QPen(INK, 1.5));
    p.setBrush(QColor(236, 244, 236));
    p.drawRoundedRect(QRectF(50, 95, 742, 418), 12, 12);
    // Copper tracks.
    p.setPen(QPen(QColor(170, 190, 170), 2.2));
    // Each track is a horizontal piece followed by a vertical one. The clamps keep the far ends
    // inside the board outline, which spans x 50 to 792 and y 95 to 513. The tracks must come
    // before the components, whose white fill then covers them.
    for (int i = 0; i < 60; ++i) {
        const QPointF a(70 + rng.below(700), 110 + rng.below(390));
        const QPointF b(std::clamp(a.x() + rng.range(-80, 80), 60.0, 780.0), a.y());
        p.drawLine(a, b);
        p.drawLine(b, QPointF(b.x(), std::clamp(b.y() + rng.range(-50, 50), 105.0, 503.0)));
    }
    for (const Component& k : v.components) {
        // For a board page the index is the number of the board, so it selects both the components
        // here and the name in the title block.
        if (k.board != page.index || k.mcbPage == 0)
            continue;
        // The body stands just above its reference: with the text box at y 200, cy is 192 and an
        // IC covers 183 to 199. A taller body would run into the text.
        const double cx = k.mcb.x + k.mcb.w / 2.0, cy = k.mcb.y - 8;
        p.setPen(QPen(INK, 0.8));
        p.setBrush(Qt::white);
        switch (k.kind) {
        case CompKind::Ic:
        case CompKind::Module:
            p.drawRect(QRectF(cx - 14, cy - 9, 28, 16));
            break;
        case CompKind::Capacitor:
            p.drawEllipse(QPointF(cx, cy), 6, 6);
            break;
        case CompKind::Transistor:
            // The chord is the upper half of a circle, so the flat side faces the reference below.
            p.drawChord(QRectF(cx - 6, cy - 6, 12, 12), 0, 180 * 16);
            break;
        case CompKind::Transformer:
            p.drawRect(QRectF(cx - 12, cy - 10, 24, 18));
            break;
        case CompKind::Connector:
            p.drawRect(QRectF(cx - 12, cy - 4, 24, 8));
            break;
        default:
            p.drawRect(QRectF(cx - 8, cy - 3, 16, 6));
            break;
        }
        refText(doc, k.mcb, k.ref, 6);
    }
    titleBlock(doc, f, v, "Board layout " + v.boards[static_cast<std::size_t>(page.index)]);
}

// A scope screen with a trace of the given shape.
void scope(QPainter& p, const QRectF& r, int shape) {
    // The grid and trace pens are local to the screen, so the labels that follow are drawn with
    // the pen the caller had.
    p.save();
    p.setPen(QPen(QColor(140, 140, 140), 0.4));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(r);
    for (int i = 1; i < 10; ++i)
        p.drawLine(QPointF(r.x() + r.width() * i / 10, r.y()),
                   QPointF(r.x() + r.width() * i / 10, r.bottom()));
    for (int i = 1; i < 8; ++i)
        p.drawLine(QPointF(r.x(), r.y() + r.height() * i / 8),
                   QPointF(r.right(), r.y() + r.height() * i / 8));
    // 200 segments for 4 periods give 50 samples per period, enough for these small screens;
    // drawWaveformDocument uses a finer trace on its large one.
    const QPainterPath path = waveformTrace(shape, r, 200, 4);
    p.setPen(QPen(QColor(10, 60, 140), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void drawWaveformsPage(PdfDoc& doc, const Family& f, const Volume& v) {
    doc.text(40, 70, "Waveforms", 13, true);
    for (int i = 0; i < 6; ++i) {
        const QRectF r(50 + (i % 3) * 260, 100 + (i / 3) * 220, 230, 160);
        // Screen i shows shape i, and its scale line uses the formula drawWaveformDocument applies
        // to w.shape. The two therefore agree when the waveform at position i of the family has
        // shape i.
        scope(doc.painter(), r, i);
        std::string label = format("(%d)", i + 1);
        // Six screens are drawn however many waveforms the family has; those beyond the list carry
        // only their number.
        if (static_cast<std::size_t>(i) < f.waveforms.size()) {
            const Waveform& w = f.waveforms[static_cast<std::size_t>(i)];
            label += " " + w.device + " pin " + w.pin + "  " + w.pinDescription;
        }
        doc.text(r.x(), r.bottom() + 14, label, 8, true);
        doc.text(r.x(), r.bottom() + 26, format("%d V/div   %d us/div", 1 + i % 3, 10 * (1 + i)),
                 7);
    }
    titleBlock(doc, f, v, "Waveforms");
}

void drawPins(PdfDoc& doc, const Catalogue& c, const Volume& v) {
    QPainter& p = doc.painter();
    doc.text(40, 80, "Semiconductor pin layout", 16, true);
    // Each semiconductor type is shown once, in the order of its first use by an IC or transistor.
    // The limit of 8 fills the grid below, two columns of four, and further types are left out.
    std::vector<std::string> types;
    for (const Component& k : v.components)
        if ((k.kind == CompKind::Ic || k.kind == CompKind::Transistor) && !k.semicon.empty() &&
            std::find(types.begin(), types.end(), k.semicon) == types.end() && types.size() < 8)
            types.push_back(k.semicon);
    for (std::size_t i = 0; i < types.size(); ++i) {
        // at() throws if a component names a type that the catalogue lacks, so each type used in a
        // volume must have its entry in c.semiconductors.
        const Semiconductor& s = c.semiconductors.at(types[i]);
        const double x = 60 + static_cast<double>(i % 2) * 260,
                     y = 120 + static_cast<double>(i / 2) * 170;
        doc.text(x, y, s.shown + "  (" + s.picture + ")", 10, true);
        // The pin count is read from the picture key: DIP16 gives 16, and a DIP without a readable
        // number gives the minimum of 8. Keys that match none of the tests keep 3.
        int pins = 3;
        if (s.picture.find("DIP") != std::string::npos)
            pins = std::max(8, std::atoi(s.picture.c_str() + s.picture.find("DIP") + 3));
        else if (s.picture == "SIP9")
            pins = 9;
        else if (s.picture.rfind("QFP", 0) == 0)
            pins = 16; // drawn with a quarter of its pins
        const int half = std::max(1, pins / 2);
        // Each pin of a side gets 9 points of body, up to 120 in all, so that a drawing stays
        // inside its row of 170. For DIP16, half is 8 and the body 72 high.
        const double h = std::min(120.0, half * 9.0);
        p.setPen(QPen(INK, 1));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(QRectF(x + 50, y + 12, 60, h));
        // The lower half of an ellipse centred on the top edge makes the notch that marks the pin
        // 1 end.
        p.drawArc(QRectF(x + 72, y + 6, 16, 12), 180 * 16, 180 * 16);
        for (int n = 0; n < half; ++n) {
            // Spreads the pins evenly from 6 points below the top to 6 above the bottom; for DIP16
            // they are 60 / 7, about 8.6 points, apart. The inner max avoids a division by zero
            // when there is one pin per side.
            const double py = y + 18 + n * (h - 12) / std::max(1, half - 1);
            p.drawLine(QPointF(x + 38, py), QPointF(x + 50, py));
            p.drawLine(QPointF(x + 110, py), QPointF(x + 122, py));
            // Numbers go down the left side and back up the right: DIP16 has 1 to 8 on the left
            // and 16 to 9 on the right. Above 14 pins a side they are omitted, since the 6 point
            // digits would run into each other; a DIP40 has under 6 points per pin.
            if (half <= 14) {
                doc.text(x + 22, py + 3, std::to_string(n + 1), 6);
                doc.text(x + 126, py + 3, std::to_string(pins - n), 6);
            }
        }
    }
}

void drawShape(QPainter& p, const ViewPart& part) {
    const QRectF r(part.shape.x, part.shape.y, part.shape.w, part.shape.h);
    p.setPen(QPen(INK, 1));
    p.setBrush(Qt::white);
    // d is the depth of the oblique lines. A part of 60 by 40 gets 14, and a box then reaches 14
    // points above and to the right of its shape rectangle, so neighbours need that much room.
    const double d = std::min(r.width(), r.height()) * 0.35;
    switch (part.shapeKind) {
    case 0: { // box in oblique view
        QPolygonF top, side;
        top << r.topLeft() << r.topLeft() + QPointF(d, -d) << r.topRight() + QPointF(d, -d)
            << r.topRight();
        side << r.topRight() << r.topRight() + QPointF(d, -d) << r.bottomRight() + QPointF(d, -d)
             << r.bottomRight();
        p.drawRect(r);
        p.setBrush(QColor(235, 235, 235));
        p.drawPolygon(top);
        p.setBrush(QColor(215, 215, 215));
        p.drawPolygon(side);
        break;
    }
    case 1: // plate
        p.drawRect(QRectF(r.x(), r.center().y() - 4, r.width(), 8));
        p.drawLine(r.topLeft() + QPointF(0, r.height() / 2 - 4),
                   r.topLeft() + QPointF(d, r.height() / 2 - 4 - d));
        break;
    case 2: // cylinder
        p.drawRect(QRectF(r.x(), r.y() + 6, r.width() * 0.5, r.height() - 12));
        // The ends are drawn after the body so that their white fill hides its straight edges. The
        // left one sticks out 6 points beyond the rectangle.
        p.drawEllipse(QRectF(r.x() - 6, r.y(), 12, r.height()));
        p.drawEllipse(QRectF(r.x() + r.width() * 0.5 - 6, r.y(), 12, r.height()));
        break;
    case 3: // screw
        p.drawRect(QRectF(r.center().x() - 7, r.y(), 14, 6));
        p.drawRect(QRectF(r.center().x() - 3, r.y() + 6, 6, r.height() - 6));
        // Each thread line drops 2 points, so the loop stops 2 points short of the end to keep the
        // last one within the shank.
        for (double yy = r.y() + 10; yy < r.bottom() - 2; yy += 4)
            p.drawLine(QPointF(r.center().x() - 3, yy), QPointF(r.center().x() + 3, yy + 2));
        break;
    default: // knob or roller
        // The circle takes its size from the height alone and is centred in the rectangle; the
        // width only shifts the centre.
        p.drawEllipse(QRectF(r.center().x() - r.height() / 2, r.y(), r.height(), r.height()));
        p.drawEllipse(QRectF(r.center().x() - r.height() / 5, r.center().y() - r.height() / 5,
                             r.height() / 2.5, r.height() / 2.5));
        break;
    }
}

void drawExploded(PdfDoc& doc, const Family& f, const Volume& v, const ExplodedView& view) {
    QPainter& p = doc.painter();
    doc.text(40, 70, "Exploded view - " + view.title, 13, true);
    // Centre line of the explosion.
    p.setPen(QPen(GREY, 0.6, Qt::DashDotLine));
    p.drawLine(QPointF(200, 120), QPointF(650, 500));
    // Each part is finished, with line and label, before the next is begun. The shapes are filled,
    // so a later part hides whatever it overlaps of an earlier one, its leader line included.
    for (const ViewPart& part : view.parts) {
        drawShape(p, part);
        const QPointF centre(part.shape.x + part.shape.w / 2.0, part.shape.y + part.shape.h / 2.0);
        const QPointF label(part.label.x + part.label.w / 2.0, part.label.y + part.label.h / 2.0);
        p.setPen(QPen(INK, 0.5));
        // The line leaves the label on the side facing the part, 11 points from the label's centre
        // and so just outside the circle of radius 10, and ends in the middle of the shape.
        p.drawLine(label + QPointF(label.x() < centre.x() ? 11 : -11, 0), centre);
        p.setBrush(Qt::white);
        p.drawEllipse(label, 10, 10);
        p.setPen(INK);
        doc.textIn(QRectF(part.label.x, part.label.y, part.label.w, part.label.h), part.ref, 7.5,
                   Qt::AlignCenter, true);
    }
    titleBlock(doc, f, v, "Exploded view");
}

// Draws each row it is given and never starts a new page, so the caller has to pass only as many
// as fit. Rows are 16.5 points high and begin at y 104.
void drawPartsTable(PdfDoc& doc, const std::string& title,
                    const std::vector<std::array<std::string, 4>>& rows) {
    QPainter& p = doc.painter();
    doc.text(40, 76, title, 14, true);
    const double cols[] = {40, 100, 175, 460, 555};
    double y = 88;
    p.fillRect(QRectF(40, y, 515, 16), LIGHT);
    const char* heads[] = {"Ref.", "Part No.", "Description", "Board"};
    for (int i = 0; i < 4; ++i)
        doc.text(cols[i] + 3, y + 12, heads[i], 8.5, true);
    y += 16;
    p.setPen(QPen(LIGHT, 0.5));
    for (const auto& row : rows) {
        for (int i = 0; i < 4; ++i)
            doc.text(cols[i] + 3, y + 12, row[static_cast<std::size_t>(i)], 8);
        p.setPen(QPen(LIGHT, 0.5));
        p.drawLine(QPointF(40, y + 16), QPointF(555, y + 16));
        y += 16.5;
    }
    p.setPen(INK);
    doc.text(40, y + 18, "Parts not listed are not supplied as spare parts.", 7.5);
}

} // namespace

QByteArray drawServiceManual(const Catalogue& c, const Family& f, const Volume& v) {
    // The generator depends only on the catalogue's seed and the volume's reference. A volume
    // therefore gets the same random values whichever thread draws it and whatever was drawn
    // before. Within the volume all pages share this one stream in page order.
    Rng rng = Rng(c.seed).fork(hashText(v.ref));
    // The document opens with its first page already there, so the orientation of that page is
    // needed now. The volume must have at least one page, because front() on an empty list is
    // undefined.
    PdfDoc doc((v.supplement ? "Supplement " : "Service manual ") + v.title,
               landscapeKind(v.pages.front().kind));
    std::vector<const Component*> listed;
    for (const Component& k : v.components)
        listed.push_back(&k);
    // Groups the parts list by board. The sort is stable, so the parts of one board keep the order
    // they have in the volume.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Component* a, const Component* b) { return a->board < b->board; });
    for (std::size_t i = 0; i < v.pages.size(); ++i) {
        const PagePlan& page = v.pages[i];
        // Pages count from 1, as listPage does; comparing with i itself would shift the parts
        // lists by a page.
        const int number = static_cast<int>(i) + 1;
        if (i > 0)
            doc.newPage(landscapeKind(page.kind));
        // The drawing functions leave different pens behind, so each page starts again with ink.
        doc.painter().setPen(INK);
        switch (page.kind) {
        case PageKind::Front:
            drawFront(doc, c, f, v);
            break;
        case PageKind::Notes:
            drawNotes(doc);
            break;
        case PageKind::Specs:
            drawSpecs(doc, c, f);
            break;
        case PageKind::Operation: {
            int which = 0;
            // Counts the operation pages before this one, each true comparison adding 1. The first
            // therefore shows the front, the second the remote control and later ones the rear.
            for (std::size_t j = 0; j < i; ++j)
                which += v.pages[j].kind == PageKind::Operation;
            drawOperation(doc, page, f, which);
            break;
        }
        case PageKind::Disassembly:
            drawDisassembly(doc, page, rng);
            break;
        case PageKind::Adjustment:
            drawAdjustment(doc, page, v, rng);
            break;
        case PageKind::Block:
            drawBlock(doc, f, v);
            break;
        case PageKind::Circuit:
            drawCircuit(doc, f, v, page);
            break;
        case PageKind::Board:
            drawBoard(doc, f, v, page, rng);
            break;
        case PageKind::Waveforms:
            drawWaveformsPage(doc, f, v);
            break;
        case PageKind::PinLayout:
            drawPins(doc, c, v);
            break;
        case PageKind::Exploded:
            drawExploded(doc, f, v, v.views[static_cast<std::size_t>(page.index)]);
            break;
        case PageKind::ElectricalList: {
            std::vector<std::array<std::string, 4>> rows;
            // The plan decides which parts belong on this page; the loop only picks those with
            // this page number, in board order.
            for (const Component* k : listed)
                if (k->listPage == number)
                    rows.push_back({k->ref, k->partNo, k->description,
                                    v.boards[static_cast<std::size_t>(k->board)]});
            drawPartsTable(doc, "Electrical parts list", rows);
            break;
        }
        case PageKind::MechanicalList: {
            std::vector<std::array<std::string, 4>> rows;
            // Takes the parts of the level 2 views in view order and stops at 44 rows, which are
            // 726 points high; further parts are not listed. page.index is not used, so a second
            // page of this kind would repeat the first. Views have no board, so that column stays
            // empty.
            for (const ExplodedView& view : v.views)
                if (view.level == 2)
                    for (const ViewPart& vp : view.parts)
                        if (rows.size() < 44)
                            rows.push_back({vp.ref, vp.partNo, vp.description, ""});
            drawPartsTable(doc, "Mechanical parts list", rows);
            break;
        }
        }
        // The front page has its own layout and gets no header or footer. On the other pages the
        // frame is added after the content.
        if (page.kind != PageKind::Front)
            doc.frame((v.supplement ? "Supplement " : "Service manual ") + f.key + "  -  " +
                          page.title,
                      v.ref + "   " + v.title);
    }
    return doc.finish();
}

} // namespace sample
