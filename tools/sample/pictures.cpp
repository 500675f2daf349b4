// The catalogue's pictures as PNG files: product photographs (studio shots drawn with
// gradients and shadows), semiconductor pin layouts and waveform pictures; and drawAll,
// which draws every file of the catalogue on a few threads.
#include "tools/sample/assets.h"
#include "tools/sample/pdfkit.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace sample {

namespace {

QByteArray png(const QImage& image) {
    // Declared before the buffer, which writes through a pointer to it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QFont sans(int px, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    // Pixels rather than points, so the text size does not depend on the image's resolution.
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Call this before drawing the object itself: the ellipse starts 12 pixels above the bottom of r,
// and the object has to cover that part. It reaches 20 pixels past r on both sides, and the pen is
// left switched off.
void shadow(QPainter& p, const QRectF& r) {
    QRadialGradient g(r.center() + QPointF(0, r.height() / 2), r.width() * 0.6);
    g.setColorAt(0, QColor(0, 0, 0, 90));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(r.x() - 20, r.bottom() - 12, r.width() + 40, 28));
}

QBrush metal(const QRectF& r, QColor base) {
    // The gradient runs in painter coordinates from the top to the bottom of r, so the brush fits
    // only a shape drawn at that place.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(140));
    return g;
}

// Leaves its own pen and brush set, so callers choose theirs again before drawing anything else.
void box(QPainter& p, const QRectF& r, QColor colour, double radius = 6) {
    p.setPen(QPen(colour.darker(180), 1.2));
    p.setBrush(metal(r, colour));
    p.drawRoundedRect(r, radius, radius);
}

// x and y are the centre of the first knob. The highlight sits a third of the radius up and to the
// left, which makes the disc look round. With n = 1 the step has no effect; the hi-fi speakers use
// that for their cones.
void knobs(QPainter& p, double x, double y, int n, double step, double radius) {
    for (int i = 0; i < n; ++i) {
        QRadialGradient g(QPointF(x + i * step - radius / 3, y - radius / 3), radius * 1.5);
        g.setColorAt(0, QColor(230, 230, 230));
        g.setColorAt(1, QColor(60, 60, 60));
        p.setPen(QPen(QColor(30, 30, 30), 0.8));
        p.setBrush(g);
        p.drawEllipse(QPointF(x + i * step, y), radius, radius);
    }
}

} // namespace

