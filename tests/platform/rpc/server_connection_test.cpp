/*
 * Tests for a server-side RPC connection, driven only through Feed, with the bytes it writes back
 * split into PDUs and decoded by the protocol's own readers. Fixture builds one interface whose
 * handler records each call and answers with a known stub, plus a call limiter and a connection
 * holding a secondary address and association group. Nearly every test must bind first, because
 * requests name a presentation context that only a bind or alter-context creates. The tests cover
 * per-context bind results, fault statuses, fragment reassembly and splitting, orphaned calls, the
 * busy limit, refused data representations, and which bad inputs close the connection.
 */
#include "platform/rpc/server_connection.h"

#include <gtest/gtest.h>

#include "platform/rpc/rpc_status.h"

using namespace nv::rpc;

namespace {

// kIface is the only interface the fixture serves; kOther and kNdr64 appear only as syntaxes the
// connection refuses.
const SyntaxId kIface{*Uuid::Parse("faf75407-b78b-4acc-9f37-8a271a9b790e"), 1, 0};
const SyntaxId kOther{*Uuid::Parse("12345778-1234-abcd-ef00-0123456789ac"), 1, 0};
const SyntaxId kNdr64{*Uuid::Parse("71710533-beba-4937-8319-b5dbef9ccc36"), 1, 0};

// A server with one interface of three procedures; procedure n answers the
// request stub followed by n.
struct Fixture {
    // The 3 is the procedure count, so opnums 0 to 2 run and 3 is out of range. The handler copies
    // each call into calls and answers with the stub plus the opnum, so stub {7} on opnum 1
    // answers {7, 1}.
    ServerInterface iface{kIface, 3, [this](uint16_t op, std::span<const uint8_t> stub) {
                              calls.emplace_back(op, std::vector<uint8_t>(stub.begin(), stub.end()));
                              CallOutcome r;
                              r.stub.assign(stub.begin(), stub.end());
                              r.stub.push_back(static_cast<uint8_t>(op));
                              return r;
                          }};
    // Twenty calls may run at once; BusyServerRefusesTheCall takes all twenty through this object.
    CallLimiter limiter{20};
    // "1003" and 0x1000 come back in a BindAck as the secondary address and association group id.
    ServerConnection conn{iface, "1003", limiter, 0x1000};
    // Declared after iface and conn, but the lambda touches it only when a request runs, which is
    // after construction.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> calls;

    // Feeds the bytes; returns the PDUs written back.
    std::vector<std::vector<uint8_t>> Feed(const std::vector<uint8_t>& bytes, bool* keep = nullptr) {
        std::vector<uint8_t> out;
        // A false return means the connection is to be closed; replies are appended to out even
        // then.
        bool k = conn.Feed(bytes, out);
        if (keep) *keep = k;
        std::vector<std::vector<uint8_t>> pdus;
        std::size_t pos = 0;
        // Assumes out holds only whole PDUs: each header's fragLength tells where the next PDU
        // starts.
        while (pos < out.size()) {
            Header h;
            EXPECT_EQ(ReadHeader(std::span<const uint8_t>(out).subspan(pos), 0, h), HeaderError::None);
            pdus.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(pos),
                              out.begin() + static_cast<std::ptrdiff_t>(pos + h.fragLength));
            pos += h.fragLength;
        }
        return pdus;
    }
    // Sends the contexts as a bind with call id 1 and expects exactly one reply: a BindAck for
    // Bind, an AlterContextResp for AlterContext.
    BindAckBody Bind(std::vector<ContextElement> contexts, PduType type = PduType::Bind) {
        BindBody b;
        b.contexts = std::move(contexts);
        auto out = Feed(EncodeBind(type, 1, b));
        EXPECT_EQ(out.size(), 1u);
        BindAckBody ack;
        // With no reply, an empty ack is returned, so callers fail on their own checks rather than
        // reading out[0].
        if (out.empty()) return ack;
        Header h;
        EXPECT_EQ(ReadHeader(out[0], 0, h), HeaderError::None);
        EXPECT_EQ(h.type, type == PduType::Bind ? PduType::BindAck : PduType::AlterContextResp);
        EXPECT_TRUE(DecodeBindAck(out[0], h, ack));
        return ack;
    }
};

uint32_t FaultStatus(const std::vector<uint8_t>& pdu) {
    Header h;
    EXPECT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    EXPECT_EQ(h.type, PduType::Fault);
    FaultBody f;
    EXPECT_TRUE(DecodeFault(pdu, h, f));
    return f.status;
}

std::vector<uint8_t> ResponseStub(const std::vector<uint8_t>& pdu) {
    Header h;
    EXPECT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    EXPECT_EQ(h.type, PduType::Response);
    ResponseBody r;
    EXPECT_TRUE(DecodeResponse(pdu, h, r));
    return {r.stub.begin(), r.stub.end()};
}

}  // namespace

