#pragma once
// What the main dialog asks of its pages. The dialog creates one page per
// slot (PageSlot) and keeps the widget; it calls the page's operations only
// through MainPageLinks, and only once the slot holds a real page (a slot
// whose page is not built yet holds an empty hidden placeholder, and every
// step naming that page skips it). The shell implements MainPageLinks over
// the concrete page classes as they come; each operation's default does
// nothing, so a page that is not built yet costs nothing here.
//
// Every operation runs on the GUI thread.
#include <string>

class ConnectionEditCommands;
struct AutoCompleteTargets;

// The slots of the page chain, in creation order.
enum class PageSlot {
    Receiver,           // pCReceiver, tab 2 (and the notice window pDownLoadRemote)
    SenderParameters,   // pCSenderParameters, tab 0
    AutoReceiverStats,  // pCAutoReceiverStats, tab 2 while a scenario runs
    AutoSenderStats,    // pCAutoSenderStats, tab 1 while a scenario runs
    SenderStatistics,   // pCSenderStatistics, tab 1
    Throughput,         // pCThroughput, tab 3
};
inline constexpr int kPageSlotCount = 6;

class MainPageLinks {
public:
    virtual ~MainPageLinks() = default;

    // Receiver page (CReceiver).
    // LoadFromContext with the page's rows-loaded flag cleared around it.
    virtual void ReceiverLoadFromContext() {}
    virtual void ReceiverUpdateStartButton() {}
    virtual void ReceiverAutoStartReceiving() {}
    virtual bool ReceiverIsReceiving() const { return false; }  // CReceiver::m_bReceiving
    virtual void ReceiverStartReceiving() {}                    // OnStartReceiving
    virtual void ReceiverStopReceiving() {}                     // OnStopReceiving
    virtual void ReceiverRefreshAllCnx() {}
    virtual void ReceiverStopExport() {}                        // OnStopExport
    virtual void ReceiverSetExportStatus(int /*status*/) {}     // SetExportStatus
    virtual ConnectionEditCommands* ReceiverEdit() { return nullptr; }
    // The page's statistics list rebuilds its column headers (after the
    // receiver columns changed).
    virtual void ReceiverUpdateColumns() {}
    // Puts a port text into the port field of receiver row `row` (0-based)
    // and selects `protocol` (0 TCP, 1 UDP) in its protocol combo; the page
    // checks and stores both as when the user leaves the field and picks
    // the protocol.
    virtual void ReceiverSetRowPortAndProtocol(int /*row*/, const std::string& /*port*/, int /*protocol*/) {}
    // Start-up has finished: the page's buttons, whose changes before that
    // were dropped, are decided again.
    virtual void ReceiverStartupFinished() {}

    // Sender parameters page (CSenderParameters).
    virtual void SenderParametersLoadFromContext() {}
    virtual void OnUnitaryMode() {}
    virtual void OnAutomaticMode() {}
    // The sender part became idle: "[P]" (1388) enabled only in the
    // Automatic Mode, m_bDragCopyAllowed set, the mode radios 1700 and 1701
    // enabled.
    virtual void SenderParametersIdle(bool /*automaticMode*/) {}
    virtual ConnectionEditCommands* SenderParametersEdit() { return nullptr; }

    // Sender statistics page (CSenderStatistics).
    virtual void StartStopCnx(int /*cnx*/) {}
    // The armed (automatic) export opened, as a row's start opens it.
    virtual void OpenArmedSenderExport() {}
    virtual void StartCnxThread() {}
    virtual void OnStartAllConnections() {}
    virtual void OnStopAllConnections() {}
    virtual void SenderRefreshAllCnx(bool /*all*/) {}
    virtual void SenderStopExport() {}                     // OnStopExport
    virtual void SenderSetExportStatus(int /*status*/) {}  // SetExportStatus
    // The export "Parameters" button (1501).
    virtual void EnableSenderExportParameters(bool /*enable*/) {}
    // The sender part became idle: "Clear on Stop" (1900) enabled, "Stop All"
    // (1638) in the button face, "Start All" (1495) enabled as given.
    virtual void SenderStatisticsIdle(bool /*startAllEnabled*/) {}
    // "Start All" (1495) enabled.
    virtual void EnableStartAll() {}
    // After a context load or File New (ResetForNewContext).
    virtual void SenderResetForNewContext() {}
    // Start-up has finished: the page's buttons, whose changes before that
    // were dropped, are decided again (Stop All).
    virtual void SenderStartupFinished() {}

    // Both pages: the open statistics export files are closed (with their
    // traces) before a context load replaces the record.
    virtual void CloseExportFiles() {}

    // Throughput graph page (CThroughput).
    virtual void ThroughputRefreshFromContext() {}
    virtual void RedrawGraph(bool /*erase*/) {}
    virtual void ThroughputSettingsChanged() {}  // OnSettingsChanged

    // The address edits of both pages' rows and their histories, for the
    // auto-complete settings (entries of a page not built yet stay null).
    virtual void FillAutoCompleteTargets(AutoCompleteTargets& /*targets*/) {}

    // Read-only pages of scenario mode (CAutoSenderStats, CAutoReceiverStats).
    virtual void AutoSenderFillDialog() {}
    virtual void AutoReceiverFillDialog() {}
    // The receiver page refreshed connection row (CReceiver::RefreshCnx)
    // while a scenario runs: the read-only list is redrawn and its rows are
    // enabled unless the receiver part receives.
    virtual void AutoReceiverUpdateRowState(int /*row*/) {}
    virtual void AutoReceiverUpdateAllRowStates() {}
};
