// Readiness predicates of the sender and receiver connections: the order of
// the checks, the refusal texts and marks, and the counting predicates.
#include "generator/pages/checks/readiness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"

namespace {

// Answers the page queries of the readiness checks from public fields that each test sets.
// SetSenderStatusText records the text shown per connection, so a test can see whether a refusal
// reached the page. The per-row arrays have 16 slots, one per connection row.
class FakePages : public ReadinessPages {
public:
    bool IsSenderAddressInvalid(int row) const override { return senderInvalid[row]; }
    bool IsReceiverPagePresent() const override { return present; }
    bool ReceiverAddressEditHasText(int row) const override { return editText[row]; }
    bool IsReceiverAddressInvalid(int row) const override { return receiverInvalid[row]; }
    int ReceiverProtocolChoice(int row) const override { return protocolChoice[row]; }
    int ReceiverWorkingModeChoice(int row) const override { return modeChoice[row]; }
    bool IsReceiverPageReceiving() const override { return receiving; }
    void SetSenderStatusText(int cnx, const std::string& text) override { statusTexts[cnx] = text; }

    bool senderInvalid[16] = {};
    bool present = true;
    bool editText[16] = {};
    bool receiverInvalid[16] = {};
    int protocolChoice[16] = {};
    int modeChoice[16] = {};
    bool receiving = false;
    std::map<int, std::string> statusTexts;
};

class ReadinessTest : public ::testing::Test {
protected:
    // Puts every shared global back to a known state, because the predicates read g_Context,
    // g_RuntimeStatistics, g_CnxThreadRunning and the registered pages rather than arguments. Both
    // sides start on NO_ADDRESS, so no row is ready until a helper fills it in. The case loops
    // below call SetUp again before each case.
    void SetUp() override {
        pages_ = FakePages{};
        g_CnxThreadRunning = 0;
        std::memset(&g_Context, 0, sizeof g_Context);
        // Unitary mode is the default here, and cases switch to automatic mode by setting it to 0.
        // The file-transfer port 2500 is the value the file-downloading receiver cases collide
        // with.
        g_Context.UnitaryMode = 1;
        g_Context.FileTransferPort = 2500;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        for (int i = 0; i < 16; ++i) {
            CnxParameters& s = g_Context.SenderCnx[i];
            nv::CopyToField(s.Address, "NO_ADDRESS");
            nv::CopyToField(s.Interface, "Undefined");
            s.Port = 5000;
            s.Protocol = nv::kProtocolUdp;
            CnxParameters& r = g_Context.ReceiverCnx[i];
            nv::CopyToField(r.Address, "NO_ADDRESS");
            nv::CopyToField(r.Interface, "Undefined");
            r.Port = 6000;
            r.Protocol = nv::kProtocolUdp;
            // The page's protocol choice of 1 is not the TCP choice 0. So a receiver row on the
            // file-transfer port is refused only when a case picks TCP.
            pages_.protocolChoice[i] = 1;
        }
        // Registers the fake after it has been reassigned, so the checks never read page state
        // left over from an earlier case. TearDown unregisters it before the fixture and its fake
        // are destroyed.
        SetReadinessPages(&pages_);
    }
    void TearDown() override { SetReadinessPages(nullptr); }

    // A sender row that is ready as it stands.
    CnxParameters& ReadySender(int i) {
        // Only the address is needed, because port 5000, UDP and the other SetUp values already
        // pass every sender check.
        CnxParameters& s = g_Context.SenderCnx[i];
        nv::CopyToField(s.Address, "192.0.2.10");
        return s;
    }
    // A receiver row that is ready as it stands.
    CnxParameters& ReadyReceiver(int i) {
        CnxParameters& r = g_Context.ReceiverCnx[i];
        // A ready receiver row needs both a stored address and text in the page's address edit.
        nv::CopyToField(r.Address, "ANY_ADDRESS");
        pages_.editText[i] = true;
        return r;
    }

