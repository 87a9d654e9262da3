#pragma once
// The addresses named in a row's interface text, as the interface list
// writes it: "<name> (IPv4 Address: a.b.c.d)", "<name> (IPv6 Address: x::y)"
// or "<name> (IPv4 Address: a.b.c.d - IPv6 Address: x::y)". A context load
// gives each row these addresses before the pages look the interface up again.
#include <optional>
#include <string>
#include <string_view>

struct InterfaceSelection;

namespace nv {

struct InterfaceAddressTexts {
    std::optional<std::string> ipv4;
    std::optional<std::string> ipv6;
};

InterfaceAddressTexts SplitInterfaceText(std::string_view text);

// Sets the selection's IPv4 address (0 without an IPv4 part) and, when the
// IPv6 part converts as a numeric IPv6 address, its IPv6 address; a failed
// conversion is traced and leaves the IPv6 address as it was.
void SetInterfaceAddresses(std::string_view interfaceText, InterfaceSelection& sel);

}  // namespace nv
