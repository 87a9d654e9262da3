#pragma once
// Echo working modes: received chunks are queued in the row's ten slots and
// sent back to where they came from.
#include <cstdint>

struct RecvContext;

namespace nv {

// Queues the n bytes at the start of the receive buffers for the echo; a full
// queue counts the chunk in RxCnxRuntime::DataNotEchoed instead.
void QueueEcho(int c, uint32_t n, bool udp);

// Whether an echo of row c has bytes that the system did not take yet.
bool EchoInFlight(const RecvContext& x);

// The socket error of this thread's last failed SendEcho.
int LastEchoError();

}  // namespace nv

// Sends the queued data of row c (one gathered send; for UDP one datagram to
// the source of the last accepted datagram). 1 when sent, or handed to the
// system and still unfinished after 500 ms; 0 when the send failed.
uint8_t SendEcho(int c);