    FakePages pages_;
};

using Change = std::function<void(CnxParameters&, FakePages&)>;

// Each case applies its changes to a ready row; the first failing check
// decides, so every case holds a later failure too.
TEST_F(ReadinessTest, SenderChecksInOrder) {
    auto port0 = [](CnxParameters& r, FakePages&) { r.Port = 0; };
    auto port65536 = [](CnxParameters& r, FakePages&) { r.Port = 65536; };
    auto automatic = [](CnxParameters&, FakePages&) { g_Context.UnitaryMode = 0; };
    auto off = [](CnxParameters& r, FakePages&) { r.SenderOff = 1; };
    auto invalidMark = [](CnxParameters&, FakePages& p) { p.senderInvalid[3] = true; };
    auto portInvalid = [](CnxParameters& r, FakePages&) { r.PortInvalid = 1; };
    auto sctp = [](CnxParameters& r, FakePages&) { r.Protocol = nv::kProtocolSctp; };
    auto icmp = [](CnxParameters& r, FakePages&) { r.Protocol = nv::kProtocolIcmp; };
    auto tcp = [](CnxParameters& r, FakePages&) { r.Protocol = nv::kProtocolTcp; };
    // SCTP on the receiver side matters only while the page reports receiving. The "sctp while the
    // receiver is stopped" case relies on this.
    auto receiverSctp = [](CnxParameters&, FakePages& p) {
        p.receiving = true;
        g_Context.ReceiverCnx[7].Protocol = nv::kProtocolSctp;
    };
    auto noAddress = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.Address, "NO_ADDRESS"); };
    auto emptyAddress = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.Address, ""); };
    auto multicast = [](CnxParameters& r, FakePages&) { r.IsMulticast = 1; };
    auto broadcast = [](CnxParameters& r, FakePages&) { r.IsBroadcast = 1; };
    auto ipv6 = [](CnxParameters& r, FakePages&) { r.IsIPv6 = 1; };
    // A defined interface is what lets an IPv6 unicast row pass.
    auto withInterface = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.Interface, "eth0 (IPv6 Address: 2001:db8::1)"); };

    // refusal is the status text id a check writes, and 0 means the row is ready or refused
    // without a word. For example, "invalid mark before port mark" also sets SCTP in automatic
    // mode, yet no SCTP refusal appears.
    struct Case {
        const char* name;
        std::vector<Change> changes;
        bool ready;
        int refusal;  // 0: a silent refusal or ready
    } cases[] = {
        {"ready", {}, true, 0},
        // A stored port out of range is left to the start, which names it.
        {"port 0 left to the start", {port0}, true, 0},
        {"port above 65535 left to the start", {port65536}, true, 0},
        {"off in automatic mode", {automatic, off, icmp}, false, 0},
        {"off ignored in unitary mode", {off}, true, 0},
        {"invalid mark before port mark", {invalidMark, portInvalid, sctp, automatic}, false, 0},
        {"port invalid before sctp", {portInvalid, sctp, automatic}, false, 0},
        {"sctp in automatic mode", {sctp, automatic, noAddress, receiverSctp}, false, IDS_SCTP_IN_AUTOMATIC_MODE},
        {"icmp in automatic mode", {icmp, automatic, noAddress}, false, IDS_ICMP_IN_AUTOMATIC_MODE},
        {"sctp on both parts", {sctp, receiverSctp, noAddress}, false, IDS_SCTP_ON_BOTH_PARTS},
        {"sctp while the receiver is stopped", {sctp}, true, 0},
        {"no address before multicast", {noAddress, multicast, tcp}, false, 0},
        {"empty address", {emptyAddress}, false, 0},
        {"multicast needs udp", {multicast, tcp, ipv6}, false, IDS_MULTICAST_NEEDS_UDP},
        {"broadcast needs udp", {broadcast, tcp}, false, IDS_BROADCAST_NEEDS_UDP},
        {"broadcast over udp", {broadcast}, true, 0},
        {"ipv6 unicast without interface", {ipv6}, false, IDS_IPV6_NEEDS_INTERFACE},
        {"ipv6 multicast without interface", {ipv6, multicast}, true, 0},
        {"ipv6 unicast with interface", {ipv6, withInterface}, true, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        CnxParameters& row = ReadySender(3);
        CnxRuntime& rec = g_RuntimeStatistics.Cnx[3];
        // Seeding the status text tells a silent refusal apart from one that writes. Only a
        // refusal with an id replaces the text and sets StatusShown.
        rec.SetStatusText("earlier text");
        for (const Change& ch : c.changes) ch(row, pages_);
        EXPECT_EQ(IsSenderCnxReady(3), c.ready) << c.name;
        // A refusal with text reaches both the runtime record and the page, and both hold the text
        // that SenderRefusalText gives for the same id.
        if (c.refusal != 0) {
            EXPECT_EQ(rec.StatusText(), SenderRefusalText(c.refusal)) << c.name;
            EXPECT_EQ(rec.StatusShown.load(), 1) << c.name;
            EXPECT_EQ(pages_.statusTexts[3], SenderRefusalText(c.refusal)) << c.name;
        } else {
            EXPECT_EQ(rec.StatusText(), "earlier text") << c.name;  // silent checks change nothing
            EXPECT_EQ(rec.StatusShown.load(), 0) << c.name;
            EXPECT_TRUE(pages_.statusTexts.empty()) << c.name;
        }
    }
    // Rows outside 0 to 15 are never ready.
    EXPECT_FALSE(IsSenderCnxReady(-1));
    EXPECT_FALSE(IsSenderCnxReady(16));
}

