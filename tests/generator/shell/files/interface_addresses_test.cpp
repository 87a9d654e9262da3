/*
 * Checks how an interface's display text is split into IPv4 and IPv6 address texts, how those
 * texts are written into an InterfaceSelection, and how the default FileCommandsHost methods read
 * and reset the shared g_RuntimeStatistics records. SplitInterfaceText gives an optional text for
 * each family. SetInterfaceAddresses converts them into the selection's binary fields. The last
 * test writes to the global statistics record, so it resets that record before it reads anything.
 */
#include "generator/shell/files/interface_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "generator/engine/interfaces.h"
#include "generator/statistics/rx_cnx_runtime.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/statistics/runtime_statistics.h"

namespace {

// Gives the address in the network byte order that in_addr::s_addr holds, so it compares directly
// with InterfaceSelection::Ipv4Address.
uint32_t V4(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

TEST(InterfaceAddresses, TextsOfTheThreeForms) {
    struct Case {
        const char* text;
        const char* v4;
        const char* v6;
    };
    // The cases cover IPv4 alone, IPv6 alone, both joined by " - ", and "Undefined", which has no
    // parenthesised part and yields neither.
    const Case cases[] = {
        {"eth0 (IPv4 Address: 10.0.0.5)", "10.0.0.5", nullptr},
        {"lo (IPv6 Address: ::1)", nullptr, "::1"},
        {"eth1 (IPv4 Address: 192.168.1.20 - IPv6 Address: fe80::1)", "192.168.1.20", "fe80::1"},
        {"Undefined", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const nv::InterfaceAddressTexts t = nv::SplitInterfaceText(c.text);
        EXPECT_EQ(t.ipv4.has_value(), c.v4 != nullptr) << c.text;
        EXPECT_EQ(t.ipv6.has_value(), c.v6 != nullptr) << c.text;
        // Both must be present before the optional is dereferenced; when they differ, the
        // has_value checks above have already failed.
        if (c.v4 && t.ipv4) {
            EXPECT_EQ(*t.ipv4, c.v4);
        }
        if (c.v6 && t.ipv6) {
            EXPECT_EQ(*t.ipv6, c.v6);
        }
    }
}

TEST(InterfaceAddresses, SetsTheSelection) {
    InterfaceSelection sel;
    // The IPv6 bytes are filled with a marker so the test can see whether a text with no IPv6 part
    // leaves them alone.
    std::memset(sel.Ipv6Address, 0xAB, 16);
    nv::SetInterfaceAddresses("eth0 (IPv4 Address: 10.0.0.5)", sel);
    EXPECT_EQ(sel.Ipv4Address, V4("10.0.0.5"));
    EXPECT_EQ(sel.Ipv6Address[0], 0xAB);  // no IPv6 part: unchanged

    nv::SetInterfaceAddresses("eth1 (IPv4 Address: 192.168.1.20 - IPv6 Address: fe80::1)", sel);
    EXPECT_EQ(sel.Ipv4Address, V4("192.168.1.20"));
    in6_addr want{};
    inet_pton(AF_INET6, "fe80::1", &want);
    EXPECT_EQ(std::memcmp(sel.Ipv6Address, &want, 16), 0);

    // There is no IPv4 part, so the expected IPv4 value is 0. The IPv6 text does not parse, so the
    // bytes keep fe80::1 from the previous call.
    nv::SetInterfaceAddresses("x (IPv6 Address: not-an-address)", sel);
    EXPECT_EQ(sel.Ipv4Address, 0u);
    EXPECT_EQ(std::memcmp(sel.Ipv6Address, &want, 16), 0);  // a failed conversion keeps it
}

// Only MainWindow and RestartFileReceiver are overridden, so AnyConnectionActive and the two reset
// methods run as FileCommandsHost defines them.
class PlainHost : public FileCommandsHost {
public:
    QWidget* MainWindow() const override { return nullptr; }
    void RestartFileReceiver() override {}
};

TEST(FileCommandsHostDefaults, ReadAndResetTheLiveRuntimeRecords) {
    PlainHost host;
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    EXPECT_FALSE(host.AnyConnectionActive());
    // A receiver slot with Active set and a sender slot with Running set each count as an active
    // connection.
    g_RuntimeStatistics.RxCnx[15].Active.store(1);
    EXPECT_TRUE(host.AnyConnectionActive());
    g_RuntimeStatistics.RxCnx[15].Active.store(0);
    g_RuntimeStatistics.Cnx[3].Running.store(1);
    EXPECT_TRUE(host.AnyConnectionActive());

    g_RuntimeStatistics.Cnx[3].TxBytes.store(500);
    g_RuntimeStatistics.RxCnx[2].RxBytes.store(700);
    // Resetting the sender side clears the Cnx records: byte counts go to 0 and rates and means to
    // -1. It leaves RxCnx untouched.
    host.ResetSenderRuntime();
    EXPECT_FALSE(host.AnyConnectionActive());
    EXPECT_EQ(g_RuntimeStatistics.Cnx[3].TxBytes.load(), 0u);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[3].TxBitRate.load(), -1.0);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[3].RttMean.load(), -1);
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[2].RxBytes.load(), 700u);  // the other part stays
    host.ResetReceiverRuntime();
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[2].RxBytes.load(), 0u);
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[2].JitterMean.load(), -1);
}

}  // namespace
