/*
 * Turns the runtime figures of sender and receiver connections into what a statistics row shows,
 * with no drawing involved. DecideSenderRow and DecideReceiverRow pick a row's content and ink
 * from a facts struct. The CellText functions turn one counter into formatted text, or N/A, by
 * column kind and protocol. The Fit functions shorten text using a width function the caller
 * supplies. Each counter is read with its own relaxed load, so the cells of one row need not come
 * from the same instant. Longest, a binary search over how many characters to keep, underlies the
 * cuts in KeepStart, KeepEnd and FitRowText.
 */
#include "generator/controls/stat_list_rows.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "generator/config/context_record.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/format/value_text.h"
#include "generator/resources/string_table.h"
#include "generator/statistics/cnx_runtime.h"
#include "generator/statistics/rx_cnx_runtime.h"

namespace nv {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// String-table entry that DecideReceiverRow loads for a TCP row stopped by inactivity.
constexpr int kStringTcpInactivity = 249;

// State 0 is grey whether or not the status is shown. Any other state is dark red when its status
// is shown and navy otherwise.
RowInk WholeRowInk(int32_t state, bool statusShown) {
    if (state == 0) return RowInk::Grey;
    return statusShown ? RowInk::DarkRed : RowInk::Navy;
}

// A row that is not ready always gets a disabled Start button. An Off row outside unitary mode
// says so in dark red. Otherwise the row shows its status in grey, or only separators when no
// status is shown.
SenderRowLook NotReadyRow(const SenderRowFacts& f) {
    SenderRowLook look;
    look.startEnabled = false;
    if (f.off && !f.unitary) {
        look.content = RowContent::DisabledText;
        look.ink = RowInk::DarkRed;
    } else if (!f.statusShown) {
        look.content = RowContent::SeparatorsOnly;
    } else {
        look.content = RowContent::StatusText;
        look.ink = RowInk::Grey;
    }
    return look;
}

// Each formatter writes into a 64-byte stack buffer and returns a copy as a std::string.
std::string Bytes(uint64_t v) {
    char buf[64];
    FormatVolume(v, buf);
    return buf;
}

std::string Volume(uint64_t v, uint8_t rttOption) {
    // All ones is the "no volume" mark of a packets generator, not a figure:
    // the page shows N/A there, as the export does.
    if (v == UINT64_MAX) return kNotAvailable;
    // The plus-minus sign (0xB1) and a blank in front of a volume that the
    // packet headers make approximate.
    return rttOption == 1 ? std::string("\xB1 ") + Bytes(v) : Bytes(v);
}

std::string BitRate(double v) {
    char buf[64];
    FormatBitRate(v, buf);
    return buf;
}

std::string PacketRate(double v) {
    char buf[64];
    FormatPacketRate(v, buf);
    return buf;
}

// The largest n up to most for which fits(n) holds (it holds up to some n
// and for none after); 0 when none does.
std::size_t Longest(std::size_t most, const std::function<bool(std::size_t)>& fits) {
    // The search keeps fits(lo) true and everything above hi false. Rounding mid up avoids an
    // endless loop once hi is lo + 1. Example with most = 5 and fits true up to 3: mid 3 fits so
    // lo = 3; mid 4 fails so hi = 3; the result is 3.
    std::size_t lo = 0, hi = most;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

using WidthOf = std::function<int(const std::string&)>;

// The ellipsis, the longest end of text that fits, and after (whole).
std::string KeepEnd(const std::string& text, const WidthOf& width, int maxWidth, const std::string& after = {}) {
    // Longest searches over the characters kept from the end. With none kept the result is the
    // ellipsis followed by after.
    auto shown = [&](std::size_t n) { return kEllipsis + text.substr(text.size() - n) + after; };
    return shown(Longest(text.size(), [&](std::size_t n) { return width(shown(n)) <= maxWidth; }));
}

// The longest start of text that fits, and the ellipsis.
std::string KeepStart(const std::string& text, const WidthOf& width, int maxWidth) {
    auto shown = [&](std::size_t n) { return text.substr(0, n) + kEllipsis; };
    return shown(Longest(text.size(), [&](std::size_t n) { return width(shown(n)) <= maxWidth; }));
}

// Callers have already turned -1 into N/A, so the cast does not meet that value.
std::string Duration(int64_t ms) {
    char buf[64];
    FormatDuration(static_cast<uint64_t>(ms), buf);
    return buf;
}

}  // namespace

SenderRowLook DecideSenderRow(const SenderRowFacts& f) {
    // A row that is not ready takes its whole look from NotReadyRow, whatever its state.
    if (!f.ready) return NotReadyRow(f);
    SenderRowLook look;
    look.startEnabled = true;
    bool shown = f.statusShown;
    switch (f.state) {
        case CNX_IDLE:
            // An idle row shows its status if one is shown. Otherwise it shows separators when
            // figures are cleared on stop, or keeps its last figures.
            look.content = shown ? RowContent::StatusText
                                 : (f.clearOnStop ? RowContent::SeparatorsOnly : RowContent::Figures);
            break;
        case CNX_CONNECTED:
            // Connecting clears the status mark locally too, so the ink below becomes navy,
            // matching the markConnected request to the caller.
            look.markConnected = true;
            shown = false;
            look.content = RowContent::Figures;
            break;
        case CNX_PENDING:
            look.content = RowContent::StatusText;
            break;
        case CNX_FAILED:
        case CNX_RESET:
            // Failure and reset set the mark and force shown, so the row is dark red unless its
            // state is 0.
            look.markShown = true;
            shown = true;
            look.content = RowContent::StatusText;
            break;
        case CNX_VOLUME_DONE:
            // A finished volume keeps its figures only when the row was once connected and stop
            // does not clear them.
            if (shown)
                look.content = RowContent::StatusText;
            else
                look.content = (f.wasConnected && !f.clearOnStop) ? RowContent::Figures : RowContent::SeparatorsOnly;
            break;
        default:
            look.content = RowContent::BlankText;
            break;
    }
    // Figures are grey in the idle state and navy in every other state. Whole-row content takes
    // its ink from WholeRowInk, using the shown flag as updated above.
    if (look.content == RowContent::Figures)
        look.ink = f.state == CNX_IDLE ? RowInk::Grey : RowInk::Navy;
    else
        look.ink = WholeRowInk(f.state, shown);
    return look;
}

ReceiverRowLook DecideReceiverRow(const ReceiverRowFacts& f) {
    ReceiverRowLook look;
    // Before the receiver starts, the default look applies: separators only, with no text.
    if (!f.receiverStarted) return look;
    if (f.active && f.receiving) {
        look.content = RowContent::Figures;
        return look;
    }
    // TCP inactivity takes priority over the in-use test that follows, so it is shown even for a
    // row still in use.
    if (f.status == RX_STATUS_TCP_INACTIVITY && f.protocol == kProtocolTcp) {
        look.content = RowContent::StatusText;
        look.text = LoadStringText(kStringTcpInactivity);
    } else if (!f.inUse && f.status != RX_STATUS_OK) {
        look.content = RowContent::StatusText;
        look.text = RxRowStatusText(f.status, f.protocol, f.statusDetail, f.fileToSend);
    }
    return look;
}

std::string PacketCountText(uint64_t count) {
    char buf[64];
    // The cut to 32 bits is exact here because count is at most 99999. Above that, for example
    // 123456, the text becomes "1.2e+05p".
    if (count <= 99999)
        std::snprintf(buf, sizeof buf, "%d p", static_cast<int>(static_cast<uint32_t>(count)));
    else
        std::snprintf(buf, sizeof buf, "%.1ep", static_cast<double>(count));
    return buf;
}

std::string SequenceErrorText(uint64_t sum) {
    char buf[64];
    // For example, 123456 becomes "1.23e+05".
    if (sum <= 99999)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<uint32_t>(sum)));
    else
        std::snprintf(buf, sizeof buf, "%.2e", static_cast<double>(sum));
    return buf;
}

