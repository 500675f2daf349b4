/*
 * Converts text between CP-1252 bytes and QString one unit at a time: a byte gives one QChar, and
 * a QChar or surrogate pair gives one byte.
 */
#include "plat/qt/cp1252.h"

namespace plat {
QString toQt(std::string_view cp1252) {
    QString result(static_cast<qsizetype>(cp1252.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (std::size_t i = 0; i < cp1252.size(); ++i)
        out[i] = QChar(cp1252ToUnicode(static_cast<unsigned char>(cp1252[i])));
    return result;
}

std::string fromQt(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i; // one character outside the BMP: one replacement
        // After a skipped pair, ch still holds the high surrogate; a negative result marks a
        // character without a CP-1252 byte.
        int byte = unicodeToCp1252(ch);
        result.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return result;
}

} // namespace plat
