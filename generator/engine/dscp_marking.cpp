/*
 * Sets a socket's IP type-of-service byte from a DSCP value, records the mark in the caller's
 * registration, and writes the error codes of a socket's network events to the trace.
 */
#include "generator/engine/dscp_marking.h"

#include <netinet/in.h>
#include <cstdio>
#include <string>

#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "platform/net/socket.h"

int AddDSCPValue(int socket, uint32_t remoteAddress, uint16_t localPort, int32_t remotePort, int32_t protocol,
                 int32_t dscp, nv::DscpRegistration* registration, bool receiverSide) {
    // DSCP takes the upper six bits: dscp 46 gives 46 << 2 = 184, and values above 63 keep only
    // their low six bits.
    int value = (dscp & 0x3F) << 2;
    int err = nv::SetIntOption(socket, IPPROTO_IP, IP_TOS, value);
    if (err != 0) {
        WriteTrace(TRACE_ERROR, "AddDSCPValue: setsockopt IP_TOS for value %d failed (%d)", value, err);
        // The registration is left as it was.
        return 0;
    }
    WriteTrace(TRACE_SOCKOPT, "AddDSCPValue: DSCP %x set for %s %s port %d -> %d (protocol %d)", dscp & 0x3F,
               receiverSide ? "receiver" : "sender", IPv4ToText(remoteAddress), ntohs(localPort), remotePort,
               protocol);
    if (registration) {
        registration->marked = true;
        registration->value = dscp & 0x3F;
    }
    return 1;
}

int RemoveDSCPValue(nv::DscpRegistration* registration) {
    // Only the record is reset; the socket keeps its mark.
    if (registration) *registration = nv::DscpRegistration{};
    return 1;
}

void LogNetworkEventErrors(const nv::NetworkEvents& r) {
    char line[96];
    std::string text;
    if ((r.events & nv::kFdClose) && r.closeError != 0) {
        std::snprintf(line, sizeof line, "CLOSE err %d ", r.closeError);
        text += line;
    }
    if ((r.events & nv::kFdRead) && r.readError != 0) {
        std::snprintf(line, sizeof line, "READ err %d ", r.readError);
        text += line;
    }
    if ((r.events & nv::kFdWrite) && r.writeError != 0) {
        std::snprintf(line, sizeof line, "WRITE err %d ", r.writeError);
        text += line;
    }
    // Nothing is traced when no event with a set bit has a non-zero code.
    if (!text.empty()) WriteTrace(TRACE_SOCKOPT, "%s", text.c_str());
}
