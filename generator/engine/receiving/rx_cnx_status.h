#pragma once
// Status codes of a receiver row (RxCnxRuntime::Status) and their texts.
#include <cstdint>
#include <string>

enum RxCnxStatus : int32_t {
    RX_STATUS_OK = 0,
    RX_STATUS_DISABLED = 1,
    RX_STATUS_PORT_USED = 2,
    RX_STATUS_PORT_FILE_DOWNLOADING = 3,
    RX_STATUS_PORT_INVALID = 4,
    RX_STATUS_SOURCE_MISSING = 5,
    RX_STATUS_SOURCE_INVALID = 6,
    RX_STATUS_FILENAME_MISSING = 7,
    RX_STATUS_CREATION_FAILED = 8,
    RX_STATUS_TCP_INACTIVITY = 9,
    RX_STATUS_BROADCAST_SOURCE = 10,
    RX_STATUS_SCTP_LIBRARY = 11,
    RX_STATUS_SCTP_PARAMETERS = 12,
    RX_STATUS_SCTP_SETTING = 13,
    RX_STATUS_SCTP_REGISTER = 14,
    RX_STATUS_SCTP_MODE = 15,
    RX_STATUS_SCTP_PORT_USED = 16,
    RX_STATUS_SCTP_IPV6 = 17,
    RX_STATUS_SCTP_SENDER = 18,
    // A Generator row that would draw from no law, or from a law whose
    // values the law editor refuses.
    RX_STATUS_NO_VOLUME_LAW = 19,
    RX_STATUS_NO_DELAY_LAW = 20,
    RX_STATUS_UNUSABLE_VOLUME_LAW = 21,
    RX_STATUS_UNUSABLE_DELAY_LAW = 22,
    // A stored value its field refuses (a context file can hold one).
    RX_STATUS_REFUSED_VALUE = 23,
    // An IPv6 row on a computer without IPv6.
    RX_STATUS_NO_IPV6 = 24,
    // The bind was refused: the port is below the first one an ordinary
    // user may use (RxCnxRuntime::StatusDetail holds that first port).
    RX_STATUS_PORT_PRIVILEGED = 25,
    // A Generator row's file to send could not be opened: the row stopped
    // (RxCnxRuntime::StatusDetail holds the errno value).
    RX_STATUS_FILE_TO_SEND_FAILED = 26,
};

namespace nv {

// The text shown for a code ("" for 0 and for codes without a text). Code 9
// has its text only for a TCP row (protocol 0).
const char* RxCnxStatusText(int32_t code, int32_t protocol);

// The text a row shows for its code and RxCnxRuntime::StatusDetail: code 8
// with the system's reason in words when the detail holds an errno value,
// code 24 with the first port an ordinary user may use, code 26 with the
// whole path of the row's file to send (fileToSend) and the reason, as a
// sender row says it; else RxCnxStatusText.
std::string RxRowStatusText(int32_t code, int32_t protocol, int32_t detail, const std::string& fileToSend = {});

// String-table texts the receive side uses beside the status texts.
inline constexpr const char* kTextNoTcpResource =
    "The system can't provide resource to handle incoming TCP connection";  // string 251

}  // namespace nv
