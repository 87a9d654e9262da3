// Unpaced UDP from one sender row of the engine on 127.0.0.1, against
// iperf3 -u -b 0 with the same datagram size, measured two ways:
// - segmented (a loopback figure): to a receiver row of the engine (Absorber),
//   which takes a run of segments of one send in one receive, as loopback
//   hands them over whole; every datagram counts, but the system delivers
//   far fewer receives than there are datagrams, which a network card never
//   allows (each datagram is its own frame on the wire);
// - one datagram per receive: to a plain socket that takes one datagram per
//   recv() without receive offload, as iperf3's server does, so that both
//   senders meet the same kind of receiver.
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/iperf3.h"
#include "bench/support/plain_receiver.h"
#include "generator/statistics/runtime_statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    bool ok = false;
    double sentPps = 0;  // datagrams the system took from the sender, per second
    double rxPps = 0;    // datagrams received, per second
    double loss = 0;     // share of the sent datagrams not received
    double txCpu = 0;    // CPU of the sending thread (process), in cores
    double rxCpu = 0;    // CPU of the receiving thread (process), in cores
};

// What the run needs of a receiver: its count so far and its thread's CPU.
struct Receiver {
    std::function<uint64_t()> received;
    std::function<int64_t()> cpuNs;
};

// The engine's sender row, unpaced, to port for the given time.
Run SendTo(uint16_t port, int size, double seconds, const Receiver& rx, const std::string& run,
           nvbench::Faults& faults) {
    nvbench::SenderRow(0, port, nv::kProtocolUdp, size, true);
    const int64_t rxCpu0 = rx.cpuNs();
    auto t0 = Clock::now();
    nvbench::EngineSender tx(0);
    if (tx.ok()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double txCpuS = static_cast<double>(tx.SendThreadCpuNs()) / 1e9;
    const double rxCpuS = static_cast<double>(rx.cpuNs() - rxCpu0) / 1e9;
    tx.Stop();
    if (!tx.fault().empty()) {
        faults.Add(run + ": " + tx.fault());
        return {};
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Let the receiver drain its socket.
    uint64_t last = 0;
    for (int k = 0; k < 100 && rx.received() != last; ++k) {
        last = rx.received();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double sent = static_cast<double>(tx.packets()), got = static_cast<double>(rx.received());
    if (got == 0) {
        faults.Add(run + ": the receiver got nothing (" + std::to_string(tx.packets()) + " datagrams sent)");
        return {};
    }
    Run r;
    r.ok = true;
    r.sentPps = sent / elapsed;
    r.rxPps = got / elapsed;
    r.loss = sent > 0 ? (sent - got) / sent : 0;
    r.txCpu = txCpuS / elapsed;
    r.rxCpu = rxCpuS / elapsed;
    return r;
}

// To a receiver row of the engine (Absorber): segmented sends, batched receives.
Run EngineSegmentedRun(int size, double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    nvbench::EngineReceiver rx(0, nv::kProtocolUdp);
    if (!rx.ok()) {
        faults.Add(run + ": the engine's receiver row did not start");
        return {};
    }
    return SendTo(rx.port(), size, seconds, {[&] { return rx.packets(); }, [&] { return rx.ThreadCpuNs(); }},
                  run, faults);
}

// To a plain socket that takes one datagram per receive.
Run EnginePlainRun(int size, double seconds, const std::string& run, nvbench::Faults& faults) {
    nvbench::ResetEngine();
    nvbench::PlainUdpReceiver rx;
    if (!rx.ok()) {
        faults.Add(run + ": the plain receiver could not bind a port of 127.0.0.1");
        return {};
    }
    rx.Start();
    Run r = SendTo(rx.port(), size, seconds,
                   {[&] { return rx.datagrams(); }, [&] { return rx.ThreadCpuNs(); }}, run, faults);
    rx.Stop();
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
    return {true,          f.packets / f.seconds,    f.ReceivedPackets() / f.seconds,
            f.LossShare(), f.senderCpuPercent / 100, f.receiverCpuPercent / 100};
}

std::string RunText(const Run& r) {
    char b[200];
    std::snprintf(b, sizeof b, "sent %.0f received %.0f pkt/s, lost %.2f%%, cpu send %.2f receive %.2f",
                  r.sentPps, r.rxPps, r.loss * 100, r.txCpu, r.rxCpu);
    return b;
}

// The runs of one way of measuring: their values, by figure.
struct Series {
    std::vector<double> sent, rx, loss, tx, rxCpu;
    void Add(const Run& r) {
        if (!r.ok) return;
        sent.push_back(r.sentPps);
        rx.push_back(r.rxPps);
        loss.push_back(r.loss);
        tx.push_back(r.txCpu);
        rxCpu.push_back(r.rxCpu);
    }
};

// Why the engine's receiver lost a greater share than iperf3's, in the
// run's medians: how much its receiving thread took, at what CPU, against
// what its sender offered and what iperf3's sender offered.
std::string LossReason(const Series& e, const Series& i) {
    const double rx = nvbench::MedianOrNone(e.rx).value_or(0),
                 sent = nvbench::MedianOrNone(e.sent).value_or(0);
    const double iperfSent = nvbench::MedianOrNone(i.sent).value_or(0);
    const double cpu = nvbench::MedianOrNone(e.rxCpu).value_or(0);
    char b[400];
    std::snprintf(
        b, sizeof b,
        "the engine's receiving thread took %.0f of the %.0f pkt/s its sender offered (%.1f x the %.0f "
        "pkt/s of iperf3's sender), at %.2f core%s; the system dropped the rest",
        rx, sent, iperfSent > 0 ? sent / iperfSent : 0, iperfSent, cpu,
        cpu >= 0.9 ? ", all that one thread gets" : "");
    return b;
}

void AddFigures(const std::string& head, const Series& e, const Series& i, bool engineReceiver,
                std::vector<nvbench::Figure>& figures) {
    nvbench::Figure pps{head + ": received",         "pkt/s",           nvbench::MedianOrNone(e.rx),
                        nvbench::MedianOrNone(i.rx), ">= 1.5 x iperf3", std::nullopt};
    if (pps.reference && pps.engine) pps.met = *pps.engine >= 1.5 * *pps.reference;
    figures.push_back(pps);
    figures.push_back({head + ": sent", "pkt/s", nvbench::MedianOrNone(e.sent), nvbench::MedianOrNone(i.sent),
                       "", std::nullopt});
    nvbench::Figure loss{head + ": lost",
                         "%",
                         nvbench::Scaled(nvbench::MedianOrNone(e.loss), 100),
                         nvbench::Scaled(nvbench::MedianOrNone(i.loss), 100),
                         engineReceiver ? "<= iperf3" : "",
                         std::nullopt,
                         true};
    // The plain socket is not the engine's: its loss only shows how far the
    // sender outruns an ordinary receiver.
    if (engineReceiver && loss.reference && loss.engine) {
        loss.met = *loss.engine <= *loss.reference;
        if (!*loss.met) loss.reason = LossReason(e, i);
    }
    figures.push_back(loss);
    figures.push_back({head + ": CPU, send thread", "core", nvbench::MedianOrNone(e.tx),
                       nvbench::MedianOrNone(i.tx), "", std::nullopt, true});
    figures.push_back({head + ": CPU, receive thread", "core", nvbench::MedianOrNone(e.rxCpu),
                       nvbench::MedianOrNone(i.rxCpu), "", std::nullopt, true});
}

}  // namespace

int main(int argc, char** argv) {
    nvbench::Options o = nvbench::ParseOptions(argc, argv, 5, 2);
    nvbench::Faults faults;
    const int plainBuffer = nvbench::PlainUdpReceiver().bufferBytes();
    nvbench::PrintNote("UDP unpaced, 127.0.0.1, one connection; " + std::to_string(o.runs) + " run(s) of " +
                       std::to_string(o.seconds) + " s, medians; the engine's sockets ask for " +
                       std::to_string(nvbench::SystemSocketBufferSize()) +
                       " bytes (the system's default), the plain receiver and iperf3 keep the default (" +
                       std::to_string(plainBuffer) + " bytes)");
    std::vector<nvbench::Figure> segmented, plain;
    for (int size : {64, 1460}) {
        Series eSeg, ePlain, iperf;
        for (int k = 0; k < o.runs; ++k) {
            const std::string run = "run " + std::to_string(k + 1) + ", " + std::to_string(size) + " bytes";
            const Run s = EngineSegmentedRun(size, o.seconds, run + ", engine, segmented", faults);
            const Run p = EnginePlainRun(size, o.seconds, run + ", engine, one datagram per receive", faults);
            const Run i = IperfRun(size, o.seconds, run + ", iperf3", faults);
            eSeg.Add(s);
            ePlain.Add(p);
            iperf.Add(i);
            std::printf(
                "  %s\n    engine, segmented (loopback): %s\n    engine, one datagram per receive: %s\n"
                "    iperf3: %s\n",
                run.c_str(), RunText(s).c_str(), RunText(p).c_str(), RunText(i).c_str());
            std::fflush(stdout);
        }
        const std::string b = "UDP " + std::to_string(size) + " B";
        AddFigures(b + " segmented (loopback)", eSeg, iperf, true, segmented);
        AddFigures(b + " one datagram per receive", ePlain, iperf, false, plain);
    }
    nvbench::PrintFigures(
        "UDP unpaced, segmented (a loopback figure): the engine's receiver row takes a run of segments of "
        "one "
        "send in one receive; iperf3 sends and takes one datagram at a time (headers on, sizes with headers; "
        "iperf3's CPU is that of its client and server processes)",
        segmented);
    nvbench::PrintFigures(
        "UDP unpaced, one datagram per receive (like for like): the engine's sender to a plain socket that "
        "takes one datagram per receive, as iperf3's server does",
        plain);
    nvbench::CheckFigures(segmented, &faults);
    nvbench::CheckFigures(plain, &faults);
    return faults.Finish("bench_udp");
}
