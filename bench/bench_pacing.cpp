// Pacing: a fixed delay of 1 ms (1,000 packets per second) and the
// regulator's packet rate at 10,000 packets per second, measured from the
// receive timestamps of a plain socket, against iperf3 sending the same
// datagrams at the same rate. Last, the regulator's 10,000 packets per second
// stopped three times (SIGSTOP, 50, 150 and 300 ms): the most datagrams any
// 10 ms holds at the socket over the rate's share of 10 ms, and the mean
// rate, against an iperf3 client stopped the same way.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"
#include "platform/text/fixed_text.h"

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

// The figures of the datagrams that arrived; a run with fewer than two of
// them (no gap) measured nothing.
Run Measured(const std::vector<nvbench::Arrival>& arrivals, int rate, double cpuShare, const std::string& run,
             nvbench::Faults& faults) {
    Run r;
    r.gaps = nvbench::AnalyseGaps(arrivals, kSize, 1e9 / rate);
    if (r.gaps.packets < 2) {
        faults.Add(run + ": " + std::to_string(r.gaps.packets) + " datagram(s) arrived, no gap to measure");
        return {};
    }
    r.ok = true;
    r.cpuShare = cpuShare;
    return r;
}

Run EngineRun(const Case& k, double seconds, const std::string& run, nvbench::Faults& faults) {
    const int rate = k.rate;
    nvbench::ResetEngine();
    nvbench::GapCollector collector(static_cast<std::size_t>(rate * (seconds + 5)));
    if (!collector.ok()) {
        faults.Add(run + ": the timestamping socket could not be opened");
        return {};
    }
    collector.Start();
    CnxParameters& row = nvbench::SenderRow(0, collector.port(), nv::kProtocolUdp, kSize, true);
    row.Generator.GeneratorType = k.type;
    if (k.type == GENERATOR_LAW) {
        // A volume that lasts well beyond the run, from a law the law editor
        // accepts (named, Beta above Alpha, values its fields can hold).
        LawEntry& entry = g_Context.VolumeLaws[row.Generator.VolumeLawIndex];
        nv::CopyToField(entry.Name, "Bench volume");
        entry.Generator.Type = LAW_UNIFORM;
        entry.Generator.A = 1e12;
        entry.Generator.B = 2e12;
    }
    if (k.regulator) {
        row.Generator.UsePacketRate = 1;
        row.Generator.PacketsPerSecond = rate;
    } else {
        row.Generator.DelayFixed = 1000 / rate;
    }
    const auto t0 = std::chrono::steady_clock::now();
    nvbench::EngineSender tx(0);
    if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = static_cast<double>(tx.SendThreadCpuNs()) / 1e9;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tx.Stop();
    std::vector<nvbench::Arrival> arrivals = collector.Stop();
    if (!tx.fault().empty()) {
        faults.Add(run + ": " + tx.fault());
        return {};
    }
    return Measured(arrivals, rate, cpu / elapsed, run, faults);
}

Run IperfRun(int rate, double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return {};
    }
    nvbench::GapCollector relay(static_cast<std::size_t>(rate * (seconds + 5)));
    if (!relay.ok() || !relay.RelayTo(server.port())) {
        faults.Add(run + ": the relay to iperf3 could not be set up");
        return {};
    }
    relay.Start();
    nvbench::IperfFigures f = nvbench::RunIperf3Client(
        relay.port(), seconds, {"-u", "-l", std::to_string(kSize), "-b", std::to_string(rate * kSize * 8)});
    std::vector<nvbench::Arrival> a = relay.Stop();
    if (!f.ok) {
        faults.Add(run + ": " + f.error);
        return {};
    }
    return Measured(a, rate, f.senderCpuPercent / 100, run, faults);
}

// The figures of one case from the values of its runs: e for the engine, r
// for iperf3, in the order of kRows.
struct FigureRow {
    const char* name;
    const char* unit;
    const char* goal;
    bool zeroAllowed;  // a share or an error may be 0; a gap or a CPU time may not
};
constexpr FigureRow kRows[5] = {{"gaps within +-10%", "%", ">= iperf3", true},
                                {"gap p99", "us", "", false},
                                {"gap p99.9", "us", "", false},
                                {"mean rate error", "%", "<= 0.1", true},
                                {"CPU per row (send thread)", "core", "", false}};

std::optional<double> Worst(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return *std::max_element(v.begin(), v.end());
}

