// Command lines into checked values, and what SET AND START and SET
// CONNECTION(S) write into a connection row.
#include "generator/automation/command_decode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/automation/automation_wire.h"

using namespace nv;

namespace {

// Zeroes the whole message, padding included, so every field a test does not set reads as 0.
CommandMessage Zeroed(int32_t code) {
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = code;
    return m;
}

// Selects only the first connection. DSCP and delay are -1 rather than 0; the dispatch cases show
// that a DSCP of -1 lets a start go ahead, while 64 is refused.
CommandMessage StartLine(int32_t volume, const char* unit, int32_t dataSize = 0) {
    CommandMessage m = Zeroed(S_SET_AND_START_CNX);
    StartCnxParameters& p = m.Parameters.StartCnx;
    p.ConnectionFlags[0] = 1;
    p.Volume = volume;
    // strnlen bounds the copy at the field's four bytes. "Pkt" copies three, and an empty unit
    // copies none and leaves the field zeroed.
    std::memcpy(p.VolumeUnit, unit, strnlen(unit, 4));
    p.DataSize = dataSize;
    p.InterPacketDelay = -1;
    p.Dscp = -1;
    return m;
}

// A zeroed row with only the fixed size set: the size ApplySenderCnx counts packets with when the
// line sets none.
CnxParameters RowWithSize(int32_t size) {
    CnxParameters row;
    std::memset(&row, 0, sizeof row);
    row.Generator.SizeFixed = size;
    return row;
}

}  // namespace

// Worked numbers: 1 MB decimal is 1,000,000 bytes, and 1,000,000 / 1460 = 684.9, kept as 684.
// Binary 1 MB is 1,048,576 / 1460 = 718. 9999 MB gives 9,999,000,000 / 1460 = 6,848,630. 9999 GB
// in 1460-byte packets and 5 binary GB in 1-byte packets both exceed 99,999,999, so both are held
// there and ApplySenderCnx returns false.
TEST(CommandDecode, VolumeBecomesPacketCountAndSize) {
    struct Case {
        int32_t volume;
        const char* unit;
        bool binary;
        int32_t dataSize;  // given on the line
        int32_t sizeBefore;
        uint32_t count;
        int32_t sizeAfter;
        bool whole = true;  // false: held to the largest count
        int32_t mean = 0;
        bool adjustDelay = false;
    } cases[] = {
        {1, "KB", false, 0, 1460, 1, 1000},          // fewer bytes than one packet
        {1, "MB", false, 0, 1460, 684, 1460},
        {1, "MB", true, 0, 1460, 718, 1460},
        {3, "GB", false, 0, 1000, 3000000, 1000},    // past 32 bits
        {1, "MB", false, 500, 1000, 2000, 500},       // counted with the size the line sets
        {100000, "B", false, 1000, 1460, 100, 1000},
        {100000, "B", false, 1000, 100, 100, 1000},
        {100000, "B", false, 1000, 2000, 100, 1000},
        {500, "B", false, 1000, 1460, 1, 1000},       // one packet of the line's size
        // With a mean throughput and the delay given (the size adjusts), the
        // line's size is not taken: the row's counts.
        {100000, "B", false, 1000, 2000, 50, 2000, true, 64, false},
        {100000, "B", false, 1000, 2000, 100, 1000, true, 64, true},
        {9999, "MB", false, 0, 1460, 6848630, 1460},
        {9999, "GB", false, 0, 1460, 99999999, 1460, false},  // held, never cut to its first digits
        {5, "GB", true, 0, 1, 99999999, 1, false},
        {99999999, "Pkt", false, 0, 1460, 99999999, 1460},
        {100000000, "Pkt", false, 0, 1460, 99999999, 1460, false},
        {7, "Pkt", false, 0, 1460, 7, 1460},
        {7, "xyz", false, 0, 1460, 7, 1460},
        {10, "B", false, 0, 0, 1, 10},                // a size of 0 counts as 1460
        {2920, "B", false, 0, -5, 2, -5},
    };
    // In the mean-throughput pair, AdjustDelay 0 keeps the row's 2000 bytes, giving 100000 / 2000
    // = 50 packets. AdjustDelay 1 takes the line's 1000 bytes, giving 100 packets. A row size of 0
    // or below counts as 1460, so 2920 B gives 2 packets while the row keeps -5.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.volume) + " size " + std::to_string(c.dataSize) +
                     " before " + std::to_string(c.sizeBefore));
        CnxParameters row = RowWithSize(c.sizeBefore);
        CommandMessage m = StartLine(c.volume, c.unit, c.dataSize);
        m.Parameters.StartCnx.MeanThroughput = c.mean;
        m.Parameters.StartCnx.AdjustDelay = c.adjustDelay ? 1 : 0;
        // std::get throws when DecodeCommand returns another alternative, and the test fails on
        // that exception.
        const auto v = std::get<StartCnxValues>(DecodeCommand(m));
        EXPECT_EQ(ApplySenderCnx(row, v, c.binary), c.whole);
        EXPECT_EQ(row.Generator.PacketsNumber, c.count);
        EXPECT_EQ(row.Generator.SizeFixed, c.sizeAfter);
        EXPECT_EQ(row.Generator.GeneratorType, GENERATOR_PACKETS);
        // The row's AdjustDelay follows the line only when the mean throughput is above 0;
        // otherwise it is set to 1.
        EXPECT_EQ(row.Generator.AdjustDelay, c.mean > 0 ? c.adjustDelay : 1);
    }
}

