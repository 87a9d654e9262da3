/*
 * Builds the table of local interfaces that the interface dialog shows and matches a connection
 * row's interface text or local address against it. Every listing goes through ListInterfaces,
 * which calls the lister installed by SetInterfaceLister or, when none is installed, the system's
 * list. BuildInterfaceTable puts "Undefined" in entry 0 and one entry per usable interface after
 * it, and BuildText writes each entry's text from its name and chosen addresses.
 * EnumerateInterfaces and FindInterfaceByAddress search that table; on a match they may switch an
 * entry's chosen address, rewrite its text and set the row's IP version. IsIPv6Available decides
 * whether IPv6 addresses are taken into the table at all.
 */
#include "generator/engine/interfaces.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "generator/engine/sending/send_events.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"

// Written by every EnumerateInterfaces call with the probe it has just made.
std::atomic<uint8_t> g_IPv6Available{0};
InterfaceSelection g_SenderInterfaces[16];

namespace nv {
namespace {

// Guards only the installed lister. ListInterfaces copies it under the lock and calls the copy
// outside it, so a slow listing holds no lock and a concurrent SetInterfaceLister cannot destroy
// the function while it runs.
std::mutex g_listerLock;
InterfaceLister g_lister;

bool ListInterfaces(std::vector<LocalInterface>* out, int* error) {
    InterfaceLister l;
    {
        std::lock_guard<std::mutex> g(g_listerLock);
        l = g_lister;
    }
    // An empty std::function is false, which selects the system's list.
    return l ? l(out, error) : ListLocalInterfaces(out, error);
}

// fe80::/10: first byte 0xFE and the top two bits of the second byte 10. For fe80::1 the second
// byte is 0x80, and 0x80 & 0xC0 = 0x80.
bool IsLinkLocal(const uint8_t* a) {
    return a[0] == 0xFE && (a[1] & 0xC0) == 0x80;
}
// fec0::/10: the same first byte, with the top two bits of the second byte 11.
bool IsSiteLocal(const uint8_t* a) {
    return a[0] == 0xFE && (a[1] & 0xC0) == 0xC0;
}

// Both the text of entry 0 and the row text meaning "left to the system"; the code compares it as
// exact text.
constexpr const char* kUndefined = "Undefined";

// The name part of an entry text: before " (IP", empty when there is none.
std::string NameOf(const char* text, std::size_t n) {
    std::string t(FieldText(text, n));
    std::size_t p = t.find(" (IP");
    return p == std::string::npos ? std::string() : t.substr(0, p);
}

// Rebuilds an entry's text from its name and chosen addresses.
void BuildText(InterfaceEntry& e, const std::string& name) {
    std::string t = name;
    if (e.HasIpv4 && !e.HasIpv6) {
        t += " (IPv4 Address: ";
        t += IPv4ToText(e.Ipv4Address);
        t += ")";
    } else if (e.HasIpv6 && !e.HasIpv4) {
        t += " (IPv6 Address: " + IPv6ToText(e.Ipv6Address) + ")";
    } else {
        t += " (IPv4 Address: ";
        t += IPv4ToText(e.Ipv4Address);
        t += " - IPv6 Address: " + IPv6ToText(e.Ipv6Address) + ")";
    }
    CopyToField(e.Text, t);
}

bool SameIpv6(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, 16) == 0;
}

}  // namespace

void SetInterfaceLister(InterfaceLister lister) {
    std::lock_guard<std::mutex> g(g_listerLock);
    g_lister = std::move(lister);
}

