/*
 * Checks that the converters for the older saved-context layouts (2.0.12, 2.1.0, 2.2.x, 2.3 and
 * 2.4) turn a raw file image into the current ContextRecord. Each Image builder fills a zeroed
 * byte buffer at one layout's offsets through the Put helpers. Convert runs the matching converter
 * on that buffer, and the Expect helpers check the shared blocks: connection rows, traffic
 * generators, law tables, auto-completion settings and the echo/graph tail. Fields a layout lacks
 * must come out as the current defaults. A final test loads every image through LoadContextFile
 * into g_Context, saves it and reparses the saved bytes.
 */
#include "generator/config/context_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "tests/generator/config/context_test_support.h"
#include "tests/support/temp_env.h"

namespace {

using nvtest::Bytes;
using nvtest::Put;
using nvtest::PutText;

// A law entry image: name and first parameter.
void PutLaw(Bytes& b, std::size_t off, const char* name, double a) {
    // Writes one law entry: the name text at the start, the law type at byte 120 and the first
    // parameter as a double at byte 128; callers place entries 144 bytes apart.
    PutText(b, off, name);
    Put<uint32_t>(b, off + 120, LAW_PARETO);
    Put<double>(b, off + 128, a);
}

// Fields of the 676-byte traffic block of the layouts 2.0.12 to 2.2.x.
void PutOldTraffic(Bytes& b, std::size_t off) {
    // Offsets inside the old traffic block: generator type at 0, fixed fill at 16, file name at 48
    // and fixed size at 320, then the byte at 396 checked as Dscp, throughput at 404, the
    // adjust-delay byte at 408 and TTL at 412. The bytes between them stay zero.
    Put<int32_t>(b, off + 0, GENERATOR_LAW);
    Put<int32_t>(b, off + 16, 0x41);
    PutText(b, off + 48, "send.bin");
    Put<int32_t>(b, off + 320, 999);
    // 0xB8 is stored here but ExpectOldTraffic wants 0x2E, the same value shifted right by two
    // bits (184 / 4 = 46), so this checks that the converter rewrites the field instead of copying
    // it.
    Put<int32_t>(b, off + 396, 0xB8);
    Put<int32_t>(b, off + 404, 123);
    Put<uint8_t>(b, off + 408, 0);
    Put<int32_t>(b, off + 412, 0x40);
    Put<int32_t>(b, off + 416, 0x7777);  // not converted
}

// Used by the 2012 and 2.1/2.2 images, whose rows carry PutOldTraffic's block; each expectation
// pairs with one write there.
void ExpectOldTraffic(const GeneratorParameters& g) {
    EXPECT_EQ(g.GeneratorType, GENERATOR_LAW);
    EXPECT_EQ(g.FillFixed, 0x41);
    EXPECT_STREQ(g.FileToSend, "send.bin");
    EXPECT_EQ(g.SizeFixed, 999);
    EXPECT_EQ(g.Dscp, 0x2E);
    EXPECT_EQ(g.MeanThroughputKbps, 123);
    EXPECT_EQ(g.AdjustDelay, 0);
    EXPECT_EQ(g.Ttl, 0x40);
    // UsePacketRate and PacketsPerSecond must come from the defaults, so the value written at
    // offset 416 must not leak into them.
    EXPECT_EQ(g.UsePacketRate, 0);
    EXPECT_EQ(g.PacketsPerSecond, 10);  // not in this block: default
    EXPECT_EQ(g.Reserved420[0], 0);
}

// The 74-byte tail shared by the older layouts (echo time-outs to sum).
void PutTail(Bytes& b, std::size_t off) {
    // The first four words are copied as they are: TCP and UDP echo time-outs, regulator window
    // and maximum packet size.
    Put<uint32_t>(b, off, 600);
    Put<uint32_t>(b, off + 4, 800);
    Put<uint32_t>(b, off + 8, 3);
    Put<uint32_t>(b, off + 12, 1400);
    Put<uint8_t>(b, off + 16 + 16 + 2, 1);  // selection row 1, connection #03
    // Graph source goes at 68, then the show-transmit and sum-all bytes at 72 and 73. They are
    // given different values, so a swap between the two fails.
    Put<int32_t>(b, off + 68, 2);
    Put<uint8_t>(b, off + 72, 0);
    Put<uint8_t>(b, off + 73, 1);
}

void ExpectTail(const ContextRecord& r) {
    EXPECT_EQ(r.TcpEchoTimeout, 600u);
    EXPECT_EQ(r.UdpEchoTimeout, 800u);
    EXPECT_EQ(r.RegulatorWindow, 3u);
    EXPECT_EQ(r.MaxPacketSize, 1400u);
    EXPECT_EQ(r.GraphSelection[1][2], 1);
    EXPECT_EQ(r.GraphSource, 2);
    EXPECT_EQ(r.GraphShowTx, 0);
    EXPECT_EQ(r.GraphSumAll, 1);
}

// Fills the law tables and the auto-completion block at offsets the caller passes in. Only three
// entries are set (S0, V19 and D1), so the expectations also check the 144-byte entry stride: V19
// sits at volume + 144 * 19 = volume + 2736.
void PutLawsAndAuto(Bytes& b, std::size_t start, std::size_t volume, std::size_t autoBlock, std::size_t delay,
                    std::size_t unitary) {
    PutLaw(b, start, "S0", 1.5);
    PutLaw(b, volume + 144 * 19, "V19", 2.5);
    PutLaw(b, delay + 144, "D1", 3.5);
    // The auto block holds the volume law index, the start law index and the data size as int32 at
    // 0, 4 and 8, followed by the byte read back as CnxThreadRunning.
    Put<int32_t>(b, autoBlock, 3);
    Put<int32_t>(b, autoBlock + 4, 4);
    Put<int32_t>(b, autoBlock + 8, 999);
    Put<uint8_t>(b, autoBlock + 12, 1);
    // UnitaryMode is written and expected as 0. Convert pre-fills the record with 0xEE, so a 0
    // here still shows that the converter wrote the field.
    Put<uint8_t>(b, unitary, 0);
}

// CnxThreadRunning is expected as 1 here, taken straight from the image; a later LoadContextFile
// clears it, as the round-trip test checks.
void ExpectLawsAndAuto(const ContextRecord& r) {
    EXPECT_STREQ(r.StartTimeLaws[0].Name, "S0");
    EXPECT_EQ(r.StartTimeLaws[0].Generator.Type, LAW_PARETO);
    EXPECT_EQ(r.StartTimeLaws[0].Generator.A, 1.5);
    EXPECT_STREQ(r.StartTimeLaws[1].Name, "");  // the old tables replace the default laws
    EXPECT_STREQ(r.VolumeLaws[19].Name, "V19");
    EXPECT_EQ(r.VolumeLaws[19].Generator.A, 2.5);
    EXPECT_STREQ(r.DelayLaws[1].Name, "D1");
    EXPECT_EQ(r.AutoVolumeLawIndex, 3);
    EXPECT_EQ(r.AutoStartLawIndex, 4);
    EXPECT_EQ(r.AutoDataSize, 999);
    EXPECT_EQ(r.CnxThreadRunning, 1);
    EXPECT_EQ(r.UnitaryMode, 0);
}

// Every converter must produce these fields, whatever the source layout: the current version
// number, plus defaults such as GraphUserMin 1 and source port 1024 on sender row 0.
void ExpectCommon(const ContextRecord& r) {
    EXPECT_EQ(r.Version, nv::kContextVersion);
    EXPECT_EQ(r.GraphUserMin, 1);
    EXPECT_EQ(r.FileTransferHostIsIPv6, 0);
    EXPECT_EQ(r.SenderCnx[0].SourcePort, 1024);
    EXPECT_EQ(r.SenderCnx[0].UseSourcePort, 0);
}

// Runs converter f on an image into a fresh record and returns the record. The record is first
// filled with 0xEE, so a field that the converter neither reads nor defaults shows up as 0xEE and
// cannot pass a zero check by chance. EXPECT_TRUE records a failed conversion but still returns
// the record.
std::unique_ptr<ContextRecord> Convert(bool (*f)(ContextRecord&, const uint8_t*), const Bytes& b) {
    auto r = std::make_unique<ContextRecord>();
    std::memset(r.get(), 0xEE, sizeof *r);
    EXPECT_TRUE(f(*r, b.data()));
    return r;
}

// Builds a 2.0.12 image of kContextSize2012 bytes, in this order: header words, file-transfer
// settings, graph settings, sender rows of 960 bytes from 1104, the law tables, receiver rows of
// 960 bytes from 25128, and the tail at 40488.
Bytes Image2012() {
    Bytes b(nv::kContextSize2012, 0);
    Put<uint32_t>(b, 0, nv::kContextVersion2012);
    Put<uint32_t>(b, 4, 7);
    Put<uint32_t>(b, 8, 9);
    Put<uint32_t>(b, 20, 1111);
    Put<uint32_t>(b, 24, 2222);
    Put<uint32_t>(b, 32, 2600);
    PutText(b, 36, "remote.bin");
    PutText(b, 296, "local.bin");
    Put<uint32_t>(b, 556, 0x0302010A);  // 10.1.2.3
    Put<uint32_t>(b, 1088, 3);
    Put<int32_t>(b, 1092, 100);
    Put<int32_t>(b, 1096, 77);
    // Sender row 0 gets an address, port, protocol, file name, sender-off flag and traffic block.
    // Row 1's address word is zero, and the test expects "NO_ADDRESS" for it.
    const std::size_t s0 = 1104, s1 = 1104 + 960;
    Put<uint32_t>(b, s0, 0x0100007F);
    Put<int32_t>(b, s0 + 4, 5001);
    Put<int32_t>(b, s0 + 8, 1);
    PutText(b, s0 + 12, "out0.dat");
    Put<int32_t>(b, s0 + 280, 1);
    PutOldTraffic(b, s0 + 284);
    Put<uint32_t>(b, s1, 0);
    PutLawsAndAuto(b, 16464, 19344, 22224, 22240, 25124);
    struct Rx {
        uint32_t v0, v1, index;
    };
    const Rx rx[] = {{0x0100000A, 0x0200000A, 0},
                     {0x0100000A, 0xFFFFFFFF, 1},
                     {0x0100000A, 0x0200000A, 5},
                     {0, 0x0200000A, 0},
                     {0x0100000A, 0x0300000A, 1}};
    for (int i = 0; i < 5; ++i) {
        const std::size_t o = 25128 + 960 * i;
        Put(b, o, rx[i].v0);
        Put(b, o + 4, rx[i].v1);
        Put(b, o + 8, rx[i].index);
    }
    // Only receiver row 0 gets port, protocol, working mode, file name and traffic block. These
    // start at +12, after the address words the loop wrote.
    Put<int32_t>(b, 25128 + 12, 7001);
    Put<int32_t>(b, 25128 + 16, 1);
    Put<int32_t>(b, 25128 + 20, 2);
    PutText(b, 25128 + 24, "rx0.dat");
    PutOldTraffic(b, 25128 + 284);
    PutTail(b, 40488);
    return b;
}

TEST(ContextConvert, Layout2012) {
    const auto r = Convert(ConvertContextV2012, Image2012());
    ExpectCommon(*r);
    EXPECT_EQ(r->AutoCompleteEnabled, 1);
    EXPECT_EQ(r->RefreshTime, 7u);
    EXPECT_EQ(r->SamplingPeriod, 9u);
    EXPECT_EQ(r->ReceiveBufferSize, 1111u);
    EXPECT_EQ(r->SendBufferSize, 2222u);
    EXPECT_EQ(r->FileTransferPort, 2600u);
    EXPECT_STREQ(r->FileTransferRemoteFile, "remote.bin");
    EXPECT_STREQ(r->FileTransferLocalFile, "local.bin");
    EXPECT_STREQ(r->FileTransferHost, "10.1.2.3");
    EXPECT_EQ(r->GraphRefreshTime, 3u);
    EXPECT_EQ(r->GraphScale, 100);
    EXPECT_EQ(r->GraphUserMax, 77);
    const CnxParameters& s0 = r->SenderCnx[0];
    EXPECT_STREQ(s0.Address, "127.0.0.1");
    EXPECT_STREQ(r->SenderCnx[1].Address, "NO_ADDRESS");
    EXPECT_EQ(s0.Port, 5001);
    EXPECT_EQ(s0.Protocol, 1);
    EXPECT_STREQ(s0.DataFileName, "out0.dat");
    EXPECT_EQ(s0.SenderOff, 1);
    // Interface "Undefined" and IpVersion 2 are not written anywhere in Image2012, so the
    // converter itself must supply them.
    EXPECT_STREQ(s0.Interface, "Undefined");
    EXPECT_EQ(s0.IpVersion, 2);
    EXPECT_EQ(s0.IsReceiverRow, 0);
    ExpectOldTraffic(s0.Generator);
    ExpectLawsAndAuto(*r);
    // Receiver address rule: the second value, when the selected one is usable.
    EXPECT_STREQ(r->ReceiverCnx[0].Address, "10.0.0.2");
    EXPECT_STREQ(r->ReceiverCnx[1].Address, "ANY_ADDRESS");
    EXPECT_STREQ(r->ReceiverCnx[2].Address, "ANY_ADDRESS");
    EXPECT_STREQ(r->ReceiverCnx[3].Address, "ANY_ADDRESS");
    EXPECT_STREQ(r->ReceiverCnx[4].Address, "10.0.0.3");
    EXPECT_STREQ(r->ReceiverCnx[5].Address, "ANY_ADDRESS");  // all zero
    const CnxParameters& r0 = r->ReceiverCnx[0];
    EXPECT_EQ(r0.Port, 7001);
    EXPECT_EQ(r0.Protocol, 1);
    EXPECT_EQ(r0.WorkingMode, 2);
    EXPECT_STREQ(r0.DataFileName, "rx0.dat");
    EXPECT_EQ(r0.IsReceiverRow, 1);
    ExpectOldTraffic(r0.Generator);
    ExpectTail(*r);
    // Blocks this layout lacks keep their defaults.
    EXPECT_EQ(r->SenderExport.MaxSizeMB, 10);
    EXPECT_EQ(r->SenderColumns[6], 11);
    EXPECT_EQ(r->ReceiverCnx[15].Generator.Dscp, 0);
}

// Layouts 2.1.0 and 2.2.x differ only in the export blocks and the
// auto-completion byte.
Bytes Image21(bool v22) {
    // Both layouts share offsets up to the tail at 81016. In 2.2 the export blocks start at 81128
    // and 81420 instead of 81126 and 81413, and each has an extra int32 at +288.
    Bytes b(v22 ? nv::kContextSize22 : nv::kContextSize21, 0);
    Put<uint32_t>(b, 0, v22 ? nv::kContextVersion22 : nv::kContextVersion21);
    // The auto-completion byte is written as 0. The 2.2 converter reads it and yields 0, while the
    // 2.1.0 result is 1, as the test expects.
    Put<uint8_t>(b, 6, 0);
    Put<uint32_t>(b, 8, 4);
    Put<uint32_t>(b, 12, 6);
    Put<uint32_t>(b, 24, 3333);
    Put<uint32_t>(b, 28, 4444);
    Put<uint32_t>(b, 36, 2700);
    PutText(b, 40, "remote21");
    PutText(b, 300, "local21");
    // 95 characters go in, and the test expects only the first 91 to come out, so the converter
    // cuts the text to fit the current field.
    PutText(b, 560, std::string(95, 'h'));  // longer than the current field
    Put<uint32_t>(b, 660, 5);
    Put<int32_t>(b, 664, 1000);
    Put<int32_t>(b, 668, 50);
    // Sender row 0 at 672 and receiver row 0 at 45176 get the same fields. Only the working mode
    // (+1556) and the receiver byte (+2237) differ, so one loop in the test checks both rows.
    for (std::size_t base : {std::size_t(672), std::size_t(45176)}) {
        PutText(b, base, "192.168.1.20");
        PutText(b, base + 90, "eth0 (IPv4 Address: 10.0.0.5)");
        // The test expects IpVersion 0 for both rows, which is the value written here.
        Put<int32_t>(b, base + 600, 0);
        Put<int32_t>(b, base + 1272, 6000);
        Put<int32_t>(b, base + 1276, 1);
        PutText(b, base + 1280, "data21");
        Put<int32_t>(b, base + 1552, 1);
        Put<int32_t>(b, base + 1556, base == 672 ? 0 : 4);
        PutOldTraffic(b, base + 1560);
        Put<uint8_t>(b, base + 2236, 1);
        Put<uint8_t>(b, base + 2237, base == 672 ? 0 : 1);
    }
    PutLawsAndAuto(b, 36512, 39392, 42272, 42288, 45172);
    PutTail(b, 81016);
    const std::size_t blocks[2] = {std::size_t(v22 ? 81128 : 81126), std::size_t(v22 ? 81420 : 81413)};
    for (int k = 0; k < 2; ++k) {
        const std::size_t e = blocks[k];
        Put<uint8_t>(b, e + 0, 1);
        Put<uint8_t>(b, e + 1, 1);
        Put<uint8_t>(b, e + 2, 1);
        Put<uint8_t>(b, e + 3, uint8_t(k));
        PutText(b, e + 4, k ? "rx.csv" : "tx.csv");
        Put<uint8_t>(b, e + 264 + 3, 1);
        // Eight bytes, +280 to +287, are set, but the test expects only columns 0 to 6 as 1 and
        // columns 7 to 12 as 0; only seven column bytes are taken from this block.
        for (int c = 0; c < 8; ++c) Put<uint8_t>(b, e + 280 + c, 1);  // byte 287 is no column
        // Only 2.2 has this int32. The test expects 5120 to become 6 and 1023 to become 1, with
        // AutoExport 1, while 2.1.0 yields MaxSizeMB 10 and AutoExport 0.
        if (v22) Put<int32_t>(b, e + 288, k ? 1023 : 5120);
    }
    return b;
}

TEST(ContextConvert, Layouts21And22) {
    for (bool v22 : {false, true}) {
        SCOPED_TRACE(v22 ? "2.2" : "2.1.0");
        const auto r = Convert(v22 ? ConvertContextV22 : ConvertContextV210, Image21(v22));
        ExpectCommon(*r);
        EXPECT_EQ(r->AutoCompleteEnabled, v22 ? 0 : 1);
        EXPECT_EQ(r->RefreshTime, 4u);
        EXPECT_EQ(r->SamplingPeriod, 6u);
        EXPECT_EQ(r->ReceiveBufferSize, 3333u);
        EXPECT_EQ(r->SendBufferSize, 4444u);
        EXPECT_EQ(r->FileTransferPort, 2700u);
        EXPECT_STREQ(r->FileTransferRemoteFile, "remote21");
        EXPECT_STREQ(r->FileTransferLocalFile, "local21");
        EXPECT_EQ(std::string(r->FileTransferHost), std::string(91, 'h'));
        EXPECT_EQ(r->GraphRefreshTime, 5u);
        EXPECT_EQ(r->GraphScale, 1000);
        EXPECT_EQ(r->GraphUserMax, 50);
        for (const CnxParameters* row : {&r->SenderCnx[0], &r->ReceiverCnx[0]}) {
            EXPECT_STREQ(row->Address, "192.168.1.20");
            EXPECT_STREQ(row->Interface, "eth0 (IPv4 Address: 10.0.0.5)");
            EXPECT_EQ(row->IpVersion, 0);
            EXPECT_EQ(row->Port, 6000);
            EXPECT_EQ(row->Protocol, 1);
            EXPECT_STREQ(row->DataFileName, "data21");
            EXPECT_EQ(row->SenderOff, 1);
            EXPECT_EQ(row->MulticastDestination, 1);
            ExpectOldTraffic(row->Generator);
        }
        EXPECT_EQ(r->SenderCnx[0].IsReceiverRow, 0);
        EXPECT_EQ(r->ReceiverCnx[0].IsReceiverRow, 1);
        EXPECT_EQ(r->ReceiverCnx[0].WorkingMode, 4);
        ExpectLawsAndAuto(*r);
        ExpectTail(*r);
        for (int k = 0; k < 2; ++k) {
            const ExportParameters& e = k ? r->ReceiverExport : r->SenderExport;
            EXPECT_EQ(e.Armed, 1);
            EXPECT_EQ(e.AnyCnxSelected, 1);
            EXPECT_EQ(e.AnyColumnSelected, 1);
            EXPECT_EQ(e.IsReceiver, k);
            EXPECT_STREQ(e.FileName, k ? "rx.csv" : "tx.csv");
            EXPECT_EQ(e.CnxSelected[3], 1);
            EXPECT_EQ(e.CnxSelected[4], 0);
            for (int c = 0; c < 13; ++c) EXPECT_EQ(e.ColumnSelected[c], c < 7 ? 1 : 0) << c;
            EXPECT_EQ(e.MaxSizeMB, v22 ? (k ? 1 : 6) : 10);
            EXPECT_EQ(e.AutoExport, v22 ? 1 : 0);
        }
        // Image21 writes neither field, so these values are the defaults.
        EXPECT_EQ(r->ClearOnStop, 0);
        EXPECT_EQ(r->ReceiverColumns[0], 4);
    }
}

void PutExport(Bytes& b, std::size_t off, uint8_t receiver) {
    // Writes an export block in the current layout; both images place the two blocks 304 bytes
    // apart. It sets the armed flag, the receiver flag, the file name and column 12, then a pad
    // byte, the maximum size at 296 and auto-export at 300.
    Put<uint8_t>(b, off, 1);
    Put<uint8_t>(b, off + 3, receiver);
    PutText(b, off + 4, "x.csv");
    Put<uint8_t>(b, off + 280 + 12, 1);
    Put<uint8_t>(b, off + 294, 0x5A);  // pad byte: the block is copied whole
    Put<int32_t>(b, off + 296, 55);
    Put<uint8_t>(b, off + 300, 1);
}

void ExpectExport(const ExportParameters& e, uint8_t receiver) {
    // Pad293[1] must read back 0x5A, which shows the block is copied whole and not field by field.
    EXPECT_EQ(e.Armed, 1);
    EXPECT_EQ(e.IsReceiver, receiver);
    EXPECT_STREQ(e.FileName, "x.csv");
    EXPECT_EQ(e.ColumnSelected[12], 1);
    EXPECT_EQ(e.Pad293[1], 0x5A);
    EXPECT_EQ(e.MaxSizeMB, 55);
    EXPECT_EQ(e.AutoExport, 1);
}

// A row image in the current traffic layout (2.3 and 2.4 rows).
void PutCurrentTraffic(Bytes& b, std::size_t off) {
    // The offsets come from GeneratorParameters itself, since 2.3 and 2.4 rows hold the traffic
    // block in the current layout. Dscp is still stored as 0xB8 and expected as 0x2E, so that
    // field is converted even here.
    Put<int32_t>(b, off + offsetof(GeneratorParameters, SizeMode), MODE_RAMP);
    Put<int32_t>(b, off + offsetof(GeneratorParameters, Dscp), 0xB8);
    Put<uint8_t>(b, off + offsetof(GeneratorParameters, UsePacketRate), 1);
    Put<int32_t>(b, off + offsetof(GeneratorParameters, PacketsPerSecond), 77);
}

void ExpectCurrentTraffic(const GeneratorParameters& g) {
    EXPECT_EQ(g.SizeMode, MODE_RAMP);
    EXPECT_EQ(g.Dscp, 0x2E);
    EXPECT_EQ(g.UsePacketRate, 1);
    EXPECT_EQ(g.PacketsPerSecond, 77);
}

Bytes Image23() {
    // Rows are 2248 bytes long. Only row 15 of each table is filled, at 672 + 2248 * 15 for
    // senders and 45304 + 2248 * 15 for receivers, so the check also covers the row stride.
    Bytes b(nv::kContextSize23, 0);
    Put<uint32_t>(b, 0, nv::kContextVersion23);
    Put<uint8_t>(b, 6, 0);
    Put<uint32_t>(b, 8, 4);
    Put<uint32_t>(b, 12, 6);
    Put<uint32_t>(b, 20, 3333);
    Put<uint32_t>(b, 24, 4444);
    Put<uint32_t>(b, 32, 2700);
    PutText(b, 36, "remote23");
    PutText(b, 296, "local23");
    PutText(b, 556, "host23");
    Put<uint32_t>(b, 656, 5);
    Put<int32_t>(b, 660, 1000);
    Put<int32_t>(b, 664, 50);
    for (std::size_t base : {std::size_t(672 + 2248 * 15), std::size_t(45304 + 2248 * 15)}) {
        PutText(b, base, "fe80::1");
        PutText(b, base + 90, "lo (IPv6 Address: ::1)");
        Put<int32_t>(b, base + 1272, 6001);
        PutCurrentTraffic(b, base + 1560);
        Put<uint8_t>(b, base + 2240, 1);
        // The byte at +2241 is set to 1 only for the row whose base lies in the receiver table,
        // and the test reads it as IsReceiverRow.
        Put<uint8_t>(b, base + 2241, base > 45304 ? 1 : 0);
    }
    PutLawsAndAuto(b, 36640, 39520, 42400, 42416, 45300);
    PutTail(b, 81272);
    Put<uint8_t>(b, 81382, 1);
    PutExport(b, 81384, 0);
    PutExport(b, 81688, 1);
    // The column lists are copied verbatim, -1 entries included: seven int32 for senders and five
    // for receivers.
    const int32_t sc[7] = {1, 2, 3, 4, 5, 6, -1};
    const int32_t rc[5] = {12, 11, 10, -1, -1};
    std::memcpy(b.data() + 81992, sc, sizeof sc);
    std::memcpy(b.data() + 82044, rc, sizeof rc);
    return b;
}

TEST(ContextConvert, Layout23) {
    const auto r = Convert(ConvertContextV23, Image23());
    ExpectCommon(*r);
    EXPECT_EQ(r->AutoCompleteEnabled, 0);
    EXPECT_EQ(r->ReceiveBufferSize, 3333u);
    EXPECT_EQ(r->FileTransferPort, 2700u);
    EXPECT_STREQ(r->FileTransferRemoteFile, "remote23");
    EXPECT_STREQ(r->FileTransferHost, "host23");
    EXPECT_EQ(r->GraphScale, 1000);
    for (const CnxParameters* row : {&r->SenderCnx[15], &r->ReceiverCnx[15]}) {
        EXPECT_STREQ(row->Address, "fe80::1");
        EXPECT_STREQ(row->Interface, "lo (IPv6 Address: ::1)");
        EXPECT_EQ(row->Port, 6001);
        EXPECT_EQ(row->MulticastDestination, 1);
        ExpectCurrentTraffic(row->Generator);
    }
    EXPECT_EQ(r->ReceiverCnx[15].IsReceiverRow, 1);
    ExpectLawsAndAuto(*r);
    ExpectTail(*r);
    EXPECT_EQ(r->ClearOnStop, 1);
    ExpectExport(r->SenderExport, 0);
    ExpectExport(r->ReceiverExport, 1);
    EXPECT_EQ(std::vector<int32_t>(r->SenderColumns, r->SenderColumns + 7),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, -1}));
    EXPECT_EQ(std::vector<int32_t>(r->ReceiverColumns, r->ReceiverColumns + 5),
              (std::vector<int32_t>{12, 11, 10, -1, -1}));
}

