#pragma once
// The download listener that every instance runs: it listens on the
// file-downloading port (IPv4 and, when the system has it, IPv6), serves one
// download at a time from the shared folder, shows its progress in the
// DownLoadRemote window, and ends when g_bStopFileReceiver is set (looked at
// every 500 ms while listening; a download being served runs to its end).
// It opens its port only once start-up has finished, so that the port of a
// context loaded during start-up (when the listener cannot be stopped yet)
// is the one it listens on.
//
// The starter rule (only from FR_IDLE: clear the stop flag, set FR_STARTING,
// start) belongs to the caller; Start only starts the thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "generator/settings/worker_service.h"

namespace nv::ft {
struct ServedFile;
}

// Set while a started listener has not yet opened its port nor finished
// telling why it could not (its box still open); the first-use offer waits
// for it, so that the two never cover each other.
extern std::atomic<uint8_t> g_bFileReceiverOpening;

class FileReceivingThread : public WorkerService {
public:
    FileReceivingThread() = default;
    ~FileReceivingThread() override { Stop(); }
    FileReceivingThread(const FileReceivingThread&) = delete;
    FileReceivingThread& operator=(const FileReceivingThread&) = delete;

    // Starts the thread (joining one that has ended). false when it could not.
    bool Start() override;
    // Ends the thread and joins it: the listening wait ends at once, and a
    // connection being served ends at its next block or within a wait's
    // look (kProgressSliceMs).
    void Stop() override;

private:
    struct Listener;
    void Run();
    static bool PortUsable(uint32_t port);
    bool OpenListeners(Listener& v4, Listener& v6, bool ipv6, uint32_t port);
    bool WaitStartupFinished();
    bool ListenLoop(Listener& v4, Listener& v6);
    void AcceptAndServe(int listenFd);
    void ServeConnection(int sock, const std::string& peer);
    bool WaitRequest(int sock, std::string* path);
    bool SendFile(int sock, nv::ft::ServedFile& file);
    void WaitAcknowledge(int sock);
    void EndConnection(int sock);
    bool Quitting() const { return quit_.load(); }

    std::atomic<bool> quit_{false};
    std::thread thread_;
    uint32_t port_ = 0;
};