std::string SenderCellText(int kind, int32_t protocol, uint8_t rttOption, const CnxRuntime& r) {
    // Each case returns N/A when the figure is -1 (no value) or when the protocol does not provide
    // that column. ICMP has no transmit rate or bytes; SCTP has no receive side.
    const bool tcp = protocol == kProtocolTcp;
    const bool icmp = protocol == kProtocolIcmp;
    const bool sctp = protocol == kProtocolSctp;
    const std::string na = kNotAvailable;
    switch (kind) {
        case 0: {
            const double v = r.TxBitRate.load(kRelaxed);
            return (v == -1.0 || icmp) ? na : BitRate(v);
        }
        case 1: {
            const double v = r.TxPacketRate.load(kRelaxed);
            return (v == -1.0 || tcp || icmp) ? na : PacketRate(v);
        }
        case 2:
            return icmp ? na : Bytes(r.TxBytes.load(kRelaxed));
        case 3:
            return tcp ? na : PacketCountText(r.TxPackets.load(kRelaxed));
        case 4: {
            const double v = r.RxBitRate.load(kRelaxed);
            return (v == -1.0 || icmp || sctp) ? na : BitRate(v);
        }
        case 5: {
            const double v = r.RxPacketRate.load(kRelaxed);
            return (v == -1.0 || tcp || icmp || sctp) ? na : PacketRate(v);
        }
        case 6:
            return (icmp || sctp) ? na : Bytes(r.RxBytes.load(kRelaxed));
        case 7:
            return (tcp || sctp) ? na : PacketCountText(r.RxPackets.load(kRelaxed));
        case 8:
            return icmp ? na : Volume(r.VolumeRemaining.load(kRelaxed), rttOption);
        case 9:
            return icmp ? na : Volume(r.VolumeToSend.load(kRelaxed), rttOption);
        case 10: {
            const int64_t rtt = r.RttMean.load(kRelaxed);
            // RTT also needs RttValid to be set.
            return (sctp || r.RttValid.load(kRelaxed) == 0 || rtt == -1) ? na : Duration(rtt);
        }
        case 11: {
            const int64_t jitter = r.JitterMean.load(kRelaxed);
            return (sctp || icmp || jitter == -1) ? na : Duration(jitter);
        }
        case 12:
            // The sequence-error sum is shown only with a valid RTT and a receive packet rate
            // other than -1.
            if (sctp || r.RttValid.load(kRelaxed) == 0 || r.RxPacketRate.load(kRelaxed) == -1.0) return na;
            return SequenceErrorText(static_cast<uint64_t>(r.SeqErrors.load(kRelaxed)));
        default:
            return "";
    }
}

