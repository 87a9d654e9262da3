#pragma once
// Local interfaces: the table that the interface dialog shows, the refresh of
// a row's chosen interface, the search by local address and the IPv6 probe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "platform/net/local_interfaces.h"

inline constexpr int kInterfaceTableSize = 300;
inline constexpr int kMaxIpv4Texts = 50;
inline constexpr int kMaxIpv6List = 16;

struct InterfaceEntry {
    char Ipv4Texts[kMaxIpv4Texts][16] = {};
    // The first IPv6 address (the default) and the link-local and site-local
    // ones; with more than one, the user may choose among them.
    uint8_t Ipv6List[kMaxIpv6List][16] = {};
    int32_t Ipv6Count = 0;
    int32_t Ipv4TextCount = 0;
    uint32_t Ipv4Address = 0;  // network order
    uint8_t Ipv6Address[16] = {};
    uint8_t Ipv6Anycast[16] = {};
    uint8_t Ipv6Multicast[16] = {};
    uint8_t HasIpv6 = 0;
    uint8_t HasIpv4 = 0;
    uint32_t ZoneIndices[16] = {};  // [2] link scope, [5] site scope
    char Text[255] = {};
    uint8_t SeveralIpv4 = 0;
    uint8_t SeveralIpv6 = 0;
    int32_t Ipv6IfIndex = 0;
};

struct InterfaceTable {
    InterfaceEntry Entries[kInterfaceTableSize];
};

// The interface choice of one connection row.
struct InterfaceSelection {
    int32_t Ipv6IfIndex = 0;
    uint32_t Ipv4Address = 0;  // network order; 0 = none
    uint8_t Ipv6Address[16] = {};
    uint8_t Ipv6Multicast[16] = {};
    uint32_t ZoneIndices[16] = {};
};

// The result of the last IPv6 probe.
extern std::atomic<uint8_t> g_IPv6Available;

// Whether this computer has IPv6: an IPv6 stream socket can be created (the
// system supports the family) and some interface holds an IPv6 address (a
// system with IPv6 switched off has none, not even ::1). A listing that
// fails counts as IPv6.
bool IsIPv6Available();

// Why a row whose address is IPv6 is refused on a computer without IPv6
// (sender and receiver rows alike).
inline constexpr const char* kNoIpv6RefusalText =
    "This computer has no IPv6: an IPv6 connection can't be used. Please, use an IPv4 address.";

// The families of the system's own choice of interface, for the texts that
// name it: "IPv4 and IPv6 available", "IPv4" (no IPv6 socket can be made) or
// "IPv6" (only IPv6 addresses on the interfaces other than loopback that are
// up). A listing that fails names both.
const char* SystemChoiceFamilies();
// "Interface chosen by the system (...)" with those families: the text that
// stands for the "Undefined" interface in the rows' descriptions.
std::string SystemChoiceText();

// Lists the interfaces into a fresh table and matches the row's interface
// text: 1..299 the row's entry, 0 none (a row that names no interface keeps
// its IP version; a row whose interface has gone becomes "Undefined", IP
// version 2), -1 the listing failed. Copies the table when one is given
// and the listing worked.
int EnumerateInterfaces(CnxParameters& row, InterfaceSelection& sel, InterfaceTable* table);

// The first listed interface that owns the selection's address (family by
// the row's IP version 0/1); -1 when none. Rewrites that entry's text and may
// set the row's IP version.
int FindInterfaceByAddress(InterfaceTable& table, CnxParameters& row, InterfaceSelection& sel);

// A row that names an interface: enumerate it again, then let the pages
// re-check the row (through the engine events).
void RefreshCnxInterface(CnxParameters& row, InterfaceSelection& sel, int index);

// The interface selections of the 16 sender rows, kept next to the rows; the
// send thread reads its row's selection when it starts.
extern InterfaceSelection g_SenderInterfaces[16];

namespace nv {

// Where the listing comes from (tests install a fixed list). Returns false
// when the system's list cannot be read.
using InterfaceLister = std::function<bool(std::vector<LocalInterface>*, int*)>;
void SetInterfaceLister(InterfaceLister lister);  // empty: the system's list

// Builds the table from a listing (entry 0 "Undefined").
void BuildInterfaceTable(const std::vector<LocalInterface>& list, bool ipv6Available, InterfaceTable* table);

}  // namespace nv
