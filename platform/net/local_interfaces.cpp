/*
 * Gathers the machine's network interfaces from getifaddrs(), which lists one entry per address
 * and family, into one LocalInterface per name. Entries sharing a name are merged: their flags are
 * combined and their IPv4 and IPv6 addresses are appended in list order. Entries of other families
 * still add their flags.
 */
#include "platform/net/local_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "platform/net/socket_error.h"

namespace nv {

bool ListLocalInterfaces(std::vector<LocalInterface>* out, int* error) {
    // Cleared first, so a failed read leaves an empty list rather than a stale one.
    out->clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        if (error) *error = LastSocketError();
        return false;
    }
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        LocalInterface* entry = nullptr;
        // A linear search by name, so each name yields exactly one entry, placed where that name
        // first appears.
        for (auto& e : *out) {
            if (e.name == a->ifa_name) {
                entry = &e;
                break;
            }
        }
        if (!entry) {
            out->emplace_back();
            entry = &out->back();
            entry->name = a->ifa_name;
            entry->index = if_nametoindex(a->ifa_name);
        }
        // Flags are OR-ed across the entries of one name, so a flag seen on any of its entries
        // stays set.
        entry->loopback = entry->loopback || (a->ifa_flags & IFF_LOOPBACK);
        entry->up = entry->up || (a->ifa_flags & IFF_UP);
        entry->multicast = entry->multicast || (a->ifa_flags & IFF_MULTICAST);
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            entry->ipv4.push_back(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* s6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            entry->ipv6.push_back(LocalIpv6Address{s6->sin6_addr, s6->sin6_scope_id});
        }
    }
    freeifaddrs(list);
    if (error) *error = 0;
    return true;
}

unsigned InterfaceIndexOf(const std::string& name) {
    return if_nametoindex(name.c_str());
}

}  // namespace nv