Bytes Image24() {
    // From the sender rows on, most 2.4 offsets are written as offsetof(ContextRecord, field) - d,
    // meaning each field sits d = 8 bytes earlier than in the current record. The header, the
    // sender row base, the export blocks and the receiver columns use fixed numbers.
    Bytes b(nv::kContextSize24, 0);
    Put<uint32_t>(b, 0, nv::kContextVersion24);
    Put<uint8_t>(b, 4, 0);
    Put<uint32_t>(b, 8, 4);
    Put<uint32_t>(b, 16, 3333);
    Put<uint32_t>(b, 24, 2700);
    PutText(b, 28, "remote24");
    PutText(b, 288, "local24");
    PutText(b, 548, "host24");
    Put<int32_t>(b, 640, 1);  // not read: the flag keeps its default
    Put<uint32_t>(b, 644, 5);
    // GraphScale is -1 here and expected as -1, so negative values pass through unchanged.
    Put<int32_t>(b, 648, -1);
    Put<int32_t>(b, 652, 3);
    const std::size_t d = 8;
    for (std::size_t base :
         {std::size_t(656 + 1568 * 2), offsetof(ContextRecord, ReceiverCnx) - d + 1568 * 2}) {
        PutText(b, base, "10.9.8.7");
        PutText(b, base + 90, "eth1 (IPv4 Address: 10.9.8.1)");
        Put<int32_t>(b, base + 600, 6002);
        PutCurrentTraffic(b, base + 876);
        // base > 30000 tells the receiver row apart from the sender row at 656 + 3136 = 3792.
        Put<uint8_t>(b, base + 1557, base > 30000 ? 1 : 0);
        Put<int32_t>(b, base + 1560, 4444);  // SourcePort: not read
    }
    PutLawsAndAuto(b, offsetof(ContextRecord, StartTimeLaws) - d, offsetof(ContextRecord, VolumeLaws) - d,
                   offsetof(ContextRecord, AutoVolumeLawIndex) - d, offsetof(ContextRecord, DelayLaws) - d,
                   offsetof(ContextRecord, UnitaryMode) - d);
    PutTail(b, offsetof(ContextRecord, TcpEchoTimeout) - d);
    Put<uint8_t>(b, offsetof(ContextRecord, ClearOnStop) - d, 1);
    PutExport(b, 59604, 0);
    PutExport(b, 59908, 1);
    Put<int32_t>(b, offsetof(ContextRecord, SenderColumns) - d, 12);
    Put<int32_t>(b, 60264, 9);
    return b;
}

