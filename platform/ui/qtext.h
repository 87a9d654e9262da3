#pragma once
// The boundary between record texts (Windows-1252 bytes) and Qt strings.
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace nv {

// A Windows-1252 text (no terminator needed) as a QString.
QString FromCp1252(std::string_view bytes);
// A record field of n bytes, read up to its first NUL.
QString FromCp1252Field(const char* field, std::size_t n);
// A QString as Windows-1252 bytes; characters it cannot hold become '?'.
std::string ToCp1252(const QString& text);

}  // namespace nv
