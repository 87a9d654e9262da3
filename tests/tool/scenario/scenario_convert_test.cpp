/*
 * Checks that records of the two older scenario line formats, read by ConvertCommandV11 and
 * ConvertCommandV12, become current ScenarioCommand records. Each old record is filled with a
 * pattern in which no parameter byte is zero and is converted into a zeroed command, so a zero in
 * the result shows that a byte was not taken. CheckPrefixCases runs table rows for codes whose
 * parameters are copied as a leading run of bytes. Statistics and SET CONNECTION(S) records, whose
 * fields move, have their own tests, as do codes at the edges of the int32 range and a comment
 * with no terminator.
 */
#include "tool/scenario/scenario_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "tests/tool/scenario/scenario_test_support.h"

namespace {

// Old records whose parameter bytes all differ from zero, so every byte that
// is copied and every byte that is not can be seen.
ScenarioCommandV11 PatternV11(int32_t code, uint8_t part) {
    ScenarioCommandV11 old;
    // Zeroing the whole record first leaves every byte not set below, padding included, at zero,
    // so only the pattern and the named fields are non-zero.
    std::memset(&old, 0, sizeof old);
    old.Code = code;
    // The value (i * 7 + 1) | 1 is always odd and so never zero; for i = 1 it is 8 | 1 = 9. A zero
    // parameter byte after conversion can only mean that the byte was not copied.
    for (std::size_t i = 0; i < sizeof old.Parameters; ++i) old.Parameters[i] = static_cast<uint8_t>(i * 7 + 1) | 1;
    old.Part = part;
    // The pad bytes get 0xee so the check on PartPad[0] can show that they are not carried into
    // the converted line.
    std::memset(old.PartPad, 0xee, 3);
    old.Indentation = 3;
    nv::CopyToField(old.Comment, "remark");
    return old;
}

ScenarioCommand PatternV12(int32_t code, uint8_t part) {
    ScenarioCommand old = edtest::Line(code, part, "remark");
    // The same odd pattern as PatternV11 is written over all 600 parameter bytes of the
    // second-version record.
    for (std::size_t i = 0; i < 600; ++i) old.Message.Parameters.Bytes[i] = static_cast<uint8_t>(i * 7 + 1) | 1;
    std::memset(old.PartPad, 0xee, 3);
    old.Indentation = 3;
    return old;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// Parameter bytes [0, copied) equal the old record's, the rest are zero.
template <typename Old>
void ExpectPrefixCopied(const Old& old, const ScenarioCommand& cmd, std::size_t copied) {
    for (std::size_t i = 0; i < 600; ++i) {
        // In both record kinds the parameters start at byte 4, right after the 4-byte code, so old
        // parameter byte i is Bytes(&old)[4 + i]. With copied = 260, bytes 0 to 259 must match and
        // bytes 260 to 599 must be zero.
        const uint8_t want = i < copied ? Bytes(&old)[4 + i] : 0;
        ASSERT_EQ(cmd.Message.Parameters.Bytes[i], want) << "parameter byte " << i;
    }
}

struct PrefixCase {
    int32_t oldCode, newCode;
    std::size_t copied;
};

}  // namespace

// Converts one pattern record per case and checks code, line fields and
// which parameter bytes were taken. Old codes from firstReceiverCode on are
// receiver lines.
template <typename Old, typename MakeOld, typename Convert, typename ConvertCode>
void CheckPrefixCases(const std::vector<PrefixCase>& cases, int32_t firstReceiverCode, MakeOld makeOld,
                      Convert convert, ConvertCode convertCode) {
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.oldCode);
        EXPECT_EQ(convertCode(c.oldCode), c.newCode);
        // The part follows the old code, so a code at or past firstReceiverCode is built as a
        // receiver line and must come out as one.
        const Old old = makeOld(c.oldCode, c.oldCode < firstReceiverCode ? kSenderPart : kReceiverPart);
        // The target starts zeroed, so any byte the conversion leaves alone reads as zero in the
        // checks below.
        ScenarioCommand cmd = nv::ZeroCommand();
        convert(old, cmd);
        EXPECT_EQ(cmd.Message.Code, c.newCode);
        EXPECT_EQ(cmd.Part, c.oldCode < firstReceiverCode ? kSenderPart : kReceiverPart);
        // The old record's pad bytes are 0xee, so a zero here shows they were not copied.
        EXPECT_EQ(cmd.PartPad[0], 0);
        EXPECT_EQ(cmd.Indentation, 3);
        EXPECT_EQ(nv::FieldText(cmd.Comment), "remark");
        ExpectPrefixCopied(old, cmd, c.copied);
    }
}

