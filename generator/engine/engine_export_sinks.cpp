/*
 * Each override hands its row index and text to the matching export report, passing false for the
 * sending side and true for the receiving side.
 */
#include "generator/engine/engine_export_sinks.h"

#include "generator/statistics/export/export_lines.h"

namespace nv {

void ExportingSendEvents::WriteErrorLine(int i, const std::string& text) { ReportExportError(false, i, text); }

void ExportingReceiverEvents::WriteErrorLine(int row, const std::string& text) { ReportExportError(true, row, text); }

void ExportingSendEvents::WriteNoteLine(int i, const std::string& text) { ReportExportNote(false, i, text); }

void ExportingReceiverEvents::WriteNoteLine(int row, const std::string& text) { ReportExportNote(true, row, text); }

void ExportingSendEvents::WriteEventLine(int i) { ReportExportEvent(false, i); }

void ExportingReceiverEvents::WriteEventLine(int row) { ReportExportEvent(true, row); }

}  // namespace nv
