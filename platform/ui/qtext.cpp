/*
 * Converts between Windows-1252 bytes and QString one unit at a time through cp1252.h's table.
 * FromCp1252Field stops at the first NUL or after n bytes, whichever comes first.
 */
#include "platform/ui/qtext.h"

#include <cstring>

#include "platform/text/cp1252.h"

namespace nv {

QString FromCp1252(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char b : bytes) out.append(QChar(static_cast<char16_t>(Cp1252ToCodePoint(b))));
    return out;
}

QString FromCp1252Field(const char* field, std::size_t n) {
    return FromCp1252(std::string_view(field, strnlen(field, n)));
}

std::string ToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        int m = CodePointToCp1252(c.unicode());
        // A negative result means the character has no Windows-1252 byte.
        out.push_back(m < 0 ? '?' : static_cast<char>(m));
    }
    return out;
}

}  // namespace nv
