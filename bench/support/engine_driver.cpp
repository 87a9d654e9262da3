/*
 * Drives the engine under test over loopback through its shared context `g_Context` and its
 * run-time statistics `g_RuntimeStatistics`, so `ResetEngine` and `SenderRow` prepare the rows
 * that `EngineReceiver` and `EngineSender` then start. Both classes find the threads a row started
 * by comparing `ThreadCpuTimes` snapshots taken before and after the start. Packet and byte counts
 * are read live from the statistics row. `EngineSender::Stop` takes its last CPU snapshot before
 * it stops the connection, and `SendThreadCpuNs` reads from that snapshot once stopped.
 */
#include "bench/support/engine_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "bench/support/iperf3.h"
#include "bench/support/thread_cpu.h"
#include "generator/config/context_defaults.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"

namespace nvbench {
namespace {

// Polls `pred(arg)` every 2 ms until it holds or about `ms` milliseconds have passed, then tests
// once more so a condition that turned true during the last sleep still counts; `ms` = 4000 gives
// up to 2000 polls plus that final check.
bool WaitFor(bool (*pred)(int), int arg, int ms) {
    for (int t = 0; t < ms; t += 2) {
        if (pred(arg)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred(arg);
}

}  // namespace

// Takes the first integer of the file; a missing file, text that is not a number, or a value of 0
// or less yields `fallback`.
static int32_t ProcValue(const char* path, int32_t fallback) {
    std::ifstream f(path);
    int32_t v = 0;
    if (f >> v && v > 0) return v;
    return fallback;
}

int32_t SystemSocketBufferSize() {
    return ProcValue("/proc/sys/net/core/wmem_default", 212992);
}

// Taking the smaller limit gives one size that fits both the send and the receive buffers.
int32_t SystemMaxSocketBufferSize() {
    return std::min(ProcValue("/proc/sys/net/core/wmem_max", 212992),
                    ProcValue("/proc/sys/net/core/rmem_max", 212992));
}

void ResetEngine() {
    // The defaults are filled first so that the overrides below are not overwritten.
    nv::FillContextDefaults(g_Context);
    g_Context.UnitaryMode = 1;
    g_Context.SendBufferSize = static_cast<uint32_t>(SystemSocketBufferSize());
    g_Context.ReceiveBufferSize = static_cast<uint32_t>(SystemSocketBufferSize());
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
}

// Writes row `i` of the global context and returns it, so a caller can change further fields
// before starting the row.
CnxParameters& SenderRow(int i, uint16_t port, int32_t protocol, int32_t packetSize, bool headers) {
    CnxParameters& r = g_Context.SenderCnx[i];
    nv::FillGeneratorDefaults(r.Generator);
    nv::CopyToField(r.Address, "127.0.0.1");
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = nv::kIpVersion4;
    r.IsIPv6 = 0;
    r.Port = port;
    r.Protocol = protocol;
    r.MulticastDestination = 0;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = 0;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = packetSize;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 0;
    g.FillMode = MODE_FIXED;
    g.FillFixed = 'A';
    g.RttOption = headers ? 1 : 0;
    g.UseMeanThroughput = 0;
    g.UsePacketRate = 0;
    // The context's maximum only grows, so after rows of 1000 and 1400 bytes it holds 1400
    // whichever was set first.
    if (static_cast<int32_t>(g_Context.MaxPacketSize) < packetSize)
        g_Context.MaxPacketSize = static_cast<uint32_t>(packetSize);
    return r;
}

EngineReceiver::EngineReceiver(int row, int32_t protocol) : row_(row) {
    // Snapshot of the threads that exist before the row starts, compared with a second snapshot at
    // the end to find the row's own threads.
    const std::map<int, int64_t> before = ThreadCpuTimes();
    // The free port is looked up with the socket type that matches the protocol, TCP or UDP.
    port_ = FreeLoopbackPort(protocol == nv::kProtocolTcp ? SOCK_STREAM : SOCK_DGRAM);
    CnxParameters p{};
    nv::CopyToField(p.Address, "ANY_ADDRESS");
    nv::CopyToField(p.Interface, "Undefined");
    p.Port = port_;
    p.Protocol = protocol;
    p.WorkingMode = nv::kModeAbsorber;
    p.IpVersion = nv::kIpVersion4;
    // The row's parameters and its statistics entry are set before `BeginReceiving` and the start,
    // which read them.
    g_Context.ReceiverCnx[row] = p;
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[row];
    nv::ClearRxCnxRuntime(rt, false);
    rt.InUse = 1;
    nv::BeginReceiving();
    nv::RxInterface itf;
    itf.Defined = true;
    itf.Ipv4 = htonl(INADDR_LOOPBACK);
    // On any failure the constructor returns with `ok_` false and no threads recorded; the
    // destructor still stops receiving and unprepares the row.
    if (nv::PrepareReceiverRow(row, p, itf) != 0) return;
    if (protocol == nv::kProtocolTcp) {
        if (!nv::StartRcvTCP(row)) return;
        // Waits up to 4 s for the receive thread to acknowledge through the `Active` flag; `ok_`
        // reflects only that wait.
        ok_ = WaitFor([](int r) { return g_RuntimeStatistics.RxCnx[r].Active.load() == 1; }, row, 4000);
        rt.Active = 0;  // a TCP row turns active with its first connection
    } else {
        if (!nv::StartRcvUDP(row)) return;
        // A UDP row acknowledges through `Receiving` instead, which is left as it is.
        ok_ = WaitFor([](int r) { return g_RuntimeStatistics.RxCnx[r].Receiving.load() == 1; }, row, 4000);
    }
    // The thread binds after its acknowledge: give it the moment it needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Every thread present now but absent from the first snapshot is taken as the row's, including
    // any other thread the process started in the same moment.
    for (const auto& [tid, ns] : ThreadCpuTimes())
        if (!before.count(tid)) threads_.push_back(tid);
}

// Takes the largest CPU time among the row's threads, not their sum; 0 when no thread was
// recorded.
int64_t EngineReceiver::ThreadCpuNs() const {
    int64_t best = 0;
    for (int tid : threads_) best = std::max(best, ThreadCpuTimeNs(tid));
    return best;
}

EngineReceiver::~EngineReceiver() {
    nv::StopReceiving();
    nv::UnprepareReceiverRow(row_);
}

// Atomic loads of the live counters, so these can be read while the row runs.
uint64_t EngineReceiver::packets() const {
    return g_RuntimeStatistics.RxCnx[row_].RxPackets.load();
}
uint64_t EngineReceiver::bytes() const {
    return g_RuntimeStatistics.RxCnx[row_].RxBytes.load();
}

EngineSender::EngineSender(int i) : i_(i) {
    // Snapshot taken before the start so the connection's threads can be told apart afterwards.
    before_ = ThreadCpuTimes();
    const int result = nv::StartSendCnx(i);
    ok_ = result == nv::kStartOk;
    if (!ok_) {
        // The row number is shown from 1, so index 0 is reported as "sender row 1".
        fault_ =
            "sender row " + std::to_string(i + 1) + " did not start (result " + std::to_string(result) + ")";
        return;
    }
    // The row's threads are those that appeared by its first packet (the
    // echo reader starts with the loop), so that rows started one after the
    // other each read their own.
    WaitFor([](int r) { return g_RuntimeStatistics.Cnx[r].TxPackets.load() > 0; }, i, 4000);
    for (const auto& [tid, ns] : ThreadCpuTimes())
        if (!before_.count(tid)) threads_.push_back(tid);
}

EngineSender::~EngineSender() {
    Stop();
}

void EngineSender::Stop() {
    // Repeated calls, including the one from the destructor, do nothing after the first.
    if (stopped_) return;
    // CPU times are taken before the stop, while the connection's threads still exist, so
    // `SendThreadCpuNs` still has their figures afterwards.
    last_ = ThreadCpuTimes();
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[i_];
    // The state is checked before `StopSendCnx` changes it; a refused start already set `fault_`
    // in the constructor and is not overwritten.
    if (ok_ && r.State.load() != CNX_CONNECTED)
        fault_ = "sender row " + std::to_string(i_ + 1) +
                 " was not sending at the end of the run: " + r.StatusText();
    nv::StopSendCnx(i_);
    // Waits at most 30,000 ms for the send thread to end.
    nv::WaitSendThreadEnd(i_, 30'000);
    stopped_ = true;
}

uint64_t EngineSender::packets() const {
    return g_RuntimeStatistics.Cnx[i_].TxPackets.load();
}
uint64_t EngineSender::bytes() const {
    return g_RuntimeStatistics.Cnx[i_].TxBytes.load();
}

int64_t EngineSender::SendThreadCpuNs() const {
    // While running, each call refreshes `last_` (mutable for this const method); after `Stop` the
    // frozen snapshot is read.
    if (!stopped_) last_ = ThreadCpuTimes();
    int64_t best = 0;
    for (int tid : threads_) {
        const auto t = last_.find(tid);
        // Threads missing from the snapshot are skipped, so the result is 0 when none of them is
        // found.
        if (t != last_.end() && t->second > best) best = t->second;
    }
    return best;
}

}  // namespace nvbench
