// The packet sizes a connection can send: the bounds checked against what the
// system's sockets really take on loopback, and the rows of every size mode
// that the rule lets start or refuses.
#include "generator/engine/sending/packet_size_rule.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "generator/engine/icmp/icmp_message.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "platform/text/fixed_text.h"

namespace {

// Sends one datagram (UDP) or echo request (ICMP, data size bytes) to the
// loopback address of the family: 0 or the errno of the refusal.
int SendOne(int protocol, bool v6, int32_t size) {
    // Returns -1 for a socket that cannot be opened, distinct from any errno, so the caller can
    // skip instead of failing.
    const int family = v6 ? AF_INET6 : AF_INET;
    int fd = -1;
    if (protocol == nv::kProtocolUdp) {
        fd = socket(family, SOCK_DGRAM, 0);
    } else {
        fd = nv::OpenIcmpSocket(family).fd;
    }
    if (fd < 0) return -1;
    // The buffer holds size bytes plus an ICMP header and spare room, so one buffer serves both a
    // raw UDP payload and an echo request written in place.
    std::vector<uint8_t> buf(static_cast<std::size_t>(size) + kIcmpHeaderSize + 16, 0);
    std::size_t length = static_cast<std::size_t>(size);
    // For ICMP the sent length is what WriteEchoRequest returns, the header plus the data, not
    // size itself.
    if (protocol == nv::kProtocolIcmp)
        length = nv::WriteEchoRequest(buf.data(), v6 ? ICMPV6_ECHO_REQUEST : ICMP_ECHO_REQUEST, 1, 1, 0, 'a',
                                      static_cast<std::size_t>(size));
    sockaddr_storage to{};
    socklen_t toLen = 0;
    if (v6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(to);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        // UDP needs a destination port; ICMP sockets leave it at 0.
        a.sin6_port = htons(protocol == nv::kProtocolUdp ? 9 : 0);
        toLen = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(to);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(protocol == nv::kProtocolUdp ? 9 : 0);
        toLen = sizeof a;
    }
    // MSG_DONTWAIT keeps a full send buffer from blocking the test; only the errno for the size
    // matters.
    const ssize_t n = sendto(fd, buf.data(), length, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), toLen);
    // errno is read before close, which may overwrite it.
    const int err = n < 0 ? errno : 0;
    close(fd);
    return err;
}

// The bound must be sendable and one byte more must fail with EMSGSIZE. For IPv4 UDP that is 65535
// − 20 (IP) − 8 (UDP) = 65507.
TEST(PacketSizeRule, TheLargestPacketIsWhatTheSystemTakesAndOneMoreIsRefused) {
    for (const int protocol : {nv::kProtocolUdp, nv::kProtocolIcmp}) {
        for (const bool v6 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "protocol " << protocol << (v6 ? " IPv6" : " IPv4"));
            const nv::PacketSizeBounds b = nv::PacketBounds(protocol, v6, 0);
            const int atLargest = SendOne(protocol, v6, b.largest);
            // GTEST_SKIP returns from the test body, so any remaining protocol and family pairs go
            // unchecked too.
            if (atLargest == -1) GTEST_SKIP() << "no socket of this kind here";
            EXPECT_EQ(atLargest, 0) << std::strerror(atLargest);
            EXPECT_EQ(SendOne(protocol, v6, b.largest + 1), EMSGSIZE);
        }
    }
}

// The header only raises the smallest size to header + 1 (14 gives 15); the largest depends on
// protocol and family, and TCP keeps 65535 for both.
TEST(PacketSizeRule, BoundsByProtocolFamilyAndHeader) {
    struct Case {
        int protocol;
        bool v6;
        int32_t header, smallest, largest;
    };
    for (const Case& c : {Case{nv::kProtocolTcp, false, 0, 1, 65535}, Case{nv::kProtocolTcp, true, 14, 15, 65535},
                          Case{nv::kProtocolUdp, false, 14, 15, 65507}, Case{nv::kProtocolUdp, true, 0, 1, 65527},
                          Case{nv::kProtocolIcmp, false, 0, 1, 65501}, Case{nv::kProtocolIcmp, true, 0, 1, 65521}}) {
        const nv::PacketSizeBounds b = nv::PacketBounds(c.protocol, c.v6, c.header);
        EXPECT_EQ(b.smallest, c.smallest) << c.protocol << c.v6;
        EXPECT_EQ(b.largest, c.largest) << c.protocol << c.v6;
    }
}

