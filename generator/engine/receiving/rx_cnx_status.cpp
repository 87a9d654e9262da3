/*
 * Turns a receiver row's status code into the text the row shows. RxCnxStatusText maps each code
 * to a fixed string-table entry, or to "" when the code has none. RxRowStatusText goes first and
 * handles the three codes whose text depends on the row's detail value: a file that could not be
 * opened, a privileged port and a failed creation. Every other code falls through to
 * RxCnxStatusText.
 */
#include "generator/engine/receiving/rx_cnx_status.h"

#include <cstdio>
#include <cstring>

#include "generator/engine/interfaces.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/resources/string_table.h"
#include "platform/text/user_file.h"

namespace nv {

const char* RxCnxStatusText(int32_t code, int32_t protocol) {
    switch (code) {
        case RX_STATUS_DISABLED: return LoadStringText(184);
        case RX_STATUS_PORT_USED: return LoadStringText(186);
        case RX_STATUS_PORT_FILE_DOWNLOADING: return LoadStringText(187);
        case RX_STATUS_PORT_INVALID: return LoadStringText(185);
        case RX_STATUS_SOURCE_MISSING: return LoadStringText(188);
        case RX_STATUS_SOURCE_INVALID: return LoadStringText(189);
        case RX_STATUS_FILENAME_MISSING: return LoadStringText(190);
        case RX_STATUS_CREATION_FAILED: return LoadStringText(183);
        case RX_STATUS_BROADCAST_SOURCE: return LoadStringText(61272);
        case RX_STATUS_SCTP_LIBRARY: return LoadStringText(61275);
        case RX_STATUS_SCTP_PARAMETERS: return LoadStringText(61276);
        case RX_STATUS_SCTP_SETTING: return LoadStringText(61277);
        case RX_STATUS_SCTP_REGISTER: return LoadStringText(61278);
        case RX_STATUS_SCTP_MODE: return LoadStringText(61279);
        // The SCTP port-in-use code reads the same entry as the plain port-in-use code.
        case RX_STATUS_SCTP_PORT_USED: return LoadStringText(186);
        case RX_STATUS_SCTP_IPV6: return LoadStringText(61280);
        case RX_STATUS_SCTP_SENDER: return LoadStringText(61281);
        case RX_STATUS_NO_VOLUME_LAW: return LoadStringText(263);
        case RX_STATUS_NO_DELAY_LAW: return LoadStringText(264);
        case RX_STATUS_UNUSABLE_VOLUME_LAW: return LoadStringText(265);
        case RX_STATUS_UNUSABLE_DELAY_LAW: return LoadStringText(266);
        case RX_STATUS_REFUSED_VALUE: return LoadStringText(269);
        case RX_STATUS_NO_IPV6: return kNoIpv6RefusalText;
        case RX_STATUS_PORT_PRIVILEGED: return LoadStringText(270);
        // Only protocol 0 gets a text here. For any other protocol this code shows nothing.
        case RX_STATUS_TCP_INACTIVITY: return protocol == 0 ? LoadStringText(249) : "";
        default: return "";
    }
}

std::string RxRowStatusText(int32_t code, int32_t protocol, int32_t detail, const std::string& fileToSend) {
    if (code == RX_STATUS_FILE_TO_SEND_FAILED) return FileStatusText(kStrCantOpenFileToSend, fileToSend, detail);
    if (code == RX_STATUS_PORT_PRIVILEGED) {
        char text[256];
        // A detail of zero or less falls back to 1024 as the first port an ordinary user may use.
        // For example, detail 0 fills both places in the format with 1024.
        const int first = detail > 0 ? detail : 1024;
        std::snprintf(text, sizeof text, LoadStringText(270), first, first);
        return text;
    }
    // A detail of 0 means there is no errno value, so the plain text from RxCnxStatusText is
    // shown.
    if (code == RX_STATUS_CREATION_FAILED && detail != 0) {
        // "Problem: creation failed." with the reason before its full stop.
        std::string text = LoadStringText(183);
        // If the text does not end in a full stop, it is returned without the reason.
        if (!text.empty() && text.back() == '.') text.insert(text.size() - 1, " (" + FileReason(detail) + ")");
        return text;
    }
    return RxCnxStatusText(code, protocol);
}

}  // namespace nv
