#include "platform/text/file_name.h"

#include "platform/text/cp1252.h"

namespace nv {

std::string FileSystemName(std::string_view recordName) { return Cp1252ToUtf8(recordName); }

bool RecordFileName(std::string_view path, std::size_t fieldSize, std::string& out) {
    if (path.find('\0') != std::string_view::npos) return false;
    std::string converted = Utf8ToCp1252(path);
    // Utf8ToCp1252 marks what it cannot hold with '?': a faithful conversion
    // converts back to the very same bytes.
    if (Cp1252ToUtf8(converted) != path) return false;
    if (converted.size() >= fieldSize) return false;
    out = std::move(converted);
    return true;
}

}  // namespace nv
