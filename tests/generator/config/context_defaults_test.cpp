/*
 * Tests that the defaults fill every byte of a ContextRecord, give an image of the expected size
 * and leading version bytes with zero reserved areas, set each documented field, connection row
 * and law table, and pass validation unchanged. Defaults() fills the record over a non-zero
 * pattern, so any byte the filler skips would break the byte comparisons. The reset tests check
 * that ResetContextPart restores only the chosen side and keeps the fields that side is meant to
 * keep. The last test checks how ValidateContext treats law indexes of -1 and of other negative
 * values.
 */
#include "generator/config/context_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "generator/config/context_validate.h"
#include "generator/settings/settings_values.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/config/context_test_support.h"

namespace {

using nvtest::Bytes;

// Builds a filled record on the heap, since the record is over 60 kB.
std::unique_ptr<ContextRecord> Defaults() {
    auto r = std::make_unique<ContextRecord>();
    // Filling with 0xEE first means a byte that FillContextDefaults leaves unwritten stays 0xEE,
    // and the zero checks and whole-image comparisons below would fail.
    std::memset(r.get(), 0xEE, sizeof *r);  // every byte must be written
    nv::FillContextDefaults(*r);
    return r;
}

TEST(ContextDefaults, ImageStartsWithVersionAndKeepsPaddingZero) {
    const auto r = Defaults();
    const Bytes b = nvtest::RecordBytes(*r);
    // 60328 is also one of the file sizes the loader accepts.
    ASSERT_EQ(b.size(), 60328u);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x70);
    EXPECT_EQ(b[3], 0x20);
    // Reserved areas and pads are zero; a byte in the 260-byte reserved tail
    // of a traffic block too.
    for (std::size_t off : {5u, 25748u, 25751u, 31525u, 34409u, 59564u, 59574u, 59611u, 60248u, 60292u,
                            60327u, 660u + 876u + 420u, 660u + 597u, 34412u + 1567u})
        EXPECT_EQ(b[off], 0) << off;
    // The rows of connection #16 end where the reserved bytes begin.
    EXPECT_EQ(offsetof(ContextRecord, SenderCnx) + sizeof(CnxParameters) * 16, 25748u);
    // StartTimeLaws must start on an 8-byte boundary within the record.
    EXPECT_EQ(offsetof(ContextRecord, StartTimeLaws) % 8, 0u);
}

TEST(ContextDefaults, GeneralRowsAndColumns) {
    const auto r = Defaults();
    EXPECT_EQ(r->RefreshTime, 2u);
    EXPECT_EQ(r->SamplingPeriod, 5u);
    EXPECT_EQ(r->ReceiveBufferSize, 65535u);
    EXPECT_EQ(r->FileTransferPort, 2500u);
    EXPECT_EQ(r->GraphScale, 10);
    EXPECT_EQ(r->GraphUserMin, 1);
    EXPECT_EQ(r->GraphUserMax, 5);
    EXPECT_EQ(r->TcpEchoTimeout, 500u);
    EXPECT_EQ(r->UdpEchoTimeout, 700u);
    EXPECT_EQ(r->RegulatorWindow, 2u);
    EXPECT_EQ(r->MaxPacketSize, 1460u);
    EXPECT_EQ(r->GraphShowTx, 1);
    EXPECT_EQ(r->UnitaryMode, 1);
    EXPECT_EQ(r->AutoDataSize, 1460);
    EXPECT_EQ(r->CnxThreadRunning, 0);
    // The two column lists are checked element by element: seven sender columns and five receiver
    // columns in their default order.
    EXPECT_EQ(std::vector<int32_t>(r->SenderColumns, r->SenderColumns + 7),
              (std::vector<int32_t>{0, 2, 3, 4, 6, 7, 11}));
    EXPECT_EQ(std::vector<int32_t>(r->ReceiverColumns, r->ReceiverColumns + 5),
              (std::vector<int32_t>{4, 6, 0, 2, 11}));
    // All 16 rows on each side are checked, not only the first.
    for (int i = 0; i < 16; ++i) {
        const CnxParameters& s = r->SenderCnx[i];
        const CnxParameters& rx = r->ReceiverCnx[i];
        EXPECT_STREQ(s.Address, "NO_ADDRESS");
        EXPECT_STREQ(rx.Address, "ANY_ADDRESS");
        EXPECT_STREQ(s.Interface, "Undefined");
        EXPECT_EQ(s.Port, 2009);
        EXPECT_EQ(rx.IsReceiverRow, 1);
        EXPECT_EQ(s.SourcePort, 1024);
        EXPECT_EQ(s.IpVersion, 2);
        // memcmp compares the whole Generator block, padding included, so sender and receiver rows
        // start with byte-identical traffic settings.
        EXPECT_EQ(std::memcmp(&s.Generator, &rx.Generator, sizeof s.Generator), 0);
    }
    const GeneratorParameters& g = r->SenderCnx[0].Generator;
    EXPECT_EQ(g.GeneratorType, GENERATOR_PACKETS);
    EXPECT_EQ(g.FillFixed, 0x5A);
    EXPECT_EQ(g.FillRampTo, 0x39);
    EXPECT_EQ(g.LoopCount, 1);
    EXPECT_EQ(g.SizeFixed, 1460);
    EXPECT_EQ(g.SizeRampMin, 1);
    EXPECT_EQ(g.DelayRandomMax, 500);
    EXPECT_EQ(g.DelayRampStep, 10);
    EXPECT_EQ(g.MeanThroughputKbps, 50);
    EXPECT_EQ(g.AdjustDelay, 1);
    EXPECT_EQ(g.PacketsPerSecond, 10);
    EXPECT_EQ(g.Dscp, 0);
    for (const ExportParameters* e : {&r->SenderExport, &r->ReceiverExport}) {
        EXPECT_EQ(e->MaxSizeMB, 10);
        EXPECT_EQ(e->AutoExport, 0);
        EXPECT_EQ(e->FileName[0], '\0');
    }
}

