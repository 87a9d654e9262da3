/*
 * Tests the RPC PDU codec: UUID text to wire order and back, the exact bytes of bind and bind-ack,
 * the status a fault carries, header checks, splitting a long request stub into fragments, and
 * refusing truncated bodies. Each encode test first reads the header back with ReadHeader and then
 * gives those bytes and that header to the matching Decode function. The decoders need the parsed
 * header, so ReadHeader always comes first. The expected byte vectors pin the wire format, so a
 * change to the encoders shows up here as a byte mismatch.
 */
#include "platform/rpc/pdu.h"

#include <gtest/gtest.h>

#include "platform/rpc/rpc_status.h"

using namespace nv::rpc;

namespace {

// The same interface as in the client-server tests; its UUID appears in the bind bytes below in
// wire order, starting 07 54 f7 fa.
const SyntaxId kIface{*Uuid::Parse("faf75407-b78b-4acc-9f37-8a271a9b790e"), 1, 0};

}  // namespace

TEST(RpcUuid, ParsesIntoWireOrderAndFormatsBack) {
    auto u = Uuid::Parse("8a885d04-1ceb-11c9-9fe8-08002b104860");
    ASSERT_TRUE(u);
    // The first three groups are stored byte-reversed (8a885d04 becomes 04 5d 88 8a, 1ceb becomes
    // eb 1c, 11c9 becomes c9 11); the last two groups are kept as written.
    const std::array<uint8_t, 16> wire{0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11,
                                       0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60};
    EXPECT_EQ(u->bytes, wire);
    EXPECT_EQ(u->ToString(), "8a885d04-1ceb-11c9-9fe8-08002b104860");
    // Refused inputs: an empty string, one hex digit short, a letter in place of a dash, and a
    // non-hex digit at the end.
    for (const char* bad : {"", "8a885d04-1ceb-11c9-9fe8-08002b10486", "8a885d04x1ceb-11c9-9fe8-08002b104860",
                            "8a885d04-1ceb-11c9-9fe8-08002b10486g"})
        EXPECT_FALSE(Uuid::Parse(bad)) << bad;
}

TEST(RpcPdu, BindHasTheKnownBytes) {
    BindBody b;
    // One presentation context with id 0 that offers kIface with the single transfer syntax NDR.
    b.contexts.push_back({0, kIface, {NdrSyntax()}});
    const std::vector<uint8_t> expected{
        0x05, 0x00, 0x0b, 0x03, 0x10, 0x00, 0x00, 0x00,
        0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // header
        0xd0, 0x16, 0xd0, 0x16, 0x00, 0x00, 0x00, 0x00,  // 5840, 5840, group 0
        0x01, 0x00, 0x00, 0x00,                          // one context
        0x00, 0x00, 0x01, 0x00,                          // id 0, one syntax
        0x07, 0x54, 0xf7, 0xfa, 0x8b, 0xb7, 0xcc, 0x4a,
        0x9f, 0x37, 0x8a, 0x27, 0x1a, 0x9b, 0x79, 0x0e,  // interface
        0x01, 0x00, 0x00, 0x00,                          // v1.0
        0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11,
        0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60,  // NDR
        0x02, 0x00, 0x00, 0x00};                         // v2.0
    // The call id is passed apart from the body and lands in the last four header bytes as 01 00
    // 00 00.
    auto pdu = EncodeBind(PduType::Bind, 1, b);
    EXPECT_EQ(pdu, expected);

    Header h;
    ASSERT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    BindBody back;
    // The decoded body must give back the interface and syntax that were encoded.
    ASSERT_TRUE(DecodeBind(pdu, h, back));
    ASSERT_EQ(back.contexts.size(), 1u);
    EXPECT_EQ(back.contexts[0].abstractSyntax, kIface);
    EXPECT_EQ(back.contexts[0].transferSyntaxes.at(0), NdrSyntax());
}