TEST(ConvertV11, CodesAndPlainParameterCopies) {
    // Each row is old code, new code and number of parameter bytes copied. The code shift is 0 up
    // to old code 4, 1 from 5, 2 from 14 and 3 from 19, so 19 becomes 22. Old codes 3, 17 and 20
    // are absent here and are tested field by field below.
    const std::vector<PrefixCase> cases = {
        {0, 0, 0},    {1, 1, 0},     {2, 2, 260},   {4, 4, 4},     {5, 6, 324},   {6, 7, 8},
        {7, 8, 356},  {8, 9, 0},     {9, 10, 0},    {10, 11, 64},  {11, 12, 0},   {12, 13, 0},
        {13, 14, 28}, {14, 16, 0},   {15, 17, 0},   {16, 18, 260}, {18, 20, 4},   {19, 22, 324},
        {21, 24, 8},  {22, 25, 0},   {23, 26, 0},   {24, 27, 0},   {25, 28, 0},   {26, 29, 0},
        {27, 30, 28},
    };
    CheckPrefixCases<ScenarioCommandV11>(cases, 14, PatternV11, ConvertCommandV11, nv::ConvertCodeV11);
}

TEST(ConvertV12, CodesAndPlainParameterCopies) {
    // In the second version codes 0 to 14 keep their number and every code from 15 moves up by
    // one, so 29 becomes 30. Old codes 3, 18 and 22 are absent and are tested below.
    const std::vector<PrefixCase> cases = {
        {0, 0, 0},    {1, 1, 0},     {2, 2, 260},   {4, 4, 4},     {5, 5, 28},    {6, 6, 324},
        {7, 7, 8},    {8, 8, 356},   {9, 9, 0},     {10, 10, 0},   {11, 11, 64},  {12, 12, 0},
        {13, 13, 0},  {14, 14, 28},  {15, 16, 0},   {16, 17, 0},   {17, 18, 260}, {19, 20, 4},
        {20, 21, 28}, {21, 22, 324}, {23, 24, 8},   {24, 25, 0},   {25, 26, 0},   {26, 27, 0},
        {27, 28, 0},  {28, 29, 0},   {29, 30, 28},
    };
    CheckPrefixCases<ScenarioCommand>(cases, 15, PatternV12, ConvertCommandV12, nv::ConvertCodeV12);
}

