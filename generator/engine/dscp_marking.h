#pragma once
// DSCP marking of a connection's IPv4 packets (the IP type-of-service byte)
// and the trace of the error codes of a socket's network events.
#include <cstdint>

namespace nv {

// Network-event bits, as the socket loops collect them.
inline constexpr uint32_t kFdRead = 0x01;
inline constexpr uint32_t kFdWrite = 0x02;
inline constexpr uint32_t kFdOob = 0x04;
inline constexpr uint32_t kFdAccept = 0x08;
inline constexpr uint32_t kFdConnect = 0x10;
inline constexpr uint32_t kFdClose = 0x20;

// The events seen on a socket and the error code of each (0 = none).
struct NetworkEvents {
    uint32_t events = 0;
    int32_t readError = 0;
    int32_t writeError = 0;
    int32_t closeError = 0;
};

// What a connection installed for its marking (nothing to undo here: the
// mark lives in the socket and goes with it).
struct DscpRegistration {
    bool marked = false;
    int32_t value = 0;
};

}  // namespace nv

// Marks the IPv4 packets of the connection's socket with dscp (0..63): IP_TOS
// = dscp << 2. The addresses, ports and protocol name the connection in the
// trace. Returns 1 when the mark is set, 0 when it was refused (the
// connection then runs unmarked).
int AddDSCPValue(int socket, uint32_t remoteAddress, uint16_t localPort, int32_t remotePort, int32_t protocol,
                 int32_t dscp, nv::DscpRegistration* registration, bool receiverSide);

// Ends a connection's marking. Returns 1.
int RemoveDSCPValue(nv::DscpRegistration* registration);

// Traces at 0x10 the close, read and write error codes of an events record
// ("CLOSE err %d READ err %d WRITE err %d "), when it holds any.
void LogNetworkEventErrors(const nv::NetworkEvents& r);
