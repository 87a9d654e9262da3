// Rows that share fewer cores than there are rows: four UDP rows at 10,000
// packets per second held to two cores, each counted by a plain socket of its
// own: the slowest row's rate over the fastest's, the worst row's rate error
// and the CPU of one row, against four iperf3 clients at the same rate held
// to the same two cores. Then the same rows beside busy loops held to those
// cores (one per core, spinning for the whole run): the rate of each row at
// its receiver, against the iperf3 clients beside the same loops. Then the
// crowded case: eight such rows held to four cores beside two busy loops per
// core, and eight iperf3 clients at the same rate held to the same cores at
// the same moment: each row's rate and CPU beside each client's. Last, one
// unpaced row (delay 0) held to one core, alone and beside a busy loop on
// that core: the packets per second it sends beside the loop over those it
// sends alone, against iperf3 -b 0 held and loaded the same way.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"
#include "bench/support/plain_receiver.h"

namespace {

constexpr int kRows = 4;
constexpr int kCores = 2;
constexpr int kRate = 10'000;    // packets per second of each row
constexpr int kSize = 64;        // datagram size, header included
constexpr int kBusyPerCore = 1;  // busy loops beside the rows, per shared core

// The first `wanted` cores this process may run on (fewer when it may not
// run on that many).
cpu_set_t SharedCores(int* count, int wanted = kCores) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    *count = 0;
    sched_getaffinity(0, sizeof allowed, &allowed);
    for (int c = 0; c < CPU_SETSIZE && *count < wanted; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &chosen);
            ++*count;
        }
    return chosen;
}

