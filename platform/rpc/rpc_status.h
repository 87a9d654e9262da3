#pragma once
// Status numbers of the RPC run time, as the Windows run time reports them to
// callers, and the status codes that travel inside fault PDUs.
#include <cstdint>

namespace nv::rpc {

// Results of client calls and server start-up (Windows error numbers).
inline constexpr int32_t RPC_S_OK = 0;
inline constexpr int32_t RPC_S_ACCESS_DENIED = 5;
inline constexpr int32_t RPC_S_OUT_OF_MEMORY = 14;
inline constexpr int32_t RPC_S_INVALID_STRING_BINDING = 1700;
inline constexpr int32_t RPC_S_WRONG_KIND_OF_BINDING = 1701;
inline constexpr int32_t RPC_S_INVALID_BINDING = 1702;
inline constexpr int32_t RPC_S_PROTSEQ_NOT_SUPPORTED = 1703;
inline constexpr int32_t RPC_S_INVALID_RPC_PROTSEQ = 1704;
inline constexpr int32_t RPC_S_INVALID_ENDPOINT_FORMAT = 1706;
inline constexpr int32_t RPC_S_ALREADY_LISTENING = 1713;
inline constexpr int32_t RPC_S_UNKNOWN_IF = 1717;
inline constexpr int32_t RPC_S_NO_PROTSEQS = 1719;  // here: the address 127.0.0.1 is missing
inline constexpr int32_t RPC_S_CANT_CREATE_ENDPOINT = 1720;
inline constexpr int32_t RPC_S_OUT_OF_RESOURCES = 1721;
inline constexpr int32_t RPC_S_SERVER_UNAVAILABLE = 1722;
inline constexpr int32_t RPC_S_SERVER_TOO_BUSY = 1723;
inline constexpr int32_t RPC_S_CALL_FAILED = 1726;
inline constexpr int32_t RPC_S_CALL_FAILED_DNE = 1727;
inline constexpr int32_t RPC_S_PROTOCOL_ERROR = 1728;
inline constexpr int32_t RPC_S_UNSUPPORTED_TRANS_SYN = 1730;
inline constexpr int32_t RPC_S_PROCNUM_OUT_OF_RANGE = 1745;
inline constexpr int32_t RPC_S_DUPLICATE_ENDPOINT = 1740;
inline constexpr int32_t RPC_X_BAD_STUB_DATA = 1783;
inline constexpr int32_t RPC_S_CALL_CANCELLED = 1818;

// Status codes carried by fault PDUs.
inline constexpr uint32_t nca_s_op_rng_error = 0x1C010002;
inline constexpr uint32_t nca_s_unk_if = 0x1C010003;
inline constexpr uint32_t nca_s_proto_error = 0x1C01000B;
inline constexpr uint32_t nca_s_server_too_busy = 0x1C010014;
inline constexpr uint32_t nca_s_fault_ndr = 0x000006F7;  // bad stub data
inline constexpr uint32_t nca_s_fault_unspec = 0x1C000012;

// The status a caller sees for a fault status that arrived in a fault PDU.
int32_t StatusOfFault(uint32_t faultStatus);

}  // namespace nv::rpc
