#pragma once
// The send loops of a sender connection (law, packet generator, file), the
// wait between packets and the send gate. They run on the connection's send
// thread; socket is the connection's socket, i its index 0..15.
#include <cstdint>

// Send a volume drawn from the volume law. 1 at the end (volume sent or
// connection stopped), 0 on an error.
int SendWithLaw(int socket, int i);
// Send a number of packets filled with the fill character; starts the echo
// reader (snd_recv_thread.h) beside it. 1 at the end, 0 on an error.
int SendWithGenerator(int socket, int i);
// Send a file LoopCount times with the idle time between. 1 when the
// connection is still running at the end, else 0.
int SendWithFile(int socket, int i);

// The wait of delay ms between two packets, with the delay credit; events are
// the network events collected while sending the packet.
void RecvCb(int i, int32_t delay, uint32_t events);

// 1 when sending is allowed (waits up to the send time-out), 0 otherwise;
// *events receives the other network events seen meanwhile.
int WaitForStateSend(int i, uint32_t* events);

// The next inter-packet delay in ms.
int32_t GetInterPacketDelay(int i);

namespace nv {

// Traces text at 0x1 and hands it to the sender export as an ERROR line.
void ReportSendError(int i, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether a stop of connection i was asked (its stop event is set). The
// stopper sets the event before it clears Running; the thread lowers Running
// itself here, so that a wait cut short by the stop ends the loop instead of
// sending the next packet at once.
bool StopAsked(int i);

// The network events of the connection's socket now: the peer's close (once)
// and pending errors. Logs their error codes.
uint32_t CollectNetworkEvents(int i);

}  // namespace nv