TEST_F(ReadinessTest, ReceiverChecksInOrder) {
    auto noEdit = [](CnxParameters&, FakePages& p) { p.editText[5] = false; };
    // SCTP is set both on the stored row and as the page's protocol choice -1. Because -1 is not
    // the TCP choice, the "sctp row is never taken for tcp" case is not refused on the
    // file-transfer port.
    auto sctp = [](CnxParameters& r, FakePages& p) {
        r.Protocol = nv::kProtocolSctp;
        p.protocolChoice[5] = -1;
    };
    // The sender holds SCTP here only in automatic mode with an SCTP row already started, which
    // matches the SctpOwnership cases.
    auto senderHoldsSctp = [](CnxParameters&, FakePages&) {
        g_Context.UnitaryMode = 0;
        g_Context.SenderCnx[9].Protocol = nv::kProtocolSctp;
        g_RuntimeStatistics.Cnx[9].SctpStarted = 1;
    };
    auto invalidMark = [](CnxParameters&, FakePages& p) { p.receiverInvalid[5] = true; };
    auto port0 = [](CnxParameters& r, FakePages&) { r.Port = 0; };
    // This equals g_Context.FileTransferPort from SetUp, and it is refused only when the page's
    // protocol choice is TCP.
    auto fileTransferPort = [](CnxParameters& r, FakePages&) { r.Port = 2500; };
    auto tcpChoice = [](CnxParameters&, FakePages& p) { p.protocolChoice[5] = 0; };
    auto disable = [](CnxParameters&, FakePages& p) { p.modeChoice[5] = nv::kModeDisable; };
    auto absorberFile = [](CnxParameters&, FakePages& p) { p.modeChoice[5] = nv::kModeAbsorberFile; };
    auto echoerFile = [](CnxParameters&, FakePages& p) { p.modeChoice[5] = nv::kModeEchoerFile; };
    // A name of one space counts as missing.
    auto blankFile = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.DataFileName, " "); };
    auto someFile = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.DataFileName, "/tmp/rx.bin"); };
    auto specific = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.Address, "192.0.2.20"); };
    auto multicast = [](CnxParameters& r, FakePages&) { r.IsMulticast = 1; };
    auto broadcast = [](CnxParameters& r, FakePages&) { r.IsBroadcast = 1; };
    auto tcpRow = [](CnxParameters& r, FakePages&) { r.Protocol = nv::kProtocolTcp; };
    auto noAddress = [](CnxParameters& r, FakePages&) { nv::CopyToField(r.Address, "NO_ADDRESS"); };

    // The cases show the order of the checks. First the missing source edit, then SCTP held by the
    // sender, the invalid mark, the port, the file-downloading port over TCP, the disabled mode
    // and the missing file name. Last comes the kind of address, where broadcast and multicast
    // over TCP are refused as an invalid source.
    struct Case {
        const char* name;
        std::vector<Change> changes;
        bool ready;
        int32_t reason;
    } cases[] = {
        {"ready any address", {}, true, RX_STATUS_OK},
        {"edit empty first", {noEdit, sctp, senderHoldsSctp, port0, disable}, false, RX_STATUS_SOURCE_MISSING},
        {"sctp held by the sender", {sctp, senderHoldsSctp, invalidMark, port0}, false, RX_STATUS_SCTP_SENDER},
        {"sctp free on the sender", {sctp}, true, RX_STATUS_OK},
        {"invalid mark", {invalidMark, port0, disable}, false, RX_STATUS_SOURCE_INVALID},
        {"port", {port0, tcpChoice, disable}, false, RX_STATUS_PORT_INVALID},
        {"file-downloading port over tcp", {fileTransferPort, tcpChoice, disable}, false, RX_STATUS_PORT_FILE_DOWNLOADING},
        {"file-downloading port over udp", {fileTransferPort}, true, RX_STATUS_OK},
        {"sctp row is never taken for tcp", {fileTransferPort, sctp}, true, RX_STATUS_OK},
        {"disabled", {disable, specific, broadcast}, false, RX_STATUS_DISABLED},
        {"absorber file without a name", {absorberFile, specific, broadcast}, false, RX_STATUS_FILENAME_MISSING},
        {"echoer file with a blank name", {echoerFile, blankFile}, false, RX_STATUS_FILENAME_MISSING},
        {"echoer file with a name", {echoerFile, someFile}, true, RX_STATUS_OK},
        {"specific unicast", {specific}, true, RX_STATUS_OK},
        {"multicast over udp", {specific, multicast}, true, RX_STATUS_OK},
        {"multicast over tcp", {specific, multicast, tcpRow}, false, RX_STATUS_SOURCE_INVALID},
        {"broadcast", {specific, broadcast}, false, RX_STATUS_SOURCE_INVALID},
        {"edit text but no stored address", {noAddress}, false, RX_STATUS_OK},
    };
    for (const Case& c : cases) {
        SetUp();
        CnxParameters& row = ReadyReceiver(5);
        for (const Change& ch : c.changes) ch(row, pages_);
        // Seeding -7 shows whether the call writes the reason. In every case here it does, and a
        // ready row gets RX_STATUS_OK.
        int32_t reason = -7;
        EXPECT_EQ(IsReceiverCnxReady(5, &reason), c.ready) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }

    // No page or no output: false, nothing written.
    SetUp();
    ReadyReceiver(5);
    // A null reason pointer makes even a ready row report false.
    EXPECT_FALSE(IsReceiverCnxReady(5, nullptr));
    // With no receiver page, or no pages registered at all, the answer is false and the reason is
    // left as it was.
    pages_.present = false;
    int32_t reason = -7;
    EXPECT_FALSE(IsReceiverCnxReady(5, &reason));
    EXPECT_EQ(reason, -7);
    SetReadinessPages(nullptr);
    EXPECT_FALSE(IsReceiverCnxReady(5, &reason));
    EXPECT_EQ(reason, -7);
}

