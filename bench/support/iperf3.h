#pragma once
// The reference of the benchmarks: iperf3 on the loopback, started here on a
// free port, its client's JSON report read back.
#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nvbench {

// What a client run reported. UDP figures are those of the receiving side.
struct IperfFigures {
    bool ok = false;
    std::string error;
    double seconds = 0;        // length of the test
    double packets = 0;        // UDP: datagrams the receiver accounted (received + lost)
    double lostPackets = 0;    // UDP: datagrams missing at the receiver
    double receivedBytes = 0;  // bytes the receiver got
    double receivedBitsPerSecond = 0;
    double senderCpuPercent = 0;    // CPU of the client process, percent of one core
    double receiverCpuPercent = 0;  // CPU of the server process, percent of one core
    double ReceivedPackets() const { return packets - lostPackets; }
    double LossShare() const { return packets > 0 ? lostPackets / packets : 0; }
};

// Reads a client's JSON report. A report that is not JSON, or that lacks the
// figures, gives ok false and a reason.
IperfFigures ParseIperf3Report(const std::string& json);

// Whether an iperf3 program is found on the PATH.
bool HaveIperf3();

// A one-test iperf3 server on 127.0.0.1 and a free port.
class Iperf3Server {
public:
    Iperf3Server() = default;
    ~Iperf3Server();
    Iperf3Server(const Iperf3Server&) = delete;
    Iperf3Server& operator=(const Iperf3Server&) = delete;
    // Starts the server and waits until it listens. False with *error set
    // when it could not be started.
    bool Start(std::string* error);
    uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    uint16_t port_ = 0;
};

// Runs "iperf3 -c 127.0.0.1 -p port -J -t seconds <args>" and reads its report.
// started (when given) receives the client's process id once it runs, so
// that another thread can stop and continue it.
IperfFigures RunIperf3Client(uint16_t port, double seconds, const std::vector<std::string>& args,
                             std::atomic<pid_t>* started = nullptr);

// A port of 127.0.0.1 (TCP or, with SOCK_DGRAM, UDP) that nothing uses right now.
uint16_t FreeLoopbackPort(int type);

}  // namespace nvbench