void BuildInterfaceTable(const std::vector<LocalInterface>& list, bool ipv6Available, InterfaceTable* table) {
    // Every entry is cleared first: the searches stop at the first entry whose Text is empty, so
    // this reset also ends the list after the last interface written.
    for (auto& e : table->Entries) e = InterfaceEntry{};
    InterfaceEntry& undefined = table->Entries[0];
    CopyToField(undefined.Text, kUndefined);
    // "Undefined" always offers IPv4, and offers IPv6 only when the probe found it.
    undefined.HasIpv4 = 1;
    undefined.HasIpv6 = ipv6Available ? 1 : 0;
    // Entries 1 to 299: interfaces beyond the table's size are left out.
    int next = 1;
    for (const LocalInterface& li : list) {
        if (next >= kInterfaceTableSize) break;
        InterfaceEntry e;
        // Without IPv6 on the computer, an interface's IPv6 addresses are ignored.
        bool hasV6 = ipv6Available && !li.ipv6.empty();
        e.HasIpv6 = hasV6 ? 1 : 0;
        if (!li.ipv4.empty()) {
            e.Ipv4Address = li.ipv4[0].s_addr;
            // The whole interface is skipped, even one that also holds IPv6 addresses.
            if (e.Ipv4Address == 0) continue;  // a disconnected adapter
            // With several IPv4 addresses, the texts of the first 50 are kept for the choice. A
            // zero address among them drops the interface, just as a zero first address does.
            if (li.ipv4.size() > 1) {
                bool zero = false;
                for (std::size_t k = 0; k < li.ipv4.size() && k < kMaxIpv4Texts; ++k) {
                    if (li.ipv4[k].s_addr == 0) {
                        zero = true;
                        break;
                    }
                    CopyToField(e.Ipv4Texts[k], IPv4ToText(li.ipv4[k].s_addr));
                    e.Ipv4TextCount = static_cast<int32_t>(k + 1);
                    e.SeveralIpv4 = 1;
                }
                if (zero) continue;
            }
            e.HasIpv4 = 1;
        }
        // Entered unless the entry is IPv4 only. With IPv4 and IPv6, or IPv6 alone, the IPv6 part
        // is filled in; with no IPv4 and no usable IPv6 the interface is dropped.
        if (!(e.HasIpv4 && !hasV6)) {
            if (!hasV6) continue;  // nothing to show
            // The first listed IPv6 address is the chosen one until a match switches it.
            std::memcpy(e.Ipv6Address, li.ipv6[0].address.s6_addr, 16);
            if (li.ipv6.size() > 1) {
                // The address used by default stays in the choice, beside the
                // link-local and site-local ones, so that either can be chosen
                // (and chosen again) on an interface with a global address.
                for (std::size_t k = 0; k < li.ipv6.size(); ++k) {
                    const uint8_t* b = li.ipv6[k].address.s6_addr;
                    // The list keeps at most 16 addresses. A global address other than the first
                    // is traced and left out, so an interface listing two global addresses keeps
                    // one, with SeveralIpv6 0.
                    if (k == 0 || IsLinkLocal(b) || IsSiteLocal(b)) {
                        if (e.Ipv6Count < kMaxIpv6List) std::memcpy(e.Ipv6List[e.Ipv6Count++], b, 16);
                    } else {
                        WriteTrace(TRACE_ERROR, "Excluded IPv6 address : %s", IPv6ToText(b).c_str());
                    }
                }
            } else {
                std::memcpy(e.Ipv6List[e.Ipv6Count++], li.ipv6[0].address.s6_addr, 16);
            }
            e.SeveralIpv6 = e.Ipv6Count > 1 ? 1 : 0;
        }
        // The listed interface index serves as the IPv6 interface index and fills zone indices 1
        // and 2.
        if (hasV6) {
            e.Ipv6IfIndex = static_cast<int32_t>(li.index);
            e.ZoneIndices[1] = li.index;
            e.ZoneIndices[2] = li.index;
        }
        BuildText(e, li.name);
        table->Entries[next++] = e;
    }
}

}  // namespace nv

bool IsIPv6Available() {
    int err = 0;
    // Only "address family not supported" proves there is no IPv6. Any other failure to create the
    // socket falls through to the listing.
    int fd = nv::OpenSocket(AF_INET6, SOCK_STREAM, 0, &err);
    if (fd >= 0) {
        nv::CloseSocket(fd);
    } else if (err == nv::WSAEAFNOSUPPORT) {
        WriteTrace(TRACE_ERROR, "IPv6 is not supported by this environment");
        return false;
    }
    // A system whose IPv6 is switched off (net.ipv6.conf.all.disable_ipv6)
    // still creates the socket, but no interface holds an IPv6 address, not
    // even the loopback's ::1: nothing could be sent or received over it. A
    // listing that fails decides nothing.
    std::vector<nv::LocalInterface> list;
    if (!nv::ListInterfaces(&list, &err)) return true;
    for (const nv::LocalInterface& li : list)
        if (!li.ipv6.empty()) return true;
    return false;
}

