/*
 * Reads the IPv4 and IPv6 address texts out of a row's interface text and stores them in an
 * InterfaceSelection. SplitInterfaceText finds each part by its label, and SetInterfaceAddresses
 * converts the IPv4 text with TextToIPv4 and the IPv6 text with getaddrinfo limited to numeric
 * IPv6 hosts.
 */
#include "generator/shell/files/interface_addresses.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"

namespace nv {

InterfaceAddressTexts SplitInterfaceText(std::string_view text) {
    InterfaceAddressTexts out;
    constexpr std::string_view kV4 = "IPv4 Address: ", kV6 = "IPv6 Address: ";
    if (auto p = text.find(kV4); p != std::string_view::npos) {
        const std::string_view rest = text.substr(p + kV4.size());
        const std::size_t end = std::min(rest.find(" -"), rest.find(')'));
        out.ipv4 = std::string(rest.substr(0, end));
    }
    if (auto p = text.find(kV6); p != std::string_view::npos) {
        const std::string_view rest = text.substr(p + kV6.size());
        out.ipv6 = std::string(rest.substr(0, rest.find(')')));
    }
    return out;
}

void SetInterfaceAddresses(std::string_view interfaceText, InterfaceSelection& sel) {
    const InterfaceAddressTexts t = SplitInterfaceText(interfaceText);
    sel.Ipv4Address = t.ipv4 ? TextToIPv4(t.ipv4->c_str()) : 0;
    if (!t.ipv6) return;
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // AI_NUMERICHOST: no name lookup is made, so only a literal IPv6 address converts.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(t.ipv6->c_str(), nullptr, &hints, &res);
    if (rc != 0 || !res) {
        WriteTrace(TRACE_ERROR, "Open context : Problem with IPv6 name resolution. Return code %d", rc);
        return;
    }
    // The 16 bytes of the first result's address.
    std::memcpy(sel.Ipv6Address, &reinterpret_cast<const sockaddr_in6*>(res->ai_addr)->sin6_addr, 16);
    ::freeaddrinfo(res);
}

}  // namespace nv
