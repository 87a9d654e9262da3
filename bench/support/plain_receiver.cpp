/*
 * Counts the datagrams and bytes that arrive on a loopback UDP socket, using one thread that
 * blocks in recv. The constructor binds the socket, Start launches the thread, and Stop waits for
 * the traffic to go quiet and then joins it. Meanwhile the counters and the thread's CPU time can
 * be read through atomics.
 */
#include "bench/support/plain_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "bench/support/thread_cpu.h"

namespace nvbench {

PlainUdpReceiver::PlainUdpReceiver(int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Past the system's limit where this process may (as root), else up to it.
    if (receiveBuffer > 0 &&
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // A blocking receive that wakes up now and then to see a stop.
    timeval tv{0, 50'000};
    // The 50 ms receive time-out bounds how long Stop or the destructor waits after stop_ is set.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    // Port 0 lets the system pick a free number, which getsockname reads back; on any failure fd_
    // becomes -1, so ok() reports false.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
}

PlainUdpReceiver::~PlainUdpReceiver() {
    // The destructor stops at once, without waiting for quiet.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

int PlainUdpReceiver::bufferBytes() const {
    int v = 0;
    socklen_t l = sizeof v;
    if (fd_ < 0 || getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &v, &l) != 0) return 0;
    return v;
}

void PlainUdpReceiver::Start() {
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void PlainUdpReceiver::Stop(int quietMs) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    uint64_t last = datagrams();
    auto lastChange = begin;
    // Checks the count every 10 ms and ends once quietMs pass with no change, or after 3 s in all.
    // With quietMs 100 and datagrams arriving until 250 ms, it returns at about 350 ms.
    while (Clock::now() - lastChange < std::chrono::milliseconds(quietMs) &&
           Clock::now() - begin < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (datagrams() != last) {
            last = datagrams();
            lastChange = Clock::now();
        }
    }
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int64_t PlainUdpReceiver::ThreadCpuNs() const {
    // While the thread runs, its clock is read live by id. Once it has been joined, the value
    // stored on exit is used; before Start that value is 0.
    return thread_.joinable() ? ThreadCpuTimeNs(tid_.load()) : finalCpuNs_.load();
}

void PlainUdpReceiver::Run() {
    // The id is published first, so ThreadCpuNs can read this thread's clock during the run.
    tid_ = CurrentThreadId();
    // 65536 bytes holds any UDP payload, so the byte count is the full datagram size.
    std::vector<char> buffer(65536);
    while (!stop_.load(std::memory_order_relaxed)) {
        const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0) continue;  // the time-out (or a signal): look at the stop
        datagrams_.fetch_add(1, std::memory_order_relaxed);
        bytes_.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    }
    // Recorded before the thread ends, because its CPU clock can no longer be read after it is
    // gone.
    finalCpuNs_ = ThreadCpuTimeNs(tid_.load());
}

}  // namespace nvbench