TEST(ConvertCodes, CodesNearTheTopOfTheRangeStopAtTheLargestCode) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Adding the shift to these codes would pass the int32 maximum (kMax - 1 plus a shift of 3 in
    // the first version), so the result is held at kMax. Negative codes, down to the minimum, come
    // back unchanged.
    EXPECT_EQ(nv::ConvertCodeV11(kMax - 3), kMax);
    EXPECT_EQ(nv::ConvertCodeV11(kMax - 1), kMax);
    EXPECT_EQ(nv::ConvertCodeV11(kMax), kMax);
    EXPECT_EQ(nv::ConvertCodeV12(kMax - 1), kMax);
    EXPECT_EQ(nv::ConvertCodeV12(kMax), kMax);
    EXPECT_EQ(nv::ConvertCodeV11(-7), -7);
    EXPECT_EQ(nv::ConvertCodeV12(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
}

// The seven old column flags land on their current columns, by part; the
// receiver's column 12 ends with old flag 5 (flags are placed in order).
TEST(ConvertStatistics, ColumnsRemappedAndFieldsMovedInBothVersions) {
    const int32_t oldFlags[7] = {11, 12, 13, 14, 15, 16, 17};
    // Old flag k sits at column want-index of its value: for the sender, old flag 0 (11) goes to
    // column 0, flag 1 (12) to 2, flag 5 (16) to 12 and flag 6 (17) to 10. For the receiver, old
    // flag 3 (14) has no column and flag 0 goes to column 4.
    const int32_t wantSender[13] = {11, 0, 12, 0, 0, 0, 13, 14, 15, 0, 17, 0, 16};
    const int32_t wantReceiver[13] = {0, 0, 12, 0, 11, 0, 13, 0, 15, 0, 17, 0, 16};
    for (uint8_t part : {kSenderPart, kReceiverPart}) {
        SCOPED_TRACE(static_cast<int>(part));
        // This test takes a non-zero part value as the sender part when picking the expected
        // columns.
        const int32_t* want = part ? wantSender : wantReceiver;

        // In the first version the statistics code is 3 for the sender and 17 for the receiver; in
        // the second version it is 3 and 18.
        ScenarioCommandV11 v11 = PatternV11(part ? 3 : 17, part);
        std::memcpy(v11.Parameters, oldFlags, sizeof oldFlags);  // columns at record offset 4
        int32_t cnx[16];
        for (int i = 0; i < 16; ++i) cnx[i] = i % 2;
        std::memcpy(v11.Parameters + 28, cnx, sizeof cnx);       // connections at 32
        // The 256 file name bytes have no terminator, so the converted name must be cut to fit its
        // field: 254 characters, as checked below.
        std::memset(v11.Parameters + 92, 'f', 256);              // file name at 96, no terminator
        const int32_t maxSize = 77;
        std::memcpy(v11.Parameters + 348, &maxSize, 4);          // maximum size at 352
        ScenarioCommand a = nv::ZeroCommand();
        ConvertCommandV11(v11, a);
        EXPECT_EQ(a.Message.Code, part ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);

        ScenarioCommand v12 = PatternV12(part ? 3 : 18, part);
        auto& rs = v12.Message.Parameters.RegisterStatistics;
        std::memcpy(rs.ColumnFlags, oldFlags, sizeof oldFlags);
        std::memcpy(rs.ConnectionFlags, cnx, sizeof cnx);
        // A 300-character name is longer than the field, so the second version also enters the
        // conversion with a name that fills it.
        nv::CopyToField(rs.FileName, std::string(300, 'f'));
        rs.MaxFileSize = maxSize;
        ScenarioCommand b = nv::ZeroCommand();
        ConvertCommandV12(v12, b);
        EXPECT_EQ(b.Message.Code, part ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);

        for (const ScenarioCommand* cmd : {&a, &b}) {
            const auto& p = cmd->Message.Parameters.RegisterStatistics;
            for (int i = 0; i < 13; ++i) EXPECT_EQ(p.ColumnFlags[i], want[i]) << "column " << i;
            for (int i = 0; i < 16; ++i) EXPECT_EQ(p.ConnectionFlags[i], i % 2);
            // In both versions the name comes out as 254 characters whatever its length in the old
            // record.
            EXPECT_EQ(nv::FieldText(p.FileName), std::string(254, 'f'));
            EXPECT_EQ(p.Pad371, 0);
            EXPECT_EQ(p.MaxFileSize, 77);
            // Every parameter byte past the statistics structure must be zero, even though the old
            // records held non-zero pattern bytes there.
            for (std::size_t i = sizeof(RegisterStatisticsParameters); i < 600; ++i)
                ASSERT_EQ(cmd->Message.Parameters.Bytes[i], 0);
        }
    }
}

// SET CONNECTION(S): flags, address, port and the four raw protocol bytes;
// every later field stays zero.
TEST(ConvertSetCnx, OnlyTheOldFieldsAreTakenInBothVersions) {
    ScenarioCommandV11 v11 = PatternV11(20, kReceiverPart);
    // The address is followed by its terminator, and after it the old record still holds non-zero
    // pattern bytes.
    std::memcpy(v11.Parameters + 64, "10.1.1.1\0", 9);
    std::memcpy(v11.Parameters + 324, "SCTP", 4);
    ScenarioCommand a = nv::ZeroCommand();
    ConvertCommandV11(v11, a);

    ScenarioCommand v12 = PatternV12(22, kReceiverPart);
    std::memcpy(v12.Message.Parameters.Bytes + 64, "10.1.1.1\0", 9);
    std::memcpy(v12.Message.Parameters.Bytes + 324, "SCTP", 4);
    ScenarioCommand b = nv::ZeroCommand();
    ConvertCommandV12(v12, b);

    struct Converted {
        const uint8_t* oldParameters;
        const ScenarioCommand* cmd;
    };
    for (const Converted& c : {Converted{v11.Parameters, &a}, Converted{v12.Message.Parameters.Bytes, &b}}) {
        EXPECT_EQ(c.cmd->Message.Code, R_SET_CNX);
        const SetCnxParameters& p = c.cmd->Message.Parameters.SetCnx;
        EXPECT_EQ(std::memcmp(p.ConnectionFlags, c.oldParameters, 64), 0);
        EXPECT_EQ(nv::FieldText(p.Address), "10.1.1.1");
        // Address[9] lies past the copied terminator, where the old record holds a non-zero
        // pattern byte, so a zero here shows the copy stopped at the terminator.
        EXPECT_EQ(p.Address[9], 0) << "bytes after the address terminator are not copied";
        EXPECT_EQ(p.Pad319, 0);
        int32_t oldPort;
        // The port is taken as the raw four pattern bytes at parameter offset 320, not as a chosen
        // value, so any shift in placement would show.
        std::memcpy(&oldPort, c.oldParameters + 320, 4);
        EXPECT_EQ(p.Port, oldPort);
        EXPECT_EQ(std::memcmp(c.cmd->Message.Parameters.Bytes + 324, "SCTP", 4), 0);
        // Fields that come after the protocol must stay zero, although the old records held
        // pattern bytes at those offsets.
        EXPECT_EQ(p.DataSize, 0);
        EXPECT_EQ(p.WorkingMode, 0);
        EXPECT_EQ(p.FileName[0], 0);
    }
}

TEST(ConvertV11, CommentWithoutTerminatorIsCutWithinItsField) {
    ScenarioCommandV11 old = PatternV11(0, kSenderPart);
    std::memset(old.Comment, 'x', sizeof old.Comment);
    ScenarioCommand cmd = nv::ZeroCommand();
    ConvertCommandV11(old, cmd);
    // A comment that fills its whole old field with no terminator comes out as 255 characters, cut
    // to fit the current field.
    EXPECT_EQ(nv::FieldText(cmd.Comment), std::string(255, 'x'));
}