void AddCaseFigures(const Case& c, const std::vector<double> (&e)[5], const std::vector<double> (&r)[5],
                    int runs, std::vector<nvbench::Figure>* figures) {
    const std::string what = c.name;
    // Every run, not only the median, holds the asked rate.
    nvbench::Figure worstRun{
        what + ": rate error of the worst run", "%", Worst(e[3]), Worst(r[3]), "<= 0.5", std::nullopt, true};
    if (worstRun.engine) worstRun.met = *worstRun.engine <= 0.5 && static_cast<int>(e[3].size()) == runs;
    // A row at 1,000 packets per second takes less than a quarter of a core,
    // one at 10,000 no more than iperf3 at the same rate.
    const double cpuGoal = 0.25;
    // A row faster than 2,000 packets a second sends the packets due at each
    // wake-up together, as iperf3 does at each tick of its timer: its gaps
    // are judged by their tail, not by how many lie near the mean.
    const bool batched = c.rate > 2000;
    for (int m = 0; m < 5; ++m) {
        const char* goal = m == 4   ? (c.rate == 1000 ? "< 0.25" : "<= iperf3")
                           : m == 0 ? (batched ? "" : kRows[m].goal)
                           : m == 1 ? (batched ? "<= iperf3" : "")
                                    : kRows[m].goal;
        nvbench::Figure f{what + ": " + kRows[m].name,
                          kRows[m].unit,
                          nvbench::MedianOrNone(e[m]),
                          nvbench::MedianOrNone(r[m]),
                          goal,
                          std::nullopt,
                          kRows[m].zeroAllowed};
        if (f.engine) {
            if (m == 0 && !batched && f.reference) f.met = *f.engine >= *f.reference;
            if (m == 1 && batched && f.reference) f.met = *f.engine <= *f.reference;
            if (m == 3) f.met = *f.engine <= 0.1;
            if (m == 4 && c.rate == 1000) f.met = *f.engine < cpuGoal;
            if (m == 4 && c.rate != 1000 && f.reference) f.met = *f.engine <= *f.reference;
        }
        figures->push_back(f);
        if (m == 3) figures->push_back(worstRun);
    }
}

void Keep(std::vector<double> (&v)[5], const Run& run) {
    if (!run.ok) return;
    v[0].push_back(run.gaps.withinShare * 100);
    v[1].push_back(run.gaps.p99Us);
    v[2].push_back(run.gaps.p999Us);
    v[3].push_back(run.gaps.rateErrorShare * 100);
    v[4].push_back(run.cpuShare);
}

// The stalls: from 1 s into the run, one a second.
constexpr int kStallMs[] = {50, 150, 300};
constexpr int kStallRate = 10000;
constexpr double kStallSeconds = 5;

struct StallRun {
    bool ok = false;
    double burstShare = 0;  // most datagrams in 10 ms over the rate's share of 10 ms
    double rateError = 0;   // |mean rate - asked| / asked, percent
};

// The most arrivals that one span of 10 ms holds.
std::size_t MostIn10Ms(const std::vector<nvbench::Arrival>& a) {
    std::size_t most = 0;
    for (std::size_t x = 0, y = 0; y < a.size(); ++y) {
        while (a[y].ns - a[x].ns > 10'000'000) ++x;
        most = std::max(most, y - x + 1);
    }
    return most;
}

// Stops process pid for each of kStallMs, one a second from 1 s after the
// start, once *pid is known.
void StallProcess(const std::atomic<pid_t>* pid) {
    const auto t0 = std::chrono::steady_clock::now();
    while (pid->load() <= 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    int k = 0;
    for (int ms : kStallMs) {
        std::this_thread::sleep_until(start + std::chrono::seconds(++k));
        kill(pid->load(), SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid->load(), SIGCONT);
    }
}

StallRun StallFigures(const std::vector<nvbench::Arrival>& a, const std::string& run, nvbench::Faults& faults) {
    StallRun r;
    const nvbench::GapFigures g = nvbench::AnalyseGaps(a, kSize, 1e9 / kStallRate);
    if (g.packets < 2) {
        faults.Add(run + ": " + std::to_string(g.packets) + " datagram(s) arrived, nothing to measure");
        return r;
    }
    r.ok = true;
    r.burstShare = static_cast<double>(MostIn10Ms(a)) / (kStallRate / 100.0);
    r.rateError = g.rateErrorShare * 100;
    return r;
}

// The regulated row runs in a child process of its own, so that the whole
// process can be stopped, as a paused machine or a debugger stops it.
StallRun EngineStallRun(const std::string& run, nvbench::Faults& faults) {
    nvbench::GapCollector collector(static_cast<std::size_t>(kStallRate * (kStallSeconds + 5)));
    if (!collector.ok()) {
        faults.Add(run + ": the timestamping socket could not be opened");
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        nvbench::ResetEngine();
        CnxParameters& row = nvbench::SenderRow(0, collector.port(), nv::kProtocolUdp, kSize, true);
        row.Generator.UsePacketRate = 1;
        row.Generator.PacketsPerSecond = kStallRate;
        nvbench::EngineSender tx(0);
        if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(kStallSeconds));
        tx.Stop();
        _exit(tx.fault().empty() ? 0 : 1);
    }
    if (child < 0) {
        faults.Add(run + ": the engine's process could not be started");
        return {};
    }
    collector.Start();
    std::atomic<pid_t> pid{child};
    StallProcess(&pid);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<nvbench::Arrival> a = collector.Stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        faults.Add(run + ": the engine's row did not send until its stop");
        return {};
    }
    return StallFigures(a, run, faults);
}

