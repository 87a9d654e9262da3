#pragma once
// How the receive threads reach the receiver page and the export without
// touching a window: the page installs an implementation that hands each call
// to the user-interface thread; the default does nothing. The calls must not
// wait for the user-interface thread: StopReceiving joins the receive threads
// there, so an implementation posts (queues) and returns.
#include <string>

namespace nv {

class ReceiverEvents {
public:
    virtual ~ReceiverEvents() = default;
    // Whether the receiver page exists.
    virtual bool PageExists() { return true; }
    // CReceiver::RefreshCnx of a row.
    virtual void RefreshCnx(int /*row*/) {}
    // CReceiver::SetExportStatus.
    virtual void SetExportStatus(int /*state*/) {}
    // An ERROR line of a row in the receiver statistics export (written only
    // while the export file is open).
    virtual void WriteErrorLine(int /*row*/, const std::string& /*text*/) {}
    // A line of the ERROR form that is no failure (ReportExportNote).
    virtual void WriteNoteLine(int /*row*/, const std::string& /*text*/) {}
    // The START or END line of a row in the receiver statistics export, when
    // its receiving mark calls for one (written only while the export is open).
    virtual void WriteEventLine(int /*row*/) {}
    // An error message box (caption empty: the program title).
    virtual void ShowError(const std::string& /*text*/, const std::string& /*caption*/) {}
};

// Installs the sink (nullptr: the silent default). Install before the
// receiver part starts; the sink must outlive the receive threads.
void SetReceiverEvents(ReceiverEvents* sink);
ReceiverEvents& RxEvents();

}  // namespace nv
