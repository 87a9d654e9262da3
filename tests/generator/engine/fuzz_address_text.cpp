// Address texts from outside (context files, pages, automation): the dotted
// IPv4 reader must take any text, and every IPv6 text written must read back
// to the same address.
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "generator/engine/address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t v = TextToIPv4(text.c_str());
    if (TextToIPv4(IPv4ToText(v)) != v) __builtin_trap();
    if (size >= 16) {
        std::string six = IPv6ToText(data);
        in6_addr back{};
        if (inet_pton(AF_INET6, six.c_str(), &back) != 1 || std::memcmp(&back, data, 16) != 0)
            __builtin_trap();
    }
    return 0;
}