// A unitary UDP packet generator sending fixed 1000-byte packets; AutoDataSize 1460 matters only
// once UnitaryMode is 0.
class RowSizes : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&ctx, 0, sizeof ctx);
        ctx.UnitaryMode = 1;
        ctx.AutoDataSize = 1460;
        row = &ctx.SenderCnx[0];
        row->Protocol = nv::kProtocolUdp;
        row->Generator.GeneratorType = GENERATOR_PACKETS;
        row->Generator.SizeMode = MODE_FIXED;
        row->Generator.SizeFixed = 1000;
    }
    // The family is passed beside the row, so one row can be judged for IPv4 and IPv6.
    nv::RowSizeCheck Check(bool v6 = false) const { return nv::CheckRowPacketSizes(*row, ctx, v6); }
    ContextRecord ctx;
    CnxParameters* row = nullptr;
};

TEST_F(RowSizes, EverySizeModeIsJudgedByTheSizesItCanGive) {
    struct Case {
        const char* what;
        int protocol;
        bool v6;
        uint8_t rtt;
        int32_t mode, a, b, c;  // the mode's values: fixed a; random a..b; alternated a, b; ramp a..b step c
        bool refused;
        int32_t size;           // the size named when refused
    };
    // RttOption 1 raises only the smallest size (14 refused, naming 14), not the largest (65507
    // passes over IPv4). An empty random range names size 0, and 40,000 to 65,535 names 65534, so
    // the random mode gives at most one below its maximum.
    const std::vector<Case> cases = {
        {"fixed 65,507 over IPv4 UDP", nv::kProtocolUdp, false, 1, MODE_FIXED, 65507, 0, 0, false, 0},
        {"fixed 65,508 with headers", nv::kProtocolUdp, false, 1, MODE_FIXED, 65508, 0, 0, true, 65508},
        {"fixed 65,508 over IPv6 UDP", nv::kProtocolUdp, true, 1, MODE_FIXED, 65508, 0, 0, false, 0},
        {"fixed 65,528 over IPv6 UDP", nv::kProtocolUdp, true, 0, MODE_FIXED, 65528, 0, 0, true, 65528},
        {"fixed 65,535 over TCP", nv::kProtocolTcp, false, 1, MODE_FIXED, 65535, 0, 0, false, 0},
        {"fixed 14 with headers", nv::kProtocolTcp, false, 1, MODE_FIXED, 14, 0, 0, true, 14},
        {"fixed 14 without headers", nv::kProtocolTcp, false, 0, MODE_FIXED, 14, 0, 0, false, 0},
        {"fixed 0", nv::kProtocolTcp, false, 0, MODE_FIXED, 0, 0, 0, true, 0},
        {"ICMP 65,501 over IPv4", nv::kProtocolIcmp, false, 1, MODE_FIXED, 65501, 0, 0, false, 0},
        {"ICMP 65,502 over IPv4", nv::kProtocolIcmp, false, 0, MODE_FIXED, 65502, 0, 0, true, 65502},
        {"random 500 to 500", nv::kProtocolUdp, false, 0, MODE_RANDOMIZED, 500, 500, 0, true, 0},
        {"random 500 to 400", nv::kProtocolUdp, false, 0, MODE_RANDOMIZED, 500, 400, 0, true, 0},
        {"random 10 to 20 with headers", nv::kProtocolUdp, false, 1, MODE_RANDOMIZED, 10, 20, 0, true, 10},
        {"random 15 to 65,508 with headers", nv::kProtocolUdp, false, 1, MODE_RANDOMIZED, 15, 65508, 0, false, 0},
        {"random 40,000 to 65,535", nv::kProtocolUdp, false, 0, MODE_RANDOMIZED, 40000,
         65535, 0, true, 65534},
        {"alternated 100 and 65,508", nv::kProtocolUdp, false, 0, MODE_ALTERNATED, 100, 65508, 0, true, 65508},
        {"alternated 0 and 100", nv::kProtocolUdp, false, 0, MODE_ALTERNATED, 0, 100, 0, true, 0},
        {"alternated 100 and 200", nv::kProtocolUdp, false, 0, MODE_ALTERNATED, 100, 200, 0, false, 0},
        {"ramp from 0", nv::kProtocolUdp, false, 0, MODE_RAMP, 0, 1000, 10, true, 0},
        {"ramp 100 to 100", nv::kProtocolUdp, false, 0, MODE_RAMP, 100, 100, 10, true, 0},
        {"ramp 100 to 65,508", nv::kProtocolUdp, false, 0, MODE_RAMP, 100, 65508, 10, true, 65508},
        {"ramp 100 to 1,000", nv::kProtocolUdp, false, 0, MODE_RAMP, 100, 1000, 0, false, 0},
        {"a mode the table does not know", nv::kProtocolUdp, false, 0, 7, 0, 0, 0, true, 0},
    };
    // Each case writes a, b and c into every mode's fields, so the result can depend only on the
    // fields of the mode chosen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorParameters& g = row->Generator;
        row->Protocol = c.protocol;
        g.RttOption = c.rtt;
        g.SizeMode = c.mode;
        g.SizeFixed = c.a;
        g.SizeRandomMin = c.a;
        g.SizeRandomMax = c.b;
        g.SizeAlternateFirst = c.a;
        g.SizeAlternateSecond = c.b;
        g.SizeRampMin = c.a;
        g.SizeRampMax = c.b;
        g.SizeRampStep = c.c;
        const nv::RowSizeCheck check = Check(c.v6);
        // The size is compared only when refused, since an accepted check names none.
        EXPECT_EQ(check.refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(check.size, c.size);
        }
    }
}

