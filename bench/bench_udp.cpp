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
    double txCpu = 0;  // CPU of the sending thread (process), in cores
    double rxCpu = 0;  // CPU of the receiving thread (process), in cores
};

Run EngineRun(int size, double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    nvbench::EngineReceiver rx(0, nv::kProtocolUdp);
    if (!rx.ok()) {
        faults.Add(run + ": the engine's receiver row did not start");
        return {};
    }
    nvbench::SenderRow(0, rx.port(), nv::kProtocolUdp, size, true);
    auto t0 = Clock::now();
    nvbench::EngineSender tx(0);
    if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double txCpuS = static_cast<double>(tx.SendThreadCpuNs()) / 1e9;
    const double rxCpuS = static_cast<double>(rx.ThreadCpuNs()) / 1e9;
    tx.Stop();
    if (!tx.fault().empty()) {
        faults.Add(run + ": " + tx.fault());
        return {};
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Let the receiver drain its socket.
    uint64_t last = 0;
    for (int k = 0; k < 100 && rx.packets() != last; ++k) {
        last = rx.packets();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (rx.packets() == 0) {
        faults.Add(run + ": the receiver row got nothing (" + std::to_string(tx.packets()) +
                   " datagrams sent)");
        return {};
    }
    Run r;
    r.ok = true;
    double sent = static_cast<double>(tx.packets()), got = static_cast<double>(rx.packets());
    r.rxPps = got / elapsed;
    r.loss = sent > 0 ? (sent - got) / sent : 0;
    r.txCpu = txCpuS / elapsed;
    r.rxCpu = rxCpuS / elapsed;
    return r;
}

Run IperfRun(int size, double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return {};
    }
    nvbench::IperfFigures f =
        nvbench::RunIperf3Client(server.port(), seconds, {"-u", "-b", "0", "-l", std::to_string(size)});
    if (!f.ok) {
        faults.Add(run + ": " + f.error);
        return {};
    }
    if (f.ReceivedPackets() <= 0) {
        faults.Add(run + ": its receiver got nothing");
        return {};
    }
    return {true, f.ReceivedPackets() / f.seconds, f.LossShare(), f.senderCpuPercent / 100,
            f.receiverCpuPercent / 100};
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::Faults faults;
    nvbench::PrintNote("UDP unpaced, 127.0.0.1, one connection; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians; socket buffers " +
                       std::to_string(nvbench::SystemSocketBufferSize()) + " bytes on both sides");
    std::vector<nvbench::Figure> figures;
    for (int size : {64, 1460}) {
        std::vector<double> ePps, eLoss, iPps, iLoss, eTx, eRx, iTx, iRx;
        for (int k = 0; k < o.runs; ++k) {
            const std::string run = "run " + std::to_string(k + 1) + ", " + std::to_string(size) + " bytes";
            Run e = EngineRun(size, o.seconds, run + ", engine", faults);
            Run i = IperfRun(size, o.seconds, run + ", iperf3", faults);
            if (e.ok) {
                ePps.push_back(e.rxPps);
                eLoss.push_back(e.loss);
                eTx.push_back(e.txCpu);
                eRx.push_back(e.rxCpu);
            }
            if (i.ok) {
                iPps.push_back(i.rxPps);
                iLoss.push_back(i.loss);
                iTx.push_back(i.txCpu);
                iRx.push_back(i.rxCpu);
            }
            std::printf(
                "  run %d, %d bytes: engine %.0f pkt/s loss %.2f%% cpu send %.2f receive %.2f | iperf3 %.0f "
                "pkt/s loss %.2f%% cpu send %.2f receive %.2f\n",
                k + 1, size, e.rxPps, e.loss * 100, e.txCpu, e.rxCpu, i.rxPps, i.loss * 100, i.txCpu,
                i.rxCpu);
            std::fflush(stdout);
        }
        nvbench::Figure pps{"UDP " + std::to_string(size) + " B received",
                            "pkt/s",
                            nvbench::MedianOrNone(ePps),
                            nvbench::MedianOrNone(iPps),
                            ">= 1.5 x iperf3",
                            std::nullopt};
        if (pps.reference && pps.engine) pps.met = *pps.engine >= 1.5 * *pps.reference;
        nvbench::Figure loss{"UDP " + std::to_string(size) + " B lost",
                             "%",
                             nvbench::Scaled(nvbench::MedianOrNone(eLoss), 100),
                             nvbench::Scaled(nvbench::MedianOrNone(iLoss), 100),
                             "<= iperf3",
                             std::nullopt,
                             true};
        if (loss.reference && loss.engine) loss.met = *loss.engine <= *loss.reference;
        figures.push_back(pps);
        figures.push_back(loss);
        const std::string cpu = "UDP " + std::to_string(size) + " B CPU, ";
        figures.push_back({cpu + "sending thread", "core", nvbench::MedianOrNone(eTx),
                           nvbench::MedianOrNone(iTx), "", std::nullopt, true});
        figures.push_back({cpu + "receiving thread", "core", nvbench::MedianOrNone(eRx),
                           nvbench::MedianOrNone(iRx), "", std::nullopt, true});
    }
    nvbench::PrintFigures(
        "UDP unpaced (headers on, sizes with headers; iperf3's CPU is that of its client and server "
        "processes)",
        figures);
    nvbench::CheckFigures(figures, &faults);
    return faults.Finish("bench_udp");
}