TEST_F(ReadinessTest, SenderActivityAndCounts) {
    // Raw run-time fields of one connection record, and protocol goes to the matching sender row.
    struct Rec {
        int cnx;
        uint8_t running;
        int32_t state;
        int32_t protocol;
        int32_t threadAlive;
        uint8_t sctpStarted;
    };
    // The cases show how the three predicates decide. A row is active when its run flag is set and
    // it is either connected or pending with the protocol value the sctp case uses. In automatic
    // mode only, a row is also active when its thread is alive. Started means any nonzero state or
    // the SCTP-started mark. The running count counts rows in a nonzero state, whether or not the
    // run flag is set.
    struct Case {
        const char* name;
        bool automatic;
        std::vector<Rec> recs;
        bool active, started;
        int running;
    } cases[] = {
        {"nothing", false, {}, false, false, 0},
        {"connected", false, {{0, 1, 1, 1, 1, 0}}, true, true, 1},
        {"pending udp is not active", false, {{2, 1, 2, 1, 1, 0}}, false, true, 1},
        {"pending sctp is active", false, {{2, 1, 2, 3, 0, 0}}, true, true, 1},
        {"failed, done, reset", false, {{1, 1, 3, 0, 1, 0}, {2, 1, 4, 0, 1, 0}, {3, 1, 5, 0, 1, 0}}, false, true, 3},
        {"state without run flag", false, {{4, 0, 1, 0, 0, 0}}, false, true, 1},
        {"alive thread counts in automatic mode", true, {{6, 0, 0, 1, 1, 0}}, true, false, 0},
        {"alive thread ignored in unitary mode", false, {{6, 0, 0, 1, 1, 0}}, false, false, 0},
        {"sctp started mark", false, {{8, 0, 0, 3, 0, 1}}, false, true, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        g_Context.UnitaryMode = c.automatic ? 0 : 1;
        for (const Rec& r : c.recs) {
            CnxRuntime& rec = g_RuntimeStatistics.Cnx[r.cnx];
            rec.Running = r.running;
            rec.State = r.state;
            rec.ThreadAlive = r.threadAlive;
            rec.SctpStarted = r.sctpStarted;
            g_Context.SenderCnx[r.cnx].Protocol = r.protocol;
        }
        EXPECT_EQ(IsAnySenderCnxActive(), c.active) << c.name;
        EXPECT_EQ(IsAnySenderCnxStarted(), c.started) << c.name;
        EXPECT_EQ(CountSenderCnxRunning(), c.running) << c.name;
    }
}

TEST_F(ReadinessTest, ReadyCountsLeaveOutRunningAndFinishedConnections) {
    // Rows 0 to 2 get addresses. Row 1 then finishes (CNX_VOLUME_DONE) and row 2 runs connected,
    // so only row 0 stays ready, while rows 1 and 2 both count as running.
    ReadySender(0);
    ReadySender(1);
    ReadySender(2);
    g_RuntimeStatistics.Cnx[1].State = CNX_VOLUME_DONE;  // counts as running, is not offered
    g_RuntimeStatistics.Cnx[2].Running = 1;
    g_RuntimeStatistics.Cnx[2].State = CNX_CONNECTED;
    EXPECT_EQ(CountSenderCnxReady(), 1);
    EXPECT_EQ(CountSenderCnxRunning(), 2);
    EXPECT_TRUE(IsAnySenderCnxReady());
    // The two ready predicates differ here. IsAnySenderCnxReady also leaves out a row whose run
    // flag is set, while CountSenderCnxReady still counts it because its state is still 0.
    g_RuntimeStatistics.Cnx[0].Running = 1;
    EXPECT_FALSE(IsAnySenderCnxReady());
    EXPECT_EQ(CountSenderCnxReady(), 1);  // still in state 0
}

TEST_F(ReadinessTest, SctpOwnership) {
    // In unitary mode SCTP stays free even with every mark set. In automatic mode an SCTP row
    // makes SCTP unavailable while it is started, while it is running, or while g_CnxThreadRunning
    // is set. An idle SCTP row or a non-SCTP row leaves it free. All other rows stay UDP from
    // SetUp, so row 11 alone decides.
    struct Case {
        const char* name;
        bool automatic;
        bool senderSctp;
        uint8_t sctpStarted, running, starter;
        bool expected;
    } senderCases[] = {
        {"unitary mode", false, true, 1, 1, 1, true},
        {"automatic, sctp started", true, true, 1, 0, 0, false},
        {"automatic, running", true, true, 0, 1, 0, false},
        {"automatic, starter runs", true, true, 0, 0, 1, false},
        {"automatic, idle sctp row", true, true, 0, 0, 0, true},
        {"automatic, no sctp row", true, false, 1, 1, 1, true},
    };
    for (const Case& c : senderCases) {
        SetUp();
        g_Context.UnitaryMode = c.automatic ? 0 : 1;
        g_Context.SenderCnx[11].Protocol = c.senderSctp ? nv::kProtocolSctp : nv::kProtocolTcp;
        g_RuntimeStatistics.Cnx[11].SctpStarted = c.sctpStarted;
        g_RuntimeStatistics.Cnx[11].Running = c.running;
        g_CnxThreadRunning = c.starter;
        EXPECT_EQ(IsSCTPFreeOnSender(), c.expected) << c.name;
    }

    SetUp();
    g_Context.ReceiverCnx[15].Protocol = nv::kProtocolSctp;
    // In these cases the receiver takes SCTP only when its page reports receiving and some
    // receiver row uses SCTP.
    EXPECT_TRUE(IsSCTPFreeOnReceiver());  // not receiving
    pages_.receiving = true;
    EXPECT_FALSE(IsSCTPFreeOnReceiver());
    g_Context.ReceiverCnx[15].Protocol = nv::kProtocolUdp;
    EXPECT_TRUE(IsSCTPFreeOnReceiver());
}

TEST_F(ReadinessTest, AnyReceiverReady) {
    // After SetUp no receiver row has an address or edit text, so none is ready.
    EXPECT_FALSE(IsAnyReceiverCnxReady());
    ReadyReceiver(14);
    EXPECT_TRUE(IsAnyReceiverCnxReady());
    // Disabling the mode on the page removes the only ready row.
    pages_.modeChoice[14] = nv::kModeDisable;
    EXPECT_FALSE(IsAnyReceiverCnxReady());
}

}  // namespace