// Context 2 lists kNdr64 first, yet the ack picks NdrSyntax, so the first syntax the server speaks
// wins, not the first offered.
TEST(RpcServerConnection, BindResultsPerContext) {
    Fixture f;
    auto ack = f.Bind({{0, kOther, {NdrSyntax()}},  // unknown interface
                       {1, kIface, {kNdr64}},       // only a transfer syntax we do not speak
                       {2, kIface, {kNdr64, NdrSyntax()}}});
    EXPECT_EQ(ack.secondaryAddress, "1003");
    EXPECT_EQ(ack.assocGroupId, 0x1000u);
    ASSERT_EQ(ack.results.size(), 3u);
    EXPECT_EQ(ack.results[0].result, kResultProviderRejection);
    EXPECT_EQ(ack.results[0].reason, kReasonAbstractSyntaxNotSupported);
    EXPECT_EQ(ack.results[0].transferSyntax, SyntaxId{});
    EXPECT_EQ(ack.results[1].result, kResultProviderRejection);
    EXPECT_EQ(ack.results[1].reason, kReasonTransferSyntaxesNotSupported);
    EXPECT_EQ(ack.results[2].result, kResultAcceptance);
    EXPECT_EQ(ack.results[2].transferSyntax, NdrSyntax());

    // Calls on a refused context fail; on the accepted one they run.
    auto refused = f.Feed(EncodeRequestFragment(2, 3, 0, 0, 1, {}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(FaultStatus(refused[0]), nca_s_unk_if);
    auto ok = f.Feed(EncodeRequestFragment(3, 3, 0, 2, 1, std::vector<uint8_t>{7}));
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ResponseStub(ok[0]), (std::vector<uint8_t>{7, 1}));
}

TEST(RpcServerConnection, AlterContextAddsAContext) {
    Fixture f;
    // This bind accepts nothing, so the alter context below is what makes context 5 usable.
    f.Bind({{0, kOther, {NdrSyntax()}}});
    auto resp = f.Bind({{5, kIface, {NdrSyntax()}}}, PduType::AlterContext);
    ASSERT_EQ(resp.results.size(), 1u);
    EXPECT_EQ(resp.results[0].result, kResultAcceptance);
    EXPECT_EQ(resp.secondaryAddress, "");
    auto out = f.Feed(EncodeRequestFragment(2, 3, 0, 5, 0, {}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ResponseStub(out[0]), (std::vector<uint8_t>{0}));
}

TEST(RpcServerConnection, OpnumOutOfRangeGetsTheFaultAndDoesNotRun) {
    Fixture f;
    f.Bind({{0, kIface, {NdrSyntax()}}});
    auto out = f.Feed(EncodeRequestFragment(2, 3, 0, 0, 3, {}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(FaultStatus(out[0]), nca_s_op_rng_error);
    // Byte 3 of the header holds the flags, and the did-not-execute bit must be set there.
    EXPECT_EQ(out[0][3] & PFC_DID_NOT_EXECUTE, PFC_DID_NOT_EXECUTE);
    EXPECT_TRUE(f.calls.empty());
}

TEST(RpcServerConnection, FragmentsAreReassembledEvenWhenBytesTrickleIn) {
    Fixture f;
    f.Bind({{0, kIface, {NdrSyntax()}}});
    // Byte i holds i mod 256, so an 8000-byte stub reassembled in the wrong order or with bytes
    // missing would not compare equal.
    std::vector<uint8_t> stub(8000);
    for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> wire;
    for (const auto& frag : EncodeRequest(7, 0, 2, stub, kMinFragmentSize))
        wire.insert(wire.end(), frag.begin(), frag.end());
    std::vector<std::vector<uint8_t>> out;
    // Feeding one byte at a time makes the connection buffer partial headers and partial fragments
    // across calls.
    for (uint8_t b : wire) {
        auto o = f.Feed({b});
        out.insert(out.end(), o.begin(), o.end());
    }
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].first, 2);
    EXPECT_EQ(f.calls[0].second, stub);
    // The answer (8001 bytes) comes back in fragments no larger than agreed.
    ASSERT_GT(out.size(), 1u);
    std::vector<uint8_t> joined;
    for (const auto& p : out) {
        EXPECT_LE(p.size(), kMaxFragmentSize);
        auto s = ResponseStub(p);
        joined.insert(joined.end(), s.begin(), s.end());
    }
    stub.push_back(2);
    EXPECT_EQ(joined, stub);
}

TEST(RpcServerConnection, OrphanedCallIsDropped) {
    Fixture f;
    f.Bind({{0, kIface, {NdrSyntax()}}});
    EXPECT_TRUE(
        f.Feed(EncodeRequestFragment(2, PFC_FIRST_FRAG, 8, 0, 1, std::vector<uint8_t>(4, 1))).empty());
    // An Orphaned PDU is made from a request fragment: byte 2 takes the type, the body is cut to a
    // 16-byte header, and byte 8 sets the fragment length to 16.
    std::vector<uint8_t> orphaned = EncodeRequestFragment(2, PFC_LAST_FRAG, 0, 0, 0, {});
    orphaned[2] = static_cast<uint8_t>(PduType::Orphaned);
    orphaned.resize(16);
    orphaned[8] = 16;
    bool keep = false;
    EXPECT_TRUE(f.Feed(orphaned, &keep).empty());
    EXPECT_TRUE(keep);
    // The next call starts afresh.
    auto out = f.Feed(EncodeRequestFragment(3, 3, 0, 0, 1, std::vector<uint8_t>{9}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ResponseStub(out[0]), (std::vector<uint8_t>{9, 1}));
    // One call in all: the partial call 2 was dropped, not run, and call 3 ran on its own.
    EXPECT_EQ(f.calls.size(), 1u);
}

TEST(RpcServerConnection, BadInputClosesTheConnection) {
    BindBody bind;
    bind.contexts.push_back({0, kIface, {NdrSyntax()}});
    const auto goodBind = EncodeBind(PduType::Bind, 1, bind);
    struct Case {
        const char* name;
        bool bindFirst;
        std::vector<uint8_t> bytes;
        int replies;  // PDUs sent back before closing
    };
    std::vector<uint8_t> versionBind = goodBind;
    versionBind[0] = 4;
    // A 6000-byte stub in one fragment is larger than the receive fragment size agreed at bind.
    std::vector<uint8_t> tooLong = EncodeRequestFragment(2, 3, 0, 0, 0, std::vector<uint8_t>(6000));
    std::vector<uint8_t> noContexts = EncodeBind(PduType::Bind, 1, BindBody{});
    std::vector<uint8_t> lying = goodBind;
    // Byte 24 of this bind holds its context count.
    lying[24] = 9;  // nine contexts announced, one present
    std::vector<uint8_t> serverPdu = EncodeFault(1, 3, 0, 1);
    // Only faulty binds get a reply, one BindNak; every other case closes with nothing written.
    const std::vector<Case> cases{
        {"request before bind", false, EncodeRequestFragment(2, 3, 0, 0, 0, {}), 0},
        {"wrong protocol version", false, versionBind, 1},
        {"fragment over max_recv_frag", true, tooLong, 0},
        {"bind without contexts", false, noContexts, 1},
        {"bind announcing more than it holds", false, lying, 1},
        {"second bind", true, goodBind, 1},
        {"a PDU only servers send", true, serverPdu, 0},
        {"middle fragment without a first", true, EncodeRequestFragment(2, 0, 0, 0, 0, {}), 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh fixture, so no connection state carries from one case to the
        // next.
        Fixture f;
        if (c.bindFirst) f.Bind({{0, kIface, {NdrSyntax()}}});
        bool keep = true;
        auto out = f.Feed(c.bytes, &keep);
        EXPECT_FALSE(keep) << c.name;
        EXPECT_EQ(static_cast<int>(out.size()), c.replies) << c.name;
        if (!out.empty()) {
            EXPECT_EQ(out[0][2], static_cast<uint8_t>(PduType::BindNak)) << c.name;
        }
        EXPECT_TRUE(f.calls.empty()) << c.name;
    }
}

TEST(RpcServerConnection, BusyServerRefusesTheCall) {
    Fixture f;
    f.Bind({{0, kIface, {NdrSyntax()}}});
    CallLimiter& l = f.limiter;
    std::vector<int> held;
    while (l.TryEnter()) held.push_back(0);
    EXPECT_EQ(held.size(), 20u);
    auto out = f.Feed(EncodeRequestFragment(2, 3, 0, 0, 0, {}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(FaultStatus(out[0]), nca_s_server_too_busy);
    // Freeing one slot lets the next call run.
    l.Leave();
    out = f.Feed(EncodeRequestFragment(3, 3, 0, 0, 0, {}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][2], static_cast<uint8_t>(PduType::Response));
}

TEST(RpcServerConnection, DataRepresentationsOtherThanOursAreRefused) {
    Fixture f;
    f.Bind({{0, kIface, {NdrSyntax()}}});
    struct Case {
        const char* name;
        uint8_t drep0, drep1;
    };
    const Case cases[] = {{"EBCDIC characters", 0x11, 0}, {"VAX floats", 0x10, 1}};
    uint32_t callId = 2;
    for (const auto& c : cases) {
        // Bytes 4 and 5 of the header hold the data representation; each form is refused with
        // nca_s_fault_ndr before the handler runs.
        auto req = EncodeRequestFragment(callId++, 3, 0, 0, 0, std::vector<uint8_t>{1});
        req[4] = c.drep0;
        req[5] = c.drep1;
        auto out = f.Feed(req);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(FaultStatus(out[0]), nca_s_fault_ndr) << c.name;
    }
    EXPECT_TRUE(f.calls.empty());
}