// A protocol as the tool writes it (its four bytes; "ICMP" and "SCTP" fill
// them without a terminator) crosses the wire and selects its protocol on the
// row, whatever the field after it holds: a volume or a data size whose low
// byte is 0 or not.
TEST(CommandDecode, EveryProtocolSelectsItsOwnRowProtocolWhateverFollowsIt) {
    struct Case {
        const char* name;
        int32_t sender;
        int32_t receiver;  // a receiver row has no ICMP
    };
    // ICMP maps to 2 on a sender row but to 3 on a receiver row, the same value SCTP gets.
    const Case protocols[] = {{"TCP", 0, 0}, {"UDP", 1, 1}, {"ICMP", 2, 3}, {"SCTP", 3, 3}};
    for (const Case& c : protocols) {
        // 0x100 and 0x200 have a low byte of 0, and 1, 10 and 0x105 do not. The decoded protocol
        // must stop at the field's four bytes either way.
        for (int32_t next : {0x100, 0x200, 1, 10, 0x105}) {
            SCOPED_TRACE(std::string(c.name) + " then " + std::to_string(next));
            CommandMessage start = StartLine(next, "Pkt");
            std::memcpy(start.Parameters.StartCnx.Protocol, c.name, std::strlen(c.name));
            // The round trip through the wire form means the protocol is read from the bytes as
            // they arrive, not from the struct. ASSERT_TRUE ends the case if decoding fails.
            const auto startBack = DecodeCommandMessage(EncodeCommandMessage(start));
            ASSERT_TRUE(startBack);
            const auto sender = std::get<StartCnxValues>(DecodeCommand(*startBack));
            EXPECT_EQ(sender.protocol, c.name);
            CnxParameters row = RowWithSize(100);
            EXPECT_TRUE(ApplySenderCnx(row, sender, false));
            EXPECT_EQ(row.Protocol, c.sender);
            // With unit "Pkt", the volume is the packet count itself.
            EXPECT_EQ(row.Generator.PacketsNumber, static_cast<uint32_t>(next));

            CommandMessage set = Zeroed(R_SET_CNX);
            set.Parameters.SetCnx.ConnectionFlags[0] = 1;
            std::memcpy(set.Parameters.SetCnx.Protocol, c.name, std::strlen(c.name));
            set.Parameters.SetCnx.DataSize = next;
            set.Parameters.SetCnx.InterPacketDelay = -1;
            set.Parameters.SetCnx.WorkingMode = 4;
            const auto setBack = DecodeCommandMessage(EncodeCommandMessage(set));
            ASSERT_TRUE(setBack);
            CnxParameters rx = RowWithSize(100);
            ApplyReceiverCnx(rx, std::get<SetCnxValues>(DecodeCommand(*setBack)));
            EXPECT_EQ(rx.Protocol, c.receiver);
            // A receiver row takes the line's DataSize directly as its fixed size. On a sender row
            // the size instead feeds the packet count.
            EXPECT_EQ(rx.Generator.SizeFixed, next);
        }
    }
}

