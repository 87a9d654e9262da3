#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/settings/ini_document.h"

// Any bytes parse; what parses serialises to a text that parses to the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nv::IniDocument doc = nv::IniDocument::Parse(bytes);
    std::string once = doc.Serialize();
    std::string twice = nv::IniDocument::Parse(once).Serialize();
    if (once != twice) std::abort();
    return 0;
}
