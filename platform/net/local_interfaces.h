#pragma once
// The computer's network interfaces and their addresses, from getifaddrs().
#include <netinet/in.h>
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

struct LocalIpv6Address {
    in6_addr address{};
    uint32_t scopeId = 0;  // sin6_scope_id as the system reports it
};

struct LocalInterface {
    std::string name;                    // system name, e.g. "eth0"
    unsigned index = 0;                  // if_nametoindex(name)
    bool loopback = false;               // IFF_LOOPBACK
    bool up = false;                     // IFF_UP
    bool multicast = false;              // IFF_MULTICAST
    std::vector<in_addr> ipv4;           // in the order the system lists them
    std::vector<LocalIpv6Address> ipv6;  // unicast addresses, in list order
};

// Lists the interfaces in the order getifaddrs() first names them. Returns
// false (and *error gets the error number) when the list cannot be read.
bool ListLocalInterfaces(std::vector<LocalInterface>* out, int* error = nullptr);

// if_nametoindex, 0 when unknown.
unsigned InterfaceIndexOf(const std::string& name);

}  // namespace nv