TEST(ContextDefaults, FourNamedLawsPerTableWithDescriptions) {
    // Sets the unit before Defaults() builds the law descriptions, because the expected texts
    // below include their units.
    SetUsedUnit(0);
    const auto r = Defaults();
    // An array of pointers to the three 20-entry tables lets one loop check each table.
    const LawEntry(*tables[3])[20] = {&r->StartTimeLaws, &r->VolumeLaws, &r->DelayLaws};
    for (auto* t : tables) {
        EXPECT_STREQ((*t)[0].Name, "Default");
        // Entries 0 to 3 are named and entries 4 to 19 are empty, giving four named laws per
        // table.
        for (int i = 0; i < 4; ++i) EXPECT_NE((*t)[i].Name[0], '\0');
        for (int i = 4; i < 20; ++i) EXPECT_EQ((*t)[i].Name[0], '\0');
    }
    EXPECT_STREQ(r->VolumeLaws[0].Description, "Uniform Law\nRange: 10.0 kB to 2.50 MB");
    EXPECT_STREQ(r->StartTimeLaws[2].Description, "Uniform Law\nRange: 10 s to 20 s");
    EXPECT_STREQ(r->StartTimeLaws[3].Name, "Variable connection law");
    EXPECT_STREQ(r->DelayLaws[0].Description, "Uniform Law\nRange: 0 ms to 5 ms");
    // The bound is compared exactly, with no tolerance, so the default must be stored exactly as
    // this double.
    EXPECT_EQ(r->VolumeLaws[3].Generator.B, 950000000000.0);
}

// The defaults are a fixed point of ValidateContext: it reports 0 and leaves every byte as it was.
TEST(ContextDefaults, PassValidationUnchanged) {
    auto r = Defaults();
    const Bytes before = nvtest::RecordBytes(*r);
    EXPECT_EQ(nv::ValidateContext(*r), 0);
    EXPECT_EQ(nvtest::RecordBytes(*r), before);
}

// The live record is filled with 0x33 and the reference record with 0xEE. Equal images therefore
// show that SetContextDefaults writes every byte whatever was there before, and the host's
// defaults hook is called exactly once.
TEST(ContextDefaults, SetContextDefaultsFillsTheLiveRecordAndCallsTheHost) {
    nvtest::ScopedHost scope;
    std::memset(&g_Context, 0x33, sizeof g_Context);
    SetContextDefaults();
    EXPECT_EQ(nvtest::RecordBytes(g_Context), nvtest::RecordBytes(*Defaults()));
    EXPECT_EQ(scope.host.defaults, 1);
}