TEST(ContextConvert, Layout24) {
    const auto r = Convert(ConvertContextV24, Image24());
    ExpectCommon(*r);
    EXPECT_EQ(r->AutoCompleteEnabled, 0);
    EXPECT_EQ(r->RefreshTime, 4u);
    EXPECT_EQ(r->ReceiveBufferSize, 3333u);
    EXPECT_EQ(r->FileTransferPort, 2700u);
    EXPECT_STREQ(r->FileTransferRemoteFile, "remote24");
    EXPECT_STREQ(r->FileTransferLocalFile, "local24");
    EXPECT_STREQ(r->FileTransferHost, "host24");
    EXPECT_EQ(r->GraphRefreshTime, 5u);
    EXPECT_EQ(r->GraphScale, -1);
    EXPECT_EQ(r->GraphUserMin, 1);
    EXPECT_EQ(r->GraphUserMax, 3);
    for (const CnxParameters* row : {&r->SenderCnx[2], &r->ReceiverCnx[2]}) {
        EXPECT_STREQ(row->Address, "10.9.8.7");
        EXPECT_STREQ(row->Interface, "eth1 (IPv4 Address: 10.9.8.1)");
        EXPECT_EQ(row->Port, 6002);
        EXPECT_EQ(row->SourcePort, 1024);
        ExpectCurrentTraffic(row->Generator);
    }
    EXPECT_EQ(r->ReceiverCnx[2].IsReceiverRow, 1);
    ExpectLawsAndAuto(*r);
    ExpectTail(*r);
    EXPECT_EQ(r->ClearOnStop, 1);
    ExpectExport(r->SenderExport, 0);
    ExpectExport(r->ReceiverExport, 1);
    EXPECT_EQ(r->SenderColumns[0], 12);
    EXPECT_EQ(r->ReceiverColumns[0], 9);
}