QByteArray drawPhotograph(const Catalogue& c, const Product& product) {
    // The family index is used unchecked, so products with a negative family must not come here.
    // drawAll() passes only products listed by a family.
    const Family& f = c.families[static_cast<std::size_t>(product.family)];
    // The random stream depends on the catalogue seed and the photo name, not on the model. Models
    // sharing a photo name within a family therefore get the same picture, and drawAll() can draw
    // it once.
    Rng rng = Rng(c.seed).fork(hashText(product.photo));
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient backdrop(0, 0, 0, 360);
    backdrop.setColorAt(0, QColor(250, 250, 252));
    backdrop.setColorAt(1, QColor(200, 204, 212));
    p.fillRect(image.rect(), backdrop);
    const QColor body = rng.chance(50) ? QColor(40, 42, 48) : QColor(170, 172, 178);
    switch (f.line) {
    case Line::Tv: {
        const QRectF r(70, 40, 340, 260);
        shadow(p, r);
        box(p, r, body, 14);
        QLinearGradient screen(r.topLeft(), r.bottomRight());
        screen.setColorAt(0, QColor(60, 90, 140));
        screen.setColorAt(0.6, QColor(20, 30, 50));
        screen.setColorAt(1, QColor(10, 10, 20));
        p.setBrush(screen);
        p.setPen(QPen(Qt::black, 2));
        // The inset leaves a strip 58 pixels high below the screen, from y 242 to 300, where the
        // knobs and the name go.
        p.drawRoundedRect(r.adjusted(22, 18, -22, -58), 24, 24);
        // A test pattern on the screen.
        for (int i = 0; i < 7; ++i) {
            p.setPen(Qt::NoPen);
            // Hues run from 0 to 300 in steps of 50, below the limit of 359 that fromHsv accepts.
            // The low alpha lets the screen gradient show through.
            p.setBrush(QColor::fromHsv(i * 50, 140, 200, 120));
            p.drawRect(QRectF(r.x() + 60 + i * 32, r.y() + 60, 30, 90));
        }
        knobs(p, r.x() + 40, r.bottom() - 28, 4, 18, 5);
        p.setPen(QColor(220, 220, 220));
        p.setFont(sans(13, true));
        p.drawText(QPointF(r.center().x() - 20, r.bottom() - 22), "KORA");
        break;
    }
    case Line::Vcr:
    case Line::CdPlayer: {
        const QRectF r(40, 140, 400, 90);
        shadow(p, r);
        box(p, r, body, 4);
        p.setBrush(QColor(15, 15, 15));
        p.setPen(QPen(Qt::black, 1));
        // The opening is 26 high for a tape and 12 for a disc; the rest of the front is common to
        // both lines.
        p.drawRect(QRectF(r.x() + 30, r.y() + 22, 180, f.line == Line::Vcr ? 26 : 12));
        p.setBrush(QColor(20, 50, 40));
        p.drawRect(QRectF(r.x() + 240, r.y() + 20, 110, 28));
        p.setPen(QColor(90, 230, 160));
        p.setFont(sans(14, true));
        p.drawText(QPointF(r.x() + 252, r.y() + 40), f.line == Line::Vcr ? "12:45" : "01 03:27");
        knobs(p, r.x() + 250, r.y() + 68, 6, 18, 5);
        p.setPen(QColor(230, 230, 230));
        p.setFont(sans(11, true));
        p.drawText(QPointF(r.x() + 30, r.y() + 75), "KORA");
        break;
    }
    case Line::Camcorder: {
        const QRectF r(110, 120, 260, 120);
        shadow(p, r);
        box(p, r, body, 20);
        QRadialGradient lens(QPointF(r.x() + 20, r.center().y()), 60);
        lens.setColorAt(0, QColor(120, 140, 200));
        lens.setColorAt(0.4, QColor(20, 20, 40));
        lens.setColorAt(1, QColor(5, 5, 5));
        p.setBrush(lens);
        p.setPen(QPen(Qt::black, 2));
        // Drawn after the body so that it lies on top. Its centre is 10 pixels outside the left
        // edge, so the lens sticks out in front.
        p.drawEllipse(QPointF(r.x() - 10, r.center().y()), 48, 48);
        box(p, QRectF(r.right() - 90, r.y() - 40, 110, 40), body.darker(120), 8);
        break;
    }
    case Line::HiFi: {
        for (int i = 0; i < 3; ++i) {
            const QRectF r(150, 60 + i * 80, 180, 70);
            // Only the lowest unit stands on the ground. The units are 70 high at steps of 80, so
            // the last one ends at y 290, level with the speakers.
            if (i == 2)
                shadow(p, r);
            box(p, r, body, 4);
            knobs(p, r.x() + 30, r.y() + 35, 3, 20, 6);
            p.setBrush(QColor(15, 15, 15));
            p.drawRect(QRectF(r.x() + 100, r.y() + 20, 60, 14));
        }
        for (int side = 0; side < 2; ++side) {
            const QRectF s(side ? 350 : 30, 70, 100, 220);
            box(p, s, QColor(90, 60, 40), 4);
            knobs(p, s.center().x(), s.y() + 60, 1, 0, 26);
            knobs(p, s.center().x(), s.y() + 160, 1, 0, 38);
        }
        break;
    }
    case Line::Portable:
    case Line::Accessory: {
        const QRectF r(60, 110, 360, 160);
        shadow(p, r);
        box(p, r, body, 30);
        knobs(p, r.x() + 70, r.center().y() + 10, 1, 0, 45);
        knobs(p, r.right() - 70, r.center().y() + 10, 1, 0, 45);
        p.setBrush(QColor(20, 20, 20));
        p.drawRect(QRectF(r.center().x() - 50, r.y() + 40, 100, 60));
        p.setPen(QPen(QColor(60, 60, 60), 6));
        // Three strokes make the handle: two slanted ends rising 40 pixels from the top edge and a
        // bar joining them.
        p.drawLine(QPointF(r.x() + 60, r.y()), QPointF(r.x() + 100, r.y() - 40));
        p.drawLine(QPointF(r.right() - 60, r.y()), QPointF(r.right() - 100, r.y() - 40));
        p.drawLine(QPointF(r.x() + 100, r.y() - 40), QPointF(r.right() - 100, r.y() - 40));
        break;
    }
    }
    // The painter must be finished before the image is encoded.
    p.end();
    return png(image);
}

