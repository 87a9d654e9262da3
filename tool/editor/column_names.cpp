/*
 * Defines the two parts' thirteen statistics column labels, with the line breaks the headers use,
 * and turns a label into its one-line shown form.
 */
#include "tool/editor/column_names.h"

const char* const SenderColumnNames[13] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",       "Tx\nPackets",    "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume",    "Rx\nPackets",      "Remaining Volume", "Volume To Send",
    "\nRTT",         "\nJitter",            "Seq. Num. Errors",
};

const char* const ReceiverColumnNames[13] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",       "Tx\nPackets",      "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume",    "Rx\nPackets",      "Data Not Echoed",  "Remaining Volume",
    "Volume To Send", "\nJitter",           "Seq. Num. Errors",
};

namespace nv {

std::string FlattenColumnLabel(const char* label) {
    std::string out = label ? label : "";
    // For example, "\nRTT" becomes "RTT" and "Tx\nVolume" becomes "Tx Volume".
    if (!out.empty() && out.front() == '\n') out.erase(0, 1);
    for (char& c : out) {
        if (c == '\n') c = ' ';
    }
    return out;
}

std::string ShownColumnName(uint8_t part, int32_t index) {
    if (index < 0 || index > 12) return {};
    // Any nonzero part byte selects the sender labels, and 0 selects the receiver labels.
    return FlattenColumnLabel(part != 0 ? SenderColumnNames[index] : ReceiverColumnNames[index]);
}

}  // namespace nv
