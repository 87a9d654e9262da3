/*
 * Checks the wire image of automation commands and results. It covers which parameter arm a
 * command code selects and how many bytes that arm takes, how the four-byte protocol field reads,
 * and the exact bytes EncodeCommandMessage and EncodeCommandResponse write and their decoders read
 * back. It also checks the RPC request and response PDUs that wrap those stubs, the refusal of
 * stubs of the wrong length, and the 32-bit form of window handles. Expected images are built by
 * hand: a 4-byte little-endian code comes first, then the arm's fields at fixed offsets written
 * with Put32.
 */
#include "common/automation/automation_wire.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/rpc/pdu.h"

using namespace nv;

namespace {

// The whole message is zeroed, pads and unused parameter bytes too, so a memcmp after decoding
// compares only what the test set.
CommandMessage Zeroed(int32_t code) {
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = code;
    return m;
}

// Writes x little-endian at byte offset at: 5001 (0x1389) becomes 0x89, 0x13, 0, 0. The vector
// must already hold at + 4 bytes.
void Put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

// The wire column is the byte count of each arm's parameters, excluding the 4-byte code. Codes
// outside every arm, negative and very large ones included, fall to Default, which carries 4
// bytes.
TEST(AutomationRecords, EveryCodeSelectsItsArm) {
    struct Case {
        std::vector<int32_t> codes;
        CommandArm arm;
        std::size_t wire;
    };
    const Case cases[] = {
        {{S_LOAD_CONTEXT, R_LOAD_CONTEXT}, CommandArm::LoadContext, 259},
        {{S_REGISTER_STATISTICS, R_REGISTER_STATISTICS}, CommandArm::RegisterStatistics, 376},
        {{S_REPEAT, R_REPEAT}, CommandArm::Repeat, 4},
        {{S_SELECT_COLUMNS, R_SELECT_COLUMNS}, CommandArm::SelectColumns, 28},
        {{S_SELECT_INTERFACE, R_SELECT_INTERFACE}, CommandArm::SelectInterface, 324},
        {{S_SET_SPECIFIC_PARAMETERS, R_SET_SPECIFIC_PARAMETERS}, CommandArm::SetDelay, 8},
        {{S_SET_AND_START_CNX}, CommandArm::StartCnx, 356},
        {{S_STOP_CNX}, CommandArm::StopCnx, 64},
        {{S_WAIT, R_WAIT}, CommandArm::Wait, 28},
        {{S_LAUNCH_APPLICATION, R_LAUNCH_APPLICATION}, CommandArm::LaunchApplication, 255},
        {{R_SET_CNX}, CommandArm::SetCnx, 600},
        {{S_COMMENT, S_END_REPEAT, S_ENABLE_EXPORT, S_STOP_ALL_CNX, S_DISABLE_EXPORT, S_STOP_SCENARIO,
          R_COMMENT, R_END_REPEAT, R_START_RECEIVER, R_ENABLE_EXPORT, R_STOP_RECEIVER, R_DISABLE_EXPORT,
          R_STOP_SCENARIO, -1, 32, 0x7fffffff},
         CommandArm::Default,
         4},
    };
    for (const auto& c : cases)
        for (int32_t code : c.codes) {
            EXPECT_EQ(ArmOfCode(code), c.arm) << code;
            EXPECT_EQ(WireSizeOfArm(ArmOfCode(code)), c.wire) << code;
        }
    // Among the values tried, only 1 counts as selected; 2 and -1 do not.
    EXPECT_FALSE(IsConnectionSelected(2));
    EXPECT_FALSE(IsConnectionSelected(-1));
    EXPECT_TRUE(IsConnectionSelected(1));
}

// ProtocolText reads at most the field's four bytes and stops at the first zero. A nonzero field
// right after a four-letter name is never read into the text.
TEST(AutomationRecords, ProtocolTextIsItsFourBytesWhateverTheNextFieldHolds) {
    struct Case {
        const char* bytes;  // the four bytes at offset 324
        int32_t next;       // Volume (sender) or DataSize (receiver)
        std::string_view want;
    };
    const Case cases[] = {
        {"TCP", 0, "TCP"},     {"UDP", 7, "UDP"},       {"ICMP", 0, "ICMP"}, {"ICMP", 0x41, "ICMP"},
        {"SCTP", 0, "SCTP"},   {"SCTP", -1, "SCTP"},    {"", 5, ""},
    };
    for (const auto& c : cases) {
        CommandMessage m;
        std::memset(&m, 0, sizeof m);
        // strlen leaves the terminator out, so "ICMP" and "SCTP" fill all four bytes and the next
        // field's bytes follow at once.
        std::memcpy(m.Parameters.StartCnx.Protocol, c.bytes, std::strlen(c.bytes));
        m.Parameters.StartCnx.Volume = c.next;
        EXPECT_EQ(ProtocolText(m.Parameters.StartCnx), c.want) << c.bytes;
        // The receiver arm has the same place for it, DataSize next.
        EXPECT_EQ(ProtocolText(m.Parameters.SetCnx), c.want) << c.bytes;
    }
    // Bytes without any zero: the field's four.
    CommandMessage full;
    // With no zero byte anywhere, the text is capped at the field's four bytes.
    std::memset(&full, 'x', sizeof full);
    EXPECT_EQ(ProtocolText(full.Parameters.StartCnx), "xxxx");
    EXPECT_EQ(ProtocolText(full.Parameters.SetCnx), "xxxx");
}

TEST(AutomationWire, RequestOfAnIcmpSetAndStartLineHasTheKnownBytes) {
    CommandMessage m = Zeroed(S_SET_AND_START_CNX);
    StartCnxParameters& p = m.Parameters.StartCnx;
    // Flags 0 and 2 land at offsets 0 and 8 of the parameters, so each flag takes 32 bits.
    p.ConnectionFlags[0] = 1;
    p.ConnectionFlags[2] = 1;
    // Ten bytes copy the address with its terminator. The expected image holds its nine
    // characters, and the zeros around them already serve as the terminator.
    std::memcpy(p.Address, "127.0.0.1", 10);
    p.Port = 5001;
    std::memcpy(p.Protocol, "ICMP", 4);  // fills the pad byte too
    p.Volume = 0;
    p.Duration = 10;
    p.DataSize = 64;
    p.InterPacketDelay = 100;
    p.AdjustDelay = 1;
    p.Pad349 = 0x77;  // a pad byte travels as it is
    p.Dscp = -1;
    std::memcpy(p.VolumeUnit, "Pkt", 4);

    auto stub = EncodeCommandMessage(m);
    // 360 bytes: the 4-byte code and the 356 bytes of the StartCnx arm.
    std::vector<uint8_t> expected(360, 0);
    Put32(expected, 0, 8);
    Put32(expected, 4 + 0, 1);
    Put32(expected, 4 + 8, 1);
    std::memcpy(&expected[4 + 64], "127.0.0.1", 9);
    Put32(expected, 4 + 320, 5001);
    std::memcpy(&expected[4 + 324], "ICMP", 4);
    Put32(expected, 4 + 332, 10);
    Put32(expected, 4 + 336, 64);
    Put32(expected, 4 + 340, 100);
    Put32(expected, 4 + 344, 0);
    expected[4 + 348] = 1;
    expected[4 + 349] = 0x77;
    // Dscp -1 is written as two 0xff bytes, so it takes 16 bits at offsets 350 and 351.
    expected[4 + 350] = 0xff;
    expected[4 + 351] = 0xff;
    std::memcpy(&expected[4 + 352], "Pkt", 3);
    EXPECT_EQ(stub, expected);

    // The whole request PDU of procedure 0.
    auto pdus = rpc::EncodeRequest(2, 0, OP_EXECUTE_SENDER_COMMAND, stub, rpc::kMaxFragmentSize);
    ASSERT_EQ(pdus.size(), 1u);
    const std::vector<uint8_t> head{0x05, 0x00, 0x00, 0x03, 0x10, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00,
                                    0x02, 0x00, 0x00, 0x00, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(pdus[0].begin(), pdus[0].begin() + 24), head);
    EXPECT_EQ(std::vector<uint8_t>(pdus[0].begin() + 24, pdus[0].end()), expected);

    auto back = DecodeCommandMessage(stub);
    ASSERT_TRUE(back);
    // The decoded message matches the original byte for byte, pad 349 included.
    EXPECT_EQ(std::memcmp(&*back, &m, sizeof m), 0);
    EXPECT_EQ(std::string_view(back->Parameters.StartCnx.Protocol, 4), "ICMP");
}

TEST(AutomationWire, ArmsTravelAsTheirImagesAndLoadContextMemberByMember) {
    // "SCTP" on a receiver line fills the pad byte, without a terminator.
    CommandMessage set = Zeroed(R_SET_CNX);
    std::memcpy(set.Parameters.SetCnx.Protocol, "SCTP", 4);
    set.Parameters.SetCnx.DataSize = 0;
    std::memset(set.Parameters.SetCnx.FileName, 'f', sizeof set.Parameters.SetCnx.FileName);  // no terminator
    set.Parameters.SetCnx.Pad319 = 0x11;
    auto s = EncodeCommandMessage(set);
    // 604 bytes: the code plus the SetCnx arm's 600, sent as its image. An unterminated FileName
    // and pad 319 survive the round trip.
    ASSERT_EQ(s.size(), 604u);
    auto back = DecodeCommandMessage(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(&*back, &set, sizeof set), 0);

    CommandMessage load = Zeroed(R_LOAD_CONTEXT);
    load.Parameters.LoadContext.Mode = 1;
    std::memcpy(load.Parameters.LoadContext.Path, "/tmp/a.nvv", 11);
    load.Parameters.LoadContext.Pad259 = 0x55;  // not sent
    auto l = EncodeCommandMessage(load);
    // LoadContext is sent member by member, so 259 bytes follow the code and pad 259 is left out.
    // Mode starts at offset 4 and Path at offset 8, so Mode takes four bytes.
    ASSERT_EQ(l.size(), 4u + 259u);
    EXPECT_EQ(l[4], 1);
    EXPECT_EQ(l[8], '/');
    auto lb = DecodeCommandMessage(l);
    ASSERT_TRUE(lb);
    EXPECT_EQ(lb->Parameters.LoadContext.Mode, 1);
    EXPECT_STREQ(lb->Parameters.LoadContext.Path, "/tmp/a.nvv");
    // The pad that was not sent is decoded as zero, not as the 0x55 that was set.
    EXPECT_EQ(lb->Parameters.LoadContext.Pad259, 0);

    // A code without an arm carries one 32-bit value; the rest arrives zero.
    CommandMessage stop = Zeroed(S_STOP_ALL_CNX);
    stop.Parameters.Default = 0x01020304;
    std::memset(stop.Parameters.Bytes + 4, 0xEE, 596);
    auto d = EncodeCommandMessage(stop);
    // The code S_STOP_ALL_CNX goes out as 10, and 0x01020304 as 4, 3, 2, 1. The 0xEE bytes beyond
    // the first four are not sent.
    EXPECT_EQ(d, (std::vector<uint8_t>{10, 0, 0, 0, 4, 3, 2, 1}));
    auto db = DecodeCommandMessage(d);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->Parameters.Default, 0x01020304);
    EXPECT_EQ(db->Parameters.Bytes[4], 0);
    EXPECT_EQ(db->Parameters.Bytes[599], 0);
}

