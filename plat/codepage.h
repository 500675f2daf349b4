// The CP-1252 code page character by character, without Qt, for the code that converts text
// in the program's files. Every byte maps to a character (the five bytes the code page leaves
// undefined map to the C1 controls of the same value).
#pragma once

namespace plat {

// The Unicode character of one CP-1252 byte.
char16_t cp1252ToUnicode(unsigned char byte);

// The CP-1252 byte of a character, or none (returned as -1).
int unicodeToCp1252(char16_t ch);

} // namespace plat
