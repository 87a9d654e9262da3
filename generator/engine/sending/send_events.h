#pragma once
// How the send threads reach the sender pages and the export without touching
// a window: the GUI installs an implementation that hands each call to the
// user-interface thread in order; the default does nothing.
#include <string>

namespace nv {

class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    // CSenderStatistics::RefreshCnx of connection i (after a state change).
    virtual void RefreshCnx(int /*i*/) {}
    // CSenderStatistics::SetExportStatus (1 enabled, 2 running, ...).
    virtual void SetExportStatus(int /*kind*/) {}
    // The page part of the end of a send thread: the Start/Stop button back to
    // "Start #nn", the row enabled unless the automatic starter runs, the
    // page's and the main dialog's buttons refreshed. The engine has already
    // cleared the record's Running and ThreadAlive flags.
    virtual void ResetCnxButton(int /*i*/) {}
    // CSenderParameters::EnableRow.
    virtual void EnableRow(int /*i*/, bool /*enable*/) {}
    // The Start/Stop button of connection i: enabled state and text.
    virtual void EnableStartStopButton(int /*i*/, bool /*enable*/) {}
    virtual void SetStartStopText(int /*i*/, const std::string& /*text*/) {}
    // "Stop All Connections" enabled when any sender connection is active.
    virtual void UpdateStopAllButton() {}
    // One ERROR line of connection i in the sender statistics export (written
    // only while the export file is open).
    virtual void WriteErrorLine(int /*i*/, const std::string& /*text*/) {}
    // A line of the ERROR form that is no failure (ReportExportNote).
    virtual void WriteNoteLine(int /*i*/, const std::string& /*text*/) {}
    // The START or END line of connection i in the sender statistics export,
    // when its new state calls for one (written only while the export is open).
    virtual void WriteEventLine(int /*i*/) {}
    // RefreshCnxPages: the pages re-check row i (receiver or sender part).
    virtual void RefreshCnxPages(bool /*receiver*/, int /*i*/) {}
};

// Installs the sink (nullptr: the silent default). The sink must outlive the
// send threads.
void SetEngineEvents(EngineEvents* sink);
EngineEvents& SendEvents();

}  // namespace nv
