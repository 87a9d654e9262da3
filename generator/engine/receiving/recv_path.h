#pragma once
// The receive path of a receiver row: one receive, the source filter, the
// echo queue, header recognition, sequence and jitter accounting, and the
// received-data file. Runs on the thread that serves the row.
#include <cstddef>
#include <cstdint>

#include "generator/engine/receiving/rx_record_parser.h"

namespace nv {

// What one receive gave.
enum class RxOutcome {
    Accounted,   // data (possibly an empty datagram) was received and accounted
    Filtered,    // a datagram from a source the row does not accept: dropped
    NothingYet,  // nothing to read right now (not counted)
    Closed,      // the peer closed the stream
    Failed,      // the receive failed (error in *error)
};

// One receive on row c's socket and everything that follows it.
RxOutcome RxReceiveOnce(int c, int* error);

// A chunk of n bytes of row c's TCP stream at data, received at nowMs of the
// millisecond clock: records, accounting.
void ParseTcpChunk(int c, const uint8_t* data, uint32_t n, uint64_t nowMs);

// The datagram of n bytes at the start of row c's receive buffers, received
// at nowMs: header, sequence, jitter, received-data file.
void ParseDatagram(int c, uint32_t n, uint64_t nowMs);

// Jitter accounting of one headed packet received at nowMs.
void AccountTransitAt(int c, const PacketHeader& header, uint64_t nowMs);

// Whether receives of row c wait in its batch (made, not yet handed on).
bool RxReceivesPending(int c);

// End of a TCP stream: bytes of a record that never completed go to the
// received-data file as they are.
void FlushTcpStream(int c);

}  // namespace nv

// 1 when one receive was made and accounted; 0 for an index outside 0..15, a
// dropped datagram or a receive that brought nothing.
uint8_t RxRecvCb(int c);

// A datagram of n bytes at the start of the row's receive buffers.
void ParseUdpHeader(int c, uint32_t n);
// A chunk of n bytes of stream at the start of the row's receive buffers.
void ParseTcpStream(int c, uint32_t n);
// Jitter accounting of one headed packet.
void AccountTransit(int c, const PacketHeader& header, uint32_t payloadLength);
// Appends to the row's received-data file, when one is open.
void RxWriteDestFile(int c, const uint8_t* data, std::size_t length);
