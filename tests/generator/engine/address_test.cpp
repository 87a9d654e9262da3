/*
 * Checks the address helpers: dotted IPv4 text both ways, compressed IPv6 text that reads back to
 * the same 16 bytes, which index is chosen among resolver results, and literal resolution with its
 * description text. Each table pairs an input with its expected result, and the loop streams the
 * input into the failure message so that a failing row names itself.
 */
#include "generator/engine/address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Lays the bytes out in memory in the order given, so the value equals an s_addr in network order
// on any host; FromBytes(192, 168, 1, 20) prints as 192.168.1.20.
uint32_t FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint32_t v;
    uint8_t bytes[4] = {a, b, c, d};
    std::memcpy(&v, bytes, 4);
    return v;
}

TEST(Address, Ipv4Texts) {
    EXPECT_STREQ(IPv4ToText(FromBytes(192, 168, 1, 20)), "192.168.1.20");
    EXPECT_STREQ(IPv4ToText(0), "0.0.0.0");
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"10.1", FromBytes(10, 1, 0, 0)},
        {"1.2.3.4.5", FromBytes(1, 2, 3, 4)},
        {"300.1.1.1", FromBytes(44, 1, 1, 1)},
        {"-1.0.0.0", FromBytes(255, 0, 0, 0)},
        {"", 0},
        {"a.b.c.d", 0},
        {" 7.8.9.10", FromBytes(7, 8, 9, 10)},
        {"127.0.0.1", htonl(INADDR_LOOPBACK)},
    };
    // Reading is lenient: missing parts are 0 ("10.1"), a fifth part is dropped, each part keeps
    // only its low byte (300 becomes 44, -1 becomes 255), a leading space is skipped, and text
    // without digits gives 0.
    for (const auto& c : cases) EXPECT_EQ(TextToIPv4(c.text), c.value) << c.text;
}

TEST(Address, Ipv4TextBelongsToItsThread) {
    const char* mine = IPv4ToText(FromBytes(1, 1, 1, 1));
    std::thread other([] { IPv4ToText(FromBytes(9, 9, 9, 9)); });
    other.join();
    EXPECT_STREQ(mine, "1.1.1.1");
}

TEST(Address, Ipv6TextsAndTheirParseBack) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"::1", "::1"},
        {"::", "::"},
        {"fe80::", "fe80::"},
        {"fe80::1", "fe80::1"},
        {"0:0:1:2:3:4:5:6", "::1:2:3:4:5:6"},
        {"1:2:3:4:5:0:0:0", "1:2:3:4:5::"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"2001:db8:1:0:0:0:0:2", "2001:db8:1::2"},
        {"2001:DB8:0:0:1:2:0:3", "2001:db8::1:2:0:3"},
        {"::ffff:10.1.2.3", "::ffff:10.1.2.3"},
        {"abcd:ef01:2345:6789:abcd:ef01:2345:6789", "abcd:ef01:2345:6789:abcd:ef01:2345:6789"},
    };
    for (const auto& c : cases) {
        in6_addr a{};
        ASSERT_EQ(inet_pton(AF_INET6, c.in, &a), 1) << c.in;
        std::string text = IPv6ToText(a);
        // Output is lowercase with the longest zero run written as ::; of two equal runs the first
        // is compressed, as in 2001:db8::1:0:0:1.
        EXPECT_EQ(text, c.out) << c.in;
        in6_addr back{};
        ASSERT_EQ(inet_pton(AF_INET6, text.c_str(), &back), 1) << text;
        EXPECT_EQ(std::memcmp(&a, &back, 16), 0) << text;
    }
}

TEST(Address, ChoiceAmongResolverResults) {
    EXPECT_EQ(nv::ChooseResolvedResult({}, 2), -1);
    EXPECT_EQ(nv::ChooseResolvedResult({AF_INET6, AF_INET}, 2), 1);
    EXPECT_EQ(nv::ChooseResolvedResult({AF_INET6, AF_INET6}, 2), 1);  // the second, whatever its family
    EXPECT_EQ(nv::ChooseResolvedResult({AF_INET6}, 2), 0);
    // Versions -1 and 1 take index 0 from these two-entry lists.
    EXPECT_EQ(nv::ChooseResolvedResult({AF_INET, AF_INET6}, -1), 0);
    EXPECT_EQ(nv::ChooseResolvedResult({AF_INET6, AF_INET}, 1), 0);
}

TEST(Address, ResolveLiteralsAndDescribeThem) {
    char desc[kAddressDescriptionSize];
    ResolvedAddress r;
    ASSERT_TRUE(ResolveAddress("127.0.0.1", 2009, 1, &r, desc, 0));
    EXPECT_EQ(r.family, AF_INET);
    // The port is kept in network order, so it reads 2009 only after ntohs.
    EXPECT_EQ(reinterpret_cast<sockaddr_in&>(r.addr).sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in&>(r.addr).sin_port), 2009);
    EXPECT_STREQ(desc, "IP Address after resolution: 127.0.0.1 (IPv4)\nIP Version: IPv4");

    ASSERT_TRUE(ResolveAddress("::1", 2009, 0, &r, desc, 2));
    EXPECT_EQ(r.family, AF_INET6);
    EXPECT_STREQ(desc, "IP Address after resolution: ::1 (IPv6)\nIP Version: IPv6 automatically selected");
    // A null record is accepted; the description is still written.
    ASSERT_TRUE(ResolveAddress("127.0.0.1", 2009, 0, nullptr, desc, 2));
    EXPECT_STREQ(desc,
                 "IP Address after resolution: 127.0.0.1 (IPv4)\nIP Version: IPv4 automatically selected");

    // The other family than the version asks for: false, record untouched.
    ResolvedAddress untouched;
    untouched.family = 12345;
    EXPECT_FALSE(ResolveAddress("::1", 2009, 0, &untouched, desc, 0));
    EXPECT_EQ(untouched.family, 12345);
    EXPECT_STREQ(desc, "IP Protocol: Unspecified / IP Address: Unspecified");
    // Version 1 refuses the IPv4 literal, and a null description buffer is accepted.
    EXPECT_FALSE(ResolveAddress("127.0.0.1", 2009, 0, &untouched, nullptr, 1));
    // A null address text also gives false.
    EXPECT_FALSE(ResolveAddress(nullptr, 2009, 0, &untouched, nullptr, 2));
}

}  // namespace
