// Drawing the other documents: operating instructions, connection documents, service
// bulletins, waveform sheets, technical guides, miscellaneous documents and the two help
// files.
#include "tools/sample/assets.h"
#include "tools/sample/pdfkit.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <QPainterPath>
#include <cmath>

namespace sample {

// The trace is a polyline through steps + 1 samples, so steps must be above zero because each
// index is divided by it. t runs from 0 to 1 across r and ph counts periods, which makes the
// fractional part of ph the place within one period. shape is taken modulo 6, so 6 draws the same
// as 0. A jump, as in the square wave, becomes one steep segment between two neighbouring samples;
// too few steps per period would make the edges slant visibly.
QPainterPath waveformTrace(int shape, const QRectF& r, int steps, double periods) {
    QPainterPath path;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, ph = t * periods;
        double yv = 0;
        switch (shape % 6) {
        case 0:
            yv = std::fmod(ph, 1.0) < 0.5 ? 0.6 : -0.6;
            break;
        case 1:
            yv = std::sin(ph * 2 * M_PI) * 0.7;
            break;
        case 2:
            yv = std::fmod(ph, 1.0) * 1.4 - 0.7;
            break;
        case 3:
            // A negative pulse fills the first tenth of each period and a ripple of height 0.3 the
            // rest. The ripple is computed from ph itself, not from its fractional part, so it
            // runs on from one period to the next instead of restarting. With 50 steps per period,
            // as scope() asks for, the pulse is about 5 samples wide.
            yv = std::fmod(ph, 1.0) < 0.1 ? -0.8 : 0.3 * std::sin(ph * 30);
            break;
        case 4:
            // Taking the absolute value folds the sine, so half a sine wave makes one whole
            // period. The result runs from -0.6 to 0.6.
            yv = std::fabs(std::sin(ph * M_PI)) * 1.2 - 0.6;
            break;
        default:
            // The offset applies to both branches: the level is 0.5 in the first 15 percent of a
            // period and -0.2 after it.
            yv = (std::fmod(ph, 1.0) < 0.15 ? 0.7 : 0.0) - 0.2;
            break;
        }
        // y grows downwards on the page, hence the minus sign. In the screen of
        // drawWaveformDocument, 400 high with its centre at y 300, level 0.6 lands at 300 - 0.6 *
        // 200 = 180 and level -0.6 at 420.
        const QPointF pt(r.x() + t * r.width(), r.center().y() - yv * r.height() / 2);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

namespace {

const QColor INK(20, 20, 20);

// Joins the model names in the order of f.products and stops after max of them, without a mark
// that names were left out. A family without products gives an empty string.
std::string modelsOf(const Catalogue& c, const Family& f, std::size_t max = 6) {
    std::string out;
    for (std::size_t i = 0; i < f.products.size() && i < max; ++i)
        out +=
            (out.empty() ? "" : ", ") + c.products[static_cast<std::size_t>(f.products[i])].model;
    return out;
}

// A set drawn as its front: a television, a slim box for the others.
void drawSet(QPainter& p, const QRectF& r, Line line, const std::string& label, PdfDoc& doc) {
    // The pen and brush of the box stay between save and restore, so the caller's painter state
    // survives the call.
    p.save();
    p.setPen(QPen(INK, 1.2));
    p.setBrush(QColor(236, 236, 240));
    p.drawRoundedRect(r, 6, 6);
    if (line == Line::Tv) {
        p.setBrush(QColor(70, 80, 100));
        // The bottom inset of 26 against 8 at the top leaves a strip of cabinet visible below the
        // screen.
        p.drawRoundedRect(r.adjusted(10, 8, -10, -26), 8, 8);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.x() + 10, r.y() + 10, r.width() * 0.45, 12));
    }
    p.restore();
    // The label stands in the 16 points above r, so callers must leave that space free. It comes
    // after the restore and is therefore not affected by the thick outline pen.
    doc.textIn(QRectF(r.x(), r.y() - 16, r.width(), 14), label, 9, Qt::AlignCenter, true);
}

// Draws a hanging cable as one cubic curve whose two control points lie 40 points below the mean
// height of the ends; the middle of the curve then sags 30 points below that mean. For ends at y
// 320 and 230 the mean is 275, the control points are at 315 and the middle of the cable at 305.
void cable(QPainter& p, QPointF a, QPointF b, const QString& what, QPointF labelAt) {
    p.save();
    p.setPen(QPen(INK, 1.6));
    QPainterPath path(a);
    path.cubicTo(QPointF(a.x(), (a.y() + b.y()) / 2 + 40), QPointF(b.x(), (a.y() + b.y()) / 2 + 40),
                 b);
    p.drawPath(path);
    // The white brush is set only after the path is drawn: QPainter would otherwise fill the area
    // between the curve and its chord. The plugs come last so that they cover the cable ends.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(a.x() - 5, a.y() - 4, 10, 8));
    p.drawRect(QRectF(b.x() - 5, b.y() - 4, 10, 8));
    p.setFont(PdfDoc::font(8));
    p.drawText(labelAt, what);
    p.restore();
}

} // namespace

