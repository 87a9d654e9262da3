/*
 * Turns the values of one connection into the text of an export line. Times and events become the
 * session header and the line head. The event helpers decide START, END or ERROR from the current
 * and previous states. The column formatters walk the 13 column flags in order and give every
 * selected column one tab-led field. Each field is written through Fields, which holds the unit
 * divisor and the text built so far. A value of -1 marks a missing figure and prints as N/A.
 */
#include "generator/statistics/export/export_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/log/trace.h"

namespace nv {
namespace {

// Protocol numbers of a connection's row, as FormatLineHead and the column formatters test them.
constexpr int32_t kTcp = 0;
constexpr int32_t kUdp = 1;
constexpr int32_t kIcmp = 2;
constexpr int32_t kSctp = 3;
// Generator types and receiver working modes that the column rules test.
constexpr int32_t kPacketGenerator = 1;
constexpr int32_t kEchoer = 2;
constexpr int32_t kEchoerFile = 3;
constexpr int32_t kGenerator = 4;

const char* ProtocolWord(int32_t protocol) {
    switch (protocol) {
        case kTcp: return "TCP";
        case kUdp: return "UDP";
        case kIcmp: return "ICMP";
        case kSctp: return "SCTP";
        default: return nullptr;
    }
}

// "%.2f" without the C library's locale: the decimal point is always '.'.
void AppendFixed2(std::string& out, double v) {
    // 400 characters hold the fixed form of any finite double: at most 309 integer digits, a sign,
    // the point and two decimals. If the conversion fails anyway, nothing is appended.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (r.ec == std::errc()) out.append(buf, r.ptr);
}

void AppendInt(std::string& out, int64_t v) {
    // 24 characters cover the longest 64-bit integer, which has 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUnsigned(std::string& out, uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Builds the fields of one line; each helper is one notation of the format.
class Fields {
public:
    // A divisor of 0 falls back to 1,000, so Rate and Volume never divide by zero.
    explicit Fields(uint64_t divisor) : div_(divisor == 0 ? 1000 : divisor) {}

    void NA() { out_ += "\tN/A"; }
    void Zero() { out_ += "\t0.00"; }
    void ZeroWhole() { out_ += "\t0"; }
    void Rate(double x) {
        // -1.0 is the "no figure" value that the window readers return for an empty sum. For
        // example, TxBitRate 1,500,000 with divisor 1,000 prints as 1500.00.
        if (x == -1.0) return NA();
        out_ += '\t';
        AppendFixed2(out_, x / static_cast<double>(div_));
    }
    void Real(double x) {
        if (x == -1.0) return NA();
        out_ += '\t';
        AppendFixed2(out_, x);
    }
    void Whole(double x) {
        if (x == -1.0) return NA();
        out_ += '\t';
        // Truncated toward zero; out-of-range values are held at the ends.
        double t = std::trunc(x);
        int64_t v = 0;
        if (std::isnan(t)) v = 0;
        else if (t >= 9.2e18) v = INT64_MAX;
        else if (t <= -9.2e18) v = INT64_MIN;
        else v = static_cast<int64_t>(t);
        AppendInt(out_, v);
    }
    void Count(uint64_t x) {
        out_ += '\t';
        AppendUnsigned(out_, x);
    }
    void Count(int64_t x) {
        out_ += '\t';
        AppendInt(out_, x);
    }
    void Volume(uint64_t x) {
        out_ += '\t';
        AppendFixed2(out_, static_cast<double>(x / div_));
    }
    void Marked(uint64_t x) {
        // A marker byte and a space come before the volume when the packets carry the packet
        // header (RttOption).
        out_ += "\t\xB1 ";
        AppendFixed2(out_, static_cast<double>(x / div_));
    }
    void VolumeOrMarked(uint64_t x, bool marked) { marked ? Marked(x) : Volume(x); }
    // Unlike Count, the mean has -1 as its "no value" and prints N/A for it.
    void Mean(int64_t x) {
        if (x == -1) return NA();
        Count(x);
    }

    // Moves the text out, so each Fields builds a single line.
    std::string Take() { return std::move(out_); }

private:
    uint64_t div_;
    std::string out_;
};

// A rate of exactly 0.0 with bytes already counted is traced. The -1.0 "no figure" value never
// triggers it.
void CheckNullThroughput(double rate, uint64_t bytes) {
    if (bytes > 0 && rate == 0.0) WriteTrace(TRACE_ERROR, "Error : Throughput is null");
}

}  // namespace

std::string FormatSessionHeader(bool isReceiver, const ExportTime& t) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "\r\nStarting session %2.2d/%2.2d/%4.4d at %2.2d:%2.2d:%2.2d.%3.3d (UTC Time)\r\n"
                  "Netvolley V2 Zentrel %s\r\n",
                  t.Month, t.Day, t.Year, t.Hour, t.Minute, t.Second, t.Milliseconds,
                  isReceiver ? "Receiver" : "Sender");
    return buf;
}

