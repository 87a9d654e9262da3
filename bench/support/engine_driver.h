#pragma once
// Drives the real engine the way the pages do: a context with one sender row
// and, where wanted, one receiver row of the same engine, started and stopped
// through the engine's own entries, over 127.0.0.1.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "generator/config/context_record.h"

namespace nvbench {

// Sets the context to its defaults (Unitary Mode), clears the run-time
// statistics and sets the socket buffers of both sides to the system's
// default size, the size iperf3 gets as well.
void ResetEngine();

// Sender row i towards 127.0.0.1:port: fixed size (header included when
// headers is set), fixed delay 0, fixed fill, the packet generator sending
// until it is stopped.
CnxParameters& SenderRow(int i, uint16_t port, int32_t protocol, int32_t packetSize, bool headers);

// A receiver row of the engine in Absorber mode on 127.0.0.1 and a free port,
// accepting any source.
class EngineReceiver {
public:
    EngineReceiver(int row, int32_t protocol);
    ~EngineReceiver();
    EngineReceiver(const EngineReceiver&) = delete;
    EngineReceiver& operator=(const EngineReceiver&) = delete;
    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }
    uint64_t packets() const;
    uint64_t bytes() const;
    // CPU ns of the busiest thread the row started, since the start.
    int64_t ThreadCpuNs() const;

private:
    int row_;
    std::vector<int> threads_;
    uint16_t port_ = 0;
    bool ok_ = false;
};

// A started sender connection: its thread ids are taken so that the CPU time
// of the connection's threads can be read.
class EngineSender {
public:
    explicit EngineSender(int i);
    ~EngineSender();
    EngineSender(const EngineSender&) = delete;
    EngineSender& operator=(const EngineSender&) = delete;
    // Whether the start was acknowledged.
    bool ok() const { return ok_; }
    // Stops the connection and waits for its thread. A connection that was
    // no longer sending when it was asked to stop (its start refused, its
    // socket failed) leaves its reason in fault().
    void Stop();
    // Why the connection did not send until its stop: the start's result or
    // the row's state and status text. Empty when it did.
    const std::string& fault() const { return fault_; }
    uint64_t packets() const;
    uint64_t bytes() const;
    // CPU ns of the busiest thread the connection started, since the start.
    int64_t SendThreadCpuNs() const;
    // The ids of the threads the connection started.
    const std::vector<int>& threads() const { return threads_; }

private:
    int i_;
    bool ok_ = false;
    bool stopped_ = false;
    std::string fault_;
    std::map<int, int64_t> before_;
    std::vector<int> threads_;
    mutable std::map<int, int64_t> last_;
};

// The system's default socket buffer size (net.core.wmem_default).
int32_t SystemSocketBufferSize();
// The largest socket buffers a program may set (the smaller of
// net.core.wmem_max and net.core.rmem_max).
int32_t SystemMaxSocketBufferSize();

}  // namespace nvbench