TEST(RpcPdu, BindAckHasTheKnownBytes) {
    BindAckBody a;
    a.assocGroupId = 0x1000;
    // The secondary address is encoded with a length of 5, which counts a trailing zero byte: 24
    // bytes of header and fixed fields, plus 2 for the length and 5 for the text, gives 31, so one
    // pad byte follows. The total is 32 + 4 + 4 + 20 = 60, which is 0x3c.
    a.secondaryAddress = "1003";
    ContextResult r;
    // Only the transfer syntax is set; the rest of the result encodes as the zero acceptance word.
    r.transferSyntax = NdrSyntax();
    a.results.push_back(r);
    const std::vector<uint8_t> expected{0x05, 0x00, 0x0c, 0x03, 0x10, 0x00, 0x00, 0x00, 0x3c, 0x00,
                                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00,              // header
                                        0xd0, 0x16, 0xd0, 0x16, 0x00, 0x10, 0x00, 0x00,  // frags, group
                                        0x05, 0x00, '1',  '0',  '0',  '3',  0x00,        // "1003"
                                        0x00,                                            // pad to 4
                                        0x01, 0x00, 0x00, 0x00,                          // one result
                                        0x00, 0x00, 0x00, 0x00,                          // acceptance
                                        0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11, 0x9f, 0xe8,
                                        0x08, 0x00, 0x2b, 0x10, 0x48, 0x60, 0x02, 0x00, 0x00, 0x00};
    auto pdu = EncodeBindAck(PduType::BindAck, 1, a);
    EXPECT_EQ(pdu, expected);

    Header h;
    ASSERT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    BindAckBody back;
    ASSERT_TRUE(DecodeBindAck(pdu, h, back));
    EXPECT_EQ(back.secondaryAddress, "1003");
    EXPECT_EQ(back.assocGroupId, 0x1000u);
    ASSERT_EQ(back.results.size(), 1u);
    EXPECT_EQ(back.results[0].transferSyntax, NdrSyntax());
}

TEST(RpcPdu, FaultCarriesItsStatus) {
    // Call id 9, the first, last and did-not-execute flags, context id 0, and the status for an
    // out-of-range procedure number.
    auto pdu = EncodeFault(9, PFC_FIRST_FRAG | PFC_LAST_FRAG | PFC_DID_NOT_EXECUTE, 0, nca_s_op_rng_error);
    // 32 bytes: the 16-byte header and a body that holds the status at offsets 24 to 27.
    ASSERT_EQ(pdu.size(), 32u);
    EXPECT_EQ(pdu[2], 3);
    EXPECT_EQ(pdu[3], 0x23);
    const std::vector<uint8_t> status(pdu.begin() + 24, pdu.begin() + 28);
    // The status is written as its four little-endian bytes.
    EXPECT_EQ(status, (std::vector<uint8_t>{0x02, 0x00, 0x01, 0x1c}));
    Header h;
    ASSERT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    FaultBody f;
    ASSERT_TRUE(DecodeFault(pdu, h, f));
    // StatusOfFault turns the wire status into the status code that callers see.
    EXPECT_EQ(StatusOfFault(f.status), RPC_S_PROCNUM_OUT_OF_RANGE);
}

