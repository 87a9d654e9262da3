#pragma once
// The lines of the statistics export files: the sample block of all
// connections of a side, the START and END line of one connection, and the
// ERROR line that an engine thread writes for its connection.
#include <cstdint>
#include <string>

#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"

// area: the records to write from (g_RuntimeSnapshot for the pages,
// g_RuntimeStatistics for the engine); time: a UTC time or null for now.
// isEvent false: one sample line per selected connection that runs (cnx
// is ignored, pass -1). isEvent true: a START or END line of connection cnx
// when its state calls for one, or with isError its ERROR line (once per
// start) carrying text. The START/END decision moves the previous state of
// the record in area only. The whole call runs under the side's file lock.
void WriteExportLines(RuntimeStatistics& area, const nv::ExportTime* time, bool isReceiver, nv::ExportFile& file,
                      bool isEvent, int cnx, int32_t maxSizeMB, bool isError, std::string text);

namespace nv {

// What an engine thread calls on an error of its connection: the ERROR line
// from the live records into the side's file, with the side's maximum size.
// Marks the record even while the export is closed.
void ReportExportError(bool isReceiver, int cnx, const std::string& text);

// A line of the same form as an ERROR line for something the connection
// should know but that is no failure (a socket buffer the system cut): it
// does not take the place of the connection's one ERROR line of its run.
// Written only while the side's export is open and the connection selected.
void ReportExportNote(bool isReceiver, int cnx, const std::string& text);

// What an engine thread calls when its connection starts or ends exchanging
// data: the START or END line from the live records, when the side's export
// is open (and, for the sender, enabled). The decision moves the live
// record's previous state under the file's lock, so the pages' refresh and
// the engine never write one change twice, and a change that lasts less than
// one refresh period is written all the same.
void ReportExportEvent(bool isReceiver, int cnx);

// The receiver stops: the END line of every selected row whose START was
// written and that still receives (its thread ends later, after the file is
// closed), from the live records; the row counts as ended.
void WriteReceiverStopEndLines();

}  // namespace nv
