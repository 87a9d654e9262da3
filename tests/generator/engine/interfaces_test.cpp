/*
 * Tests interface enumeration by swapping the system interface lister for a fixed fake machine.
 * EnumerateInterfaces then fills an InterfaceTable and adjusts a connection row and its address
 * selection. The tests check entry texts, address lists, falling back to "Undefined", listing
 * failure, lookup by address and the table size cap. Fixture tests install the fake lister in
 * SetUp and pass nullptr to SetInterfaceLister in TearDown. The IPv6 checks depend on
 * g_IPv6Available.
 */
#include "generator/engine/interfaces.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"

namespace {

// The in_addr is zero-initialised and the inet_pton result is ignored, so text that does not parse
// yields address 0.
in_addr V4(const char* t) {
    in_addr a{};
    inet_pton(AF_INET, t, &a);
    return a;
}

// The scope id is stored next to the address; the fake link-local addresses use their adapter's
// index as scope.
nv::LocalIpv6Address V6(const char* t, uint32_t scope = 0) {
    nv::LocalIpv6Address a;
    inet_pton(AF_INET6, t, &a.address);
    a.scopeId = scope;
    return a;
}

// Every interface built here is marked up, so only its addresses decide whether it is listed.
nv::LocalInterface If(const char* name, unsigned index, std::vector<in_addr> v4,
                      std::vector<nv::LocalIpv6Address> v6, bool loopback = false) {
    nv::LocalInterface i;
    i.name = name;
    i.index = index;
    i.loopback = loopback;
    i.up = true;
    i.ipv4 = std::move(v4);
    i.ipv6 = std::move(v6);
    return i;
}

// A computer with a loopback, a disconnected adapter, a two-address adapter,
// an adapter with global, temporary and link-local IPv6 addresses and an
// IPv6-only adapter.
std::vector<nv::LocalInterface> Machine() {
    // Indices follow list order, which lets the tests compare Ipv6IfIndex and ZoneIndices with
    // these numbers.
    return {
        If("lo", 1, {V4("127.0.0.1")}, {V6("::1")}, true),
        If("down0", 2, {V4("0.0.0.0")}, {}),
        If("eth0", 3, {V4("10.0.0.1"), V4("10.0.0.2")}, {}),
        If("eth1", 4, {V4("192.168.5.9")}, {V6("2001:db8::5"), V6("2001:db8::abcd"), V6("fe80::1234", 4)}),
        If("tun6", 5, {}, {V6("fe80::99", 5)}),
    };
}

class InterfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake lister always succeeds and never writes the error output.
        nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
            *out = Machine();
            return true;
        });
        // Zeroing the row starts IpVersion at 0; "Undefined" in Interface means no adapter is
        // chosen.
        std::memset(&row_, 0, sizeof row_);
        nv::CopyToField(row_.Interface, "Undefined");
    }
    void TearDown() override { nv::SetInterfaceLister(nullptr); }
    CnxParameters row_;
    InterfaceSelection sel_;
};