std::string ReceiverCellText(int kind, int32_t protocol, int32_t workingMode, uint8_t rttOption,
                             const RxCnxRuntime& r) {
    const bool tcp = protocol == kProtocolTcp;
    const bool sctp = protocol == kProtocolSctp;
    const std::string na = kNotAvailable;
    switch (kind) {
        case 0: {
            const double v = r.TxBitRate.load(kRelaxed);
            return (v == -1.0 || sctp) ? na : BitRate(v);
        }
        case 1: {
            const double v = r.TxPacketRate.load(kRelaxed);
            return (v == -1.0 || tcp || sctp) ? na : PacketRate(v);
        }
        case 2:
            return sctp ? na : Bytes(r.TxBytes.load(kRelaxed));
        case 3:
            return (tcp || sctp) ? na : PacketCountText(r.TxPackets.load(kRelaxed));
        case 4: {
            const double v = r.RxBitRate.load(kRelaxed);
            return v == -1.0 ? na : BitRate(v);
        }
        case 5: {
            const double v = r.RxPacketRate.load(kRelaxed);
            return (v == -1.0 || tcp) ? na : PacketRate(v);
        }
        case 6:
            return Bytes(r.RxBytes.load(kRelaxed));
        case 7:
            return tcp ? na : PacketCountText(r.RxPackets.load(kRelaxed));
        case 8:
            // Data not echoed exists only in working modes 2 and 3, and only its low 32 bits are
            // formatted.
            if (sctp || (workingMode != 2 && workingMode != 3)) return na;
            return Bytes(static_cast<uint32_t>(r.DataNotEchoed.load(kRelaxed)));
        case 9:
            return sctp ? na : Volume(r.VolumeRemaining.load(kRelaxed), rttOption);
        case 10:
            return sctp ? na : Volume(r.VolumeToSend.load(kRelaxed), rttOption);
        case 11: {
            const int64_t jitter = r.JitterMean.load(kRelaxed);
            // Jitter stays N/A until a first packet header has been seen.
            return (r.FirstHeaderSeen.load(kRelaxed) == 0 || jitter == -1) ? na : Duration(jitter);
        }
        case 12:
            if (r.RxPacketRate.load(kRelaxed) == -1.0) return na;
            return SequenceErrorText(static_cast<uint64_t>(r.SeqErrors.load(kRelaxed)));
        default:
            return "";
    }
}

