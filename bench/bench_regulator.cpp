// The throughput regulator holding a mean of 10 Mb/s: the mean achieved over
// the run, measured from the receive timestamps of a plain socket, against
// iperf3 -u -b 10M with the same datagrams.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"
#include "generator/settings/settings_values.h"

namespace {

constexpr int kSize = 1460;            // datagram size, header included
constexpr double kTarget = 10'000'000;  // bits per second

std::optional<double> EngineRun(double seconds) {
    nvbench::ResetEngine();
    g_GeneratorUsedUnit.store(0);  // decimal units: 10,000 kb/s = 10 Mb/s
    nvbench::GapCollector collector(static_cast<std::size_t>(kTarget / 8 / kSize * (seconds + 5)));
    if (!collector.ok()) return std::nullopt;
    collector.Start();
    CnxParameters& row = nvbench::SenderRow(0, collector.port(), nv::kProtocolUdp, kSize, true);
    row.Generator.UseMeanThroughput = 1;
    row.Generator.MeanThroughputKbps = static_cast<int32_t>(kTarget / 1000);
    row.Generator.AdjustDelay = 1;
    nvbench::EngineSender tx(0);
    if (!tx.ok()) {
        std::fprintf(stderr, "engine sender did not start\n");
        collector.Stop();
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    tx.Stop();
    return nvbench::AnalyseGaps(collector.Stop(), kSize, 0).bitsPerSecond;
}

std::optional<double> IperfRun(double seconds) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::nullopt;
    }
    nvbench::GapCollector relay(static_cast<std::size_t>(kTarget / 8 / kSize * (seconds + 5)));
    if (!relay.ok() || !relay.RelayTo(server.port())) return std::nullopt;
    relay.Start();
    nvbench::IperfFigures f =
        nvbench::RunIperf3Client(relay.port(), seconds, {"-u", "-l", std::to_string(kSize), "-b", "10M"});
    std::vector<nvbench::Arrival> a = relay.Stop();
    if (!f.ok) {
        std::fprintf(stderr, "%s\n", f.error.c_str());
        return std::nullopt;
    }
    return nvbench::AnalyseGaps(a, kSize, 0).bitsPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 10, 3);
    nvbench::PrintNote("Regulator mean throughput 10 Mb/s, UDP " + std::to_string(kSize) +
                       "-byte datagrams with headers, paced by delay; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians");
    std::vector<double> e, r;
    for (int k = 0; k < o.runs; ++k) {
        std::optional<double> a = EngineRun(o.seconds);
        std::optional<double> b = IperfRun(o.seconds);
        if (a) e.push_back(*a);
        if (b) r.push_back(*b);
        std::printf("  run %d: engine %.6g bit/s (error %+.2f%%) | iperf3 %.6g bit/s (error %+.2f%%)\n",
                    k + 1, a.value_or(0), 100 * (a.value_or(0) - kTarget) / kTarget, b.value_or(0),
                    100 * (b.value_or(0) - kTarget) / kTarget);
        std::fflush(stdout);
    }
    std::vector<nvbench::Figure> figures;
    nvbench::Figure mean{"achieved mean", "Mbit/s", nvbench::Median(e) / 1e6, std::nullopt, "", std::nullopt};
    if (!r.empty()) mean.reference = nvbench::Median(r) / 1e6;
    figures.push_back(mean);
    nvbench::Figure err{"error against 10 Mb/s", "%", 100 * std::fabs(nvbench::Median(e) - kTarget) / kTarget,
                        std::nullopt, "<= 0.5", std::nullopt};
    if (!r.empty()) err.reference = 100 * std::fabs(nvbench::Median(r) - kTarget) / kTarget;
    if (!e.empty()) err.met = err.engine <= 0.5;
    figures.push_back(err);
    // Every run, not only the median, holds the asked mean.
    auto worst = [](const std::vector<double>& v) {
        double w = 0;
        for (double x : v) w = std::max(w, 100 * std::fabs(x - kTarget) / kTarget);
        return w;
    };
    nvbench::Figure worstRun{"error of the worst run", "%", worst(e), std::nullopt, "<= 0.5", std::nullopt};
    if (!r.empty()) worstRun.reference = worst(r);
    if (!e.empty()) worstRun.met = worstRun.engine <= 0.5 && static_cast<int>(e.size()) == o.runs;
    figures.push_back(worstRun);
    nvbench::PrintFigures("Regulator, 10 Mb/s mean", figures);
    return 0;
}
