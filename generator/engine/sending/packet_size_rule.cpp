/*
 * Decides whether the packet sizes a row's configuration can give fit in one packet of its
 * protocol and address family. PacketBounds gives the smallest and largest size from the protocol,
 * the family and the header bytes in front of each payload. CheckRowPacketSizes finds the lowest
 * and highest size the row's size mode can give, or the automatic mode's one size, and tests both
 * ends against those bounds. SCTP rows, rows sized by the throughput regulator and empty random or
 * ramp ranges are settled before that test, and RefusedSizeText turns the result into the row's
 * status text.
 */
#include "generator/engine/sending/packet_size_rule.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "generator/engine/packet_header.h"
#include "generator/resources/string_table.h"
#include "platform/text/fixed_text.h"

namespace nv {

namespace {

constexpr int32_t kLargestIpPacket = 65535;
// Only IPv4's header is taken off the 65,535: UDP gets 65535 − 8 − 20 = 65507 over IPv4 and 65527
// over IPv6, an echo request 65501 and 65521.
constexpr int32_t kIpv4HeaderSize = 20;
constexpr int32_t kUdpHeaderSize = 8;
// An echo request's own bytes in front of its data (type, code, checksum,
// identifier, sequence and the time stamp).
constexpr int32_t kEchoOverhead = 14;
// String table ids of the three texts RefusedSizeText formats.
constexpr int kStrRefusedSize = 257;
constexpr int kStrEmptyRandomRange = 258;
constexpr int kStrEmptyRampRange = 259;

// The sizes of the row's size mode: every one of them lies between the two.
struct SizeSpan {
    int64_t low = 0;
    int64_t high = 0;
};

// The randomized span ends at SizeRandomMax − 1 (min 100, max 200 gives 100..199), and negative
// ends are raised to 0. An empty range or an unknown mode gives {0,0}, which every bound refuses
// because the smallest size is at least 1.
SizeSpan ModeSpan(const GeneratorParameters& g) {
    switch (g.SizeMode) {
        case MODE_FIXED:
            return {g.SizeFixed, g.SizeFixed};
        case MODE_RANDOMIZED: {
            if (g.SizeRandomMax <= g.SizeRandomMin) return {0, 0};
            const int64_t low = std::max<int64_t>(g.SizeRandomMin, 0);
            return {low, std::max<int64_t>(int64_t{g.SizeRandomMax} - 1, 0)};
        }
        // The two alternated sizes may come in either order.
        case MODE_ALTERNATED:
            return {std::min(g.SizeAlternateFirst, g.SizeAlternateSecond),
                    std::max(g.SizeAlternateFirst, g.SizeAlternateSecond)};
        case MODE_RAMP:
            if (g.SizeRampMax <= g.SizeRampMin || g.SizeRampMin == 0) return {0, 0};
            return {g.SizeRampMin, g.SizeRampMax};
        default:
            return {0, 0};
    }
}

// A random range whose maximum is not above its minimum, or a ramp that
// does not rise from 1 or more: every draw gives 0.
bool EmptyRange(const GeneratorParameters& g) {
    if (g.SizeMode == MODE_RANDOMIZED) return g.SizeRandomMax <= g.SizeRandomMin;
    if (g.SizeMode == MODE_RAMP) return g.SizeRampMax <= g.SizeRampMin || g.SizeRampMin == 0;
    return false;
}

}  // namespace

// A packet header needs at least one payload byte behind it, hence header + 1. An echo request
// never has that header, so its smallest size is 1.
PacketSizeBounds PacketBounds(int32_t protocol, bool ipv6, int32_t header) {
    PacketSizeBounds b;
    switch (protocol) {
        case kProtocolUdp:
            b.smallest = header + 1;
            b.largest = kLargestIpPacket - kUdpHeaderSize - (ipv6 ? 0 : kIpv4HeaderSize);
            break;
        case kProtocolIcmp:
            b.smallest = 1;
            b.largest = kLargestIpPacket - kEchoOverhead - (ipv6 ? 0 : kIpv4HeaderSize);
            break;
        default:
            b.smallest = header + 1;
            b.largest = kLargestIpPacket;
            break;
    }
    return b;
}

namespace {

// The header is only used in unitary mode with RttOption set; echo requests and the automatic mode
// never carry it.
int32_t PacketHeaderOf(const GeneratorParameters& g, int32_t protocol, bool unitaryMode) {
    if (protocol == kProtocolIcmp || !unitaryMode) return 0;
    return g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
}

}  // namespace

int32_t RowPacketHeader(const CnxParameters& row, bool unitaryMode) {
    return PacketHeaderOf(row.Generator, row.Protocol, unitaryMode);
}

// It returns false when a nonzero packet rate paces a UDP row, because the size mode still gives
// the sizes then.
bool RegulatorGivesSizes(const GeneratorParameters& g, int32_t protocol, bool unitaryMode) {
    if (!unitaryMode || protocol == kProtocolIcmp) return false;
    if (!g.UseMeanThroughput || g.MeanThroughputKbps == 0 || g.AdjustDelay) return false;
    // A packet rate paces a UDP row by its delay: the sizes are the mode's.
    return !(g.UsePacketRate && g.PacketsPerSecond != 0 && protocol == kProtocolUdp);
}

RowSizeCheck CheckRowPacketSizes(const CnxParameters& row, const ContextRecord& ctx, bool ipv6) {
    return CheckRowPacketSizes(row, row.Protocol, ctx, ipv6);
}

RowSizeCheck CheckRowPacketSizes(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx, bool ipv6) {
    const bool unitary = ctx.UnitaryMode != 0;
    RowSizeCheck check;
    check.bounds = PacketBounds(protocol, ipv6, PacketHeaderOf(row.Generator, protocol, unitary));
    if (protocol == kProtocolSctp) return check;  // no packet of its own is sent
    if (RegulatorGivesSizes(row.Generator, protocol, unitary)) return check;
    const GeneratorParameters& g = row.Generator;
    // This is checked before the span so that the text names the empty range's two ends rather
    // than the size 0 it would draw.
    if (unitary && EmptyRange(g)) {
        check.refused = true;
        check.emptyRangeMode = g.SizeMode;
        check.rangeMin = g.SizeMode == MODE_RANDOMIZED ? g.SizeRandomMin : g.SizeRampMin;
        check.rangeMax = g.SizeMode == MODE_RANDOMIZED ? g.SizeRandomMax : g.SizeRampMax;
        return check;
    }
    // Outside unitary mode, every packet has the automatic mode's single data size.
    const SizeSpan span = unitary ? ModeSpan(g) : SizeSpan{ctx.AutoDataSize, ctx.AutoDataSize};
    // Testing both ends is enough because every size of the mode lies between them. The low end is
    // tested first, so it is the one reported when both are refused.
    for (const int64_t size : {span.low, span.high}) {
        if (PacketSizeAccepted(size, check.bounds)) continue;
        check.refused = true;
        // The clamp keeps a 64-bit end within the 32 bits the check holds.
        check.size = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
        return check;
    }
    return check;
}

bool RowSendsIpv6(const CnxParameters& row) {
    // An address containing a colon counts as IPv6 even when the flag is clear.
    if (row.IsIPv6 != 0) return true;
    return FieldText(row.Address).find(':') != std::string_view::npos;
}

std::string RefusedSizeText(const RowSizeCheck& check) {
    char text[256];
    // An empty range is reported with its mode's text and its two ends; any other refusal is
    // reported with the size and the bounds.
    if (check.emptyRangeMode != -1) {
        const int id = check.emptyRangeMode == MODE_RANDOMIZED ? kStrEmptyRandomRange : kStrEmptyRampRange;
        std::snprintf(text, sizeof text, LoadStringText(id), check.rangeMin, check.rangeMax);
        return text;
    }
    std::snprintf(text, sizeof text, LoadStringText(kStrRefusedSize), check.size, check.bounds.smallest,
                  check.bounds.largest);
    return text;
}

}  // namespace nv