// Holds the calling thread to the shared cores (the first `wanted`) while it
// lives: the threads and processes it starts meanwhile keep them.
class HeldToCores {
public:
    explicit HeldToCores(int wanted = kCores) {
        pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        int n = 0;
        const cpu_set_t cores = SharedCores(&n, wanted);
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
    explicit BusyLoops(int count, int cores = kCores) {
        for (int k = 0; k < count; ++k)
            threads_.emplace_back([this, cores] {
                HeldToCores held(cores);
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
    double sentShare = 0;       // what the rows sent over what they were asked (0: not counted)
    std::vector<double> sent;   // packets per second each row sent, where counted
    uint64_t drops = 0;         // datagrams the receivers' sockets dropped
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

// The crowded case: rows and iperf3 clients on the same cores at the same
// moment, beside two busy loops per core.
constexpr int kCrowdRows = 8;
constexpr int kCrowdCores = 4;
constexpr int kCrowdBusyPerCore = 2;
// The receivers of the crowded case run at this nice value, on the cores the
// crowd does not use where the process has any, so that they keep up.
constexpr int kReceiverNice = -10;

struct CrowdRun {
    Run engine;
    Run iperf;
    double loadBefore = 0, loadAfter = 0;  // the machine's load average (1 minute)
    double windowSeconds = 0;              // the shortest span a client was counted over
};

double LoadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// The cores this process may run on beyond the crowd's (none: an empty set).
cpu_set_t ReceiverCores(int* count) {
    cpu_set_t allowed, other;
    CPU_ZERO(&other);
    *count = 0;
    sched_getaffinity(0, sizeof allowed, &allowed);
    int seen = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed) && seen++ >= kCrowdCores) {
            CPU_SET(c, &other);
            ++*count;
        }
    return other;
}

// A receiver of the crowded case (a row's, or a client's in front of its
// iperf3 server): the same for both sides.
std::unique_ptr<nvbench::GapCollector> CrowdReceiver(double seconds) {
    auto rx = std::make_unique<nvbench::GapCollector>(static_cast<std::size_t>(kRate * (seconds + 5)));
    rx->SetNice(kReceiverNice);
    int n = 0;
    const cpu_set_t cores = ReceiverCores(&n);
    if (n > 0) rx->SetCores(cores);
    return rx;
}

// Starts the engine's rows towards their own receivers, held to the crowded cores.
bool StartCrowdRows(double seconds, std::vector<std::unique_ptr<nvbench::GapCollector>>& rx,
                    std::vector<std::unique_ptr<nvbench::EngineSender>>& tx, const std::string& run,
                    nvbench::Faults& faults) {
    nvbench::ResetEngine();
    for (int i = 0; i < kCrowdRows; ++i) {
        rx.push_back(CrowdReceiver(seconds));
        if (!rx.back()->ok()) {
            faults.Add(run + ": a receiving socket could not be opened");
            return false;
        }
        rx.back()->Start();
        CnxParameters& row = nvbench::SenderRow(i, rx.back()->port(), nv::kProtocolUdp, kSize, true);
        row.Generator.UsePacketRate = 1;
        row.Generator.PacketsPerSecond = kRate;
    }
    HeldToCores held(kCrowdCores);
    for (int i = 0; i < kCrowdRows; ++i) tx.push_back(std::make_unique<nvbench::EngineSender>(i));
    return true;
}

// The moment (realtime ns) at which both sides are counted: the first last
// arrival of any client, while every row and client still sent. Each row's
// and client's rate is its mean from its first datagram to that moment, the
// mean a regulated sender holds.
struct Window {
    int64_t toNs = 0;
    double seconds = 0;  // the clients' shortest span up to toNs
};

Window CommonWindow(const std::vector<std::vector<nvbench::Arrival>>& arrivals) {
    Window w{INT64_MAX, 0};
    for (const auto& a : arrivals) {
        if (a.empty()) return {};
        w.toNs = std::min(w.toNs, a.back().ns);
    }
    w.seconds = 1e18;
    for (const auto& a : arrivals) w.seconds = std::min(w.seconds, static_cast<double>(w.toNs - a.front().ns) / 1e9);
    return w;
}

// Datagrams of the benchmark's size per second from the first one to w.toNs.
double RateWithin(const std::vector<nvbench::Arrival>& arrivals, const Window& w) {
    std::size_t n = 0;
    int64_t first = 0;
    for (const nvbench::Arrival& a : arrivals) {
        if (a.size != kSize || a.ns > w.toNs) continue;
        if (n++ == 0) first = a.ns;
    }
    return n > 1 && w.toNs > first ? static_cast<double>(n - 1) / (static_cast<double>(w.toNs - first) / 1e9) : 0;
}

// What the rows had sent and the CPU they had taken at one moment.
struct RowCounts {
    std::vector<uint64_t> packets;
    std::vector<int64_t> cpuNs;
};

RowCounts CountRows(const std::vector<std::unique_ptr<nvbench::EngineSender>>& tx) {
    RowCounts c;
    for (const auto& t : tx) {
        c.packets.push_back(t->packets());
        c.cpuNs.push_back(t->SendThreadCpuNs());
    }
    return c;
}

// Each row's rate at its receiver up to the moment of the window, what it
// sent and the mean CPU of a row from `from` to `to`, elapsed apart.
bool CrowdRowFigures(double elapsed, const RowCounts& from, const RowCounts& to, const Window& w,
                     std::vector<std::unique_ptr<nvbench::GapCollector>>& rx,
                     std::vector<std::unique_ptr<nvbench::EngineSender>>& tx, Run* r, const std::string& run,
                     nvbench::Faults& faults) {
    for (std::size_t k = 0; k < to.packets.size() && k < from.packets.size(); ++k) {
        r->cpuPerRow += static_cast<double>(to.cpuNs[k] - from.cpuNs[k]) / 1e9 / elapsed / kCrowdRows;
        const double sent = static_cast<double>(to.packets[k] - from.packets[k]) / elapsed;
        r->sent.push_back(sent);
        r->sentShare += sent / kRate / kCrowdRows;
    }
    for (auto& t : tx) t->Stop();
    for (std::size_t i = 0; i < rx.size(); ++i) {
        const std::vector<nvbench::Arrival> a = rx[i]->Stop();
        r->drops += rx[i]->drops();
        if (i < tx.size() && !tx[i]->fault().empty()) {
            faults.Add(run + ": " + tx[i]->fault());
            return false;
        }
        r->rates.push_back(RateWithin(a, w));
        if (r->rates.back() <= 0) {
            faults.Add(run + ": row " + std::to_string(i + 1) + " got nothing through before the clients ended, no rate to measure");
            return false;
        }
    }
    r->ok = true;
    return true;
}

// The clients' figures: the rate at their receivers in the window, what
// they sent (as their servers counted it: received and lost) and their CPU.
bool CrowdClientFigures(const std::vector<nvbench::IperfFigures>& f,
                        const std::vector<std::vector<nvbench::Arrival>>& arrivals, const Window& w, Run* r,
                        const std::string& run, nvbench::Faults& faults) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        const nvbench::IperfFigures& x = f[i];
        if (!x.ok || x.packets <= 0) {
            if (x.ok) faults.Add(run + ": a client sent nothing");
            return false;
        }
        r->rates.push_back(RateWithin(arrivals[i], w));
        r->sent.push_back(x.packets / x.seconds);
        r->sentShare += x.packets / x.seconds / kRate / kCrowdRows;
        r->cpuPerRow += x.senderCpuPercent / 100 / kCrowdRows;
    }
    r->ok = true;
    return true;
}

// Starts one iperf3 server per client, each behind a receiver of the crowd
// (the relay the client sends to); false after the fault.
bool StartCrowdServers(double seconds, std::vector<std::unique_ptr<nvbench::Iperf3Server>>& servers,
                       std::vector<std::unique_ptr<nvbench::GapCollector>>& relays, const std::string& run,
                       nvbench::Faults& faults) {
    for (int i = 0; i < kCrowdRows; ++i) {
        servers.push_back(std::make_unique<nvbench::Iperf3Server>());
        std::string error;
        if (!servers.back()->Start(&error)) {
            faults.Add(run + ", iperf3: " + error);
            return false;
        }
        relays.push_back(CrowdReceiver(seconds));
        if (!relays.back()->ok() || !relays.back()->RelayTo(servers.back()->port())) {
            faults.Add(run + ", iperf3: a receiving socket could not be opened");
            return false;
        }
        relays.back()->Start();
    }
    return true;
}

// dropsFail: a drop at a receiver fails the run (a full run); in a quick run
// (CI, where the receivers may have neither their priority nor their cores)
// it is printed.
CrowdRun CrowdedRun(double seconds, bool dropsFail, const std::string& run, nvbench::Faults& faults) {
    CrowdRun c;
    c.loadBefore = LoadAverage();
    std::vector<std::unique_ptr<nvbench::Iperf3Server>> servers;
    std::vector<std::unique_ptr<nvbench::GapCollector>> relays, rx;
    if (!StartCrowdServers(seconds, servers, relays, run, faults)) return {};
    std::vector<std::unique_ptr<nvbench::EngineSender>> tx;
    BusyLoops loops(kCrowdBusyPerCore * kCrowdCores, kCrowdCores);
    if (!StartCrowdRows(seconds, rx, tx, run + ", engine", faults)) return {};
    const RowCounts from = CountRows(tx);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<nvbench::IperfFigures> f(kCrowdRows);
    std::vector<std::thread> clients;
    for (int i = 0; i < kCrowdRows; ++i)
        clients.emplace_back([&, i] {
            HeldToCores held(kCrowdCores);
            f[static_cast<std::size_t>(i)] = nvbench::RunIperf3Client(
                relays[static_cast<std::size_t>(i)]->port(), seconds,
                {"-u", "-l", std::to_string(kSize), "-b", std::to_string(kRate * kSize * 8)});
        });
    for (auto& t : clients) t.join();
    const RowCounts to = CountRows(tx);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<std::vector<nvbench::Arrival>> clientArrivals;
    for (auto& r : relays) {
        clientArrivals.push_back(r->Stop());
        c.iperf.drops += r->drops();
    }
    const Window w = CommonWindow(clientArrivals);
    c.windowSeconds = w.seconds;
    for (const nvbench::IperfFigures& x : f)
        if (!x.ok) faults.Add(run + ", iperf3: " + x.error);
    if (c.windowSeconds <= 0) faults.Add(run + ", iperf3: a client's receiver got nothing");
    CrowdRowFigures(elapsed, from, to, w, rx, tx, &c.engine, run + ", engine", faults);
    if (c.windowSeconds > 0) CrowdClientFigures(f, clientArrivals, w, &c.iperf, run + ", iperf3", faults);
    // A receiver that dropped measured less than was sent to it.
    for (const Run* side : {&c.engine, &c.iperf}) {
        if (side->drops == 0) continue;
        const std::string why = run + ": " + std::to_string(side->drops) + " datagram(s) dropped at the " +
                                (side == &c.engine ? "rows'" : "clients'") + " receivers: not like for like";
        if (dropsFail)
            faults.Add(why);
        else
            std::printf("  NOTE: %s\n", why.c_str());
    }
    c.loadAfter = LoadAverage();
    return c;
}

// The median of one figure of the runs.
auto MedianOf(const std::vector<Run>& runs, double (*f)(const Run&)) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(f(r));
    return nvbench::MedianOrNone(v);
}