const char* SystemChoiceFamilies() {
    // This lists the interfaces twice: once inside the probe and once here.
    if (!IsIPv6Available()) return "IPv4";
    std::vector<nv::LocalInterface> list;
    int err = 0;
    if (!nv::ListInterfaces(&list, &err)) return "IPv4 and IPv6 available";
    bool v4 = false, v6 = false;
    for (const nv::LocalInterface& li : list) {
        // Loopback and interfaces that are down don't count, and an IPv4 address of 0 counts as
        // none. "IPv6" therefore means some IPv6 address and no usable IPv4 address.
        if (li.loopback || !li.up) continue;
        for (const in_addr& a : li.ipv4) v4 = v4 || a.s_addr != 0;
        v6 = v6 || !li.ipv6.empty();
    }
    return !v4 && v6 ? "IPv6" : "IPv4 and IPv6 available";
}

std::string SystemChoiceText() { return std::string("Interface chosen by the system (") + SystemChoiceFamilies() + ")"; }

int EnumerateInterfaces(CnxParameters& row, InterfaceSelection& sel, InterfaceTable* table) {
    // The probe runs on every call and decides which IPv6 addresses the new table holds.
    bool v6 = IsIPv6Available();
    g_IPv6Available.store(v6 ? 1 : 0, std::memory_order_relaxed);
    std::vector<nv::LocalInterface> list;
    int err = 0;
    if (!nv::ListInterfaces(&list, &err)) {
        WriteTrace(TRACE_ERROR, "Call to GetAdaptersAddresses failed cause %d.", err);
        // On a failed listing the row falls back to "Undefined" over IPv4, and the caller's table
        // is left as it was.
        sel.Ipv4Address = 0;
        sel.Ipv6IfIndex = 0;
        row.IpVersion = 0;
        nv::CopyToField(row.Interface, nv::kUndefined);
        return -1;
    }
    // The table holds 300 large entries, so it is built on the heap.
    auto work = std::make_unique<InterfaceTable>();
    nv::BuildInterfaceTable(list, v6, work.get());

    int found = 0;
    std::string rowText(nv::FieldText(row.Interface));
    // A row on "Undefined" or with no text matches nothing and returns 0.
    if (!rowText.empty() && rowText != nv::kUndefined) {
        std::string rowName = nv::NameOf(row.Interface, sizeof row.Interface);
        for (int i = 1; i < kInterfaceTableSize && !found; ++i) {
            InterfaceEntry& e = work->Entries[i];
            if (e.Text[0] == '\0') break;
            // An exact text match copies the entry's chosen addresses, index and zones into the
            // selection.
            if (rowText == nv::FieldText(e.Text)) {
                sel.Ipv4Address = e.Ipv4Address;
                std::memcpy(sel.Ipv6Address, e.Ipv6Address, 16);
                sel.Ipv6IfIndex = e.Ipv6IfIndex;
                std::memcpy(sel.ZoneIndices, e.ZoneIndices, sizeof sel.ZoneIndices);
                nv::CopyToField(row.Interface, nv::FieldText(e.Text));
                found = i;
                break;
            }
            // Failing that, an entry with the same name matches when its address list holds the
            // selection's address in the row's family. The entry's chosen address is switched to
            // it, and its text is rebuilt to name that address.
            std::string name = nv::NameOf(e.Text, sizeof e.Text);
            if (name.empty() || name != rowName) continue;
            bool match = false;
            if (e.HasIpv4) {
                if (e.SeveralIpv4) {
                    for (int k = 0; k < e.Ipv4TextCount; ++k) {
                        if (TextToIPv4(e.Ipv4Texts[k]) == sel.Ipv4Address) {
                            // The switch happens even on an IPv6 row, where the IPv4 address does
                            // not count as a match and the IPv6 list is searched next.
                            e.Ipv4Address = sel.Ipv4Address;
                            match = !row.IsIPv6;
                            break;
                        }
                    }
                } else if (e.Ipv4Address != 0 && e.Ipv4Address == sel.Ipv4Address && !row.IsIPv6) {
                    match = true;
                }
            }
            // An entry with one IPv6 address is matched only through its exact text.
            if (!match && e.HasIpv6 && e.SeveralIpv6) {
                for (int k = 0; k < e.Ipv6Count; ++k) {
                    if (nv::SameIpv6(e.Ipv6List[k], sel.Ipv6Address)) {
                        std::memcpy(e.Ipv6Address, e.Ipv6List[k], 16);
                        match = row.IsIPv6 != 0;
                        break;
                    }
                }
            }
            if (!match) continue;
            nv::BuildText(e, name);
            // The row's IP version changes only for an entry of one family; an entry with both
            // leaves it as it was.
            if (e.HasIpv4 && !e.HasIpv6)
                row.IpVersion = 0;
            else if (e.HasIpv6 && !e.HasIpv4)
                row.IpVersion = 1;
            sel.Ipv6IfIndex = e.Ipv6IfIndex;
            found = i;
        }
    }
    // Copied with every rewritten entry text, whether or not a row entry was found.
    if (table) *table = *work;
    if (!found) {
        // A row that leaves the interface to the system keeps the IP version
        // it asks for (a receiver row on ANY_ADDRESS with "IPv6 only" listens
        // on IPv6); a row whose interface has gone gets the system's choice
        // of both.
        const bool named = !rowText.empty() && rowText != nv::kUndefined;
        if (named) row.IpVersion = 2;
        nv::CopyToField(row.Interface, nv::kUndefined);
    }
    return found;
}

