// TCP, one connection: a sender row to an Absorber receiver row of the engine
// on 127.0.0.1 with "TCPReceiverPacketSize" at its default and at its
// largest value, against iperf3 with one stream.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/iperf3.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/settings/settings_values.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends of the largest size a TCP row takes, headed.
const int32_t kSendSize =
    nv::PacketBounds(nv::kProtocolTcp, false, static_cast<int32_t>(PACKET_HEADER_SIZE)).largest;

// Measures the bits per second that the engine's TCP receiver row takes in at the given receive
// size. It records a fault and returns nothing when the receiver row fails to start, when the
// sender reports a fault, or when no bytes arrive.
std::optional<double> EngineRun(int32_t receiveSize, double seconds, const std::string& run,
                                nvbench::Faults& faults) {
    // The engine is reset first, and only then given this run's receive size, so that each run
    // starts from the same state.
    nvbench::ResetEngine();
    g_TcpReceiverPacketSize.store(receiveSize);
    // Fixed socket buffers as large as the system allows: iperf3 leaves TCP
    // buffers to the kernel's autotuning, which grows them to that size.
    g_Context.SendBufferSize = g_Context.ReceiveBufferSize =
        static_cast<uint32_t>(nvbench::SystemMaxSocketBufferSize());
    nvbench::EngineReceiver rx(0, nv::kProtocolTcp);
    if (!rx.ok()) {
        faults.Add(run + ": the engine's receiver row did not start");
        return std::nullopt;
    }
    // Row 0 is set up before the sender is built from row 0.
    nvbench::SenderRow(0, rx.port(), nv::kProtocolTcp, kSendSize, true);
    nvbench::EngineSender tx(0);
    // Measured over the run, after the connection is up.
    const uint64_t b0 = rx.bytes();
    const auto t0 = Clock::now();
    // Waits only when the sender started; otherwise both byte readings are taken at once.
    if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t b1 = rx.bytes();
    // Uses the measured time rather than `seconds`, so that a late wake-up does not inflate the
    // rate.
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    tx.Stop();
    if (!tx.fault().empty()) {
        faults.Add(run + ": " + tx.fault());
        return std::nullopt;
    }
    // Equal counts mean nothing arrived in the window, which is reported as a fault rather than as
    // a zero throughput.
    if (b1 == b0) {
        faults.Add(run + ": the receiver row got nothing");
        return std::nullopt;
    }
    // Bytes become bits over the measured time; for example, 2.5e9 bytes in 2.0 s gives 1e10
    // bit/s.
    return static_cast<double>(b1 - b0) * 8 / elapsed;
}

// Starts a local iperf3 server and runs a client against it for the given time. It returns the
// receiving side's bits per second, or records a fault and returns nothing.
std::optional<double> IperfRun(double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return std::nullopt;
    }
    // With no extra arguments, the client runs iperf3's default TCP test with one stream.
    nvbench::IperfFigures f = nvbench::RunIperf3Client(server.port(), seconds, {});
    if (!f.ok) {
        faults.Add(run + ": " + f.error);
        return std::nullopt;
    }
    return f.receivedBitsPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::Faults faults;
    // Index 0 is the default receive size and index 1 is the largest; only index 1 is held to a
    // target below.
    const int32_t sizes[] = {nv::defaults::kTcpReceiverPacketSize, nv::defaults::kTcpReceiverPacketSizeMax};
    nvbench::PrintNote("TCP, 127.0.0.1, one connection, sends of " + std::to_string(kSendSize) +
                       " bytes with headers, socket buffers " +
                       std::to_string(nvbench::SystemMaxSocketBufferSize()) +
                       " bytes (iperf3: kernel autotuning); " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians");
    // Each list keeps only the successful runs, so failed runs do not count towards the medians.
    std::vector<double> engine[2], iperf;
    for (int k = 0; k < o.runs; ++k) {
        const std::string run = "run " + std::to_string(k + 1);
        for (int s = 0; s < 2; ++s) {
            std::optional<double> e = EngineRun(
                sizes[s], o.seconds, run + ", engine, receive size " + std::to_string(sizes[s]), faults);
            if (e) engine[s].push_back(*e);
            // A failed run prints 0, and its fault has already been recorded.
            std::printf("  %s: engine, receive size %d: %.4g bit/s\n", run.c_str(), sizes[s], e.value_or(0));
        }
        // Runs once per round, and its median serves as the reference for both receive sizes.
        std::optional<double> i = IperfRun(o.seconds, run + ", iperf3", faults);
        if (i) iperf.push_back(*i);
        std::printf("  %s: iperf3: %.4g bit/s\n", run.c_str(), i.value_or(0));
        std::fflush(stdout);
    }
    std::vector<nvbench::Figure> figures;
    for (int s = 0; s < 2; ++s) {
        // Medians are scaled by 1e-9 to give Gbit/s.
        nvbench::Figure f{"TCP throughput, receive size " + std::to_string(sizes[s]),
                          "Gbit/s",
                          nvbench::Scaled(nvbench::MedianOrNone(engine[s]), 1e-9),
                          nvbench::Scaled(nvbench::MedianOrNone(iperf), 1e-9),
                          s == 1 ? ">= iperf3" : "",
                          std::nullopt};
        // The target is judged only when both medians exist; otherwise `met` stays empty.
        if (s == 1 && f.reference && f.engine) f.met = *f.engine >= *f.reference;
        figures.push_back(f);
    }
    nvbench::PrintFigures("TCP, one connection", figures);
    // Checking adds to the same faults that the runs filled, so the final result covers both.
    nvbench::CheckFigures(figures, &faults);
    return faults.Finish("bench_tcp");
}
