#pragma once
// Windows-1252 <-> UTF-8. Record texts are 8-bit Windows-1252 bytes; they are
// converted only where they meet the user interface.
#include <string>
#include <string_view>

namespace nv {

// Every byte maps to a code point; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters that Windows-1252 cannot hold become '?'. Invalid UTF-8 bytes too.
std::string Utf8ToCp1252(std::string_view utf8);

// One code point of Windows-1252 byte b.
char32_t Cp1252ToCodePoint(unsigned char b);
// The Windows-1252 byte of a code point, or -1 when there is none.
int CodePointToCp1252(char32_t cp);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace nv
