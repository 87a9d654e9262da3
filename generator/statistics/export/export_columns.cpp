/*
 * Maps each export column of a side to the unit its header shows, and builds the tab-separated
 * column header line. FormatColumnHeader looks up each selected column's unit through ColumnUnit's
 * tables and appends it as a suffix after the column's flattened label.
 */
#include "generator/statistics/export/export_columns.h"

#include "common/shared/column_names.h"
#include "generator/format/value_text.h"
#include "generator/settings/settings_values.h"
#include "platform/text/fixed_text.h"

namespace nv {
ExportColumnUnit ColumnUnit(bool isReceiver, int column) {
    using U = ExportColumnUnit;
    // Both tables hold one unit per column, in column order. They differ only at index 10, which
    // is Milliseconds for the sender and Volume for the receiver.
    static constexpr U kSender[kExportColumns] = {U::BitRate, U::PacketRate, U::Volume,       U::Packets,
                                                  U::BitRate, U::PacketRate, U::Volume,       U::Packets,
                                                  U::Volume,  U::Volume,     U::Milliseconds, U::Milliseconds,
                                                  U::None};
    static constexpr U kReceiver[kExportColumns] = {U::BitRate, U::PacketRate, U::Volume, U::Packets,
                                                    U::BitRate, U::PacketRate, U::Volume, U::Packets,
                                                    U::Volume,  U::Volume,     U::Volume, U::Milliseconds,
                                                    U::None};
    // An index outside the tables yields None, so the caller adds no unit suffix instead of
    // reading past the array.
    if (column < 0 || column >= kExportColumns) return U::None;
    return isReceiver ? kReceiver[column] : kSender[column];
}

std::string FormatColumnHeader(bool isReceiver, const ExportColumnFlags& columns) {
    std::string line = "Connection #i (Protocol)\tDate\tTime";
    const char* const* names = isReceiver ? g_ReceiverColumnNames : g_SenderColumnNames;
    for (int j = 0; j < kExportColumns; ++j) {
        // Only a flag of exactly 1 selects a column; any other value skips it. For example, flags
        // {1,0,1,0,...} give header fields for columns 0 and 2 only.
        if (columns[static_cast<std::size_t>(j)] != 1) continue;
        line += '\t';
        line += FlattenLabel(names[j]);
        switch (ColumnUnit(isReceiver, j)) {
            // Rate and volume units take entry 0 of the unit word tables, while the packet and
            // time units are fixed text.
            case ExportColumnUnit::BitRate: line += " (" + std::string(nv::FieldText(g_RateUnitWords[0])) + ")"; break;
            case ExportColumnUnit::Volume: line += " (" + std::string(nv::FieldText(g_VolumeUnitWords[0])) + ")"; break;
            case ExportColumnUnit::PacketRate: line += " (Pkts/s)"; break;
            case ExportColumnUnit::Packets: line += " (Pkts)"; break;
            case ExportColumnUnit::Milliseconds: line += " (ms)"; break;
            case ExportColumnUnit::None: break;
        }
    }
    line += "\r\n";
    return line;
}

}  // namespace nv