TEST(ContextConvert, EveryOldFileLoadsAndSavesAsTheCurrentVersion) {
    // scope.host.errors collects the errors reported during a load, and the loop asserts on it
    // after each image.
    nvtest::TempDir dir;
    nvtest::ScopedHost scope;
    const std::pair<const char*, Bytes> images[] = {
        {"v2012.Ctx", Image2012()}, {"v21.Ctx", Image21(false)}, {"v22.Ctx", Image21(true)},
        {"v23.Ctx", Image23()},     {"v24.Ctx", Image24()},
    };
    for (const auto& [name, image] : images) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        nvtest::WriteFileBytes(path, std::string(image.begin(), image.end()));
        // Loads into the global g_Context and sets nv::ContextPath to the loaded path, which the
        // test checks below.
        LoadContextFile(path.c_str(), true, false, false);
        // The streamed message calls errors.front() only when the assertion fails, which is only
        // when the list is not empty.
        ASSERT_TRUE(scope.host.errors.empty()) << scope.host.errors.front();
        EXPECT_EQ(g_Context.CnxThreadRunning, 0);  // every load clears the starter flag
        EXPECT_EQ(g_Context.UnitaryMode, 0);
        EXPECT_EQ(nv::ContextPath(), path.string());
        const auto out = dir / (std::string(name) + ".new");
        ASSERT_TRUE(nv::SaveContext(out.string()));
        const std::string saved = nvtest::ReadFileBytes(out);
        // Every layout saves to 60328 bytes and starts with the same four header bytes, whatever
        // the source version.
        ASSERT_EQ(saved.size(), 60328u);
        EXPECT_EQ(saved.substr(0, 4), std::string("\x00\x00\x70\x20", 4));
        // The file written is the converted record, byte for byte.
        auto reread = std::make_unique<ContextRecord>();
        ASSERT_EQ(
            nv::ParseContextBytes(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), *reread),
            nv::ContextLoadError::None);
        // memcmp covers every byte of the record, padding included, so saving and reparsing must
        // reproduce g_Context exactly.
        EXPECT_EQ(std::memcmp(reread.get(), &g_Context, sizeof g_Context), 0);
    }
}

TEST(ContextConvert, DottedAddressText) {
    char t[16];
    const uint8_t a[4] = {192, 168, 1, 20}, z[4] = {0, 0, 0, 0}, f[4] = {255, 255, 255, 255};
    nv::Ipv4DottedText(a, t, sizeof t);
    EXPECT_STREQ(t, "192.168.1.20");
    nv::Ipv4DottedText(z, t, sizeof t);
    EXPECT_STREQ(t, "0.0.0.0");
    nv::Ipv4DottedText(f, t, sizeof t);
    EXPECT_STREQ(t, "255.255.255.255");
}

}  // namespace