// IP version 0 searches IPv4 and 1 searches IPv6; any other version matches nothing and gives -1.
// Entry 0 ("Undefined") is never searched. The matching entry's chosen address and text are
// rewritten, but the row's Interface text is left as it is.
int FindInterfaceByAddress(InterfaceTable& table, CnxParameters& row, InterfaceSelection& sel) {
    for (int i = 1; i < kInterfaceTableSize; ++i) {
        InterfaceEntry& e = table.Entries[i];
        if (e.Text[0] == '\0') break;
        bool match = false;
        if (row.IpVersion == 0 && e.HasIpv4) {
            if (e.SeveralIpv4) {
                for (int k = 0; k < e.Ipv4TextCount && !match; ++k) {
                    if (TextToIPv4(e.Ipv4Texts[k]) == sel.Ipv4Address) {
                        e.Ipv4Address = sel.Ipv4Address;
                        match = true;
                    }
                }
            } else {
                // A selection address of 0 (none) never matches.
                match = e.Ipv4Address != 0 && e.Ipv4Address == sel.Ipv4Address;
            }
        } else if (row.IpVersion == 1 && e.HasIpv6) {
            if (e.SeveralIpv6) {
                for (int k = 0; k < e.Ipv6Count && !match; ++k) {
                    if (nv::SameIpv6(e.Ipv6List[k], sel.Ipv6Address)) {
                        std::memcpy(e.Ipv6Address, e.Ipv6List[k], 16);
                        match = true;
                    }
                }
            } else {
                match = nv::SameIpv6(e.Ipv6Address, sel.Ipv6Address);
            }
        }
        if (!match) continue;
        nv::BuildText(e, nv::NameOf(e.Text, sizeof e.Text));
        if (e.HasIpv4 && !e.HasIpv6)
            row.IpVersion = 0;
        else if (e.HasIpv6 && !e.HasIpv4)
            row.IpVersion = 1;
        return i;
    }
    return -1;
}

void RefreshCnxInterface(CnxParameters& row, InterfaceSelection& sel, int index) {
    // A row left to the system is neither enumerated again nor refreshed. Otherwise no table is
    // asked for, and the receiver flag tells the events which pages to refresh.
    if (nv::FieldText(row.Interface) == nv::kUndefined) return;
    EnumerateInterfaces(row, sel, nullptr);
    nv::SendEvents().RefreshCnxPages(row.IsReceiverRow != 0, index);
}
