#pragma once
// Connection-oriented DCE/RPC 5.0 protocol data units: the 16-byte common
// header and the bodies of the PDU types this run time speaks. All multi-byte
// fields are written little-endian (data representation 0x10 0 0 0) and read in
// the byte order that the sender's data representation names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv::rpc {

enum class PduType : uint8_t {
    Request = 0,
    Response = 2,
    Fault = 3,
    Bind = 11,
    BindAck = 12,
    BindNak = 13,
    AlterContext = 14,
    AlterContextResp = 15,
    Shutdown = 17,
    CoCancel = 18,
    Orphaned = 19,
};

inline constexpr uint8_t PFC_FIRST_FRAG = 0x01;
inline constexpr uint8_t PFC_LAST_FRAG = 0x02;
inline constexpr uint8_t PFC_PENDING_CANCEL = 0x04;
inline constexpr uint8_t PFC_CONC_MPX = 0x10;
inline constexpr uint8_t PFC_DID_NOT_EXECUTE = 0x20;
inline constexpr uint8_t PFC_MAYBE = 0x40;
inline constexpr uint8_t PFC_OBJECT_UUID = 0x80;

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kRequestHeaderSize = 24;  // common header + alloc_hint, p_cont_id, opnum
inline constexpr std::size_t kResponseHeaderSize =
    24;  // common header + alloc_hint, p_cont_id, cancel_count, reserved
// Every implementation must accept fragments of this size.
inline constexpr uint16_t kMinFragmentSize = 1432;
// What this run time offers and accepts.
inline constexpr uint16_t kMaxFragmentSize = 5840;

// Results in a bind_ack / alter_context_resp result list.
inline constexpr uint16_t kResultAcceptance = 0;
inline constexpr uint16_t kResultUserRejection = 1;
inline constexpr uint16_t kResultProviderRejection = 2;
inline constexpr uint16_t kReasonNotSpecified = 0;
inline constexpr uint16_t kReasonAbstractSyntaxNotSupported = 1;
inline constexpr uint16_t kReasonTransferSyntaxesNotSupported = 2;
inline constexpr uint16_t kReasonLocalLimitExceeded = 3;

// bind_nak reasons.
inline constexpr uint16_t kNakReasonNotSpecified = 0;
inline constexpr uint16_t kNakLocalLimitExceeded = 2;
inline constexpr uint16_t kNakProtocolVersionNotSupported = 4;

// A UUID in its NDR (little-endian fields) wire order.
struct Uuid {
    std::array<uint8_t, 16> bytes{};
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; nullopt when malformed.
    static std::optional<Uuid> Parse(std::string_view text);
    std::string ToString() const;
    bool operator==(const Uuid&) const = default;
};

// An interface or transfer syntax: UUID and version.
struct SyntaxId {
    Uuid uuid;
    uint16_t major = 0;
    uint16_t minor = 0;
    bool operator==(const SyntaxId&) const = default;
};

// NDR version 2.0, the only transfer syntax this run time speaks.
const SyntaxId& NdrSyntax();

struct Header {
    uint8_t rpcVers = 5;
    uint8_t rpcVersMinor = 0;
    PduType type = PduType::Request;
    uint8_t flags = PFC_FIRST_FRAG | PFC_LAST_FRAG;
    std::array<uint8_t, 4> drep{0x10, 0, 0, 0};
    uint16_t fragLength = 0;
    uint16_t authLength = 0;
    uint32_t callId = 0;
    bool LittleEndian() const { return (drep[0] & 0xF0) == 0x10; }
};

// Reads the common header from the first 16 bytes. Checks the version (5.0),
// the lengths (frag_length at least 16, auth_length inside it) and, when
// maxFrag is non-zero, that frag_length does not exceed it.
enum class HeaderError { None, Short, Version, Length, TooLong };
HeaderError ReadHeader(std::span<const uint8_t> bytes, uint16_t maxFrag, Header& out);

struct ContextElement {
    uint16_t contextId = 0;
    SyntaxId abstractSyntax;
    std::vector<SyntaxId> transferSyntaxes;
};

// bind and alter_context.
struct BindBody {
    uint16_t maxXmitFrag = kMaxFragmentSize;
    uint16_t maxRecvFrag = kMaxFragmentSize;
    uint32_t assocGroupId = 0;
    std::vector<ContextElement> contexts;
};

struct ContextResult {
    uint16_t result = kResultAcceptance;
    uint16_t reason = kReasonNotSpecified;
    SyntaxId transferSyntax;  // all zero when refused
};

// bind_ack and alter_context_resp.
struct BindAckBody {
    uint16_t maxXmitFrag = kMaxFragmentSize;
    uint16_t maxRecvFrag = kMaxFragmentSize;
    uint32_t assocGroupId = 0;
    std::string secondaryAddress;  // port as decimal text, "" in alter_context_resp
    std::vector<ContextResult> results;
};

struct BindNakBody {
    uint16_t reason = kNakReasonNotSpecified;
};

struct RequestBody {
    uint32_t allocHint = 0;
    uint16_t contextId = 0;
    uint16_t opnum = 0;
    std::span<const uint8_t> stub;  // points into the PDU bytes
};

struct ResponseBody {
    uint32_t allocHint = 0;
    uint16_t contextId = 0;
    uint8_t cancelCount = 0;
    std::span<const uint8_t> stub;
};

struct FaultBody {
    uint32_t allocHint = 0;
    uint16_t contextId = 0;
    uint8_t cancelCount = 0;
    uint32_t status = 0;
};

// Encoders: a whole PDU (header included; frag_length filled in).
std::vector<uint8_t> EncodeBind(PduType type, uint32_t callId, const BindBody& body);
std::vector<uint8_t> EncodeBindAck(PduType type, uint32_t callId, const BindAckBody& body);
std::vector<uint8_t> EncodeBindNak(uint32_t callId, const BindNakBody& body);
std::vector<uint8_t> EncodeRequestFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                           uint16_t contextId, uint16_t opnum, std::span<const uint8_t> stub);
std::vector<uint8_t> EncodeResponseFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                            uint16_t contextId, std::span<const uint8_t> stub);
std::vector<uint8_t> EncodeFault(uint32_t callId, uint8_t flags, uint16_t contextId, uint32_t status);

// Splits stub data into request (or response) fragments that each fit maxFrag.
std::vector<std::vector<uint8_t>> EncodeRequest(uint32_t callId, uint16_t contextId, uint16_t opnum,
                                                std::span<const uint8_t> stub, uint16_t maxFrag);
std::vector<std::vector<uint8_t>> EncodeResponse(uint32_t callId, uint16_t contextId,
                                                 std::span<const uint8_t> stub, uint16_t maxFrag);

// Decoders of a whole PDU whose header was read with ReadHeader. They return
// false on a body that does not fit its frag_length.
bool DecodeBind(std::span<const uint8_t> pdu, const Header& h, BindBody& out);
bool DecodeBindAck(std::span<const uint8_t> pdu, const Header& h, BindAckBody& out);
bool DecodeBindNak(std::span<const uint8_t> pdu, const Header& h, BindNakBody& out);
bool DecodeRequest(std::span<const uint8_t> pdu, const Header& h, RequestBody& out);
bool DecodeResponse(std::span<const uint8_t> pdu, const Header& h, ResponseBody& out);
bool DecodeFault(std::span<const uint8_t> pdu, const Header& h, FaultBody& out);

}  // namespace nv::rpc
