#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/settings/ini_document.h"

// Any bytes parse and are written back as they were; a value set into them
// is found again after a second reading, and every line it did not touch
// stays. Bytes that are no text take no value and stay as they are.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nv::IniDocument doc = nv::IniDocument::Parse(bytes);
    if (doc.Serialize() != bytes) std::abort();
    const uint32_t value = size > 0 ? data[0] : 0;
    if (!doc.fault().empty()) {
        if (doc.Set("Settings", nv::RegValue{"FuzzValue", nv::RegType::Dword, value, "", ""})) std::abort();
        if (doc.Serialize() != bytes) std::abort();
        return 0;
    }
    if (!doc.Set("Settings", nv::RegValue{"FuzzValue", nv::RegType::Dword, value, "", ""})) std::abort();
    if (!doc.Set("", nv::RegValue{"FuzzText", nv::RegType::String, 0, std::string(bytes.substr(0, 8)), ""}))
        std::abort();
    const std::string once = doc.Serialize();
    nv::IniDocument again = nv::IniDocument::Parse(once);
    if (again.Serialize() != once) std::abort();
    const nv::RegValue* found = again.Find("settings", "fuzzvalue");
    if (!found || found->type != nv::RegType::Dword || found->dword != value) std::abort();
    return 0;
}
