#pragma once
// Stand-in for the file-download listener until file downloading is built:
// a thread that keeps the listener state as the real one does (listening
// until asked to stop, then stopped) without opening a port.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "generator/settings/worker_service.h"

class FileReceiverPlaceholder : public WorkerService {
public:
    ~FileReceiverPlaceholder() override { Stop(); }
    bool Start() override;
    void Stop() override;

private:
    void Run();
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};