std::vector<nvbench::Figure> SharingFigures(const std::vector<Run>& e, const std::vector<Run>& i) {
    auto cpu = [](const Run& r) { return r.cpuPerRow; };
    nvbench::Figure share{"slowest row / fastest row", "",        MedianOf(e, Sharing),
                          MedianOf(i, Sharing),        ">= 0.98", std::nullopt};
    nvbench::Figure worst{"rate error of the worst row",
                          "%",
                          MedianOf(e, WorstErrorPercent),
                          MedianOf(i, WorstErrorPercent),
                          "<= 2",
                          std::nullopt,
                          true};
    nvbench::Figure perRow{"CPU per row", "core", MedianOf(e, cpu), MedianOf(i, cpu), "<= iperf3", std::nullopt};
    if (share.engine) share.met = *share.engine >= 0.98;
    if (worst.engine) worst.met = *worst.engine <= 2;
    if (perRow.engine && perRow.reference) perRow.met = *perRow.engine <= *perRow.reference;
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
    nvbench::Figure mean{"mean row rate / asked rate", "",        MedianOf(e, MeanShare),
                         MedianOf(i, MeanShare),       ">= 0.98", std::nullopt};
    nvbench::Figure slowest{"slowest row rate / asked rate", "",        MedianOf(e, SlowestShare),
                            MedianOf(i, SlowestShare),       ">= 0.98", std::nullopt};
    nvbench::Figure worst{"rate error of the worst row",
                          "%",
                          MedianOf(e, WorstErrorPercent),
                          MedianOf(i, WorstErrorPercent),
                          "<= 2",
                          std::nullopt,
                          true};
    if (mean.engine) mean.met = *mean.engine >= 0.98;
    if (slowest.engine) slowest.met = *slowest.engine >= 0.98;
    if (worst.engine) worst.met = *worst.engine <= 2;
    return {mean, slowest, worst};
}