// With UnitaryMode 0 the row's size 0 is ignored and AutoDataSize is judged without the 14-byte
// header even with RttOption 1. 65508 is refused over IPv4 but fits IPv6's 65527.
TEST_F(RowSizes, TheAutomaticModeSizeTheRegulatorAndTheText) {
    // The automatic mode sends its own size without headers.
    ctx.UnitaryMode = 0;
    row->Generator.SizeFixed = 0;
    row->Generator.RttOption = 1;
    ctx.AutoDataSize = 65507;
    EXPECT_FALSE(Check().refused);
    ctx.AutoDataSize = 65508;
    EXPECT_TRUE(Check().refused);
    EXPECT_FALSE(Check(true).refused);

    // The regulator gives the sizes of a row whose delay it does not adjust:
    // its grants are held to the largest packet, never refused.
    ctx.UnitaryMode = 1;
    GeneratorParameters& g = row->Generator;
    // 70,000 exceeds the 65,507 bound, yet passes while the throughput regulator sets sizes and
    // leaves the delay alone.
    g.SizeFixed = 70000;
    g.UseMeanThroughput = 1;
    g.MeanThroughputKbps = 1000;
    g.AdjustDelay = 0;
    EXPECT_FALSE(Check().refused);
    g.AdjustDelay = 1;  // the delay is adjusted: the sizes are the mode's
    EXPECT_TRUE(Check().refused);
    g.AdjustDelay = 0;
    // A UDP packet rate makes the mode's size count again. The text names it with the range 15 to
    // 65507, where 15 is the 14-byte header plus one.
    g.UsePacketRate = 1;  // a UDP packet rate paces by the delay
    g.PacketsPerSecond = 10;
    const nv::RowSizeCheck check = Check();
    ASSERT_TRUE(check.refused);
    EXPECT_EQ(nv::RefusedSizeText(check),
              "Connection failed: the packet size 70000 is out of range (15 to 65507).");

    // The family of a row before its start.
    nv::CopyToField(row->Address, "::1");
    row->IsIPv6 = 0;
    EXPECT_TRUE(nv::RowSendsIpv6(*row));
    nv::CopyToField(row->Address, "127.0.0.1");
    EXPECT_FALSE(nv::RowSendsIpv6(*row));
}

}  // namespace