QByteArray drawOperatingInstructions(const Catalogue& c, const Family& f) {
    // The first product stands for the whole family in the title and picture, so the family must
    // have at least one product.
    const Product& first = c.products[static_cast<std::size_t>(f.products[0])];
    PdfDoc doc("Operating instructions " + first.model, false);
    QPainter& p = doc.painter();
    p.fillRect(QRectF(0, 0, 595, 200), QColor(230, 232, 240));
    doc.text(50, 90, "KORA", 32, true);
    doc.text(50, 140, "Operating instructions", 22);
    doc.text(50, 170, modelsOf(c, f), 12, true);
    drawSet(p, QRectF(150, 300, 290, f.line == Line::Tv ? 220 : 80), f.line, first.description,
            doc);
    doc.footer(f.instructions);
    const char* chapters[] = {"Safety first", "Setting up", "Everyday use",
                              "Looking after the set"};
    const char* texts[] = {
        "Do not open the cabinet: there are no user-serviceable parts inside. Keep the set away "
        "from water and do not cover the ventilation slots.",
        "Connect the aerial and the mains lead, then switch the set on with the power switch. "
        "The automatic set-up stores the stations in the order they are found.",
        "Use the programme keys to change stations and the volume keys to adjust the sound. "
        "The menu key opens the settings; the OK key confirms a choice.",
        "Clean the cabinet with a soft, dry cloth. Unplug the set during thunderstorms and when "
        "you are away for a long time.",
    };
    for (int i = 0; i < 4; ++i) {
        doc.newPage(false);
        doc.text(50, 90, chapters[i], 18, true);
        double y = 110;
        // Each call returns the height at which the next paragraph starts, so the text flows down
        // however many lines a paragraph needs. The same chain of y values is used wherever
        // paragraphs follow each other.
        for (int k = 0; k < 3; ++k)
            y = doc.paragraph(50, y, 495, texts[i], 11);
        doc.frame("Operating instructions  " + first.model, f.instructions);
    }
    return doc.finish();
}