int CellLeft(const std::string& text, int slot, int slotWidth, int textWidth, int margin) {
    // N/A is centred and every other text is right-aligned against the margin. Example with
    // slotWidth 100, slot 2 and textWidth 20: N/A starts at 200 + 40 = 240, and with margin 3 any
    // other text starts at 200 + 100 - 20 - 3 = 277.
    if (text == kNotAvailable) return slotWidth * slot + (slotWidth - textWidth) / 2;
    return slotWidth * slot + (slotWidth - textWidth - margin);
}

std::string FitAddress(const std::string& address, const std::function<int(const std::string&)>& width,
                       int maxWidth) {
    if (width(address) <= maxWidth) return address;
    std::size_t keep = address.size() < 35 ? address.size() : 35;
    std::string shown = address.substr(0, keep) + "...";
    // The loop drops one character per try. At keep 0 it returns "..." even if that is still too
    // wide.
    while (keep > 0 && width(shown) > maxWidth) {
        --keep;
        shown = address.substr(0, keep) + "...";
    }
    return shown;
}

std::string FitRowText(const std::string& text, const std::function<int(const std::string&)>& width, int maxWidth) {
    if (width(text) <= maxWidth) return text;
    const std::size_t open = text.find('"');
    const std::size_t close = text.rfind('"');
    // A lone double quote makes close equal open, and an empty quote gives close = open + 1. Both
    // cases are treated as having no path.
    if (open == std::string::npos || close <= open + 1) return KeepStart(text, width, maxWidth);
    const std::string head = text.substr(0, open + 1);
    const std::string path = text.substr(open + 1, close - open - 1);
    const std::string tail = text.substr(close);
    // keep characters of the path: its first half before the ellipsis, the
    // rest (the file's own name first) after it; all of them: the path whole.
    auto cutPath = [&](std::size_t keep) {
        // Example: for a path of 20 characters and keep 7, front is 3, so the result is the first
        // 3 characters, the ellipsis, then the last 4.
        if (keep >= path.size()) return path;
        const std::size_t front = keep / 2;
        return path.substr(0, front) + kEllipsis + path.substr(path.size() - (keep - front));
    };
    // The reason whole first; then the path, up to half the room the reason
    // leaves; then the words, their end first; what is left goes to the path.
    const int left = maxWidth - width(kEllipsis + tail);
    if (left < 0) return KeepEnd(text, width, maxWidth);
    // share is the longest path cut that fits in half of that remaining room.
    const std::size_t share = Longest(path.size(), [&](std::size_t k) { return width(cutPath(k)) <= left / 2; });
    auto fits = [&](std::size_t keep) { return width(head + cutPath(keep) + tail) <= maxWidth; };
    // The whole path cannot fit, because head, path and tail together make up the text that was
    // too wide, so the search stops one short of the path's length.
    if (fits(share)) return head + cutPath(Longest(path.size() - 1, fits)) + tail;
    // Here the words do not fit beside the path's share. They keep only their end, after the
    // ellipsis, with the share-sized path and the reason appended whole.
    return KeepEnd(head, width, maxWidth, cutPath(share) + tail);
}

}  // namespace nv
