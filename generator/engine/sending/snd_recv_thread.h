#pragma once
// Echo reception of a sender connection of the packet-generator type: a second
// thread reads what comes back on the connection's socket, checks sequences,
// measures round trip and jitter, rebuilds headed records from a TCP stream
// and writes the received-data file.
//
// The packet-generator loop starts it with StartEchoReader(i); it reads until
// the send thread ends it, with JoinEchoReader(i) (at once) or, once the row
// has sent the end of its TCP stream, DrainEchoReader(i) (at the peer's end),
// before the socket is closed. An error that ends the connection ends it too.
#include <cstddef>
#include <cstdint>

#include "generator/engine/packet_header.h"

namespace nv {

// Starts the echo reader of connection i. False when no thread could be made.
bool StartEchoReader(int i);
// Puts the echo stream of connection i back to its start (framing unknown,
// nothing held); the reader does it itself when it starts.
void ResetEchoReception(int i);
// Asks the echo reader of connection i to end and waits for it (no effect
// when none runs).
void JoinEchoReader(int i);
// Asks the echo reader of connection i to read on until the peer ends the
// stream (or stops sending for a while, see stream_end.h) and waits for it.
// False when no reader runs.
bool DrainEchoReader(int i);

}  // namespace nv

// The thread routine (connection index 0..15).
void SndRecvTh(int i);
// One UDP datagram of n bytes in the context's receive buffer.
void CheckUdpSequence(int i, uint32_t n);
// n bytes of TCP stream in the context's receive buffer.
void ParseTcpEchoes(int i, uint32_t n);
// Round trip and jitter of one headed packet.
void AccountEcho(int i, const PacketHeader& header, uint32_t payloadLength);
// Appends to the connection's received-data file, when one is open.
void WriteDestFile(int i, const uint8_t* data, std::size_t n);
