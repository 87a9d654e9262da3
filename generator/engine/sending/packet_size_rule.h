#pragma once
// The packet sizes a connection can send, decided in one place: the send
// loops refuse a packet by it, a sender row whose sizes it refuses fails its
// start before the first packet, and the automation server answers by it.
//
// A packet's size counts the packet header in front of its payload. A TCP
// packet is one write of at most 65,535 bytes (the largest data size a row
// takes); a UDP datagram holds at most
// 65,507 bytes over IPv4 and 65,527 over IPv6; an echo request carries the
// size as its data behind 14 bytes of its own, in one IP packet.
#include <cstdint>
#include <string>

#include "generator/config/context_record.h"

namespace nv {

// The smallest and the largest size of one packet, header included.
struct PacketSizeBounds {
    int32_t smallest = 1;
    int32_t largest = 0;
};

// header: the bytes of the packet header in front of each payload (0 or 14).
PacketSizeBounds PacketBounds(int32_t protocol, bool ipv6, int32_t header);

inline bool PacketSizeAccepted(int64_t size, const PacketSizeBounds& b) {
    return size >= b.smallest && size <= b.largest;
}

// The header bytes in front of each payload of a sender row.
int32_t RowPacketHeader(const CnxParameters& row, bool unitaryMode);

// Whether the throughput regulator, not the size mode, gives the row's sizes.
// The regulator's grants are held to the largest packet, so they are never
// refused.
bool RegulatorGivesSizes(const GeneratorParameters& g, int32_t protocol, bool unitaryMode);

// A size the row's configuration can give that its packets cannot have.
struct RowSizeCheck {
    bool refused = false;
    int32_t size = 0;          // the refused size (0: the mode gives no size)
    PacketSizeBounds bounds;   // what a packet of the row may be
    // A random or ramp range that gives no size at all (its maximum is not
    // above its minimum; a ramp from 0): the mode and its two ends, which the
    // text names instead of the size 0 it would draw.
    int32_t emptyRangeMode = -1;  // MODE_RANDOMIZED or MODE_RAMP; -1: none
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
};

// Looks at every size the row's mode can give (fixed, randomized, alternated,
// ramp, the automatic mode's size) for the row's protocol and family.
RowSizeCheck CheckRowPacketSizes(const CnxParameters& row, const ContextRecord& ctx, bool ipv6);
// The same for the protocol a run has taken from the row at its start.
RowSizeCheck CheckRowPacketSizes(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx, bool ipv6);

// The family a start of the row sends on, as the row's address says it.
bool RowSendsIpv6(const CnxParameters& row);

// The status text of a refused row: the size and what the row may send.
std::string RefusedSizeText(const RowSizeCheck& check);

}  // namespace nv
