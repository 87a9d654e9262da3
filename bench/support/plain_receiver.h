#pragma once
// An ordinary UDP receiver on 127.0.0.1: one recv() per datagram, no
// receive offload (a run of segments that one send handed over arrives as
// separate datagrams), the system's default socket buffer, as iperf3's
// server and most programs take datagrams in.
#include <atomic>
#include <cstdint>
#include <thread>

namespace nvbench {

class PlainUdpReceiver {
public:
    // Binds a free port of 127.0.0.1; ok() tells whether it could.
    // receiveBuffer > 0 asks for that socket buffer size instead of the
    // system's default (beyond the system's limit where the process may).
    explicit PlainUdpReceiver(int receiveBuffer = 0);
    ~PlainUdpReceiver();
    PlainUdpReceiver(const PlainUdpReceiver&) = delete;
    PlainUdpReceiver& operator=(const PlainUdpReceiver&) = delete;

    bool ok() const { return fd_ >= 0 && port_ != 0; }
    uint16_t port() const { return port_; }
    // The socket buffer the system gave, in bytes.
    int bufferBytes() const;

    void Start();
    // Waits until nothing has come for quietMs (at most 3 s), then stops
    // the thread.
    void Stop(int quietMs = 100);

    uint64_t datagrams() const { return datagrams_.load(std::memory_order_relaxed); }
    uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
    // CPU ns of the receiving thread so far (all of it once stopped).
    int64_t ThreadCpuNs() const;

private:
    void Run();

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<uint64_t> datagrams_{0};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> tid_{0};
    std::atomic<int64_t> finalCpuNs_{0};
    std::thread thread_;
};

}  // namespace nvbench