TEST(CommandDecode, OutOfRangeValuesAreHeldOrRefused) {
    CommandMessage m = StartLine(0, "");
    StartCnxParameters& p = m.Parameters.StartCnx;
    std::memset(p.Address, 'a', 90);  // 90 bytes: one more than the row holds
    p.Port = 70000;
    p.InterPacketDelay = -7;
    p.Dscp = 0x40;
    std::memcpy(p.Protocol, "ICMP", 4);
    // Each out-of-range value becomes a neutral one. The 90-byte address becomes empty with a
    // flag, port 70000 (above 65535) becomes 0, delay -7 becomes -1, and DSCP 0x40 (64) is flagged
    // as invalid.
    auto v = std::get<StartCnxValues>(DecodeCommand(m));
    EXPECT_TRUE(v.addressTooLong);
    EXPECT_TRUE(v.address.empty());
    EXPECT_EQ(v.port, 0);
    EXPECT_EQ(v.delay, -1);
    EXPECT_TRUE(v.dscpInvalid);
    EXPECT_EQ(v.protocol, "ICMP");
    CnxParameters row = RowWithSize(1460);
    row.Generator.Dscp = 10;
    std::strcpy(row.Address, "10.0.0.1");
    // Applying keeps the row's address and DSCP, which the refused values cannot replace, yet the
    // protocol is still set.
    EXPECT_TRUE(ApplySenderCnx(row, v, false));
    EXPECT_STREQ(row.Address, "10.0.0.1");
    EXPECT_EQ(row.Generator.Dscp, 10);
    EXPECT_EQ(row.Protocol, 2);

    // 89 bytes plus a terminator fit, and 0x3F (63) is the highest valid DSCP.
    std::memset(p.Address, 'a', 89);
    p.Address[89] = 0;
    p.Dscp = 0x3F;
    v = std::get<StartCnxValues>(DecodeCommand(m));
    EXPECT_FALSE(v.addressTooLong);
    EXPECT_FALSE(v.dscpInvalid);
    EXPECT_EQ(v.dscp, 0x3F);

    CommandMessage cols = Zeroed(S_SELECT_COLUMNS);
    // Entries from -1 to 12 are kept; 13, -2 and 1 << 30 each become -1.
    const int32_t given[7] = {-1, 0, 12, 13, -2, 1 << 30, 5};
    std::memcpy(cols.Parameters.SelectColumns.Columns, given, sizeof given);
    const auto c = std::get<SelectColumnsValues>(DecodeCommand(cols)).columns;
    EXPECT_EQ(c, (std::array<int32_t, 7>{-1, 0, 12, -1, -1, -1, 5}));

    CommandMessage delays = Zeroed(R_SET_SPECIFIC_PARAMETERS);
    delays.Parameters.SetDelay = {61, -3};
    // The refresh time is held to at most 60, and a negative sampling period becomes 0.
    const auto d = std::get<SetDelayValues>(DecodeCommand(delays));
    EXPECT_EQ(d.refreshTime, 60);
    EXPECT_EQ(d.samplingPeriod, 0);

    CommandMessage reg = Zeroed(S_REGISTER_STATISTICS);
    reg.Parameters.RegisterStatistics.MaxFileSize = 5000;
    reg.Parameters.RegisterStatistics.ConnectionFlags[3] = 2;  // only 1 selects
    reg.Parameters.RegisterStatistics.ConnectionFlags[4] = 1;
    // 256 bytes with no terminator: the decoded name keeps 255 of them.
    std::memset(reg.Parameters.RegisterStatistics.FileName, 'f', 256);  // into the pad byte
    const auto r = std::get<RegisterStatisticsValues>(DecodeCommand(reg));
    EXPECT_EQ(r.maxFileSize, 5000);  // kept as given: the command is refused
    EXPECT_FALSE(r.cnx[3]);
    EXPECT_TRUE(r.cnx[4]);
    EXPECT_EQ(r.fileName.size(), 255u);
}

