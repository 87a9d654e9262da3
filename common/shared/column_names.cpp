/*
 * Holds both sides' column-name tables and turns a stored two-line header label into its one-line
 * form. ShownColumnName chooses a table by the part byte and flattens the chosen entry, so dialogs
 * and command texts show the same words.
 */
#include "common/shared/column_names.h"

const char* const g_SenderColumnNames[kStatisticsColumns] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",       "Tx\nPackets",    "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume",    "Rx\nPackets",      "Remaining Volume", "Volume To Send",
    "\nRTT",         "\nJitter",            "Seq. Num. Errors",
};

const char* const g_ReceiverColumnNames[kStatisticsColumns] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",       "Tx\nPackets",      "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume",    "Rx\nPackets",      "Data Not Echoed",  "Remaining Volume",
    "Volume To Send", "\nJitter",           "Seq. Num. Errors",
};

std::string FlattenLabel(std::string_view label) {
    std::string out(label);
    // Only a leading break is dropped, so "\nRTT" gives "RTT" rather than " RTT"; later breaks
    // become blanks, e.g. "Tx\nVolume" gives "Tx Volume".
    if (!out.empty() && out.front() == '\n') out.erase(0, 1);
    for (char& c : out) {
        if (c == '\n') c = ' ';
    }
    return out;
}

namespace nv {

std::string ShownColumnName(uint8_t part, int32_t index) {
    if (index < 0 || index >= kStatisticsColumns) return {};
    // A non-zero part selects the sender table, zero the receiver table: index 8 gives "Remaining
    // Volume" for the sender but "Data Not Echoed" for the receiver.
    return FlattenLabel(part != 0 ? g_SenderColumnNames[index] : g_ReceiverColumnNames[index]);
}

}  // namespace nv
