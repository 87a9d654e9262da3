// Unpaced UDP: one sender row to one Absorber receiver row of the engine on
// 127.0.0.1, against iperf3 -u -b 0 with the same datagram size.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/iperf3.h"
#include "generator/statistics/runtime_statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    bool ok = false;
    double rxPps = 0;
    double loss = 0;
};

Run EngineRun(int size, double seconds) {
    nvbench::ResetEngine();
    nvbench::EngineReceiver rx(0, nv::kProtocolUdp);
    if (!rx.ok()) {
        std::fprintf(stderr, "engine receiver did not start\n");
        return {};
    }
    nvbench::SenderRow(0, rx.port(), nv::kProtocolUdp, size, true);
    auto t0 = Clock::now();
    nvbench::EngineSender tx(0);
    if (!tx.ok()) {
        std::fprintf(stderr, "engine sender did not start\n");
        return {};
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    tx.Stop();
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Let the receiver drain its socket.
    uint64_t last = 0;
    for (int k = 0; k < 100 && rx.packets() != last; ++k) {
        last = rx.packets();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Run r;
    r.ok = true;
    double sent = static_cast<double>(tx.packets()), got = static_cast<double>(rx.packets());
    r.rxPps = got / elapsed;
    r.loss = sent > 0 ? (sent - got) / sent : 0;
    return r;
}

Run IperfRun(int size, double seconds) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    nvbench::IperfFigures f = nvbench::RunIperf3Client(server.port(), seconds, {"-u", "-b", "0", "-l", std::to_string(size)});
    if (!f.ok) {
        std::fprintf(stderr, "%s\n", f.error.c_str());
        return {};
    }
    return {true, f.ReceivedPackets() / f.seconds, f.LossShare()};
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::PrintNote("UDP unpaced, 127.0.0.1, one connection; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians; socket buffers " +
                       std::to_string(nvbench::SystemSocketBufferSize()) + " bytes on both sides");
    std::vector<nvbench::Figure> figures;
    for (int size : {64, 1460}) {
        std::vector<double> ePps, eLoss, iPps, iLoss;
        for (int k = 0; k < o.runs; ++k) {
            Run e = EngineRun(size, o.seconds);
            Run i = IperfRun(size, o.seconds);
            if (e.ok) {
                ePps.push_back(e.rxPps);
                eLoss.push_back(e.loss);
            }
            if (i.ok) {
                iPps.push_back(i.rxPps);
                iLoss.push_back(i.loss);
            }
            std::printf("  run %d, %d bytes: engine %.0f pkt/s loss %.2f%% | iperf3 %.0f pkt/s loss %.2f%%\n", k + 1, size,
                        e.rxPps, e.loss * 100, i.rxPps, i.loss * 100);
            std::fflush(stdout);
        }
        nvbench::Figure pps{"UDP " + std::to_string(size) + " B received", "pkt/s", nvbench::Median(ePps),
                            nvbench::MedianOrNone(iPps), ">= 1.5 x iperf3", std::nullopt};
        if (pps.reference && !ePps.empty()) pps.met = pps.engine >= 1.5 * *pps.reference;
        nvbench::Figure loss{"UDP " + std::to_string(size) + " B lost", "%", 100 * nvbench::Median(eLoss),
                             std::nullopt, "<= iperf3", std::nullopt};
        if (!iLoss.empty()) loss.reference = 100 * nvbench::Median(iLoss);
        if (loss.reference && !eLoss.empty()) loss.met = loss.engine <= *loss.reference;
        figures.push_back(pps);
        figures.push_back(loss);
    }
    nvbench::PrintFigures("UDP unpaced (headers on, sizes with headers)", figures);
    return 0;
}