QByteArray drawConnections(const Catalogue& c, const Family& f) {
    const Product& first = c.products[static_cast<std::size_t>(f.products[0])];
    PdfDoc doc("Connections " + first.model, true);
    QPainter& p = doc.painter();
    doc.text(40, 80, "Connecting " + modelsOf(c, f, 3), 16, true);
    drawSet(p, QRectF(80, 140, 220, f.line == Line::Tv ? 170 : 60), f.line, first.model, doc);
    drawSet(p, QRectF(520, 160, 220, 60), Line::Vcr, "Video recorder", doc);
    drawSet(p, QRectF(520, 340, 220, 60), Line::HiFi, "Hi-fi amplifier", doc);
    // The cables are drawn after the sets so that they lie on top. Their right-hand ends, at y 230
    // and 410, are 10 points below the bottoms of the two fixed boxes, 220 and 400; moving a box
    // means moving these points too.
    cable(p, QPointF(260, 320), QPointF(560, 230), "Scart cable (AV1)", QPointF(420, 255));
    cable(p, QPointF(180, 320), QPointF(600, 410), "Audio cable L/R", QPointF(300, 420));
    cable(p, QPointF(120, 320), QPointF(700, 230), "Aerial loop-through", QPointF(420, 335));
    double y = 480;
    y = doc.paragraph(60, y, 720,
                      "Switch every set off before connecting. Use fully wired Scart cables; "
                      "RGB needs pin 16 to be connected.",
                      10);
    doc.frame("Connections", first.connections);
    doc.newPage(false);
    doc.text(40, 80, "Socket assignment", 16, true);
    const char* pins[] = {
        "Audio out R", "Audio in R",   "Audio out L",     "Audio ground", "Blue ground",
        "Audio in L",  "Blue in",      "Switching",       "Green ground", "Data",
        "Green in",    "Data",         "Red ground",      "Data ground",  "Red in",
        "Blanking",    "Video ground", "Blanking ground", "Video out",    "Video in",
        "Shield"};
    // pins[i] belongs to pin i + 1, so the order of the table is the pin numbering: entry 15,
    // Blanking, is printed as pin 16, the one the note on the first page refers to. The bound must
    // equal the table's length. The last line stands at 110 + 20 * 18 = 470.
    for (int i = 0; i < 21; ++i)
        doc.text(60, 110 + i * 18, format("Pin %2d   ", i + 1) + pins[i], 10);
    doc.frame("Connections", first.connections);
    return doc.finish();
}

