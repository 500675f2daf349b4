// Fonts described the way the dialog templates and the drawing code of this system describe
// them: a face name, a height with the Windows sign rule (negative: character height in
// pixels; positive: cell height, internal leading included), a weight of 100-900. The faces of
// the templates ("MS Sans Serif", "Arial", ...) are not installed on Linux; they are mapped to
// an installed sans-serif face and every size is computed on that face's own metrics.
// Also the dialog base units measured on a font, and the screen's logical resolution.
#pragma once

#include <string>
#include <string_view>

#include <QFont>

class QPaintDevice;

namespace fw {

struct LogFont {
    std::string face; // empty: the default sans-serif face
    int height = 0;   // <0 character height, >0 cell height, 0 the default size
    int weight = 400;
    bool italic = false;
    bool underline = false;
};

// The installed family that stands in for a Windows face name.
QString substituteFace(std::string_view face);

// The font for a description; sizes are pixels of device (the screen when none).
QFont makeFont(const LogFont& description, const QPaintDevice* device = nullptr);

// Logical pixels per inch of the screen (96 when there is no screen).
int screenLogPixelsX();
int screenLogPixelsY();

// Dialog base units of a font: x = (width of "aAbB...zZ" + 26) / 52, y = the font's height.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
BaseUnits measureBaseUnits(const QFont& font);

} // namespace fw
