// The receiver part of the real program: "-R" over a context made by the test
// (row #01 UDP on a free port, the automatic export), datagrams of the test
// counted in the export file, and a second invocation with "-STOP" that ends
// the receiving; and two instances whose TCP rows ask for one port.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <regex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/engine/packet_header.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/udp_sink.h"
#include "tests/support/temp_env.h"
#include "tests/support/small_filesystem.h"

namespace {

using namespace std::chrono_literals;

template <class Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return done();
}

void SendHeaded(int port, int count) {
    nvtest::UdpSender to(port);
    uint8_t packet[64] = {};
    for (int k = 0; k < count; ++k) {
        PacketHeader h;
        h.Magic = SENDER_MAGIC;
        h.Sequence = static_cast<uint32_t>(k);
        h.Length = sizeof packet - PACKET_HEADER_SIZE;
        nv::WritePacketHeader(packet, h);
        to.Send(packet, sizeof packet);
        if (k % 25 == 24) std::this_thread::sleep_for(50ms);  // the receiver drains its buffer
    }
}

// The Rx Packets field (column 7) of the last sample line of row #01, or -1.
long LastSampleRxPackets(const std::string& text) {
    const std::size_t at = text.rfind("\r\nConnection #01 (UDP)\t");
    if (at == std::string::npos) return -1;
    const std::size_t end = text.find("\r\n", at + 2);
    if (end == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string line = text.substr(at + 2, end - at - 2);
    for (std::size_t b = 0, e; b <= line.size(); b = e + 1) {
        e = line.find('\t', b);
        if (e == std::string::npos) e = line.size();
        fields.push_back(line.substr(b, e - b));
    }
    return fields.size() == 16 ? std::stol(fields[3 + 7]) : -1;
}

// The receiver's export armed for its start: connection #01, every column,
// into file.
void ArmReceiverExport(const std::filesystem::path& file) {
    ExportParameters& e = g_ReceiverExport;
    e.Armed = 1;
    e.IsReceiver = 1;
    e.AutoExport = 1;
    e.MaxSizeMB = 10;
    e.CnxSelected[0] = 1;
    for (auto& c : e.ColumnSelected) c = 1;
    nv::CopyToField(e.FileName, file.string());
}

TEST(ReceiverOfTheProgram, DashRReceivesIntoTheAutomaticExportUntilDashStop) {
    nvtest::PrivateHome home;
    nvtest::ScopedEnv boxes("NV_MESSAGE_CAPTURE_FILE", (home.home() / "boxes.log").string());
    nvtest::ScopedEnv events("NV_EVENTLOG_FILE", (home.home() / "events.log").string());
    nvtest::ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
    settings.WriteInt("Settings", "StartingMode", 1);
    const std::filesystem::path trace = home.home() / "trace.log";
    settings.WriteInt("Settings", "DebugLevel", 0x11003);
    settings.WriteString("Settings", "DebugFileName", trace.string());
    auto traced = [&trace](const std::string& line) {
        return nvtest::ReadFileBytes(trace).find(line) != std::string::npos;
    };

    SetContextDefaults();
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    g_Context.RefreshTime = 1;
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    const int port = nvtest::FreeUdpLoopbackPort();
    CnxParameters& row = g_Context.ReceiverCnx[0];
    row.Protocol = nv::kProtocolUdp;
    row.Port = port;
    row.WorkingMode = nv::kModeAbsorber;
    const std::filesystem::path exportFile = home.home() / "receiver.txt";
    ArmReceiverExport(exportFile);
    const std::string context = (home.home() / "receiver.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));

    nvtest::ChildProcesses children(home.home());
    const pid_t pid = children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-R"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return nv::IsInstanceRunning("NetvolleyV2Zentrel." + std::to_string(pid)); }));
    // Receiving started with the export: its headers are written, the port is bound.
    ASSERT_TRUE(WaitFor([&] {
        return nvtest::ReadFileBytes(exportFile).find("Seq. Num. Errors\r\n") != std::string::npos;
    })) << nvtest::ReadFileBytes(home.home() / "boxes.log");
    ASSERT_TRUE(WaitFor([&] { return traced("NetVo:Rcv UDP bind socket"); })) << nvtest::ReadFileBytes(trace);
    SendHeaded(port, 300);
    EXPECT_TRUE(WaitFor([&] { return LastSampleRxPackets(nvtest::ReadFileBytes(exportFile)) == 300; }))
        << nvtest::ReadFileBytes(exportFile);

    // A second invocation stops the first one's receiving.
    const pid_t stopper = children.Start(NV_EXE_NetvolleyV2Zentrel, {"-STOP"});
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return (status = children.WaitEnd(stopper, 0ms)) != -1; }))
        << nvtest::ReadFileBytes("/proc/" + std::to_string(stopper) + "/wchan") << " "
        << nvtest::ReadFileBytes("/proc/" + std::to_string(stopper) + "/stack");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WaitFor([&] { return traced("Ending Rx UDP thread for cnx 1"); })) << nvtest::ReadFileBytes(trace);
    EXPECT_TRUE(traced("Stop requested"));
    // The automatic export ended with the receiving: no sample follows.
    const std::size_t size = nvtest::ReadFileBytes(exportFile).size();
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(nvtest::ReadFileBytes(exportFile).size(), size);
    EXPECT_TRUE(nv::IsInstanceRunning("NetvolleyV2Zentrel." + std::to_string(pid)));  // it runs on

    const std::string text = nvtest::ReadFileBytes(exportFile);
    const std::string date = R"(\d\d/\d\d/\d{4})", time = R"(\d\d:\d\d:\d\d\.\d{3})";
    EXPECT_TRUE(std::regex_search(text, std::regex("^\r\nStarting session " + date + " at " + time +
                                                   " \\(UTC Time\\)\r\nNetvolley V2 Zentrel Receiver\r\n")))
        << text;
    EXPECT_NE(text.find("Connection #i (Protocol)\tDate\tTime\tTx Throughput (kb/s)\tTx Pkts Throughput (Pkts/s)"
                        "\tTx Volume (kB)\tTx Packets (Pkts)\tRx Throughput (kb/s)\tRx Pkts Throughput (Pkts/s)"
                        "\tRx Volume (kB)\tRx Packets (Pkts)\tData Not Echoed (kB)\tRemaining Volume (kB)"
                        "\tVolume To Send (kB)\tJitter (ms)\tSeq. Num. Errors\r\n"),
              std::string::npos)
        << text;
    const std::regex start("\r\nConnection #01 \\(UDP\\) START\t" + date + "\t" + time + "(\t[^\t\r\n]+){13}\r\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), start), std::sregex_iterator()), 1)
        << text;
    // The stop ends the row in the export too, after its last sample.
    const std::regex end("\r\nConnection #01 \\(UDP\\) END\t" + date + "\t" + time + "(\t[^\t\r\n]+){13}\r\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), end), std::sregex_iterator()), 1) << text;
    EXPECT_EQ(text.rfind("\r\nConnection #01"), text.rfind("\r\nConnection #01 (UDP) END"));
    const std::regex sample("\r\nConnection #01 \\(UDP\\)\t" + date + "\t" + time + "(\t[^\t\r\n]+){13}\r\n");
    EXPECT_GE(std::distance(std::sregex_iterator(text.begin(), text.end(), sample), std::sregex_iterator()), 1);
    EXPECT_EQ(LastSampleRxPackets(text), 300);
}

// An instance in a home of its own, receiving with row #01 an Absorber of
// the protocol on port, its trace and the automatic export in its home.
class ReceivingInstance {
public:
    // edit changes the context (g_Context) before it is written.
    explicit ReceivingInstance(int port, int protocol = nv::kProtocolTcp, const std::string& exportFile = "",
                               const std::function<void()>& edit = {}) {
        if (!exportFile.empty()) export_ = exportFile;
        nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
        settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        settings.WriteInt("Settings", "StartingMode", 1);
        settings.WriteInt("Settings", "DebugLevel", 0x11003);
        settings.WriteString("Settings", "DebugFileName", trace_.string());
        SetContextDefaults();
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        g_Context.RefreshTime = 1;
        for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
        CnxParameters& row = g_Context.ReceiverCnx[0];
        row.Protocol = protocol;
        row.Port = port;
        row.WorkingMode = nv::kModeAbsorber;
        g_ReceiverExport = ExportParameters{};
        ArmReceiverExport(export_);
        if (edit) edit();
        const std::string context = (home_.home() / "receiver.ctx").string();
        EXPECT_TRUE(nv::WriteContextFile(context, g_Context));
        pid_ = children_.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-R"});
    }
    pid_t pid() const { return pid_; }
    std::string Trace() const { return nvtest::ReadFileBytes(trace_); }
    bool Traced(const std::string& line) const { return Trace().find(line) != std::string::npos; }
    std::string Export() const { return nvtest::ReadFileBytes(export_); }
    std::string Boxes() const { return nvtest::ReadFileBytes(home_.home() / "boxes.log"); }
    std::string Events() const { return nvtest::ReadFileBytes(home_.home() / "events.log"); }

private:
    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_{"NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()};
    nvtest::ScopedEnv events_{"NV_EVENTLOG_FILE", (home_.home() / "events.log").string()};
    nvtest::ScopedEnv qpa_{"QT_QPA_PLATFORM", "offscreen"};
    std::filesystem::path trace_ = home_.home() / "trace.log";
    std::filesystem::path export_ = home_.home() / "receiver.txt";
    nvtest::ChildProcesses children_{home_.home()};
    pid_t pid_ = -1;
};

TEST(ReceiverOfTheProgram, SecondInstanceCannotListenOnTheTcpPortOfTheFirst) {
    const int port = nvtest::FreeLoopbackPort();
    const std::string bound = "NetVo:Rcv bound IPv4 TCP to 0.0.0.0 port " + std::to_string(port);
    ReceivingInstance first(port);
    ASSERT_GT(first.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return first.Traced(bound); })) << first.Trace();
    ReceivingInstance second(port);
    ASSERT_GT(second.pid(), 0);
    // The second one is refused its port at once ("Problem: the requested
    // port is already used."), without waiting for an acknowledge.
    ASSERT_TRUE(WaitFor([&] { return second.Traced("NetVo:Rcv TCP IPv4 Can't bind socket"); }))
        << second.Trace();
    EXPECT_NE(second.Trace().find("port " + std::to_string(port) +
                                  " cause : Only one usage of each socket address"),
              std::string::npos)
        << second.Trace();
    EXPECT_FALSE(second.Traced(bound));
    // Connections all reach the first instance; its one row takes the first.
    for (int k = 0; k < 5; ++k) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        std::this_thread::sleep_for(100ms);
        close(s);
    }
    EXPECT_TRUE(WaitFor([&] { return first.Traced("NetVo:RTh Cnx TCP/IPv4 1 connected with 127.0.0.1"); }))
        << first.Trace();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(second.Traced("connected with")) << second.Trace();
    EXPECT_FALSE(second.Traced("Start acknowledge timeout")) << second.Trace();
}