std::string FormatLineHead(bool isReceiver, int32_t protocol, int cnx, const char* eventWord,
                           const ExportTime& t) {
    const char* proto = ProtocolWord(protocol);
    // An unknown protocol, or ICMP on the receiver side, gives an empty head. This tells the
    // caller to write no line.
    if (proto == nullptr || (isReceiver && protocol == kIcmp)) return {};
    char buf[128];
    // Connections are counted from 0 but shown from 1: cnx 0 prints as "#01". The event word and
    // its leading space appear only when one is given.
    std::snprintf(buf, sizeof buf, "Connection #%.2d (%s)%s%s\t%2.2d/%2.2d/%4.4d\t%2.2d:%2.2d:%2.2d.%3.3d",
                  cnx + 1, proto, eventWord ? " " : "", eventWord ? eventWord : "", t.Month, t.Day, t.Year,
                  t.Hour, t.Minute, t.Second, t.Milliseconds);
    return buf;
}

const char* ExportEventWord(ExportEvent e) {
    switch (e) {
        case ExportEvent::Start: return "START";
        case ExportEvent::End: return "END";
        case ExportEvent::Error: return "ERROR";
        default: return nullptr;
    }
}

ExportEvent DecideSenderEvent(bool isError, bool errorExported, int32_t state, int32_t& previousState) {
    // An error request comes before any state change. Once errorExported is set, a further error
    // request falls through to the state checks.
    if (isError && !errorExported) return ExportEvent::Error;
    // Only 0 to 1 and 1 to 0 move previousState. For example, with previous 0 and state 2 the
    // result is None and previous stays 0, so a later state 1 still gives START.
    if (previousState != state && state == 1 && previousState == 0) {
        previousState = state;
        return ExportEvent::Start;
    }
    if (previousState != state && state == 0 && previousState == 1) {
        previousState = state;
        return ExportEvent::End;
    }
    return ExportEvent::None;
}

ExportEvent DecideReceiverEvent(bool isError, bool errorExported, bool receiving, bool previousReceiving) {
    if (isError && !errorExported) return ExportEvent::Error;
    // Nothing is moved here. If the caller did not update previousReceiving after writing, the
    // same START would be decided again on the next call.
    if (receiving && !previousReceiving) return ExportEvent::Start;
    if (!receiving && previousReceiving) return ExportEvent::End;
    return ExportEvent::None;
}

std::string FormatSenderColumns(const SenderColumnInput& in, const ExportColumnFlags& columns, uint64_t divisor) {
    Fields f(divisor);
    const int32_t p = in.Protocol;
    const bool icmp = p == kIcmp, tcp = p == kTcp, sctp = p == kSctp;
    const bool sample = !in.EventLine;
    // Only sample lines can be idle. A TCP connection is idle on State 0, any other protocol when
    // it is not running. On START/END lines the live figures are always printed.
    const bool idle = sample && (tcp ? in.State == 0 : !in.Running);
    const bool packetGen = in.GeneratorType == kPacketGenerator;
    const bool marked = in.RttOption;

    for (int j = 0; j < kExportColumns; ++j) {
        // An unselected column adds no field at all, not even a tab. Later fields therefore shift
        // left in the line.
        if (columns[static_cast<std::size_t>(j)] != 1) continue;
        switch (j) {
            case 0:
                // ICMP has no byte throughput or volume here: only its packet counts (columns 3
                // and 7) and the means are shown.
                if (icmp) f.NA();
                else if (idle) f.Zero();
                else {
                    f.Rate(in.TxBitRate);
                    CheckNullThroughput(in.TxBitRate, in.TxBytes);
                }
                break;
            case 1:
                if (icmp) f.NA();
                else if (tcp) {
                    // TCP packet rates are never shown. The null-throughput check still runs on
                    // event lines only.
                    f.NA();
                    if (in.EventLine) CheckNullThroughput(in.TxPacketRate, in.TxBytes);
                } else if (idle) f.ZeroWhole();
                else {
                    // Event lines print the packet rate truncated to a whole number. Sample lines
                    // print it with two decimals.
                    in.EventLine ? f.Whole(in.TxPacketRate) : f.Real(in.TxPacketRate);
                    CheckNullThroughput(in.TxPacketRate, in.TxBytes);
                }
                break;
            case 2:
                if (icmp) f.NA();
                else if (idle) f.Zero();
                else f.Volume(in.TxBytes);
                break;
            case 3:
                if (tcp) f.NA();
                else if (idle) f.ZeroWhole();
                else f.Count(in.TxPackets);
                break;
            case 4:
                // SCTP shows nothing in the receive columns 4 to 7 of the sender.
                if (icmp || sctp) f.NA();
                else if (idle) f.Zero();
                else {
                    f.Rate(in.RxBitRate);
                    CheckNullThroughput(in.RxBitRate, in.RxBytes);
                }
                break;
            case 5:
                if (icmp || sctp) f.NA();
                else if (tcp) {
                    f.NA();
                    if (in.EventLine) CheckNullThroughput(in.RxPacketRate, in.RxBytes);
                } else if (idle) f.ZeroWhole();
                else {
                    in.EventLine ? f.Whole(in.RxPacketRate) : f.Real(in.RxPacketRate);
                    CheckNullThroughput(in.RxPacketRate, in.RxBytes);
                }
                break;
            case 6:
                if (icmp || sctp) f.NA();
                else if (idle) f.Zero();
                else f.Volume(in.RxBytes);
                break;
            case 7:
                if (tcp || sctp) f.NA();
                else if (idle) f.ZeroWhole();
                else f.Count(in.RxPackets);
                break;
            case 8:
                // The packet generator has no send volume, so both volume columns are N/A for it.
                if (icmp || packetGen) f.NA();
                else if (idle) f.Zero();
                else f.VolumeOrMarked(in.VolumeRemaining, marked);
                break;
            case 9:
                if (icmp || packetGen) f.NA();
                else if (idle) f.Zero();
                else f.VolumeOrMarked(in.VolumeToSend, marked);
                break;
            case 10:
                // The RTT validity flag comes from the live record even when the area is the
                // display snapshot. Sequence errors (column 12) follow the same flag.
                if (!in.LiveRttValid) f.NA();
                else f.Mean(in.RttMean);
                break;
            case 11:
                if (icmp || sctp || !in.LiveHeaderSeen) f.NA();
                else f.Mean(in.JitterMean);
                break;
            case 12:
                if (!in.LiveRttValid) f.NA();
                else f.Mean(in.SeqErrors);
                break;
        }
    }
    return f.Take();
}

