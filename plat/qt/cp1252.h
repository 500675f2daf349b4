// Windows-1252 text at the Qt boundary. Inside the program, in its files and in the data set,
// text is 8-bit CP-1252; it becomes a QString only where Qt shows or takes it. Every byte maps
// to a character (the five bytes the code page leaves undefined map to the C1 controls of the
// same value), so nothing is lost on the way in; characters without a CP-1252 byte become '?'.
#pragma once

#include "plat/codepage.h"

#include <QString>
#include <string>
#include <string_view>

namespace plat {

QString toQt(std::string_view cp1252);
std::string fromQt(const QString& text);

} // namespace plat