// false selects the receiver part. The receiver row takes the traffic of the sender row with the
// same index (512 and 0x2E), its mode and address return to their defaults, and its source port
// stays. The receiver export and columns are reset, while the sender part and the general settings
// are untouched.
TEST(ContextDefaults, ReceiverPartResetTakesTheEditedSenderTraffic) {
    auto r = Defaults();
    r->SenderCnx[3].Generator.SizeFixed = 512;
    r->SenderCnx[3].Generator.Dscp = 0x2E;
    r->ReceiverCnx[3].WorkingMode = nv::kModeEchoer;
    nv::CopyToField(r->ReceiverCnx[3].Address, "10.0.0.9");
    r->ReceiverCnx[3].SourcePort = 4000;
    r->ReceiverExport.AutoExport = 1;
    r->ReceiverColumns[0] = 12;
    r->SenderExport.AutoExport = 1;
    r->UnitaryMode = 0;
    nv::ResetContextPart(*r, false);
    EXPECT_EQ(r->ReceiverCnx[3].Generator.SizeFixed, 512);
    EXPECT_EQ(r->ReceiverCnx[3].Generator.Dscp, 0x2E);
    EXPECT_EQ(r->ReceiverCnx[3].WorkingMode, nv::kModeAbsorber);
    EXPECT_STREQ(r->ReceiverCnx[3].Address, "ANY_ADDRESS");
    EXPECT_EQ(r->ReceiverCnx[3].SourcePort, 4000);  // left alone
    EXPECT_EQ(r->ReceiverExport.AutoExport, 0);
    EXPECT_EQ(r->ReceiverColumns[0], 4);
    // The sender part and the general settings stay.
    EXPECT_EQ(r->SenderExport.AutoExport, 1);
    EXPECT_EQ(r->SenderCnx[3].Generator.SizeFixed, 512);
    EXPECT_EQ(r->UnitaryMode, 0);
}

// true selects the sender part. DSCP, the source port settings and the data file name survive,
// while the size, the file to send and the address return to their defaults. ClearOnStop and the
// sender columns are reset with this part. Receiver rows and law tables are left alone.
TEST(ContextDefaults, SenderPartResetKeepsDscpAndSourcePort) {
    auto r = Defaults();
    CnxParameters& row = r->SenderCnx[0];
    row.Generator.Dscp = 0x2E;
    row.Generator.SizeFixed = 100;
    nv::CopyToField(row.Generator.FileToSend, "/tmp/x");
    row.UseSourcePort = 1;
    row.SourcePort = 5555;
    nv::CopyToField(row.DataFileName, "/tmp/back");
    nv::CopyToField(row.Address, "host");
    r->ClearOnStop = 1;
    r->SenderColumns[6] = -1;
    r->ReceiverCnx[0].Port = 7;
    r->VolumeLaws[5].Name[0] = 'x';
    nv::ResetContextPart(*r, true);
    EXPECT_EQ(row.Generator.Dscp, 0x2E);
    EXPECT_EQ(row.UseSourcePort, 1);
    EXPECT_EQ(row.SourcePort, 5555);
    EXPECT_STREQ(row.DataFileName, "/tmp/back");
    EXPECT_EQ(row.Generator.SizeFixed, 1460);
    EXPECT_STREQ(row.Generator.FileToSend, "");
    EXPECT_STREQ(row.Address, "NO_ADDRESS");
    EXPECT_EQ(r->ClearOnStop, 0);
    EXPECT_EQ(r->SenderColumns[6], 11);
    EXPECT_EQ(r->ReceiverCnx[0].Port, 7);
    EXPECT_EQ(r->VolumeLaws[5].Name[0], 'x');
}

}  // namespace

// An index of -1 means no law is selected, and validation keeps it. Any other out-of-range index,
// such as -2, is replaced by 0.
TEST(ContextDefaults, NoLawSelectedSurvivesValidation) {
    auto r = Defaults();
    r->SenderCnx[0].Generator.VolumeLawIndex = -1;
    r->ReceiverCnx[1].Generator.DelayLawIndex = -1;
    r->AutoVolumeLawIndex = -1;
    r->AutoStartLawIndex = -1;
    r->SenderCnx[2].Generator.VolumeLawIndex = -2;
    // The result is not checked here, because only the repaired indexes matter.
    nv::ValidateContext(*r);
    EXPECT_EQ(r->SenderCnx[0].Generator.VolumeLawIndex, -1);
    EXPECT_EQ(r->ReceiverCnx[1].Generator.DelayLawIndex, -1);
    EXPECT_EQ(r->AutoVolumeLawIndex, -1);
    EXPECT_EQ(r->AutoStartLawIndex, -1);
    EXPECT_EQ(r->SenderCnx[2].Generator.VolumeLawIndex, 0);
}