TEST_F(InterfacesTest, TableListsAdaptersWithTheirTexts) {
    auto table = std::make_unique<InterfaceTable>();
    row_.IpVersion = 1;
    // A row naming "Undefined" maps to entry 0, which is always the placeholder. The adapters
    // follow from entry 1, without down0: lo=1, eth0=2, eth1=3, tun6=4.
    EXPECT_EQ(EnumerateInterfaces(row_, sel_, table.get()), 0);
    EXPECT_EQ(row_.IpVersion, 1) << "a row that names no interface keeps the IP version it asks for";
    const auto& e = table->Entries;
    EXPECT_STREQ(e[0].Text, "Undefined");
    EXPECT_EQ(e[0].HasIpv4, 1);
    EXPECT_EQ(e[0].HasIpv6, g_IPv6Available.load());
    // The loopback interface is listed (one computer talking to itself); the
    // 0.0.0.0 adapter is left out.
    const bool v6 = g_IPv6Available.load() != 0;
    EXPECT_STREQ(e[1].Text, v6 ? "lo (IPv4 Address: 127.0.0.1 - IPv6 Address: ::1)" : "lo (IPv4 Address: 127.0.0.1)");
    EXPECT_EQ(e[1].Ipv4Address, V4("127.0.0.1").s_addr);
    // The text shows only the first IPv4 address; the others stay choosable through Ipv4Texts.
    EXPECT_STREQ(e[2].Text, "eth0 (IPv4 Address: 10.0.0.1)");
    EXPECT_EQ(e[2].SeveralIpv4, 1);
    EXPECT_EQ(e[2].Ipv4TextCount, 2);
    EXPECT_STREQ(e[2].Ipv4Texts[1], "10.0.0.2");
    // Skipping here still keeps the IPv4 expectations above.
    if (!v6) GTEST_SKIP() << "no IPv6 here";
    EXPECT_EQ(e[1].Ipv6Count, 1);
    EXPECT_EQ(e[1].Ipv6IfIndex, 1);
    EXPECT_STREQ(e[3].Text, "eth1 (IPv4 Address: 192.168.5.9 - IPv6 Address: 2001:db8::5)");
    // The default address and the link-local one can be chosen; the
    // temporary address is left out.
    EXPECT_EQ(e[3].Ipv6Count, 2);
    EXPECT_EQ(e[3].SeveralIpv6, 1);
    in6_addr global{}, ll{};
    inet_pton(AF_INET6, "2001:db8::5", &global);
    inet_pton(AF_INET6, "fe80::1234", &ll);
    EXPECT_EQ(std::memcmp(e[3].Ipv6List[0], &global, 16), 0);
    EXPECT_EQ(std::memcmp(e[3].Ipv6List[1], &ll, 16), 0);
    EXPECT_EQ(e[3].Ipv6IfIndex, 4);
    EXPECT_EQ(e[3].ZoneIndices[2], 4u);
    EXPECT_STREQ(e[4].Text, "tun6 (IPv6 Address: fe80::99)");
    EXPECT_EQ(e[4].HasIpv4, 0);
    // The entry after the last adapter has empty text, which marks the end of the table.
    EXPECT_EQ(e[5].Text[0], '\0');
}

TEST_F(InterfacesTest, RowKeepsItsChosenAddressOrFallsBackToUndefined) {
    // Exact text: the selection takes the entry's addresses.
    nv::CopyToField(row_.Interface, "eth0 (IPv4 Address: 10.0.0.1)");
    // With no table the function still returns the matching entry index, here 2, and fills the
    // selection.
    EXPECT_EQ(EnumerateInterfaces(row_, sel_, nullptr), 2);
    EXPECT_EQ(sel_.Ipv4Address, V4("10.0.0.1").s_addr);

    // Same name, another text: the second address that the row chose is kept.
    nv::CopyToField(row_.Interface, "eth0 (IPv4 Address: 10.0.0.2)");
    sel_.Ipv4Address = V4("10.0.0.2").s_addr;
    row_.IpVersion = 2;
    // The text differs from the entry text, so the match goes by interface name and keeps the
    // row's own address.
    EXPECT_EQ(EnumerateInterfaces(row_, sel_, nullptr), 2);
    EXPECT_EQ(sel_.Ipv4Address, V4("10.0.0.2").s_addr);
    // IpVersion 2 is reset to 0 because eth0 has no IPv6 address.
    EXPECT_EQ(row_.IpVersion, 0);  // an IPv4-only interface
    EXPECT_STREQ(row_.Interface, "eth0 (IPv4 Address: 10.0.0.2)");

    // An adapter that has gone.
    nv::CopyToField(row_.Interface, "wlan9 (IPv4 Address: 10.9.9.9)");
    row_.IpVersion = 0;
    // An unknown adapter returns 0, resets the text to "Undefined" and sets IpVersion from 0 to 2.
    EXPECT_EQ(EnumerateInterfaces(row_, sel_, nullptr), 0);
    EXPECT_STREQ(row_.Interface, "Undefined");
    EXPECT_EQ(row_.IpVersion, 2);
}

