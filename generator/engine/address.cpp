/*
 * Turns IPv4 and IPv6 addresses to and from text and resolves host names with getaddrinfo.
 * ResolveAddress gathers the families of the result list, lets ChooseResolvedResult pick entry 0
 * or 1, copies that entry into a ResolvedAddress and has DescribeResolved write the fixed-size
 * description.
 */
#include "generator/engine/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator/engine/interfaces.h"
#include "platform/text/fixed_text.h"

const char* IPv4ToText(uint32_t address) {
    thread_local char text[16];
    // The bytes are read in memory order, which for a network-order value is the dotted order on
    // any host.
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

uint32_t TextToIPv4(const char* text) {
    uint32_t result = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&result);
    std::string copy = text ? text : "";
    // Each pass takes the text up to the next dot; once the dots run out, copy is empty and later
    // fields read as 0, so "10.1" gives 10, 1, 0, 0.
    for (int i = 0; i < 4; ++i) {
        std::size_t dot = copy.find('.');
        std::string part = dot == std::string::npos ? copy : copy.substr(0, dot);
        // strtol gives 0 when there are no digits; the mask keeps the low byte, so "300" becomes
        // 44.
        bytes[i] = static_cast<uint8_t>(std::strtol(part.c_str(), nullptr, 10) & 0xFF);
        if (i < 3) copy = dot == std::string::npos ? std::string() : copy.substr(dot + 1);
    }
    return result;
}

std::string IPv6ToText(const uint8_t a[16]) {
    in6_addr addr;
    std::memcpy(&addr, a, 16);
    char text[INET6_ADDRSTRLEN];
    return inet_ntop(AF_INET6, &addr, text, sizeof text) ? text : std::string();
}

namespace nv {

bool IsAddressLiteral(const std::string& text) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    // AI_NUMERICHOST rules out any name lookup, so only an address text succeeds.
    if (getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0) return false;
    freeaddrinfo(list);
    return true;
}

int ChooseResolvedResult(const std::vector<int>& families, int32_t ipVersion) {
    if (families.empty()) return -1;
    // Only values other than 0 and 1 count as unspecified; an explicit version already limited the
    // resolver to that family, so its first result is taken.
    bool unspecified = ipVersion != 0 && ipVersion != 1;
    // Example: families {AF_INET6, AF_INET} with ipVersion 2 give 1; {AF_INET6} alone gives 0.
    if (unspecified && families[0] == AF_INET6 && families.size() > 1) return 1;
    return 0;
}

void DescribeResolved(const ResolvedAddress& r, int32_t ipVersion, char* description) {
    std::string d = "IP Address after resolution: ";
    if (r.family == AF_INET6 && !IsIPv6Available()) {
        // What the row's address dialog says there: nothing of the address
        // can be used, and IPv4 is the only version (the row is refused
        // for want of IPv6 when it starts).
        CopyToField(description, kAddressDescriptionSize, d + "Unspecified\nIP Version: IPv4");
        return;
    }
    if (r.family == AF_INET6) {
        d += IPv6ToText(reinterpret_cast<const sockaddr_in6*>(&r.addr)->sin6_addr);
        d += " (IPv6)";
    } else if (r.family == AF_INET) {
        d += IPv4ToText(reinterpret_cast<const sockaddr_in*>(&r.addr)->sin_addr.s_addr);
        d += " (IPv4)";
    } else {
        // An unknown family drops the address text but still gets a version line below.
        d = "IP Address after resolution: Unspecified";
    }
    // An explicit request names its version; otherwise the line names the family that was chosen.
    if (ipVersion == 0)
        d += "\nIP Version: IPv4";
    else if (ipVersion == 1)
        d += "\nIP Version: IPv6";
    else if (r.family == AF_INET6)
        d += "\nIP Version: IPv6 automatically selected";
    else
        d += "\nIP Version: IPv4 automatically selected";
    CopyToField(description, kAddressDescriptionSize, d);
}

}  // namespace nv

bool ResolveAddress(const char* host, unsigned port, uint8_t tcp, ResolvedAddress* out, char* description,
                    int32_t ipVersion, std::string* failure) {
    // The failure text is written first, so every false return below leaves it in place.
    if (description)
        nv::CopyToField(description, kAddressDescriptionSize,
                        "IP Protocol: Unspecified / IP Address: Unspecified");
    if (!host) return false;
    char portText[16];
    std::snprintf(portText, sizeof portText, "%d", static_cast<int>(port));
    addrinfo hints{};
    // 0 asks for IPv4 only, 1 for IPv6 only, any other value for both.
    hints.ai_family = ipVersion == 0 ? AF_INET : ipVersion == 1 ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = tcp ? SOCK_STREAM : SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, portText, &hints, &list);
    if (rc != 0 || !list) {
        // A zero code with an empty list still fails; EAI_SYSTEM keeps its reason in errno.
        if (failure)
            *failure = rc == 0            ? "No address found"
                       : rc == EAI_SYSTEM ? std::strerror(errno)
                                          : gai_strerror(rc);
        return false;
    }
    std::vector<int> families;
    std::vector<addrinfo*> items;
    for (addrinfo* a = list; a; a = a->ai_next) {
        families.push_back(a->ai_family);
        items.push_back(a);
    }
    // The list is not empty here, and index 1 comes only with two or more entries, so the index
    // stays in range.
    addrinfo* chosen = items[static_cast<std::size_t>(nv::ChooseResolvedResult(families, ipVersion))];
    ResolvedAddress r;
    r.family = chosen->ai_family;
    r.socktype = chosen->ai_socktype;
    r.protocol = chosen->ai_protocol;
    // Capping the length at sockaddr_storage keeps the memcpy inside r.addr.
    r.addrlen =
        chosen->ai_addrlen <= sizeof r.addr ? chosen->ai_addrlen : static_cast<socklen_t>(sizeof r.addr);
    std::memcpy(&r.addr, chosen->ai_addr, r.addrlen);
    // The copy is made before the list is freed, since chosen points into it.
    freeaddrinfo(list);
    if (description) nv::DescribeResolved(r, ipVersion, description);
    if (out) *out = r;
    return true;
}
