// Pacing: a fixed delay of 1 ms (1,000 packets per second) and the
// regulator's packet rate at 10,000 packets per second, measured from the
// receive timestamps of a plain socket, against iperf3 sending the same
// datagrams at the same rate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"

namespace {

constexpr int kSize = 64;  // datagram size, header included

struct Run {
    bool ok = false;
    nvbench::GapFigures gaps;
    double cpuShare = 0;  // CPU seconds per second of the sending thread (or process)
};

// The paced cases: the packet generator at a fixed delay of 1 ms, the law
// loop at the same delay, and the regulator's packet rate.
struct Case {
    const char* name;
    int32_t type;
    int rate;
    bool regulator;
};
constexpr Case kCases[] = {
    {"delay 1 ms", GENERATOR_PACKETS, 1000, false},
    {"law loop, delay 1 ms", GENERATOR_LAW, 1000, false},
    {"regulator 10,000 pkt/s", GENERATOR_PACKETS, 10000, true},
};

Run EngineRun(const Case& k, double seconds) {
    const int rate = k.rate;
    nvbench::ResetEngine();
    nvbench::GapCollector collector(static_cast<std::size_t>(rate * (seconds + 5)));
    if (!collector.ok()) return {};
    collector.Start();
    CnxParameters& row = nvbench::SenderRow(0, collector.port(), nv::kProtocolUdp, kSize, true);
    row.Generator.GeneratorType = k.type;
    if (k.type == GENERATOR_LAW) {
        // A volume that lasts well beyond the run.
        LawGenerator& law = g_Context.VolumeLaws[row.Generator.VolumeLawIndex].Generator;
        law.Type = LAW_UNIFORM;
        law.A = law.B = 1e15;
    }
    if (k.regulator) {
        row.Generator.UsePacketRate = 1;
        row.Generator.PacketsPerSecond = rate;
    } else {
        row.Generator.DelayFixed = 1000 / rate;
    }
    const auto t0 = std::chrono::steady_clock::now();
    nvbench::EngineSender tx(0);
    if (!tx.ok()) {
        std::fprintf(stderr, "engine sender did not start\n");
        collector.Stop();
        return {};
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = static_cast<double>(tx.SendThreadCpuNs()) / 1e9;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tx.Stop();
    Run r;
    r.ok = true;
    r.gaps = nvbench::AnalyseGaps(collector.Stop(), kSize, 1e9 / rate);
    r.cpuShare = cpu / elapsed;
    return r;
}

Run IperfRun(int rate, double seconds) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    nvbench::GapCollector relay(static_cast<std::size_t>(rate * (seconds + 5)));
    if (!relay.ok() || !relay.RelayTo(server.port())) {
        std::fprintf(stderr, "relay to iperf3 could not be set up\n");
        return {};
    }
    relay.Start();
    nvbench::IperfFigures f = nvbench::RunIperf3Client(
        relay.port(), seconds, {"-u", "-l", std::to_string(kSize), "-b", std::to_string(rate * kSize * 8)});
    std::vector<nvbench::Arrival> a = relay.Stop();
    if (!f.ok) {
        std::fprintf(stderr, "%s\n", f.error.c_str());
        return {};
    }
    Run r;
    r.ok = true;
    r.gaps = nvbench::AnalyseGaps(a, kSize, 1e9 / rate);
    r.cpuShare = f.senderCpuPercent / 100;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::PrintNote("UDP pacing, 127.0.0.1, " + std::to_string(kSize) + "-byte datagrams with headers; gaps from " +
                       "SO_TIMESTAMPNS of a plain socket; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians");
    std::vector<nvbench::Figure> figures;
    for (const Case& c : kCases) {
        const int rate = c.rate;
        const std::string what = c.name;
        std::vector<double> e[5], r[5];
        auto keep = [](std::vector<double>* v, const Run& run) {
            if (!run.ok) return;
            v[0].push_back(run.gaps.withinShare * 100);
            v[1].push_back(run.gaps.p99Us);
            v[2].push_back(run.gaps.p999Us);
            v[3].push_back(run.gaps.rateErrorShare * 100);
            v[4].push_back(run.cpuShare);
        };
        for (int k = 0; k < o.runs; ++k) {
            Run a = EngineRun(c, o.seconds);
            Run b = IperfRun(rate, o.seconds);
            keep(e, a);
            keep(r, b);
            std::printf(
                "  run %d, %s: engine %.2f%% within, p99 %.0f us, rate %.1f/s (error %+.2f%%), cpu %.3f | "
                "iperf3 %.2f%% within, p99 %.0f us, rate %.1f/s (error %+.2f%%), cpu %.3f\n",
                k + 1, what.c_str(), a.gaps.withinShare * 100, a.gaps.p99Us, a.gaps.meanRate,
                100 * (a.gaps.meanRate - rate) / rate, a.cpuShare, b.gaps.withinShare * 100, b.gaps.p99Us,
                b.gaps.meanRate, 100 * (b.gaps.meanRate - rate) / rate, b.cpuShare);
            std::fflush(stdout);
        }
        struct FigureRow {
            const char* name;
            const char* unit;
            const char* goal;
        } rows[5] = {{"gaps within +-10%", "%", ">= 99.5"},
                      {"gap p99", "us", ""},
                      {"gap p99.9", "us", ""},
                      {"mean rate error", "%", "<= 0.1"},
                      {"send thread CPU", "core", rate == 1000 ? "< 0.25" : ""}};
        // Every run, not only the median, holds the asked rate.
        auto worst = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        };
        nvbench::Figure worstRun{what + ": rate error of the worst run",
                                 "%",
                                 worst(e[3]),
                                 r[3].empty() ? std::nullopt : std::optional<double>(worst(r[3])),
                                 "<= 0.5",
                                 std::nullopt};
        if (!e[3].empty()) worstRun.met = worstRun.engine <= 0.5 && static_cast<int>(e[3].size()) == o.runs;
        for (int m = 0; m < 5; ++m) {
            nvbench::Figure f{what + ": " + rows[m].name, rows[m].unit, nvbench::Median(e[m]),
                              nvbench::MedianOrNone(r[m]), rows[m].goal, std::nullopt};
            if (!e[m].empty()) {
                if (m == 0) f.met = f.engine >= 99.5;
                if (m == 3) f.met = f.engine <= 0.1;
                if (m == 4 && rate == 1000) f.met = f.engine < 0.25;
            }
            figures.push_back(f);
            if (m == 3) figures.push_back(worstRun);
        }
    }
    nvbench::PrintFigures("UDP pacing (iperf3 column: iperf3 -u -b at the same rate; its CPU is its whole process)",
                          figures);
    return 0;
}
