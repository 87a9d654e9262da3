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
#include "generator/settings/settings_values.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends of the largest size the send buffer allows, headed.
constexpr int kSendSize = 65536;

std::optional<double> EngineRun(int32_t receiveSize, double seconds) {
    nvbench::ResetEngine();
    g_TcpReceiverPacketSize.store(receiveSize);
    // Fixed socket buffers as large as the system allows: iperf3 leaves TCP
    // buffers to the kernel's autotuning, which grows them to that size.
    g_Context.SendBufferSize = g_Context.ReceiveBufferSize = static_cast<uint32_t>(nvbench::SystemMaxSocketBufferSize());
    nvbench::EngineReceiver rx(0, nv::kProtocolTcp);
    if (!rx.ok()) {
        std::fprintf(stderr, "engine receiver did not start\n");
        return std::nullopt;
    }
    nvbench::SenderRow(0, rx.port(), nv::kProtocolTcp, kSendSize, true);
    nvbench::EngineSender tx(0);
    if (!tx.ok()) {
        std::fprintf(stderr, "engine sender did not start\n");
        return std::nullopt;
    }
    // Measured over the run, after the connection is up.
    const uint64_t b0 = rx.bytes();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t b1 = rx.bytes();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    tx.Stop();
    return static_cast<double>(b1 - b0) * 8 / elapsed;
}

std::optional<double> IperfRun(double seconds) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::nullopt;
    }
    nvbench::IperfFigures f = nvbench::RunIperf3Client(server.port(), seconds, {});
    if (!f.ok) {
        std::fprintf(stderr, "%s\n", f.error.c_str());
        return std::nullopt;
    }
    return f.receivedBitsPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    const int32_t sizes[] = {nv::defaults::kTcpReceiverPacketSize, nv::defaults::kTcpReceiverPacketSizeMax};
    nvbench::PrintNote("TCP, 127.0.0.1, one connection, sends of " + std::to_string(kSendSize) +
                       " bytes with headers, socket buffers " + std::to_string(nvbench::SystemMaxSocketBufferSize()) +
                       " bytes (iperf3: kernel autotuning); " + std::to_string(o.runs) + " run(s) of " + std::to_string(o.seconds) +
                       " s, medians");
    std::vector<double> engine[2], iperf;
    for (int k = 0; k < o.runs; ++k) {
        for (int s = 0; s < 2; ++s) {
            std::optional<double> e = EngineRun(sizes[s], o.seconds);
            if (e) engine[s].push_back(*e);
            std::printf("  run %d: engine, receive size %d: %.4g bit/s\n", k + 1, sizes[s], e.value_or(0));
        }
        std::optional<double> i = IperfRun(o.seconds);
        if (i) iperf.push_back(*i);
        std::printf("  run %d: iperf3: %.4g bit/s\n", k + 1, i.value_or(0));
        std::fflush(stdout);
    }
    std::vector<nvbench::Figure> figures;
    for (int s = 0; s < 2; ++s) {
        nvbench::Figure f{"TCP throughput, receive size " + std::to_string(sizes[s]), "Gbit/s",
                          nvbench::Median(engine[s]) / 1e9, std::nullopt, s == 1 ? ">= iperf3" : "", std::nullopt};
        if (!iperf.empty()) f.reference = nvbench::Median(iperf) / 1e9;
        if (s == 1 && f.reference && !engine[s].empty()) f.met = f.engine >= *f.reference;
        figures.push_back(f);
    }
    nvbench::PrintFigures("TCP, one connection", figures);
    return 0;
}