StallRun IperfStallRun(const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return {};
    }
    nvbench::GapCollector relay(static_cast<std::size_t>(kStallRate * (kStallSeconds + 5)));
    if (!relay.ok() || !relay.RelayTo(server.port())) {
        faults.Add(run + ": the relay to iperf3 could not be set up");
        return {};
    }
    relay.Start();
    std::atomic<pid_t> pid{0};
    std::thread stalls(StallProcess, &pid);
    nvbench::IperfFigures f = nvbench::RunIperf3Client(
        relay.port(), kStallSeconds,
        {"-u", "-l", std::to_string(kSize), "-b", std::to_string(kStallRate * kSize * 8)}, &pid);
    stalls.join();
    std::vector<nvbench::Arrival> a = relay.Stop();
    if (!f.ok) {
        faults.Add(run + ": " + f.error);
        return {};
    }
    return StallFigures(a, run, faults);
}

std::vector<nvbench::Figure> StallCase(const nvbench::Options& o, nvbench::Faults& faults) {
    std::vector<double> eb, ee, ib, ie;
    for (int k = 0; k < (o.quick ? 1 : 3); ++k) {
        const std::string run = "run " + std::to_string(k + 1) + ", stalls";
        const StallRun e = EngineStallRun(run + ", engine", faults);
        const StallRun i = IperfStallRun(run + ", iperf3", faults);
        if (e.ok) eb.push_back(e.burstShare), ee.push_back(e.rateError);
        if (i.ok) ib.push_back(i.burstShare), ie.push_back(i.rateError);
        std::printf("  %s: engine most in 10 ms %.2f x the share, rate error %.3f%% | iperf3 %.2f x, %.3f%%\n",
                    run.c_str(), e.burstShare, e.rateError, i.burstShare, i.rateError);
        std::fflush(stdout);
    }
    auto worst = [](const std::vector<double>& v) {
        return v.empty() ? std::optional<double>{} : *std::max_element(v.begin(), v.end());
    };
    nvbench::Figure burst{"after stalls: most in 10 ms / the rate's share, worst run", "", worst(eb),
                          worst(ib), "<= 2", std::nullopt};
    nvbench::Figure mean{"after stalls: rate error, worst run", "%", worst(ee), worst(ie), "<= 0.5",
                         std::nullopt, true};
    if (burst.engine) burst.met = *burst.engine <= 2;
    if (mean.engine) mean.met = *mean.engine <= 0.5;
    return {burst, mean};
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::Faults faults;
    nvbench::PrintNote("UDP pacing, 127.0.0.1, " + std::to_string(kSize) +
                       "-byte datagrams with headers; gaps from " + "SO_TIMESTAMPNS of a plain socket; " +
                       std::to_string(o.runs) + " run(s) of " + std::to_string(o.seconds) + " s, medians");
    std::vector<nvbench::Figure> figures;
    for (const Case& c : kCases) {
        const int rate = c.rate;
        std::vector<double> e[5], r[5];
        for (int k = 0; k < o.runs; ++k) {
            const std::string run = "run " + std::to_string(k + 1) + ", " + c.name;
            Run a = EngineRun(c, o.seconds, run + ", engine", faults);
            Run b = IperfRun(rate, o.seconds, run + ", iperf3", faults);
            Keep(e, a);
            Keep(r, b);
            std::printf(
                "  %s: engine %.2f%% within, p99 %.0f us, rate %.1f/s (error %+.2f%%), cpu %.3f | "
                "iperf3 %.2f%% within, p99 %.0f us, rate %.1f/s (error %+.2f%%), cpu %.3f\n",
                run.c_str(), a.gaps.withinShare * 100, a.gaps.p99Us, a.gaps.meanRate,
                100 * (a.gaps.meanRate - rate) / rate, a.cpuShare, b.gaps.withinShare * 100, b.gaps.p99Us,
                b.gaps.meanRate, 100 * (b.gaps.meanRate - rate) / rate, b.cpuShare);
            std::fflush(stdout);
        }
        AddCaseFigures(c, e, r, o.runs, &figures);
    }
    nvbench::PrintFigures(
        "UDP pacing (iperf3 column: iperf3 -u -b at the same rate; its CPU is its whole process)", figures);
    nvbench::CheckFigures(figures, &faults);
    const std::vector<nvbench::Figure> stalls = StallCase(o, faults);
    nvbench::PrintFigures("Regulator " + std::to_string(kStallRate) + " pkt/s for " +
                              std::to_string(static_cast<int>(kStallSeconds)) +
                              " s, its process stopped for 50, 150 and 300 ms (iperf3 column: its client "
                              "stopped the same way)",
                          stalls);
    nvbench::CheckFigures(stalls, &faults);
    return faults.Finish("bench_pacing");
}