TEST(RpcPdu, HeaderChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t maxFrag;
        HeaderError want;
    };
    // Byte 8 holds the fragment length. A fragment length of 0x0f (15) falls below the 16-byte
    // header. An auth length of 0x10 with a fragment of 24 would need 32 bytes. A length of 0x2000
    // (8192) is over the maximum of 5840. A zero data-representation byte makes the length and the
    // call id read big-endian.
    const std::vector<Case> cases{
        {"short", {0x05, 0x00, 0x00, 0x03}, 0, HeaderError::Short},
        {"version 4",
         {0x04, 0x00, 0x00, 0x03, 0x10, 0, 0, 0, 0x18, 0, 0, 0, 1, 0, 0, 0},
         0,
         HeaderError::Version},
        {"minor 1",
         {0x05, 0x01, 0x00, 0x03, 0x10, 0, 0, 0, 0x18, 0, 0, 0, 1, 0, 0, 0},
         0,
         HeaderError::Version},
        {"frag below header",
         {0x05, 0x00, 0x00, 0x03, 0x10, 0, 0, 0, 0x0f, 0, 0, 0, 1, 0, 0, 0},
         0,
         HeaderError::Length},
        {"auth beyond frag",
         {0x05, 0x00, 0x00, 0x03, 0x10, 0, 0, 0, 0x18, 0, 0x10, 0, 1, 0, 0, 0},
         0,
         HeaderError::Length},
        {"over max",
         {0x05, 0x00, 0x00, 0x03, 0x10, 0, 0, 0, 0x00, 0x20, 0, 0, 1, 0, 0, 0},
         5840,
         HeaderError::TooLong},
        {"big-endian length",
         {0x05, 0x00, 0x00, 0x03, 0x00, 0, 0, 0, 0x00, 0x18, 0, 0, 0, 0, 0, 1},
         5840,
         HeaderError::None},
    };
    for (const auto& c : cases) {
        Header h;
        EXPECT_EQ(ReadHeader(c.bytes, c.maxFrag, h), c.want) << c.name;
    }
    Header h;
    // The big-endian case read again: 00 18 gives a fragment length of 24, and 00 00 00 01 gives
    // call id 1.
    ASSERT_EQ(ReadHeader(cases.back().bytes, 0, h), HeaderError::None);
    EXPECT_EQ(h.fragLength, 0x18);
    EXPECT_EQ(h.callId, 1u);
}

TEST(RpcPdu, LongStubIsSplitIntoFragmentsThatFit) {
    std::vector<uint8_t> stub(5000);
    for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7);
    // Call id 4, context 0, opnum 1, with fragments capped at kMinFragmentSize; the 5000-byte stub
    // needs four of them.
    auto frags = EncodeRequest(4, 0, 1, stub, kMinFragmentSize);
    ASSERT_EQ(frags.size(), 4u);
    std::vector<uint8_t> joined;
    for (std::size_t i = 0; i < frags.size(); ++i) {
        Header h;
        ASSERT_EQ(ReadHeader(frags[i], kMinFragmentSize, h), HeaderError::None);
        // Only the first fragment may carry the first flag, and only the last may carry the last
        // flag.
        EXPECT_EQ((h.flags & PFC_FIRST_FRAG) != 0, i == 0);
        EXPECT_EQ((h.flags & PFC_LAST_FRAG) != 0, i + 1 == frags.size());
        RequestBody r;
        ASSERT_TRUE(DecodeRequest(frags[i], h, r));
        EXPECT_EQ(r.opnum, 1);
        // allocHint counts the stub bytes from this fragment onward: 5000 in the first, then less
        // each time by the stub bytes already joined.
        EXPECT_EQ(r.allocHint, stub.size() - joined.size());
        joined.insert(joined.end(), r.stub.begin(), r.stub.end());
    }
    EXPECT_EQ(joined, stub);
    // An empty stub still makes one fragment, first and last.
    auto one = EncodeRequest(5, 0, 2, {}, kMinFragmentSize);
    ASSERT_EQ(one.size(), 1u);
    // With nothing to carry, the fragment is only the request header.
    EXPECT_EQ(one[0].size(), kRequestHeaderSize);
    EXPECT_EQ(one[0][3], PFC_FIRST_FRAG | PFC_LAST_FRAG);
}

TEST(RpcPdu, TruncatedBodiesAreRefused) {
    BindBody b;
    // Two transfer syntaxes lengthen the context, so the cuts below land inside it.
    b.contexts.push_back({0, kIface, {NdrSyntax(), NdrSyntax()}});
    auto pdu = EncodeBind(PduType::Bind, 1, b);
    Header h;
    ASSERT_EQ(ReadHeader(pdu, 0, h), HeaderError::None);
    // Claim the body is shorter than the contexts it announces.
    for (std::size_t cut : {std::size_t{20}, std::size_t{40}, pdu.size() - 1}) {
        // The span and fragLength are cut together so that the header agrees with the bytes: 20
        // ends inside the fixed fields after the header, 40 ends inside the context, and size - 1
        // drops only the last byte.
        Header t = h;
        t.fragLength = static_cast<uint16_t>(cut);
        BindBody out;
        EXPECT_FALSE(DecodeBind(std::span<const uint8_t>(pdu).first(cut), t, out)) << cut;
    }
}
