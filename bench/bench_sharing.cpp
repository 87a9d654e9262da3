// Rows that share fewer cores than there are rows: four UDP rows at 10,000
// packets per second held to two cores, each counted by a plain socket of its
// own: the slowest row's rate over the fastest's, the worst row's rate error
// and the CPU of one row, against four iperf3 clients at the same rate held
// to the same two cores. Then the same rows beside busy loops held to those
// cores (two per core, spinning for the whole run): the rate of each row at
// its receiver, against the iperf3 clients beside the same loops.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"

namespace {

constexpr int kRows = 4;
constexpr int kCores = 2;
constexpr int kRate = 10'000;  // packets per second of each row
constexpr int kSize = 64;      // datagram size, header included
constexpr int kBusyPerCore = 1;  // busy loops beside the rows, per shared core

// The first kCores cores this process may run on (fewer when it may not run
// on that many).
cpu_set_t SharedCores(int* count) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    *count = 0;
    sched_getaffinity(0, sizeof allowed, &allowed);
    for (int c = 0; c < CPU_SETSIZE && *count < kCores; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &chosen);
            ++*count;
        }
    return chosen;
}

// Holds the calling thread to the shared cores while it lives: the threads
// and processes it starts meanwhile keep them.
class HeldToCores {
public:
    HeldToCores() {
        pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        int n = 0;
        const cpu_set_t cores = SharedCores(&n);
        pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
    }
    ~HeldToCores() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
    HeldToCores(const HeldToCores&) = delete;
    HeldToCores& operator=(const HeldToCores&) = delete;

private:
    cpu_set_t before_;
};