TEST(CommandDecode, ReceiverRowTakesModeRateAndFile) {
    CommandMessage m = Zeroed(R_SET_CNX);
    SetCnxParameters& p = m.Parameters.SetCnx;
    p.ConnectionFlags[1] = 1;
    std::memcpy(p.Protocol, "SCTP", 4);
    p.Port = 5001;
    p.WorkingMode = 4;
    p.DataSize = 800;
    p.InterPacketDelay = 20;
    p.MeanThroughput = 100;
    p.AdjustDelay = 1;  // keeps the size, not the delay
    CnxParameters row = RowWithSize(1460);
    row.Generator.DelayFixed = 5;
    auto v = std::get<SetCnxValues>(DecodeCommand(m));
    // The row's delay of 5 survives the line's 20. The mean throughput turns UseMeanThroughput on
    // and stores its rate in kbps.
    ApplyReceiverCnx(row, v);
    EXPECT_EQ(row.Protocol, 3);
    EXPECT_EQ(row.Port, 5001);
    EXPECT_EQ(row.WorkingMode, 4);
    EXPECT_EQ(row.Generator.SizeFixed, 800);
    EXPECT_EQ(row.Generator.DelayFixed, 5);
    EXPECT_EQ(row.Generator.UseMeanThroughput, 1);
    EXPECT_EQ(row.Generator.MeanThroughputKbps, 100);

    p.WorkingMode = 6;  // beyond the last mode: unchanged
    v = std::get<SetCnxValues>(DecodeCommand(m));
    EXPECT_EQ(v.workingMode, -1);
    p.WorkingMode = 1;
    std::strcpy(p.FileName, "/tmp/in.bin");
    // Mode 1 also copies the line's file name into the row.
    ApplyReceiverCnx(row, std::get<SetCnxValues>(DecodeCommand(m)));
    EXPECT_EQ(row.WorkingMode, 1);
    EXPECT_STREQ(row.DataFileName, "/tmp/in.bin");
}

TEST(CommandDecode, CodesWithoutArmAndCrossedArmsDecodeToTheirOwnValues) {
    // Codes with no parameter arm, negative and far out-of-range ones included, decode to
    // NoValues; S_STOP_CNX has its own arm.
    EXPECT_TRUE(std::holds_alternative<NoValues>(DecodeCommand(Zeroed(S_STOP_ALL_CNX))));
    EXPECT_TRUE(std::holds_alternative<NoValues>(DecodeCommand(Zeroed(-5))));
    EXPECT_TRUE(std::holds_alternative<NoValues>(DecodeCommand(Zeroed(1 << 30))));
    EXPECT_TRUE(std::holds_alternative<StopCnxValues>(DecodeCommand(Zeroed(S_STOP_CNX))));
    CommandMessage si = Zeroed(R_SELECT_INTERFACE);
    // Five bytes with no terminator do not read as "IPv6". The second copy takes the literal's
    // terminator as its fifth byte, and that does read as "IPv6".
    std::memcpy(si.Parameters.SelectInterface.IpVersion, "IPv6x", 5);  // no terminator
    EXPECT_FALSE(std::get<SelectInterfaceValues>(DecodeCommand(si)).ipv6);
    std::memcpy(si.Parameters.SelectInterface.IpVersion, "IPv6", 5);
    EXPECT_TRUE(std::get<SelectInterfaceValues>(DecodeCommand(si)).ipv6);
}