double SentShare(const Run& r) { return r.sentShare; }

// The CPU of one row (or client) per packet it sent, in microseconds.
double PacketCostUs(const Run& r) {
    double sent = 0;
    for (double x : r.sent) sent += x;
    return sent > 0 ? r.cpuPerRow * 1e6 / (sent / static_cast<double>(r.sent.size())) : 0;
}

// The crowded case's figures: each beside iperf3's at the same moment, both
// counted at receivers of the benchmark over the same span. The rows hold
// their rate within 2 % and no worse than the clients. The CPU per row has no
// goal here (a client that falls behind sends, and costs, less): the CPU per
// packet sent has.
std::vector<nvbench::Figure> CrowdFigures(const std::vector<Run>& e, const std::vector<Run>& i) {
    auto cpu = [](const Run& r) { return r.cpuPerRow; };
    std::vector<nvbench::Figure> f = BusyFigures(e, i);
    for (nvbench::Figure& x : f) {
        if (!x.engine || !x.reference) continue;
        if (x.unit == "%") {
            x.goal = "<= 2 and <= iperf3";
            x.met = *x.engine <= 2 && *x.engine <= *x.reference;
        } else {
            x.goal = ">= 0.98 and >= iperf3";
            x.met = *x.engine >= 0.98 && *x.engine >= *x.reference;
        }
    }
    f.push_back({"sent / asked (mean)", "", MedianOf(e, SentShare), MedianOf(i, SentShare), "", std::nullopt});
    f.push_back({"CPU per row", "core", MedianOf(e, cpu), MedianOf(i, cpu), "", std::nullopt});
    nvbench::Figure perPacket{"CPU per packet sent", "us", MedianOf(e, PacketCostUs), MedianOf(i, PacketCostUs),
                              "<= iperf3", std::nullopt};
    if (perPacket.engine && perPacket.reference) perPacket.met = *perPacket.engine <= *perPacket.reference;
    f.push_back(perPacket);
    return f;
}

std::string Rates(const Run& r) {
    std::string s;
    for (double x : r.rates) {
        if (!s.empty()) s += ' ';
        s += std::to_string(static_cast<int>(x + 0.5));
    }
    return s.empty() ? "-" : s;
}

