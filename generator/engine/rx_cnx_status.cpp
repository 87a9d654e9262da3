/*
 * Maps a receiver connection status code, with the connection's protocol value, to the text shown
 * for it. Each result is a string literal with static lifetime, so callers may keep it and must
 * not free it. Codes without a case give an empty string, never null.
 */
#include "generator/engine/rx_cnx_status.h"

namespace nv {

const char* RxCnxStatusText(int32_t code, int32_t protocol) {
    switch (code) {
        case RX_STATUS_DISABLED:
            return "Connection has been disabled.";  // 184
        case RX_STATUS_PORT_USED:
            return "Problem: the requested port is already used.";  // 186
        case RX_STATUS_PORT_FILE_DOWNLOADING:
            return "Problem: this port is already used by File Downloading.";  // 187
        case RX_STATUS_PORT_INVALID:
            return "Problem: the port number is invalid.";  // 185
        case RX_STATUS_SOURCE_MISSING:
            return "Problem: Source IP Address or Host Name is missing.";  // 188
        case RX_STATUS_SOURCE_INVALID:
            return "Problem: invalid Source IP Address or Host Name.";  // 189
        case RX_STATUS_FILENAME_MISSING:
            return "Problem: the filename is missing.";  // 190
        case RX_STATUS_CREATION_FAILED:
            return "Problem: creation failed.";  // 183
        case RX_STATUS_TCP_INACTIVITY:           // 249
            // The inactivity text is given only when protocol is 0; for any other protocol value
            // this code yields the same empty string as an unknown code.
            return protocol == 0 ? "Problem: disconnection due to TCP inactivity (cf registry)." : "";
        case RX_STATUS_BROADCAST_SOURCE:
            return "Problem: the use of a Broadcast Address is forbidden.";  // 61272
        case RX_STATUS_SCTP_LIBRARY:
            return "Problem: Error with the SCTP Library";  // 61275
        case RX_STATUS_SCTP_PARAMETERS:
            return "Problem: Error with SCTP Parameters";  // 61276
        case RX_STATUS_SCTP_SETTING:
            return "Problem: Error with SCTP Setting";  // 61277
        case RX_STATUS_SCTP_REGISTER:
            return "Problem: Error with SCTP Register Instance";  // 61278
        case RX_STATUS_SCTP_MODE:
            return "Problem: This receiving mode is not allowed with SCTP";  // 61279
        case RX_STATUS_SCTP_PORT_USED:
            // The SCTP code shares the plain port-in-use wording word for word, so the two codes
            // cannot be told apart by their text alone.
            return "Problem: the requested port is already used.";  // 186
        case RX_STATUS_SCTP_IPV6:
            return "Problem: SCTP is not available with IPv6";  // 61280
        case RX_STATUS_SCTP_SENDER:
            return "Problem: SCTP is already used by the Sender Part";  // 61281
        default:
            return "";
    }
}

}  // namespace nv