QByteArray drawPinLayout(const std::string& key) {
    QImage image(260, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setFont(sans(10));
    // The key alone decides the drawing. Three leads is the default for a key that none of the
    // tests below recognises. For a DIP key the number is read from just after those letters
    // wherever they stand, with 8 as the minimum: DIP16 gives 16, and a key without a number gives
    // 8.
    int pins = 3;
    if (key.find("DIP") != std::string::npos)
        pins = std::max(8, std::atoi(key.c_str() + key.find("DIP") + 3));
    else if (key == "SIP9")
        pins = 9;
    else if (key.rfind("QFP", 0) == 0)
        pins = 64;
    else if (key == "DO41")
        pins = 2;
    if (key.find("DIP") != std::string::npos) {
        const int half = pins / 2;
        // Twelve pixels per row plus a margin, up to 170 so that the body stays clear of the
        // caption at y 200. A 16-pin package is 106 high; 28 pins would need 178 and get 170.
        const double h = std::min(170.0, 12.0 * half + 10);
        const QRectF body(95, 25, 70, h);
        p.setBrush(QColor(50, 50, 55));
        p.drawRect(body);
        p.setBrush(Qt::white);
        // Centred on the top edge, the circle shows the notch that tells which end has pin 1.
        p.drawEllipse(QPointF(body.center().x(), body.y()), 7, 7);
        for (int i = 0; i < half; ++i) {
            // The rows are spread evenly from 10 pixels below the top to 10 above the bottom, so
            // they move closer together once the height is capped.
            const double y = body.y() + 10 + i * (h - 20) / std::max(1, half - 1);
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(80, y - 2.5, 15, 5));
            p.drawRect(QRectF(165, y - 2.5, 15, 5));
            // Numbers go down the left side and back up the right: with 16 pins the first row is 1
            // and 16, the last 8 and 9. Above 14 rows the pitch is too small for the labels, about
            // 8 pixels at 20 rows, so they are left out.
            if (half <= 14) {
                p.drawText(QRectF(45, y - 7, 30, 14), Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(i + 1));
                p.drawText(QRectF(185, y - 7, 30, 14), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::number(pins - i));
            }
        }
    } else if (key == "QFP64") {
        const QRectF body(70, 40, 120, 120);
        p.setBrush(QColor(50, 50, 55));
        p.drawRect(body);
        p.setBrush(QColor(200, 200, 200));
        // One turn draws a lead on each of the four sides, 16 times 4 making 64. Offsets run from
        // 6 to 111, which keeps the last 3-pixel lead inside the 120-pixel edge.
        for (int i = 0; i < 16; ++i) {
            const double t = 6 + i * 7;
            p.drawRect(QRectF(body.x() + t, body.y() - 10, 3, 10));
            p.drawRect(QRectF(body.x() + t, body.bottom(), 3, 10));
            p.drawRect(QRectF(body.x() - 10, body.y() + t, 10, 3));
            p.drawRect(QRectF(body.right(), body.y() + t, 10, 3));
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(40, 40), "1");
        p.drawText(QPointF(200, 185), "33");
    } else {
        // Packages with few leads: body with its leads below and their names.
        const bool tab = key == "TO220";
        // The TO220 body starts lower to leave y 30 to 60 free for its metal tab.
        const QRectF body(90, tab ? 60 : 50, 80, tab ? 70 : 60);
        p.setBrush(QColor(50, 50, 55));
        // Qt counts angles in sixteenths of a degree, so the chord is the upper half of the
        // ellipse; the rectangle squares off the lower half. The comma joins both calls into the
        // one statement governed by the if.
        if (key == "TO92")
            p.drawChord(body, 0, 180 * 16),
                p.drawRect(QRectF(body.x(), body.center().y(), body.width(), body.height() / 2));
        else
            p.drawRect(body);
        if (tab) {
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(QRectF(body.x(), 30, body.width(), 30));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(body.center().x(), 45), 7, 7);
        }
        const int leads = std::min(pins, 9);
        p.setBrush(QColor(200, 200, 200));
        for (int i = 0; i < leads; ++i) {
            // Leads spread across the body with 8 pixels free at each end: three of them stand at
            // x 98, 130 and 162. The max() avoids dividing by zero for a single lead.
            const double x = body.x() + 8 + i * (body.width() - 16) / std::max(1, leads - 1);
            p.drawRect(QRectF(x - 2, body.bottom(), 4, 50));
            const char* names[] = {"E", "C", "B"};
            // The letters serve only three-lead packages, so the index stays inside names; other
            // counts are numbered from 1.
            const QString label = leads == 3 ? QString(names[i]) : QString::number(i + 1);
            p.drawText(QRectF(x - 10, body.bottom() + 52, 20, 14), Qt::AlignCenter, label);
        }
    }
    p.setPen(Qt::black);
    p.setFont(sans(12, true));
    p.drawText(QRectF(0, 200, 260, 18), Qt::AlignCenter, QString::fromLatin1(key.c_str()));
    p.end();
    return png(image);
}