// Packets per second that one unpaced row (or iperf3 -b 0) held to one core
// sends in `seconds`, beside `busy` busy loops on that core; 0 on a fault.
double UnpacedEngineRate(double seconds, int busy, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    nvbench::PlainUdpReceiver sink;  // never read: only the sending counts
    if (!sink.ok()) {
        faults.Add(run + ": a receiving socket could not be opened");
        return 0;
    }
    nvbench::SenderRow(0, sink.port(), nv::kProtocolUdp, kSize, true);
    BusyLoops loops(busy, 1);
    std::unique_ptr<nvbench::EngineSender> tx;
    {
        HeldToCores held(1);
        tx = std::make_unique<nvbench::EngineSender>(0);
    }
    const uint64_t from = tx->packets();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t sent = tx->packets() - from;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tx->Stop();
    if (!tx->fault().empty()) {
        faults.Add(run + ": " + tx->fault());
        return 0;
    }
    return static_cast<double>(sent) / elapsed;
}

double UnpacedIperfRate(double seconds, int busy, const std::string& run, nvbench::Faults& faults) {
    nvbench::Iperf3Server server;
    std::string error;
    if (!server.Start(&error)) {
        faults.Add(run + ": " + error);
        return 0;
    }
    BusyLoops loops(busy, 1);
    nvbench::IperfFigures f;
    std::thread client([&] {
        HeldToCores held(1);
        f = nvbench::RunIperf3Client(server.port(), seconds, {"-u", "-l", std::to_string(kSize), "-b", "0"});
    });
    client.join();
    if (!f.ok || f.packets <= 0) {
        faults.Add(run + ": " + (f.ok ? "the client sent nothing" : f.error));
        return 0;
    }
    return f.packets / f.seconds;
}

// The rate beside a busy loop over the rate alone, of each run that measured both.
std::optional<double> MedianShare(const std::vector<double>& alone, const std::vector<double>& beside) {
    std::vector<double> v;
    for (std::size_t k = 0; k < alone.size() && k < beside.size(); ++k)
        if (alone[k] > 0 && beside[k] > 0) v.push_back(beside[k] / alone[k]);
    return nvbench::MedianOrNone(v);
}

// Runs the crowded case o.runs times and prints its figures.
std::vector<nvbench::Figure> CrowdCase(const nvbench::Options& o, nvbench::Faults& faults) {
    int crowdCores = 0;
    SharedCores(&crowdCores, kCrowdCores);
    std::vector<Run> ec, ic;
    for (int k = 0; k < o.runs; ++k) {
        const std::string run = "run " + std::to_string(k + 1) + ", crowded";
        const CrowdRun c = CrowdedRun(o.seconds, !o.quick, run, faults);
        if (c.engine.ok) ec.push_back(c.engine);
        if (c.iperf.ok) ic.push_back(c.iperf);
        Run esent, isent;
        esent.rates = c.engine.sent;
        isent.rates = c.iperf.sent;
        std::printf(
            "  %s (load %.1f to %.1f; %d receivers at nice %d; each counted from its first datagram to the moment the first client ended, the clients over %.2f s or more):\n"
            "    engine rows: received %s pkt/s, sent %s, dropped at the receivers %llu, cpu %.3f per row "
            "(%.1f us per packet sent)\n"
            "    iperf3 clients: received %s pkt/s, sent %s, dropped at the receivers %llu, cpu %.3f per client "
            "(%.1f us per packet sent)\n",
            run.c_str(), c.loadBefore, c.loadAfter, 2 * kCrowdRows, kReceiverNice, c.windowSeconds,
            Rates(c.engine).c_str(), Rates(esent).c_str(), static_cast<unsigned long long>(c.engine.drops),
            c.engine.cpuPerRow, PacketCostUs(c.engine), Rates(c.iperf).c_str(), Rates(isent).c_str(),
            static_cast<unsigned long long>(c.iperf.drops), c.iperf.cpuPerRow, PacketCostUs(c.iperf));
        std::fflush(stdout);
    }
    const std::vector<nvbench::Figure> crowdFigures = CrowdFigures(ec, ic);
    nvbench::PrintFigures(std::to_string(kCrowdRows) + " rows of " + std::to_string(kRate) +
                              " packets/s held to " + std::to_string(crowdCores) + " core(s) beside " +
                              std::to_string(kCrowdBusyPerCore * crowdCores) +
                              " busy loops on them (iperf3 column: " + std::to_string(kCrowdRows) +
                              " clients at the same rate held to the same cores at the same moment)",
                          crowdFigures);
    return crowdFigures;
}