TEST(ReceiverOfTheProgram, SecondInstanceCannotBindTheUdpPortOfTheFirst) {
    const int port = nvtest::FreeUdpLoopbackPort();
    const std::string bound = "NetVo:Rcv UDP bind socket";
    ReceivingInstance first(port, nv::kProtocolUdp);
    ASSERT_GT(first.pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return first.Traced(bound); })) << first.Trace();
    ReceivingInstance second(port, nv::kProtocolUdp);
    ASSERT_GT(second.pid(), 0);
    // The second one is refused its port ("Problem: the requested port is
    // already used."), its export tells why.
    ASSERT_TRUE(WaitFor([&] { return second.Traced("NetVo:Rcv UDP IPv4 Can't bind socket"); }))
        << second.Trace();
    EXPECT_FALSE(second.Traced(bound)) << second.Trace();
    EXPECT_TRUE(WaitFor([&] {
        return second.Export().find("Connection #01 (UDP) ERROR") != std::string::npos;
    })) << second.Export();
    // Every datagram reaches the first instance.
    SendHeaded(port, 200);
    EXPECT_TRUE(WaitFor([&] { return LastSampleRxPackets(first.Export()) == 200; })) << first.Export();
}

// Whether a stream connection to the loopback address of the family on
// port is taken (false: refused).
bool Connects(int family, int port) {
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage a{};
    socklen_t len = 0;
    if (family == AF_INET6) {
        auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(static_cast<uint16_t>(port));
        a6.sin6_addr = in6addr_loopback;
        len = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(a);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(static_cast<uint16_t>(port));
        a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof a4;
    }
    const bool taken = connect(s, reinterpret_cast<sockaddr*>(&a), len) == 0;
    close(s);
    return taken;
}