std::string FormatReceiverColumns(const ReceiverColumnInput& in, const ExportColumnFlags& columns,
                                  uint64_t divisor) {
    Fields f(divisor);
    const int32_t p = in.Protocol;
    const bool tcp = p == kTcp, sctp = p == kSctp;
    const bool sample = !in.EventLine;
    // On the receiver only a TCP row that is not receiving is idle on a sample line. Other
    // protocols always print their figures.
    const bool idle = sample && tcp && !in.Receiving;
    const bool echoer = in.WorkingMode == kEchoer || in.WorkingMode == kEchoerFile;
    // The volume columns 9 and 10 are shown only for a row working as generator, not of packet
    // generator type, and not on SCTP.
    const bool noGeneration = in.GeneratorType == kPacketGenerator || in.WorkingMode != kGenerator || sctp;
    const bool marked = in.RttOption;

    for (int j = 0; j < kExportColumns; ++j) {
        if (columns[static_cast<std::size_t>(j)] != 1) continue;
        switch (j) {
            case 0:
                // Idle is checked first, but idle implies TCP, so it never hides the SCTP N/A.
                if (idle) f.Zero();
                else if (sctp) f.NA();
                else {
                    f.Rate(in.TxBitRate);
                    CheckNullThroughput(in.TxBitRate, in.TxBytes);
                }
                break;
            case 1:
                if (sctp) f.NA();
                else if (tcp) {
                    f.NA();
                    if (in.EventLine) CheckNullThroughput(in.TxPacketRate, in.TxBytes);
                } else {
                    // Unlike the sender, the receiver prints packet rates with two decimals on
                    // every line type.
                    f.Real(in.TxPacketRate);
                    CheckNullThroughput(in.TxPacketRate, in.TxBytes);
                }
                break;
            case 2:
                if (idle) f.Zero();
                else if (sctp) f.NA();
                else f.Volume(in.TxBytes);
                break;
            case 3:
                if (tcp || sctp) f.NA();
                else f.Count(in.TxPackets);
                break;
            case 4:
                if (idle) f.Zero();
                else {
                    f.Rate(in.RxBitRate);
                    CheckNullThroughput(in.RxBitRate, in.RxBytes);
                }
                break;
            case 5:
                if (tcp) {
                    f.NA();
                    if (in.EventLine) CheckNullThroughput(in.RxPacketRate, in.RxBytes);
                } else {
                    f.Real(in.RxPacketRate);
                    CheckNullThroughput(in.RxPacketRate, in.RxBytes);
                }
                break;
            case 6:
                if (idle) f.Zero();
                else f.Volume(in.RxBytes);
                break;
            case 7:
                if (tcp) f.NA();
                else f.Count(in.RxPackets);
                break;
            case 8:
                // An idle row shows 0 here. Non-echoer modes, and SCTP on event lines, show N/A.
                // Otherwise the echoer's count of data not echoed is printed.
                if (idle) f.ZeroWhole();
                else if (!echoer || (in.EventLine && sctp)) f.NA();
                else f.Count(in.DataNotEchoed);
                break;
            case 9:
                if (noGeneration) f.NA();
                else f.VolumeOrMarked(in.VolumeRemaining, marked);
                break;
            case 10:
                if (noGeneration) f.NA();
                else f.VolumeOrMarked(in.VolumeToSend, marked);
                break;
            case 11:
                // Jitter and sequence errors depend only on the live record having seen a packet
                // header.
                if (!in.LiveHeaderSeen) f.NA();
                else f.Mean(in.JitterMean);
                break;
            case 12:
                if (!in.LiveHeaderSeen) f.NA();
                else f.Mean(in.SeqErrors);
                break;
        }
    }
    return f.Take();
}

}  // namespace nv