TEST_F(InterfacesTest, ListingFailureLeavesTheSystemChoice) {
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>*, int* e) {
        *e = 12;
        return false;
    });
    auto table = std::make_unique<InterfaceTable>();
    nv::CopyToField(table->Entries[0].Text, "kept");
    nv::CopyToField(row_.Interface, "eth0 (IPv4 Address: 10.0.0.1)");
    sel_.Ipv4Address = 5;
    row_.IpVersion = 1;
    // On listing failure the result is -1 and the table is left untouched. The row is reset to
    // "Undefined" with IpVersion 0, and the selected IPv4 address is cleared.
    EXPECT_EQ(EnumerateInterfaces(row_, sel_, table.get()), -1);
    EXPECT_STREQ(table->Entries[0].Text, "kept");
    EXPECT_STREQ(row_.Interface, "Undefined");
    EXPECT_EQ(row_.IpVersion, 0);
    EXPECT_EQ(sel_.Ipv4Address, 0u);
}

TEST_F(InterfacesTest, FindByAddress) {
    auto table = std::make_unique<InterfaceTable>();
    EnumerateInterfaces(row_, sel_, table.get());
    row_.IpVersion = 0;
    sel_.Ipv4Address = V4("10.0.0.2").s_addr;
    EXPECT_EQ(FindInterfaceByAddress(*table, row_, sel_), 2);
    EXPECT_STREQ(table->Entries[2].Text, "eth0 (IPv4 Address: 10.0.0.2)");
    sel_.Ipv4Address = V4("10.0.0.3").s_addr;
    EXPECT_EQ(FindInterfaceByAddress(*table, row_, sel_), -1);
    // This returns rather than skips, so the IPv4 checks still count on machines without IPv6.
    if (!g_IPv6Available.load()) return;
    row_.IpVersion = 1;
    inet_pton(AF_INET6, "fe80::99", sel_.Ipv6Address);
    // The link-local fe80::99 is found on tun6, and IpVersion 1 is left unchanged.
    EXPECT_EQ(FindInterfaceByAddress(*table, row_, sel_), 4);
    EXPECT_EQ(row_.IpVersion, 1);
    inet_pton(AF_INET6, "::1", sel_.Ipv6Address);
    EXPECT_EQ(FindInterfaceByAddress(*table, row_, sel_), 1);
}

TEST_F(InterfacesTest, AtMost299Adapters) {
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        out->clear();
        for (int k = 0; k < 320; ++k) {
            std::string name = "if" + std::to_string(k);
            in_addr a{};
            a.s_addr = htonl(0x0A000001u + static_cast<uint32_t>(k));
            out->push_back(If(name.c_str(), static_cast<unsigned>(k + 10), {a}, {}));
        }
        return true;
    });
    auto table = std::make_unique<InterfaceTable>();
    EnumerateInterfaces(row_, sel_, table.get());
    // Entry 0 is the placeholder, so entry 299 holds adapter if298. The table therefore keeps 299
    // of the 320 adapters.
    EXPECT_STREQ(table->Entries[299].Text, "if298 (IPv4 Address: 10.0.1.43)");
}

// The fixture is not used here, so the system's own interface listing runs.
TEST(InterfacesSystem, RealListingAndProbe) {
    CnxParameters row{};
    nv::CopyToField(row.Interface, "Undefined");
    InterfaceSelection sel;
    auto table = std::make_unique<InterfaceTable>();
    EXPECT_EQ(EnumerateInterfaces(row, sel, table.get()), 0);
    EXPECT_STREQ(table->Entries[0].Text, "Undefined");
    bool loopback = false;  // the system's loopback interface is offered
    // The scan stops at the first empty text or at kInterfaceTableSize.
    for (int i = 1; i < kInterfaceTableSize && table->Entries[i].Text[0]; ++i)
        loopback = loopback || std::string(table->Entries[i].Text).rfind("lo (IPv4 Address: 127.0.0.1", 0) == 0;
    EXPECT_TRUE(loopback);
    // The probe and the cached global must agree.
    EXPECT_EQ(IsIPv6Available(), g_IPv6Available.load() != 0);
}

}  // namespace
