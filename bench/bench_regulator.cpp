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

// Both the engine row and iperf3 (-l) send datagrams of this size, and the collectors' capacity
// and the mean in bits per second are computed from it.
constexpr int kSize = 1460;             // datagram size, header included
// The row gets this as kTarget / 1000 = 10,000 kb/s and iperf3 as "10M", so both aim at the same
// mean.
constexpr double kTarget = 10'000'000;  // bits per second

// The mean of the datagrams that arrived; a run with fewer than two of them
// measured nothing.
std::optional<double> Measured(const std::vector<nvbench::Arrival>& arrivals, const std::string& run,
                               nvbench::Faults& faults) {
    // The expected-gap argument is 0 here; only the packet count and the mean bits per second of
    // the result are used.
    const nvbench::GapFigures g = nvbench::AnalyseGaps(arrivals, kSize, 0);
    // A run without a positive mean yields no value, so main leaves it out of the medians and
    // worst errors instead of counting it as 0.
    if (g.packets < 2 || g.bitsPerSecond <= 0) {
        faults.Add(run + ": " + std::to_string(g.packets) + " datagram(s) arrived, no mean to measure");
        return std::nullopt;
    }
    return g.bitsPerSecond;
}

std::optional<double> EngineRun(double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    g_GeneratorUsedUnit.store(0);  // decimal units: 10,000 kb/s = 10 Mb/s
    // Room for the run plus 5 s of datagrams: 10,000,000 / 8 / 1460 ≈ 856 per second, so a 10 s
    // run reserves 856.16 × 15 ≈ 12,842 arrivals.
    nvbench::GapCollector collector(static_cast<std::size_t>(kTarget / 8 / kSize * (seconds + 5)));
    if (!collector.ok()) {
        faults.Add(run + ": the timestamping socket could not be opened");
        return std::nullopt;
    }
    // The collector is started before the sender is created, so the row's first datagrams reach a
    // socket that is already counting.
    collector.Start();
    CnxParameters& row = nvbench::SenderRow(0, collector.port(), nv::kProtocolUdp, kSize, true);
    row.Generator.UseMeanThroughput = 1;
    row.Generator.MeanThroughputKbps = static_cast<int32_t>(kTarget / 1000);
    row.Generator.AdjustDelay = 1;
    nvbench::EngineSender tx(0);
    // The sleep happens only if the sender came up; Stop and the collector's Stop run either way,
    // and any fault is reported afterwards.
    if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    tx.Stop();
    std::vector<nvbench::Arrival> arrivals = collector.Stop();
    if (!tx.fault().empty()) {
        faults.Add(run + ": " + tx.fault());
        return std::nullopt;
    }
    return Measured(arrivals, run, faults);
}

std::optional<double> IperfRun(double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return std::nullopt;
    }
    nvbench::GapCollector relay(static_cast<std::size_t>(kTarget / 8 / kSize * (seconds + 5)));
    if (!relay.ok() || !relay.RelayTo(server.port())) {
        faults.Add(run + ": the relay to iperf3 could not be set up");
        return std::nullopt;
    }
    // The client sends to the relay rather than to the server, so iperf3's datagrams are
    // timestamped by the same kind of socket as the engine's.
    relay.Start();
    nvbench::IperfFigures f =
        nvbench::RunIperf3Client(relay.port(), seconds, {"-u", "-l", std::to_string(kSize), "-b", "10M"});
    std::vector<nvbench::Arrival> a = relay.Stop();
    if (!f.ok) {
        faults.Add(run + ": " + f.error);
        return std::nullopt;
    }
    return Measured(a, run, faults);
}

// The share by which a mean misses 10 Mb/s, in percent.
double ErrorPercent(double bitsPerSecond) {
    // For example, 9,950,000 bit/s gives 100 × 50,000 / 10,000,000 = 0.5 %.
    return 100 * std::fabs(bitsPerSecond - kTarget) / kTarget;
}

std::optional<double> WorstError(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    // The error is an absolute value, so 0 is a floor that every run meets or exceeds.
    double w = 0;
    for (double x : v) w = std::max(w, ErrorPercent(x));
    return w;
}

std::vector<nvbench::Figure> RegulatorFigures(const std::vector<double>& e, const std::vector<double>& r,
                                              int runs) {
    const std::optional<double> em = nvbench::MedianOrNone(e), rm = nvbench::MedianOrNone(r);
    nvbench::Figure mean{"achieved mean",           "Mbit/s", nvbench::Scaled(em, 1e-6),
                         nvbench::Scaled(rm, 1e-6), "",       std::nullopt};
    nvbench::Figure err{
        "error against 10 Mb/s", "%", std::nullopt, std::nullopt, "<= 0.5", std::nullopt, true};
    // The error is taken from the median mean, not as the median of the errors: means of 9.9, 10.0
    // and 10.1 Mb/s give a median of 10.0 and an error of 0.
    if (em) err.engine = ErrorPercent(*em);
    if (rm) err.reference = ErrorPercent(*rm);
    if (err.engine) err.met = *err.engine <= 0.5;
    // Every run, not only the median, holds the asked mean.
    nvbench::Figure worstRun{
        "error of the worst run", "%", WorstError(e), WorstError(r), "<= 0.5", std::nullopt, true};
    // This passes only if every run measured a mean: with runs = 3 and one run lost, e holds 2
    // values and met is false even when both are within 0.5 %.
    if (worstRun.engine) worstRun.met = *worstRun.engine <= 0.5 && static_cast<int>(e.size()) == runs;
    return {mean, err, worstRun};
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 10, 3);
    nvbench::Faults faults;
    nvbench::PrintNote("Regulator mean throughput 10 Mb/s, UDP " + std::to_string(kSize) +
                       "-byte datagrams with headers, paced by delay; " + std::to_string(o.runs) +
                       " run(s) of " + std::to_string(o.seconds) + " s, medians");
    std::vector<double> e, r;
    for (int k = 0; k < o.runs; ++k) {
        const std::string run = "run " + std::to_string(k + 1);
        std::optional<double> a = EngineRun(o.seconds, run + ", engine", faults);
        std::optional<double> b = IperfRun(o.seconds, run + ", iperf3", faults);
        if (a) e.push_back(*a);
        if (b) r.push_back(*b);
        // A run that measured nothing prints as 0 bit/s with an error of -100 %, but it is kept
        // out of e and r.
        std::printf("  %s: engine %.6g bit/s (error %+.2f%%) | iperf3 %.6g bit/s (error %+.2f%%)\n",
                    run.c_str(), a.value_or(0), 100 * (a.value_or(0) - kTarget) / kTarget, b.value_or(0),
                    100 * (b.value_or(0) - kTarget) / kTarget);
        std::fflush(stdout);
    }
    const std::vector<nvbench::Figure> figures = RegulatorFigures(e, r, o.runs);
    nvbench::PrintFigures("Regulator, 10 Mb/s mean", figures);
    nvbench::CheckFigures(figures, &faults);
    return faults.Finish("bench_regulator");
}
