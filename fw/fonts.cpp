#include "fw/fonts.h"

#include "fw/muldiv.h"

#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

namespace fw {
namespace {

bool installed(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// A sans-serif face with Arial's proportions where there is one.
QString sansFace() {
    // The search runs on the first call only; a font installed later is not noticed. The desktop's
    // general font is the last resort, so there is a result even when no candidate is installed.
    static const QString face = [] {
        for (const char* candidate : {"Liberation Sans", "Arimo", "DejaVu Sans"})
            if (installed(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return face;
}

// A fixed-pitch face with Courier New's proportions where there is one.
QString monoFace() {
    static const QString face = [] {
        for (const char* candidate : {"Liberation Mono", "Cousine", "DejaVu Sans Mono"})
            if (installed(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return face;
}

bool fixedPitch(std::string_view face) {
    for (const char* name :
         {"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys", "Terminal"})
        if (plat::equalsNoCase(face, name))
            return true;
    return false;
}

} // namespace

// The mapped names go to the sans-serif face even if a family of that name is installed. Other
// names are used as they are when installed: "Courier New" is kept where it exists, and otherwise
// becomes monoFace().
QString substituteFace(std::string_view face) {
    static const char* const mapped[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                         "Arial",         "Helv",         "Helvetica",
                                         "System",        "Tahoma",       "Microsoft Sans Serif"};
    if (face.empty())
        return sansFace();
    for (const char* name : mapped)
        if (plat::equalsNoCase(face, name))
            return sansFace();
    QString family = plat::toQt(face);
    if (installed(family))
        return family;
    // A text laid out in columns stays in columns: a fixed-pitch face missing here stands in
    // as a fixed-pitch one.
    return fixedPitch(face) ? monoFace() : sansFace();
}

QFont makeFont(const LogFont& d, const QPaintDevice* device) {
    QFont font(substituteFace(d.face));
    // A weight of 0 means normal, 400; the clamp keeps the value within the 1 to 1000 that QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight == 0 ? 400 : d.weight, 1, 1000)));
    font.setItalic(d.italic);
    font.setUnderline(d.underline);
    font.setStyleHint(fixedPitch(d.face) ? QFont::TypeWriter : QFont::SansSerif);
    if (d.height < 0) {
        font.setPixelSize(-d.height);
    } else if (d.height > 0) {
        // A cell height: the largest character size whose ascent + descent fits it.
        int size = d.height;
        // Starts at the cell height and shrinks until the measured height fits. If a face measures
        // 18 pixels at size 16, 17 at 15 and 16 at 14, a height of 16 gives size 14. Size 1 is
        // accepted unmeasured, which ends the loop.
        for (; size > 1; --size) {
            font.setPixelSize(size);
            QFontMetrics m = device ? QFontMetrics(font, device) : QFontMetrics(font);
            if (m.height() <= d.height)
                break;
        }
        // Needed for a height of 1, where the loop body never runs and no size has been set yet.
        font.setPixelSize(size);
    } else {
        // Eight points in pixels: at 96 per inch, 8 * 96 / 72 is 10.67 before MulDiv makes it
        // whole.
        font.setPixelSize(std::max(1, MulDiv(8, screenLogPixelsY(), 72)));
    }
    if (device)
        return QFont(font, device);
    return font;
}

int screenLogPixelsX() {
    if (auto* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchX());
    return 96;
}

int screenLogPixelsY() {
    if (auto* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

BaseUnits measureBaseUnits(const QFont& font) {
    static const QString letters = [] {
        QString s;
        for (char c = 'a'; c <= 'z'; ++c) {
            s.append(QLatin1Char(c));
            s.append(QLatin1Char(static_cast<char>(c - 'a' + 'A')));
        }
        return s;
    }();
    QFontMetrics metrics(font);
    BaseUnits units;
    // Adding half of 52 rounds the average letter width to the nearest pixel: a total of 337 gives
    // 6, 338 gives 7.
    units.x = (metrics.horizontalAdvance(letters) + 26) / 52;
    units.y = metrics.height();
    return units;
}

} // namespace fw
