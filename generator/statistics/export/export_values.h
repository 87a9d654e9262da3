#pragma once
// Building blocks of the statistics export lines: the time stamp texts, the
// line heads, the event decisions and the column values of one connection.
// Pure functions over plain values, so every rule can be checked on its own;
// export_lines.cpp feeds them from the run-time records.
#include <array>
#include <cstdint>
#include <string>

namespace nv {

inline constexpr int kExportColumns = 13;
using ExportColumnFlags = std::array<uint8_t, kExportColumns>;

// A UTC time as the export files show it.
struct ExportTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Milliseconds = 0;
};

// "\r\nStarting session MM/DD/YYYY at hh:mm:ss.mmm (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n"
// (Receiver for the receiver side).
std::string FormatSessionHeader(bool isReceiver, const ExportTime& t);

// The head of one connection line: "Connection #NN (TCP)" (the protocol by its
// number 0 TCP, 1 UDP, 2 ICMP, 3 SCTP), then " WORD" when an event word is
// given, then a tab, the date and a tab and the time. Empty for a protocol
// value outside 0..3, and on the receiver side also for ICMP.
std::string FormatLineHead(bool isReceiver, int32_t protocol, int cnx, const char* eventWord,
                           const ExportTime& t);

enum class ExportEvent { None, Start, End, Error };
const char* ExportEventWord(ExportEvent e);  // "START", "END", "ERROR" or null

// The event a sender connection's record calls for. An error request wins
// while no ERROR line was built since the start; otherwise a move of State
// from 0 to 1 is START and from 1 to 0 is END, and previousState follows the
// state for those two only. Everything else is None and changes nothing.
ExportEvent DecideSenderEvent(bool isError, bool errorExported, int32_t state, int32_t& previousState);

// The same for a receiver row on its Receiving flag. previousReceiving is
// not changed here: the caller moves it after writing a START or END line.
ExportEvent DecideReceiverEvent(bool isError, bool errorExported, bool receiving, bool previousReceiving);

// What the columns of one sender connection show.
struct SenderColumnInput {
    int32_t Protocol = 0;       // of the connection's row
    int32_t GeneratorType = 0;  // 1 = packet generator
    bool RttOption = false;     // packets carry the packet header
    bool EventLine = false;     // START/END line (else a sample line)
    // From the record area (live record or display snapshot).
    int32_t State = 0;
    bool Running = false;
    double TxBitRate = -1.0;
    double RxBitRate = -1.0;
    double TxPacketRate = -1.0;
    double RxPacketRate = -1.0;
    uint64_t TxBytes = 0;
    uint64_t RxBytes = 0;
    uint64_t TxPackets = 0;
    uint64_t RxPackets = 0;
    uint64_t VolumeToSend = 0;
    uint64_t VolumeRemaining = 0;
    int64_t RttMean = -1;
    int64_t JitterMean = -1;
    int64_t SeqErrors = -1;
    // From the live record whatever the area.
    bool LiveRttValid = false;
    bool LiveHeaderSeen = false;
};

// What the columns of one receiver row show.
struct ReceiverColumnInput {
    int32_t Protocol = 0;
    int32_t WorkingMode = 0;
    int32_t GeneratorType = 0;
    bool RttOption = false;
    bool EventLine = false;
    // From the record area.
    bool Receiving = false;
    double TxBitRate = -1.0;
    double RxBitRate = -1.0;
    double TxPacketRate = -1.0;
    double RxPacketRate = -1.0;
    uint64_t TxBytes = 0;
    uint64_t RxBytes = 0;
    uint64_t TxPackets = 0;
    uint64_t RxPackets = 0;
    uint64_t VolumeToSend = 0;
    uint64_t VolumeRemaining = 0;
    int64_t DataNotEchoed = 0;
    int64_t JitterMean = -1;
    int64_t SeqErrors = -1;
    // From the live record.
    bool LiveHeaderSeen = false;
};

// The selected column fields of one line, each starting with a tab, in
// column order. divisor is 1,000 (decimal units) or 1,024 (binary units).
// Counters are written whole (64 bits). A rate read as exactly 0.0 while the
// matching byte counter is above 0 is traced as "Error : Throughput is null".
std::string FormatSenderColumns(const SenderColumnInput& in, const ExportColumnFlags& columns, uint64_t divisor);
std::string FormatReceiverColumns(const ReceiverColumnInput& in, const ExportColumnFlags& columns,
                                  uint64_t divisor);

}  // namespace nv