QByteArray drawWaveformPicture(const Waveform& w) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(16, 24, 20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The grid lines are 32 pixels apart across and 30 down, giving ten by eight divisions.
    p.setPen(QPen(QColor(50, 80, 60), 1));
    for (int i = 1; i < 10; ++i)
        p.drawLine(i * 32, 0, i * 32, 240);
    for (int i = 1; i < 8; ++i)
        p.drawLine(0, i * 30, 320, i * 30);
    const QPainterPath path = waveformTrace(w.shape, QRectF(0, 10, 320, 220), 320, 3);
    p.setPen(QPen(QColor(120, 255, 160), 2));
    p.drawPath(path);
    p.setFont(sans(11));
    p.setPen(QColor(180, 255, 200));
    p.drawText(QPointF(8, 232), QString::fromLatin1((w.device + " " + w.pin).c_str()));
    p.end();
    return png(image);
}

std::map<std::string, QByteArray> drawAll(const Catalogue& c, int threads) {
    // The drawing is first collected as a list of jobs and only then run. The jobs hold references
    // into the catalogue, so it must not change until drawAll() returns.
    std::vector<std::pair<std::string, std::function<QByteArray()>>> jobs;
    std::set<std::string> seen;
    auto job = [&](std::string key, std::function<QByteArray()> draw) {
        // The first job for a key wins and later ones are dropped, so models sharing a photo cost
        // one drawing. It also keeps two jobs from claiming one entry of the result.
        if (seen.insert(key).second)
            jobs.emplace_back(std::move(key), std::move(draw));
    };
    for (const Family& f : c.families) {
        // Families beyond the count planned for scale 1 add records but no files.
        if (!f.drawn)
            continue;
        for (const Volume& v : f.volumes)
            job("SM:" + v.ref, [&c, &f, &v] { return drawServiceManual(c, f, v); });
        job("OI:" + f.instructions, [&c, &f] { return drawOperatingInstructions(c, f); });
        // Relies on every drawn family having at least one product; makeProducts() puts the plain
        // base model first.
        const Product& first = c.products[static_cast<std::size_t>(f.products[0])];
        // One family's connection document is missing from the set.
        if (!first.connections.empty() && f.key != "TV103")
            job("CN:" + first.connections, [&c, &f] { return drawConnections(c, f); });
        for (int pi : f.products) {
            const Product& p = c.products[static_cast<std::size_t>(pi)];
            if (!p.photo.empty())
                job("PH:" + p.photo, [&c, &p] { return drawPhotograph(c, p); });
        }
        for (const Waveform& w : f.waveforms) {
            job("WP:" + w.picture, [&f, &w] { return drawWaveformDocument(f, w); });
            job("WPNG:" + w.picture, [&w] { return drawWaveformPicture(w); });
        }
    }
    for (const Bulletin& b : c.bulletins) {
        if (!b.hasDocument)
            continue;
        // The two languages need different key prefixes, or the second would be taken for a
        // duplicate.
        job("SB:" + b.docName(), [&c, &b] { return drawBulletin(c, b, false); });
        if (b.hasGerman)
            job("SBG:" + b.docName(), [&c, &b] { return drawBulletin(c, b, true); });
    }
    for (const Catalogue::Manual& m : c.manuals)
        if (m.kind == "TECHNICAL GUIDE" && m.onDiscs)
            job("TG:" + m.ref, [&c, &m] { return drawTechnicalGuide(c, m); });
    for (const MiscDocument& m : c.misc)
        job("MI:" + m.ref, [&m] { return drawMiscDocument(m); });
    for (const std::string& key : c.pinLayouts)
        job("PIN:" + key, [key] { return drawPinLayout(key); });
    job("HELP:tecora", [&c] { return drawHelp(c); });
    job("HELP:miscinf", [&c] { return drawMiscInfo(c); });

    // Sized once, before any thread starts. Each worker writes only to the elements whose index it
    // drew, so the results need no lock.
    std::vector<QByteArray> results(jobs.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one thread. A thread that finishes early simply
        // takes the next job, which balances long manuals against small pictures.
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            results[i] = jobs[i].second();
    };
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works too: 4 means three extra threads, and
    // 1 or less means none.
    for (int t = 1; t < std::max(1, threads); ++t)
        pool.emplace_back(worker);
    worker();
    // The workers use local variables of this function by reference, and the results are complete
    // only after the last join.
    for (std::thread& t : pool)
        t.join();
    // Filled in job order and sorted by key, so its order does not depend on which thread finished
    // first.
    std::map<std::string, QByteArray> out;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        out.emplace(jobs[i].first, std::move(results[i]));
    return out;
}

} // namespace sample