// The rows sharing two cores, alone and beside busy loops.
void SharingCases(const nvbench::Options& o, nvbench::Faults& faults) {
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
        std::printf("  %s beside %d busy loops: engine rows %s pkt/s | iperf3 clients %s pkt/s\n",
                    run.c_str(), busy, Rates(ab).c_str(), Rates(bb).c_str());
        std::fflush(stdout);
    }
    const std::vector<nvbench::Figure> figures = SharingFigures(e, i);
    nvbench::PrintFigures("Rows sharing " + std::to_string(cores) +
                              " core(s) (iperf3 column: " + std::to_string(kRows) +
                              " clients held to the same cores; its CPU is each process's)",
                          figures);
    nvbench::CheckFigures(figures, &faults);
    const std::vector<nvbench::Figure> busyFigures = BusyFigures(eb, ib);
    nvbench::PrintFigures("Rows sharing " + std::to_string(cores) + " core(s) beside " +
                              std::to_string(busy) + " busy loops held to the same cores (iperf3 column: " +
                              std::to_string(kRows) + " clients beside the same loops)",
                          busyFigures);
    nvbench::CheckFigures(busyFigures, &faults);
}

// One unpaced row held to one core, alone and beside a busy loop.
void UnpacedCase(const nvbench::Options& o, nvbench::Faults& faults) {
    // One unpaced row: a scheduler shares a core evenly between two threads
    // that want all of it, so beside one busy loop a row that keeps its turn
    // sends about half of what it sends alone.
    const double unpacedSeconds = o.quick ? 1 : 2;
    std::vector<double> ea, eb1, ia, ib1;
    for (int k = 0; k < o.runs; ++k) {
        const std::string run = "run " + std::to_string(k + 1) + ", unpaced row";
        ea.push_back(UnpacedEngineRate(unpacedSeconds, 0, run + " alone, engine", faults));
        eb1.push_back(UnpacedEngineRate(unpacedSeconds, 1, run + " beside a busy loop, engine", faults));
        ia.push_back(UnpacedIperfRate(unpacedSeconds, 0, run + " alone, iperf3", faults));
        ib1.push_back(UnpacedIperfRate(unpacedSeconds, 1, run + " beside a busy loop, iperf3", faults));
        std::printf(
            "  %s: engine %.0f pkt/s alone, %.0f beside a busy loop | iperf3 %.0f alone, %.0f beside\n",
            run.c_str(), ea.back(), eb1.back(), ia.back(), ib1.back());
        std::fflush(stdout);
    }
    nvbench::Figure unpaced{"sent beside a busy loop / sent alone",
                            "",
                            MedianShare(ea, eb1),
                            MedianShare(ia, ib1),
                            ">= 0.35",
                            std::nullopt};
    if (unpaced.engine) unpaced.met = *unpaced.engine >= 0.35;
    const std::vector<nvbench::Figure> unpacedFigures{unpaced};
    nvbench::PrintFigures(
        "One unpaced UDP row (" + std::to_string(kSize) +
            "-byte datagrams with headers, delay 0) held to one core, alone and beside a busy "
            "loop on that core (iperf3 column: iperf3 -u -b 0 held and loaded the same way)",
        unpacedFigures);
    nvbench::CheckFigures(unpacedFigures, &faults);
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 3);
    nvbench::Faults faults;
    // BENCH_CROWD_ONLY=1 runs the crowded case alone.
    const char* only = std::getenv("BENCH_CROWD_ONLY");
    const bool crowdOnly = only && std::string(only) == "1";
    if (!crowdOnly) SharingCases(o, faults);
    // The crowded case: rows and iperf3 clients at the same moment.
    const std::vector<nvbench::Figure> crowdFigures = CrowdCase(o, faults);
    nvbench::CheckFigures(crowdFigures, &faults);
    if (!crowdOnly) UnpacedCase(o, faults);
    return faults.Finish("bench_sharing");
}
