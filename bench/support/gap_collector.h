#pragma once
// Receive timestamps of a plain UDP socket (SO_TIMESTAMPNS: the time the
// kernel took each datagram in), so that pacing is measured apart from the
// program that sends. The collector can also stand between an iperf3 client
// and its server (relay mode): it takes the client's control connection and
// datagrams on its own port, timestamps the datagrams and passes everything
// on to the server and back.
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace nvbench {

struct Arrival {
    int64_t ns;     // receive time
    uint32_t size;  // datagram size
};

class GapCollector {
public:
    // Binds a UDP socket on 127.0.0.1 and a free port; capacity is the number
    // of arrivals kept (later ones are only counted).
    explicit GapCollector(std::size_t capacity);
    ~GapCollector();
    GapCollector(const GapCollector&) = delete;
    GapCollector& operator=(const GapCollector&) = delete;

    bool ok() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }

    // Relay mode: also listens for TCP on the same port and passes the
    // connections and datagrams on to serverPort on 127.0.0.1. The collector
    // moves to a port free for both (port() tells which). Call before Start.
    // False when no such port could be had.
    bool RelayTo(uint16_t serverPort);

    // The collector thread runs at this nice value (below 0 only with the
    // right to raise priority; otherwise it stays at the process's). Call
    // before Start.
    void SetNice(int nice) { nice_ = nice; }
    // The collector thread runs on these cores (call before Start).
    void SetCores(const cpu_set_t& cores) {
        cores_ = cores;
        haveCores_ = true;
    }

    void Start();
    // Stops after the socket has been quiet for quietMs (at most 3 s), then
    // returns what arrived.
    std::vector<Arrival> Stop(int quietMs = 200);
    // Datagrams that did not fit in the capacity.
    uint64_t overflow() const { return overflow_.load(); }
    // Datagrams the system dropped at the collector's socket (its buffer was
    // full), as the system counts them (SO_RXQ_OVFL) up to the last one taken.
    uint64_t drops() const { return drops_.load(); }
    // CPU time of the collector thread so far (ns).
    int64_t ThreadCpuNs() const;

private:
    void Run();
    void PassStream(int from, int to, bool* open);

    int fd_ = -1;          // timestamping UDP socket
    int listenFd_ = -1;    // relay: TCP listener on the same port
    int upFd_ = -1;        // relay: UDP socket towards the server
    uint16_t port_ = 0;
    uint16_t serverPort_ = 0;
    std::vector<Arrival> arrivals_;
    std::size_t capacity_;
    std::atomic<uint64_t> overflow_{0};
    std::atomic<uint64_t> drops_{0};
    int nice_ = 0;
    bool haveCores_ = false;
    cpu_set_t cores_{};
    std::atomic<int64_t> lastNs_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> tid_{0};
    std::thread thread_;
};

// A TCP listener and a UDP socket on one port of 127.0.0.1 that the system
// chose: the TCP port first, then UDP on the same number, tried again with
// another port while another program holds that number for UDP (a UDP port
// the system picks may be held on TCP, so never the other way round). The
// port, or 0 with nothing open.
uint16_t BindLoopbackPair(int* tcpListener, int* udp);

// Figures of the gaps between consecutive arrivals of datagrams of one size.
struct GapFigures {
    std::size_t packets = 0;
    double withinShare = 0;    // share of gaps within +-10% of nominal
    double p99Us = 0;          // 99th percentile gap, microseconds
    double p999Us = 0;         // 99.9th percentile gap, microseconds
    double meanRate = 0;       // packets per second over the span
    double rateErrorShare = 0; // |mean rate - nominal| / nominal
    double bitsPerSecond = 0;  // datagram bytes (all but the last) over the span
};

// size 0: every datagram; otherwise only datagrams of that size count.
// nominalGapNs 0: no gap share or rate error.
GapFigures AnalyseGaps(const std::vector<Arrival>& arrivals, uint32_t size, double nominalGapNs);

}  // namespace nvbench