// Threads that spin on the shared cores while they live: other work that
// takes its part of the cores the rows share.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int k = 0; k < count; ++k)
            threads_.emplace_back([this] {
                HeldToCores held;
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops() {
        stop_.store(true);
        for (auto& t : threads_) t.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

struct Run {
    bool ok = false;
    std::vector<double> rates;  // packets per second of each row at its receiver
    double cpuPerRow = 0;       // mean CPU of one row, in cores
};

Run EngineRun(double seconds, int busy, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    std::vector<std::unique_ptr<nvbench::GapCollector>> rx;
    for (int i = 0; i < kRows; ++i) {
        rx.push_back(
            std::make_unique<nvbench::GapCollector>(static_cast<std::size_t>(kRate * (seconds + 5))));
        if (!rx.back()->ok()) {
            faults.Add(run + ": a receiving socket could not be opened");
            return {};
        }
        rx.back()->Start();
        CnxParameters& row = nvbench::SenderRow(i, rx.back()->port(), nv::kProtocolUdp, kSize, true);
        row.Generator.UsePacketRate = 1;
        row.Generator.PacketsPerSecond = kRate;
    }
    std::vector<std::unique_ptr<nvbench::EngineSender>> tx;
    BusyLoops loops(busy);
    const auto t0 = std::chrono::steady_clock::now();
    {
        HeldToCores held;
        for (int i = 0; i < kRows; ++i) tx.push_back(std::make_unique<nvbench::EngineSender>(i));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Run r;
    for (auto& t : tx) r.cpuPerRow += static_cast<double>(t->SendThreadCpuNs()) / 1e9 / elapsed / kRows;
    for (auto& t : tx) t->Stop();
    for (int i = 0; i < kRows; ++i) {
        const std::vector<nvbench::Arrival> a = rx[static_cast<std::size_t>(i)]->Stop();
        if (!tx[static_cast<std::size_t>(i)]->fault().empty()) {
            faults.Add(run + ": " + tx[static_cast<std::size_t>(i)]->fault());
            return {};
        }
        const nvbench::GapFigures g = nvbench::AnalyseGaps(a, kSize, 1e9 / kRate);
        if (g.packets < 2) {
            faults.Add(run + ": row " + std::to_string(i + 1) + " got " + std::to_string(g.packets) +
                       " datagram(s) through, no rate to measure");
            return {};
        }
        r.rates.push_back(g.meanRate);
    }
    r.ok = true;
    return r;
}

Run IperfRun(double seconds, int busy, const std::string& run, nvbench::Faults& faults) {
    std::vector<std::unique_ptr<nvbench::Iperf3Server>> servers;
    for (int i = 0; i < kRows; ++i) {
        servers.push_back(std::make_unique<nvbench::Iperf3Server>());
        std::string error;
        if (!servers.back()->Start(&error)) {
            faults.Add(run + ": " + error);
            return {};
        }
    }
    std::vector<nvbench::IperfFigures> f(kRows);
    BusyLoops loops(busy);
    std::vector<std::thread> clients;
    for (int i = 0; i < kRows; ++i)
        clients.emplace_back([&, i] {
            HeldToCores held;
            f[static_cast<std::size_t>(i)] = nvbench::RunIperf3Client(
                servers[static_cast<std::size_t>(i)]->port(), seconds,
                {"-u", "-l", std::to_string(kSize), "-b", std::to_string(kRate * kSize * 8)});
        });
    for (auto& c : clients) c.join();
    Run r;
    for (const nvbench::IperfFigures& x : f) {
        if (!x.ok || x.ReceivedPackets() <= 0) {
            faults.Add(run + ": " + (x.ok ? "a client's receiver got nothing" : x.error));
            return {};
        }
        r.rates.push_back(x.ReceivedPackets() / x.seconds);
        r.cpuPerRow += x.senderCpuPercent / 100 / kRows;
    }
    r.ok = true;
    return r;
}

double Sharing(const Run& r) {
    return *std::min_element(r.rates.begin(), r.rates.end()) /
           *std::max_element(r.rates.begin(), r.rates.end());
}

double WorstErrorPercent(const Run& r) {
    double w = 0;
    for (double x : r.rates) w = std::max(w, 100 * std::fabs(x - kRate) / kRate);
    return w;
}

std::vector<nvbench::Figure> SharingFigures(const std::vector<Run>& e, const std::vector<Run>& i) {
    auto median = [](const std::vector<Run>& runs, double (*f)(const Run&)) {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(f(r));
        return nvbench::MedianOrNone(v);
    };
    auto cpu = [](const Run& r) { return r.cpuPerRow; };
    nvbench::Figure share{"slowest row / fastest row", "",        median(e, Sharing),
                          median(i, Sharing),          ">= 0.98", std::nullopt};
    nvbench::Figure worst{"rate error of the worst row",
                          "%",
                          median(e, WorstErrorPercent),
                          median(i, WorstErrorPercent),
                          "<= 2",
                          std::nullopt,
                          true};
    nvbench::Figure perRow{"CPU per row", "core", median(e, cpu), median(i, cpu), "<= 0.5", std::nullopt};
    if (share.engine) share.met = *share.engine >= 0.98;
    if (worst.engine) worst.met = *worst.engine <= 2;
    if (perRow.engine) perRow.met = *perRow.engine <= 0.5;
    return {share, worst, perRow};
}

double MeanShare(const Run& r) {
    double sum = 0;
    for (double x : r.rates) sum += x;
    return r.rates.empty() ? 0 : sum / static_cast<double>(r.rates.size()) / kRate;
}

double SlowestShare(const Run& r) {
    return r.rates.empty() ? 0 : *std::min_element(r.rates.begin(), r.rates.end()) / kRate;
}

std::vector<nvbench::Figure> BusyFigures(const std::vector<Run>& e, const std::vector<Run>& i) {
    auto median = [](const std::vector<Run>& runs, double (*f)(const Run&)) {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(f(r));
        return nvbench::MedianOrNone(v);
    };
    nvbench::Figure mean{"mean row rate / asked rate", "", median(e, MeanShare), median(i, MeanShare),
                         ">= 0.98",                    std::nullopt};
    nvbench::Figure slowest{"slowest row rate / asked rate", "", median(e, SlowestShare), median(i, SlowestShare),
                            ">= 0.98",                       std::nullopt};
    nvbench::Figure worst{"rate error of the worst row",
                          "%",
                          median(e, WorstErrorPercent),
                          median(i, WorstErrorPercent),
                          "<= 2",
                          std::nullopt,
                          true};
    if (mean.engine) mean.met = *mean.engine >= 0.98;
    if (slowest.engine) slowest.met = *slowest.engine >= 0.98;
    if (worst.engine) worst.met = *worst.engine <= 2;
    return {mean, slowest, worst};
}

std::string Rates(const Run& r) {
    std::string s;
    for (double x : r.rates) {
        if (!s.empty()) s += ' ';
        s += std::to_string(static_cast<int>(x + 0.5));
    }
    return s.empty() ? "-" : s;
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 3);
    nvbench::Faults faults;
    int cores = 0;
    SharedCores(&cores);
    nvbench::PrintNote("Row sharing: " + std::to_string(kRows) + " UDP rows of " + std::to_string(kRate) +
                       " packets/s (" + std::to_string(kSize) +
                       "-byte datagrams with headers, regulator) held to " + std::to_string(cores) +
                       " core(s), each to its own plain socket; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians; then beside " +
                       std::to_string(kBusyPerCore * cores) + " busy loops on the same cores");
    std::vector<Run> e, i, eb, ib;
    const int busy = kBusyPerCore * cores;
    for (int k = 0; k < o.runs; ++k) {
        const std::string run = "run " + std::to_string(k + 1);
        const Run a = EngineRun(o.seconds, 0, run + ", engine", faults);
        const Run b = IperfRun(o.seconds, 0, run + ", iperf3", faults);
        const Run ab = EngineRun(o.seconds, busy, run + " beside busy loops, engine", faults);
        const Run bb = IperfRun(o.seconds, busy, run + " beside busy loops, iperf3", faults);
        if (a.ok) e.push_back(a);
        if (b.ok) i.push_back(b);
        if (ab.ok) eb.push_back(ab);
        if (bb.ok) ib.push_back(bb);
        std::printf(
            "  %s: engine rows %s pkt/s, cpu %.3f per row | iperf3 clients %s pkt/s, cpu %.3f per client\n",
            run.c_str(), Rates(a).c_str(), a.cpuPerRow, Rates(b).c_str(), b.cpuPerRow);
        std::printf("  %s beside %d busy loops: engine rows %s pkt/s | iperf3 clients %s pkt/s\n", run.c_str(),
                    busy, Rates(ab).c_str(), Rates(bb).c_str());
        std::fflush(stdout);
    }
    const std::vector<nvbench::Figure> figures = SharingFigures(e, i);
    nvbench::PrintFigures("Rows sharing " + std::to_string(cores) +
                              " core(s) (iperf3 column: " + std::to_string(kRows) +
                              " clients held to the same cores; its CPU is each process's)",
                          figures);
    nvbench::CheckFigures(figures, &faults);
    const std::vector<nvbench::Figure> busyFigures = BusyFigures(eb, ib);
    nvbench::PrintFigures("Rows sharing " + std::to_string(cores) + " core(s) beside " + std::to_string(busy) +
                              " busy loops held to the same cores (iperf3 column: " + std::to_string(kRows) +
                              " clients beside the same loops)",
                          busyFigures);
    nvbench::CheckFigures(busyFigures, &faults);
    return faults.Finish("bench_sharing");
}
