#pragma once
// The downloader: one thread per download started from the File downloading
// dialog. It fetches g_FtRemoteFileName from the listener of the host in
// ContextRecord::FileTransferHost on port g_FtPort, writes it to a temporary
// file beside g_FtLocalFileName and, once the acknowledge is sent, puts it in
// place of the destination. A failure or a Stop leaves the destination as it
// was and no temporary file behind.
#include <cstdint>
#include <thread>

// The dialog's destination, source and port, copied by the dialog while no
// download runs; the thread reads them.
extern char g_FtLocalFileName[260];
extern char g_FtRemoteFileName[260];
extern int32_t g_FtPort;

namespace nv::ft {

// What the thread changes in the dialog. Every call comes from the thread
// and returns at once; the dialog carries it out on the GUI thread, in order.
class TransferView {
public:
    virtual ~TransferView() = default;
    virtual void SetWaitCursor(bool on) = 0;
    // Stop enabled (painted 0xFCFCF8 with navy text) or disabled (button face).
    virtual void SetStopActive(bool active) = 0;
    // The progress bar enabled with range 0..100 at position 0.
    virtual void StartProgress() = 0;
    virtual void SetProgress(int percent) = 0;
    // The thread's last call: OnTransferEnded, then on success the message
    // that closes the dialog.
    virtual void TransferEnded(bool success) = 0;
};

// The thread routine (g_bFtAbort is the Stop request; g_bFtSuccess the outcome).
void FileTransferThread(TransferView* view);

}  // namespace nv::ft
