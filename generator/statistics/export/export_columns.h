#pragma once
// The 13 statistics columns of each side: their labels (shared with the
// statistics lists, the column chooser and the export dialog) and the units
// the export file's column header gives them.
#include <cstdint>
#include <string>

#include "common/shared/column_names.h"
#include "generator/statistics/export/export_values.h"

namespace nv {

enum class ExportColumnUnit { BitRate, PacketRate, Volume, Packets, Milliseconds, None };

ExportColumnUnit ColumnUnit(bool isReceiver, int column);

// The column header line of a session: "Connection #i (Protocol)\tDate\tTime",
// one "\t<label> (<unit>)" field per selected column, then CR LF. The unit
// words are those of the current unit system (entry 0 of the two tables).
std::string FormatColumnHeader(bool isReceiver, const ExportColumnFlags& columns);

}  // namespace nv