QByteArray drawBulletin(const Catalogue& c, const Bulletin& b, bool german) {
    PdfDoc doc((german ? "Service-Info " : "Service bulletin ") + b.reference, false);
    QPainter& p = doc.painter();
    p.fillRect(QRectF(0, 0, 595, 110), QColor(150, 20, 30));
    // White is for the text on the dark band only; the pen has to go back to INK before anything
    // is written on the bare page.
    p.setPen(Qt::white);
    doc.text(40, 60, "KORA", 30, true);
    doc.text(40, 90, german ? "Service-Information" : "Service bulletin", 14);
    doc.textIn(QRectF(300, 40, 255, 20), b.reference, 14, Qt::AlignRight | Qt::AlignVCenter, true);
    doc.textIn(QRectF(300, 66, 255, 20), b.date, 11, Qt::AlignRight | Qt::AlignVCenter);
    p.setPen(INK);
    double y = 150;
    y = doc.paragraph(40, y, 515, german ? b.titleDe : b.title, 15, true);
    std::string models;
    // At most 30 models are named and the rest only counted: 34 models give 30 names followed by "
    // and 4 more".
    for (std::size_t i = 0; i < b.models.size() && i < 30; ++i)
        models += (i ? ", " : "") + b.models[i];
    if (b.models.size() > 30)
        models += format(" and %d more", static_cast<int>(b.models.size()) - 30);
    y = doc.paragraph(40, y, 515, std::string(german ? "Modelle: " : "Models: ") + models, 10);
    y = doc.paragraph(40, y, 515,
                      std::string(german ? "Symptomcode: " : "Symptom code: ") + b.symptom, 10);
    p.setPen(QPen(INK, 0.8));
    p.drawLine(QPointF(40, y), QPointF(555, y));
    y += 14;
    std::string body = german ? b.bodyDe : b.body;
    std::string clean;
    // Carriage returns are dropped and tabs become single blanks, while line feeds stay in the
    // text that goes to paragraph().
    for (char ch : body)
        if (ch != '\r')
            clean += ch == '\t' ? ' ' : ch;
    y = doc.paragraph(40, y, 515, clean, 11);
    if (!b.parts.empty()) {
        y += 10;
        doc.text(40, y, german ? "Ersatzteile" : "Parts", 11, true);
        y += 6;
        for (const std::string& part : b.parts) {
            // A part number that is not in the catalogue is still listed, just without a
            // description. find() is used because the catalogue is const and shared, so operator[]
            // could not be used on it.
            auto it = c.parts.find(part);
            y = doc.paragraph(
                60, y, 495, part + "   " + (it != c.parts.end() ? it->second.description : ""), 10);
        }
    }
    // A small figure of the repair place.
    p.setPen(QPen(INK, 1));
    p.setBrush(QColor(236, 244, 236));
    // The figure hangs from the y where the text ended, so it moves down with longer bodies and
    // parts lists.
    p.drawRoundedRect(QRectF(60, y + 20, 300, 150), 6, 6);
    for (int i = 0; i < 8; ++i) {
        p.setBrush(Qt::white);
        p.drawRect(
            QRectF(80 + (i % 4) * 70, y + 40 + (i / 4) * 60, i % 3 ? 26 : 40, i % 3 ? 10 : 22));
    }
    p.setPen(QPen(QColor(180, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    // Rings the second box of the lower row (i = 5), which spans x 150 to 176 and starts at y +
    // 100. The brush must be off here, or the ellipse would paint over the box.
    p.drawEllipse(QRectF(125, y + 85, 90, 60));
    std::string marked;
    // Looks for the first word, after a blank, that starts with a capital letter and a digit, and
    // prints it beside the ring. "No sound, T52 open" gives "T52"; "IC701" does not match because
    // its second character is a letter. The English title is searched for the German sheet as
    // well. Writing i + 1 < size() keeps an empty title from wrapping around.
    for (std::size_t i = 0; i + 1 < b.title.size(); ++i)
        if (b.title[i] == ' ' && i + 2 < b.title.size() && b.title[i + 1] >= 'A' &&
            b.title[i + 1] <= 'Z' && b.title[i + 2] >= '0' && b.title[i + 2] <= '9') {
            // When the word ends the title, find() returns npos and the length becomes huge;
            // substr() then cuts it at the end of the string.
            marked = b.title.substr(i + 1, b.title.find(' ', i + 1) - i - 1);
            break;
        }
    p.setPen(QColor(180, 0, 0));
    doc.text(225, y + 120, marked.empty() ? "see text" : marked, 10, true);
    doc.footer(b.reference + "   " + b.docName());
    return doc.finish();
}

QByteArray drawWaveformDocument(const Family& f, const Waveform& w) {
    PdfDoc doc("Waveform " + w.picture, true);
    QPainter& p = doc.painter();
    doc.text(40, 70, w.description, 14, true);
    const QRectF r(120, 100, 600, 400);
    p.setPen(QPen(QColor(120, 120, 120), 0.5));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(r);
    // Nine vertical and seven horizontal lines divide the screen into 10 by 8 divisions, here 60
    // by 50 points each.
    for (int i = 1; i < 10; ++i)
        p.drawLine(QPointF(r.x() + r.width() * i / 10, r.y()),
                   QPointF(r.x() + r.width() * i / 10, r.bottom()));
    for (int i = 1; i < 8; ++i)
        p.drawLine(QPointF(r.x(), r.y() + r.height() * i / 8),
                   QPointF(r.right(), r.y() + r.height() * i / 8));
    const QPainterPath path = waveformTrace(w.shape, r, 400, 3);
    p.setPen(QPen(QColor(10, 60, 140), 1.6));
    // Without this the trace would be filled with the background brush of the screen.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(INK);
    doc.text(120, 525, w.device + " pin " + w.pin + " (" + w.pinDescription + ")   mode " + w.mode,
             10, true);
    // The scales follow from the shape alone: shape 4 is labelled 1 + 4 % 3 = 2 V/div and 10 * 5 =
    // 50 us/div.
    doc.text(120, 542,
             format("%d V/div   %d us/div   ", 1 + w.shape % 3, 10 * (1 + w.shape)) + w.ground, 9);
    doc.frame("Waveform  chassis " + f.key, w.picture);
    return doc.finish();
}

QByteArray drawTechnicalGuide(const Catalogue& c, const Catalogue::Manual& m) {
    (void)c;
    PdfDoc doc(m.title, false);
    doc.text(50, 120, "KORA", 28, true);
    doc.text(50, 170, m.title, 16, true);
    doc.text(50, 195, "Technical guide for service engineers", 11);
    doc.frame("Technical guide", m.ref);
    const char* topics[] = {"Signal path", "Power supply concepts", "Fault finding in practice"};
    // Gives one page per topic after the title page. A page's frame is drawn before newPage()
    // leaves that page.
    for (const char* t : topics) {
        doc.newPage(false);
        doc.text(50, 90, t, 16, true);
        double y = 110;
        for (int i = 0; i < 4; ++i)
            y = doc.paragraph(50, y, 495,
                              std::string("This chapter explains the ") + t +
                                  " of the current product range step by step. Each section closes "
                                  "with typical measurements and the faults they reveal.",
                              11);
        doc.frame("Technical guide  " + std::string(t), m.ref);
    }
    return doc.finish();
}

QByteArray drawMiscDocument(const MiscDocument& m) {
    PdfDoc doc(m.title, false);
    doc.text(50, 110, m.title, 18, true);
    if (!m.subtitle.empty())
        doc.text(50, 135, "(" + m.subtitle + ")", 11);
    double y = 170;
    for (int i = 1; i <= 6; ++i)
        y = doc.paragraph(50, y, 495,
                          format("%d. ", i) + m.title +
                              ": follow the instructions of this sheet for every repair. "
                              "Ask the service division when a case is not covered.",
                          11);
    doc.frame("Service information", m.ref);
    return doc.finish();
}

QByteArray drawHelp(const Catalogue& c) {
    (void)c;
    PdfDoc doc("Tecora help", false);
    doc.text(50, 130, "Tecora 2.2", 30, true);
    doc.text(50, 170, "User guide", 18);
    doc.frame("Tecora help", "HELP");
    const std::pair<const char*, const char*> chapters[] = {
        {"Choosing a product",
         "Type the model name in the product search page: the list follows as you type. Use * for "
         "a wildcard search, or pick a category to see its products only. F2 shows the product "
         "information of the highlighted model."},
        {"Finding spare parts",
         "F3 lists the parts of the service manual by reference, description, part number or "
         "classification. F4 shows the exploded views beside their parts lists. F5 searches the "
         "whole parts master."},
        {"Ordering",
         "Parts Details/Ordering shows price, stock and replacements of a part and adds it to the "
         "shopping list. The shopping list can be printed as an order form."},
        {"Service information",
         "F6 searches service bulletins and repair tips by model, reference, text and symptom "
         "code. Local tips are the workshop's own notes."},
        {"Service manuals",
         "F7 opens the service manual with its table of contents. F8 finds a component on the "
         "block diagram, the circuit diagram or the board layout."},
        {"Notes",
         "Every model, part, bulletin and document page can carry personal notes; the notes "
         "search lists them all."},
    };
    // One chapter fills one page, so a new entry in the table is all that a further help page
    // needs.
    for (const auto& [title, text] : chapters) {
        doc.newPage(false);
        doc.text(50, 90, title, 18, true);
        double y = 112;
        y = doc.paragraph(50, y, 495, text, 12);
        doc.frame("Tecora help  " + std::string(title), "HELP");
    }
    return doc.finish();
}

QByteArray drawMiscInfo(const Catalogue& c) {
    PdfDoc doc("Miscellaneous information", false);
    doc.text(50, 100, "Miscellaneous information", 20, true);
    double y = 130;
    y = doc.paragraph(50, y, 495,
                      "This disc set holds the service information of the Kora product range. The "
                      "categories and the discs that hold their data:",
                      11);
    // Lists each category, also those on no disc: disc 0 prints "not on this set". The explicit
    // std::string there gives both branches of the choice the same type.
    for (const Category& cat : c.categories)
        y = doc.paragraph(
            70, y, 475,
            cat.key() + "  " + cat.description + "  -  " +
                (cat.disc ? "disc " + std::to_string(cat.disc) : std::string("not on this set")),
            10);
    y = doc.paragraph(50, y + 10, 495,
                      "Price codes are translated into prices by the settings of your workshop.",
                      11);
    doc.frame("Miscellaneous information", "MISCINF");
    return doc.finish();
}

} // namespace sample