// Bar receiver-any-ipv6: rows whose Coming From is ANY_ADDRESS, loaded from
// a context and started from the command line, listen on the IP version
// their address dialog shows: "IPv6 only" on [::] (TCP and UDP, Absorber and
// Echoer), "automatic" and "IPv4 only" on 0.0.0.0, each on its version only.
TEST(ReceiverOfTheProgram, ReceiverAnyIpv6RowsListenOnIpv6AndTheOthersOnIpv4) {
    if (!nvtest::HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    const int tcp6 = nvtest::FreeLoopbackPort(), udp6 = nvtest::FreeUdpLoopbackPort();
    const int tcpAuto = nvtest::FreeLoopbackPort(), udp4 = nvtest::FreeUdpLoopbackPort();
    const int tcp6Echo = nvtest::FreeLoopbackPort();
    ReceivingInstance rx(tcp6, nv::kProtocolTcp, "", [&] {
        struct Row {
            int port, protocol, mode, version;
        };
        const Row rows[] = {{tcp6, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersion6},
                            {udp6, nv::kProtocolUdp, nv::kModeEchoer, nv::kIpVersion6},
                            {tcp6Echo, nv::kProtocolTcp, nv::kModeEchoer, nv::kIpVersion6},
                            {tcpAuto, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersionAuto},
                            {udp4, nv::kProtocolUdp, nv::kModeAbsorber, nv::kIpVersion4}};
        for (int i = 0; i < 5; ++i) {
            CnxParameters& r = g_Context.ReceiverCnx[i];
            nv::CopyToField(r.Address, "ANY_ADDRESS");
            nv::CopyToField(r.Interface, "Undefined");
            r.Port = rows[i].port;
            r.Protocol = rows[i].protocol;
            r.WorkingMode = rows[i].mode;
            r.IpVersion = rows[i].version;
            r.IsIPv6 = 0;  // as a context saved before the row was judged
        }
    });
    ASSERT_GT(rx.pid(), 0);
    // Every row listens (the rows start one after the other) ...
    ASSERT_TRUE(WaitFor([&] {
        return Connects(AF_INET6, tcp6) && Connects(AF_INET6, tcp6Echo) &&
               nvtest::PortHeld(AF_INET6, SOCK_DGRAM, udp6) && Connects(AF_INET, tcpAuto) &&
               nvtest::PortHeld(AF_INET, SOCK_DGRAM, udp4);
    })) << rx.Trace();
    // ... on its version only.
    EXPECT_FALSE(Connects(AF_INET, tcp6));
    EXPECT_FALSE(Connects(AF_INET, tcp6Echo));
    EXPECT_FALSE(nvtest::PortHeld(AF_INET, SOCK_DGRAM, udp6));
    EXPECT_FALSE(Connects(AF_INET6, tcpAuto));
    EXPECT_FALSE(nvtest::PortHeld(AF_INET6, SOCK_DGRAM, udp4));
}

// Started from the command line, nobody watches: the export's failed write
// goes to the event log (and the trace), never to a box.
TEST(ReceiverOfTheProgram, ExportWriteFailureOfACommandLineStartGoesToTheEventLog) {
    // A full disk of the test's own (the program started afterwards shares
    // its mount namespace).
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const std::string name = (disk.root() / "rx.txt").string();
    std::ofstream{name};  // empty: its first byte needs room the disk no longer has
    ASSERT_TRUE(disk.Fill());
    ReceivingInstance rx(nvtest::FreeUdpLoopbackPort(), nv::kProtocolUdp, name);
    ASSERT_GT(rx.pid(), 0);
    const std::string text = "Netvolley V2 can't write to the export statistics file '" + name + "' (No space";
    ASSERT_TRUE(WaitFor([&] { return rx.Events().find(text) != std::string::npos; }))
        << rx.Events() << "\n" << rx.Boxes();
    EXPECT_TRUE(rx.Traced(text)) << rx.Trace();
    EXPECT_EQ(rx.Boxes().find("export statistics file"), std::string::npos) << rx.Boxes();
}

}  // namespace
