/*
 * Encodes and decodes the PDUs of connection-oriented DCE/RPC. Writer builds a PDU little-endian
 * from its first byte and patches the fragment length at the end. Reader walks a received PDU in
 * the byte order its header declares, turning any overrun into a failure mark. ReadHeader checks
 * the common header first; the Decode functions then read the body that BodyOf leaves once the
 * authentication trailer is cut off. Fragment splits a long stub into request or response
 * fragments.
 */
#include "platform/rpc/pdu.h"

#include <cstring>

#include "platform/rpc/rpc_status.h"

#include <algorithm>
#include <cstdio>

namespace nv::rpc {
namespace {

// Little-endian writer with alignment relative to the start of the PDU.
class Writer {
public:
    void U8(uint8_t v) { buf_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    // Alignment counts from the first byte of the PDU, since buf_ starts with the header.
    void Align(std::size_t n) {
        while (buf_.size() % n) buf_.push_back(0);
    }
    void Syntax(const SyntaxId& s) {
        Bytes(s.uuid.bytes);
        U16(s.major);
        U16(s.minor);
    }
    // Bytes 4 to 7 are the data representation that ReadHeader copies into drep; the length fields
    // are patched later.
    void Header(PduType type, uint8_t flags, uint32_t callId) {
        U8(5);
        U8(0);
        U8(static_cast<uint8_t>(type));
        U8(flags);
        U8(0x10);
        U8(0);
        U8(0);
        U8(0);
        U16(0);  // frag_length, set by Finish
        U16(0);  // auth_length
        U32(callId);
    }
    std::vector<uint8_t> Finish() {
        // The fragment length goes into bytes 8 and 9, low byte first, once the whole PDU is
        // written.
        buf_[8] = static_cast<uint8_t>(buf_.size());
        buf_[9] = static_cast<uint8_t>(buf_.size() >> 8);
        return std::move(buf_);
    }

private:
    std::vector<uint8_t> buf_;
};

// Bounded reader in the byte order of the sender. Every read past the end
// sets the failure mark and yields zero.
class Reader {
public:
    // The decoders pass a span from the PDU's first byte and pos kHeaderSize, so positions and
    // alignment count from the PDU start.
    Reader(std::span<const uint8_t> b, bool little, std::size_t pos) : b_(b), little_(little), pos_(pos) {}
    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return b_[pos_++];
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = little_ ? static_cast<uint16_t>(b_[pos_] | b_[pos_ + 1] << 8)
                             : static_cast<uint16_t>(b_[pos_] << 8 | b_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        // The two halves come in the sender's order: when little-endian, the first one is the low
        // half.
        uint32_t a = U16(), c = U16();
        return little_ ? (a | c << 16) : (a << 16 | c);
    }
    void Skip(std::size_t n) {
        if (Need(n)) pos_ += n;
    }
    void Align(std::size_t n) {
        // Rounds pos up to a multiple of n, so 22 with n 4 gives 24; padding past the end fails
        // without moving.
        std::size_t p = (pos_ + n - 1) / n * n;
        if (p > b_.size()) {
            ok_ = false;
            return;
        }
        pos_ = p;
    }
    SyntaxId Syntax() {
        SyntaxId s;
        // A syntax shorter than 20 bytes returns a default SyntaxId and sets the failure mark.
        if (!Need(20)) return s;
        // UUID fields follow the sender's byte order; keep them in our wire order.
        uint32_t d1 = U32();
        uint16_t d2 = U16(), d3 = U16();
        // The three leading fields are stored little-endian whatever the sender's order, matching
        // the layout Uuid::Parse produces.
        s.uuid.bytes = {static_cast<uint8_t>(d1),       static_cast<uint8_t>(d1 >> 8),
                        static_cast<uint8_t>(d1 >> 16), static_cast<uint8_t>(d1 >> 24),
                        static_cast<uint8_t>(d2),       static_cast<uint8_t>(d2 >> 8),
                        static_cast<uint8_t>(d3),       static_cast<uint8_t>(d3 >> 8)};
        for (int i = 8; i < 16; ++i) s.uuid.bytes[i] = U8();
        s.major = U16();
        s.minor = U16();
        return s;
    }

private:
    bool Need(std::size_t n) {
        if (!ok_ || b_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    std::span<const uint8_t> b_;
    bool little_;
    std::size_t pos_;
    bool ok_ = true;
};

// The part of a PDU before its authentication trailer.
std::span<const uint8_t> BodyOf(std::span<const uint8_t> pdu, const Header& h) {
    // The end is the smaller of fragLength and the bytes at hand; below a header it yields an
    // empty body.
    std::size_t end = std::min<std::size_t>(h.fragLength, pdu.size());
    if (end < kHeaderSize) return pdu.first(0);
    if (h.authLength) {
        // The trailer is 8 bytes followed by authLength bytes of credentials; the third of those 8
        // bytes holds the pad length.
        std::size_t trailer = std::size_t{h.authLength} + 8;
        if (end < kHeaderSize + trailer) return pdu.first(kHeaderSize);
        // Example: fragLength 120 and authLength 16 make a 24-byte trailer, end 96 and the pad
        // length at byte 98; a pad of 4 leaves end 92, and a pad larger than the body leaves only
        // the header.
        end -= trailer;
        uint8_t padLength = pdu[end + 2];
        end = padLength <= end - kHeaderSize ? end - padLength : kHeaderSize;
    }
    return pdu.first(end);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Uuid> Uuid::Parse(std::string_view t) {
    // Only the 36-character form with dashes at 8, 13, 18 and 23 is taken, so each hex pair read
    // below lies within t.
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
    std::array<uint8_t, 16> canon{};  // in text order
    std::size_t k = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == '-') {
            ++i;
            continue;
        }
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        canon[k++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    Uuid u;
    // time_low, time_mid and time_hi_and_version travel little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Example: text 00112233-4455-6677-8899-aabbccddeeff gives bytes 33 22 11 00 55 44 77 66 88 99
    // aa bb cc dd ee ff.
    for (int i = 0; i < 16; ++i) u.bytes[i] = canon[order[i]];
    return u;
}

std::string Uuid::ToString() const {
    // The same order undoes Parse, so ToString of a parsed UUID gives its text in lower case.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        std::snprintf(hex, sizeof hex, "%02x", bytes[order[i]]);
        s += hex;
    }
    return s;
}

const SyntaxId& NdrSyntax() {
    // Built once, on the first call, and shared by every caller.
    static const SyntaxId ndr{*Uuid::Parse("8a885d04-1ceb-11c9-9fe8-08002b104860"), 2, 0};
    return ndr;
}

HeaderError ReadHeader(std::span<const uint8_t> b, uint16_t maxFrag, Header& h) {
    if (b.size() < kHeaderSize) return HeaderError::Short;
    h.rpcVers = b[0];
    h.rpcVersMinor = b[1];
    h.type = static_cast<PduType>(b[2]);
    h.flags = b[3];
    std::copy(b.begin() + 4, b.begin() + 8, h.drep.begin());
    // Only the length fields and the call id depend on byte order, so they go through a Reader
    // that starts at byte 8 of the header.
    Reader r(b.first(kHeaderSize), h.LittleEndian(), 8);
    h.fragLength = r.U16();
    h.authLength = r.U16();
    h.callId = r.U32();
    // All fields are read before any check, so h is filled even when an error is returned.
    if (h.rpcVers != 5 || h.rpcVersMinor != 0) return HeaderError::Version;
    if (h.fragLength < kHeaderSize || std::size_t{h.authLength} + kHeaderSize > h.fragLength)
        return HeaderError::Length;
    // A maxFrag of 0 means no limit on the fragment length.
    if (maxFrag && h.fragLength > maxFrag) return HeaderError::TooLong;
    return HeaderError::None;
}

std::vector<uint8_t> EncodeBind(PduType type, uint32_t callId, const BindBody& body) {
    Writer w;
    w.Header(type, PFC_FIRST_FRAG | PFC_LAST_FRAG, callId);
    w.U16(body.maxXmitFrag);
    w.U16(body.maxRecvFrag);
    w.U32(body.assocGroupId);
    // The context count takes one byte, followed by three reserved bytes.
    w.U8(static_cast<uint8_t>(body.contexts.size()));
    w.U8(0);
    w.U16(0);
    for (const auto& c : body.contexts) {
        w.U16(c.contextId);
        w.U8(static_cast<uint8_t>(c.transferSyntaxes.size()));
        w.U8(0);
        w.Syntax(c.abstractSyntax);
        for (const auto& t : c.transferSyntaxes) w.Syntax(t);
    }
    return w.Finish();
}

std::vector<uint8_t> EncodeBindAck(PduType type, uint32_t callId, const BindAckBody& body) {
    Writer w;
    w.Header(type, PFC_FIRST_FRAG | PFC_LAST_FRAG, callId);
    w.U16(body.maxXmitFrag);
    w.U16(body.maxRecvFrag);
    w.U32(body.assocGroupId);
    if (body.secondaryAddress.empty()) {
        w.U16(0);
    } else {
        // The length counts the closing NUL: "4000" is written as length 5, then four bytes and a
        // zero.
        w.U16(static_cast<uint16_t>(body.secondaryAddress.size() + 1));
        w.Bytes(
            {reinterpret_cast<const uint8_t*>(body.secondaryAddress.data()), body.secondaryAddress.size()});
        w.U8(0);
    }
    // Pads so that the result list starts on a 4-byte boundary of the PDU, as the Align in
    // DecodeBindAck expects.
    w.Align(4);
    w.U8(static_cast<uint8_t>(body.results.size()));
    w.U8(0);
    w.U16(0);
    for (const auto& r : body.results) {
        w.U16(r.result);
        w.U16(r.reason);
        w.Syntax(r.transferSyntax);
    }
    return w.Finish();
}

std::vector<uint8_t> EncodeBindNak(uint32_t callId, const BindNakBody& body) {
    Writer w;
    w.Header(PduType::BindNak, PFC_FIRST_FRAG | PFC_LAST_FRAG, callId);
    w.U16(body.reason);
    // Supported protocol versions: one, 5.0.
    w.U8(1);
    w.U8(5);
    w.U8(0);
    return w.Finish();
}

std::vector<uint8_t> EncodeRequestFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                           uint16_t contextId, uint16_t opnum,
                                           std::span<const uint8_t> stub) {
    Writer w;
    w.Header(PduType::Request, flags, callId);
    // allocHint is the number of stub bytes still to come, this fragment's included.
    w.U32(allocHint);
    w.U16(contextId);
    w.U16(opnum);
    w.Bytes(stub);
    return w.Finish();
}

std::vector<uint8_t> EncodeResponseFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                            uint16_t contextId, std::span<const uint8_t> stub) {
    Writer w;
    w.Header(PduType::Response, flags, callId);
    w.U32(allocHint);
    w.U16(contextId);
    w.U8(0);  // cancel_count
    w.U8(0);
    w.Bytes(stub);
    return w.Finish();
}

std::vector<uint8_t> EncodeFault(uint32_t callId, uint8_t flags, uint16_t contextId, uint32_t status) {
    Writer w;
    w.Header(PduType::Fault, flags, callId);
    w.U32(0);  // alloc_hint
    w.U16(contextId);
    w.U8(0);  // cancel_count
    w.U8(0);
    // The status follows cancel_count and a reserved byte; DecodeFault reads it back from the same
    // place.
    w.U32(status);
    w.U32(0);  // reserved
    return w.Finish();
}

namespace {

template <typename Encode>
std::vector<std::vector<uint8_t>> Fragment(std::span<const uint8_t> stub, uint16_t maxFrag,
                                           std::size_t headerSize, Encode encode) {
    std::vector<std::vector<uint8_t>> out;
    // Stub bytes per fragment, kept a multiple of 8 so that every fragment's
    // stub data begins on an 8-byte boundary of the whole stub.
    std::size_t room = std::max<std::size_t>(maxFrag, kMinFragmentSize) - headerSize;
    // Example: if maxFrag minus headerSize is 5820, room drops to 5816, and a 12000-byte stub goes
    // out as 5816, 5816 and 368 bytes with alloc hints 12000, 6184 and 368.
    room -= room % 8;
    std::size_t pos = 0;
    // The do-while emits one fragment even for an empty stub, carrying both PFC_FIRST_FRAG and
    // PFC_LAST_FRAG.
    do {
        std::size_t n = std::min(room, stub.size() - pos);
        uint8_t flags = 0;
        if (pos == 0) flags |= PFC_FIRST_FRAG;
        if (pos + n == stub.size()) flags |= PFC_LAST_FRAG;
        out.push_back(encode(flags, static_cast<uint32_t>(stub.size() - pos), stub.subspan(pos, n)));
        pos += n;
    } while (pos < stub.size());
    return out;
}

}  // namespace

std::vector<std::vector<uint8_t>> EncodeRequest(uint32_t callId, uint16_t contextId, uint16_t opnum,
                                                std::span<const uint8_t> stub, uint16_t maxFrag) {
    return Fragment(stub, maxFrag, kRequestHeaderSize,
                    [&](uint8_t flags, uint32_t hint, std::span<const uint8_t> s) {
                        return EncodeRequestFragment(callId, flags, hint, contextId, opnum, s);
                    });
}

std::vector<std::vector<uint8_t>> EncodeResponse(uint32_t callId, uint16_t contextId,
                                                 std::span<const uint8_t> stub, uint16_t maxFrag) {
    return Fragment(stub, maxFrag, kResponseHeaderSize,
                    [&](uint8_t flags, uint32_t hint, std::span<const uint8_t> s) {
                        return EncodeResponseFragment(callId, flags, hint, contextId, s);
                    });
}

bool DecodeBind(std::span<const uint8_t> pdu, const Header& h, BindBody& out) {
    Reader r(BodyOf(pdu, h), h.LittleEndian(), kHeaderSize);
    out.maxXmitFrag = r.U16();
    out.maxRecvFrag = r.U16();
    out.assocGroupId = r.U32();
    // n counts the presentation contexts; each one holds nt transfer syntaxes after its abstract
    // syntax.
    uint8_t n = r.U8();
    r.Skip(3);
    out.contexts.clear();
    // The loops stop at the first failure, so a count larger than the data cannot run past the
    // body.
    for (int i = 0; i < n && r.ok(); ++i) {
        ContextElement c;
        c.contextId = r.U16();
        uint8_t nt = r.U8();
        r.Skip(1);
        c.abstractSyntax = r.Syntax();
        for (int k = 0; k < nt && r.ok(); ++k) c.transferSyntaxes.push_back(r.Syntax());
        out.contexts.push_back(std::move(c));
    }
    return r.ok();
}

bool DecodeBindAck(std::span<const uint8_t> pdu, const Header& h, BindAckBody& out) {
    auto body = BodyOf(pdu, h);
    Reader r(body, h.LittleEndian(), kHeaderSize);
    out.maxXmitFrag = r.U16();
    out.maxRecvFrag = r.U16();
    out.assocGroupId = r.U32();
    uint16_t len = r.U16();
    std::size_t at = r.pos();
    // Skipping the address first proves that its len bytes are present before they are read as
    // text.
    r.Skip(len);
    if (!r.ok()) return false;
    const char* text = reinterpret_cast<const char*>(body.data() + at);
    // strnlen stops at the first NUL or after len bytes, so an address without its NUL still stays
    // within the body.
    out.secondaryAddress.assign(text, strnlen(text, len));
    r.Align(4);
    uint8_t n = r.U8();
    r.Skip(3);
    out.results.clear();
    for (int i = 0; i < n && r.ok(); ++i) {
        ContextResult c;
        c.result = r.U16();
        c.reason = r.U16();
        c.transferSyntax = r.Syntax();
        out.results.push_back(c);
    }
    return r.ok();
}

bool DecodeBindNak(std::span<const uint8_t> pdu, const Header& h, BindNakBody& out) {
    Reader r(BodyOf(pdu, h), h.LittleEndian(), kHeaderSize);
    out.reason = r.U16();
    return r.ok();
}

bool DecodeRequest(std::span<const uint8_t> pdu, const Header& h, RequestBody& out) {
    auto body = BodyOf(pdu, h);
    Reader r(body, h.LittleEndian(), kHeaderSize);
    out.allocHint = r.U32();
    out.contextId = r.U16();
    out.opnum = r.U16();
    // With PFC_OBJECT_UUID set, a 16-byte object UUID sits between the opnum and the stub and is
    // passed over.
    if (h.flags & PFC_OBJECT_UUID) r.Skip(16);
    if (!r.ok()) return false;
    // The stub is everything after the fixed fields, up to the authentication trailer.
    out.stub = body.subspan(r.pos());
    return true;
}

bool DecodeResponse(std::span<const uint8_t> pdu, const Header& h, ResponseBody& out) {
    auto body = BodyOf(pdu, h);
    Reader r(body, h.LittleEndian(), kHeaderSize);
    out.allocHint = r.U32();
    out.contextId = r.U16();
    // The byte after cancel_count is reserved and skipped; a body too short for these eight bytes
    // fails.
    out.cancelCount = r.U8();
    r.Skip(1);
    if (!r.ok()) return false;
    out.stub = body.subspan(r.pos());
    return true;
}

bool DecodeFault(std::span<const uint8_t> pdu, const Header& h, FaultBody& out) {
    Reader r(BodyOf(pdu, h), h.LittleEndian(), kHeaderSize);
    out.allocHint = r.U32();
    out.contextId = r.U16();
    out.cancelCount = r.U8();
    r.Skip(1);
    out.status = r.U32();
    return r.ok();
}

// Maps the NCA fault codes known here to RPC status values; any other status is passed through as
// its signed value.
int32_t StatusOfFault(uint32_t faultStatus) {
    switch (faultStatus) {
        case nca_s_op_rng_error:
            return RPC_S_PROCNUM_OUT_OF_RANGE;
        case nca_s_unk_if:
            return RPC_S_UNKNOWN_IF;
        case nca_s_proto_error:
            return RPC_S_PROTOCOL_ERROR;
        case nca_s_server_too_busy:
            return RPC_S_SERVER_TOO_BUSY;
        case nca_s_fault_ndr:
            return RPC_X_BAD_STUB_DATA;
        case nca_s_fault_unspec:
            // An unspecified fault becomes RPC_S_CALL_FAILED, which also makes Call drop the
            // connection.
            return RPC_S_CALL_FAILED;
        default:
            return static_cast<int32_t>(faultStatus);
    }
}

}  // namespace nv::rpc