TEST(AutomationWire, StubOfTheWrongLengthIsRefused) {
    // A stub shorter than a code, or with a code but not exactly 4 more bytes for Default, is
    // refused.
    for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{9}}) {
        std::vector<uint8_t> stub(n, 0);
        if (n >= 4) stub[0] = S_STOP_ALL_CNX;
        EXPECT_FALSE(DecodeCommandMessage(stub)) << n;
    }
    // A StartCnx stub must be exactly 4 + 356 bytes; one byte less or one byte more is refused.
    std::vector<uint8_t> start(4 + 355, 0);
    start[0] = S_SET_AND_START_CNX;
    EXPECT_FALSE(DecodeCommandMessage(start));
    start.resize(4 + 357);
    EXPECT_FALSE(DecodeCommandMessage(start));
    start.resize(4 + 356);
    EXPECT_TRUE(DecodeCommandMessage(start));
}

TEST(AutomationWire, ResponseOfACommandResultHasTheKnownBytes) {
    CommandResult r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.Status, "1", 2);
    const char text[] = "Warning: Connections are already stopped";
    std::memcpy(r.Message, text, sizeof text);
    auto stub = EncodeCommandResponse(r, 26);
    // 520 bytes: the status from offset 0, the message from offset 3, and the result value as a
    // little-endian 32-bit integer at offset 516.
    ASSERT_EQ(stub.size(), 520u);
    std::vector<uint8_t> expected(520, 0);
    expected[0] = '1';
    std::memcpy(&expected[3], text, sizeof text - 1);
    expected[516] = 26;
    EXPECT_EQ(stub, expected);

    auto pdus = rpc::EncodeResponse(2, 0, stub, rpc::kMaxFragmentSize);
    ASSERT_EQ(pdus.size(), 1u);
    const std::vector<uint8_t> head{0x05, 0x00, 0x02, 0x03, 0x10, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00,
                                    0x02, 0x00, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(pdus[0].begin(), pdus[0].begin() + 24), head);

    CommandResult back;
    int32_t value = 0;
    ASSERT_TRUE(DecodeCommandResponse(stub, back, value));
    EXPECT_EQ(value, 26);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // A stub one byte short of 520 is refused.
    stub.pop_back();
    EXPECT_FALSE(DecodeCommandResponse(stub, back, value));
}

TEST(AutomationWire, WindowHandlesAreSignExtended) {
    // A handle that fits in 32 bits, negative ones included, survives the round trip. A wire value
    // with the top bit set comes back negative rather than as a large positive number.
    const std::intptr_t handles[] = {0, 0x1234, static_cast<std::intptr_t>(int32_t{INT32_MIN}),
                                     static_cast<std::intptr_t>(-2)};
    for (std::intptr_t h : handles) EXPECT_EQ(WindowFromWire(WindowToWire(h)), h);
    EXPECT_EQ(WindowToWire(static_cast<std::intptr_t>(int32_t{INT32_MIN})), INT32_MIN);
    EXPECT_EQ(WindowFromWire(static_cast<int32_t>(0x80000000u)),
              static_cast<std::intptr_t>(int32_t{INT32_MIN}));
    int32_t v[2];
    EXPECT_TRUE(DecodeInt32s(EncodeInt32s({-1, 0x7fffffff}), v));
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[1], 0x7fffffff);
    // Decoding into two values refuses an encoding that holds only one.
    EXPECT_FALSE(DecodeInt32s(EncodeInt32s({1}), v));
}
