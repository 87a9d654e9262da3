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
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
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
#include "tests/support/ordinary_user.h"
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
    // moreRows shapes the context further (other rows, the export's rows);
    // user: the program runs as that user.
    explicit ReceivingInstance(int port, int protocol = nv::kProtocolTcp, const std::string& exportFile = "",
                               const std::function<void()>& moreRows = {},
                               const nvtest::OrdinaryUser* user = nullptr) {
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
        if (moreRows) moreRows();
        const std::string context = (home_.home() / "receiver.ctx").string();
        EXPECT_TRUE(nv::WriteContextFile(context, g_Context));
        std::vector<std::string> args{NV_EXE_NetvolleyV2Zentrel, "-CONTEXT:" + context, "-R"};
        if (user) {
            nvtest::HandOver(home_.home(), *user);
            args.insert(args.begin(), user->prefix.begin(), user->prefix.end());
        }
        pid_ = children_.Start(args[0], {args.begin() + 1, args.end()});
    }
    std::filesystem::path home() const { return home_.home(); }
    // The text of row's ERROR line in the export ("" until it is there).
    std::string ErrorLine(int row, const char* protocol) const {
        char head[64];
        std::snprintf(head, sizeof head, "\r\nConnection #%02d (%s) ERROR\t", row, protocol);
        const std::string text = Export();
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return "";
        return text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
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
        const int s = nvtest::ConnectLoopback(port);
        EXPECT_GE(s, 0);
        std::this_thread::sleep_for(100ms);
        if (s >= 0) close(s);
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

// An ordinary user's receiver rows on ports below the first unprivileged one
// (80 and up, TCP and UDP, IPv4 and IPv6): nothing listens there, the bind
// is refused for want of privileges, and each row's ERROR line says so in
// words and what to do, instead of a bare "cause 10013".
TEST(LowPortReason, TheExportOfAnOrdinaryUserSaysThatTheLowPortNeedsPrivileges) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    int first = 1024;
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> first;
    if (first <= 83) GTEST_SKIP() << "every user may use ports 80 to 83 here";
    const bool v6 = nvtest::HaveIpv6Loopback();
    auto rows = [v6] {
        auto row = [](int i, int port, int protocol, int version) {
            CnxParameters& r = g_Context.ReceiverCnx[i];
            r.Protocol = protocol;
            r.Port = port;
            r.IpVersion = version;
            // An IPv6 row: its source (an IPv6 "any" row without an
            // interface of its own is taken as IPv4).
            if (version == nv::kIpVersion6) nv::CopyToField(r.Address, "::1");
            r.WorkingMode = nv::kModeAbsorber;
            g_ReceiverExport.CnxSelected[i] = 1;
        };
        row(0, 80, nv::kProtocolUdp, nv::kIpVersion4);
        row(1, 81, nv::kProtocolTcp, nv::kIpVersion4);
        if (!v6) return;
        row(2, 82, nv::kProtocolUdp, nv::kIpVersion6);
        row(3, 83, nv::kProtocolTcp, nv::kIpVersion6);
    };
    ReceivingInstance rx(80, nv::kProtocolUdp, "", rows, &*user);
    ASSERT_GT(rx.pid(), 0);
    const struct {
        int row;
        const char* protocol;
        const char* head;
    } cases[] = {
        {1, "UDP", "NetVo:Rcv UDP IPv4 Can't bind socket "},
        {2, "TCP", "NetVo:Rcv TCP IPv4 Can't bind socket "},
        {3, "UDP", "NetVo:Rcv UDP IPv6 Can't bind socket "},
        {4, "TCP", "NetVo:Rcv TCP IPv6 Can't bind socket "},
    };
    for (const auto& c : cases) {
        if (c.row > 2 && !v6) break;
        const int port = 79 + c.row;
        ASSERT_TRUE(WaitFor([&] { return !rx.ErrorLine(c.row, c.protocol).empty(); }, 20s))
            << c.row << "\n" << rx.Export() << rx.Boxes();
        const std::string line = rx.ErrorLine(c.row, c.protocol);
        const std::string f = std::to_string(first);
        EXPECT_NE(line.find(c.head), std::string::npos) << line;
        EXPECT_NE(line.find(" port " + std::to_string(port) + " cause 10013 : Permission denied. Port " +
                            std::to_string(port) + " is below " + f +
                            " (net.ipv4.ip_unprivileged_port_start): only a program with privileges may use "
                            "it. Choose a port from " + f + " up"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("cap_net_bind_service"), std::string::npos) << line;
        EXPECT_EQ(line.find("Only one usage"), std::string::npos) << line;
    }
}

// File-mode rows of an ordinary user whose data file cannot be created (a
// folder the user may not write, a missing folder): each row's ERROR line
// names the file and the reason in words; the TCP row never listens, so a
// sender is refused at its connect instead of being reset after sending.
TEST(ReceiverOfTheProgram, ADataFileThatCannotBeCreatedHasItsErrorLine) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;  // stays root's when the tests run as root
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // others may look in
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
    if (geteuid() != 0)
        std::filesystem::permissions(dir / "locked",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string locked = (dir / "locked" / "rx.bin").string();
    const std::string missing = (dir / "missing" / "rx.bin").string();
    const int tcpPort = nvtest::FreeLoopbackPort();
    auto rows = [&] {
        CnxParameters& r0 = g_Context.ReceiverCnx[0];
        r0.WorkingMode = nv::kModeAbsorberFile;
        nv::CopyToField(r0.DataFileName, locked);
        CnxParameters& r1 = g_Context.ReceiverCnx[1];
        r1.Protocol = nv::kProtocolTcp;
        r1.Port = tcpPort;
        r1.WorkingMode = nv::kModeEchoerFile;
        nv::CopyToField(r1.DataFileName, missing);
        g_ReceiverExport.CnxSelected[1] = 1;
    };
    ReceivingInstance rx(nvtest::FreeUdpLoopbackPort(), nv::kProtocolUdp, "", rows, &*user);
    ASSERT_GT(rx.pid(), 0);
    const struct {
        int row;
        const char* protocol;
        std::string text;
    } cases[] = {
        {1, "UDP", "NetVo:Can't create destination file '" + locked + "' (Permission denied) - connection aborted"},
        {2, "TCP",
         "NetVo:Can't create destination file '" + missing + "' (No such file or directory) - connection aborted"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitFor([&] { return !rx.ErrorLine(c.row, c.protocol).empty(); }, 20s))
            << c.row << "\n" << rx.Export() << rx.Events();
        const std::string line = rx.ErrorLine(c.row, c.protocol);
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), c.text) << line;
    }
    const int s = nvtest::ConnectLoopback(tcpPort);
    EXPECT_LT(s, 0) << "the row without its file listens";
    if (s >= 0) close(s);
    // Nobody watches a start from the command line: the box's text goes to the event log.
    EXPECT_TRUE(WaitFor([&] {
        return rx.Events().find("Can't create destination file '" + locked + "' (Permission denied)") !=
               std::string::npos;
    }))
        << rx.Events() << "\nboxes: " << rx.Boxes() << "\ntrace: " << rx.Trace();
}

// Generator rows whose file to send cannot be opened, UDP and TCP, started
// with "-R": the first data of the test starts their generation, and each
// row tells the file's whole path and the reason in its ERROR line and, as
// nobody watches a command-line start, in the event log; no box.
TEST(ReceiverOfTheProgram, AGeneratorRowsFileToSendThatCannotBeOpenedIsToldWithItsPath) {
    nvtest::TempDir dir;
    const std::string missing = (dir / "missing" / "out.dat").string();
    const int udpPort = nvtest::FreeUdpLoopbackPort();
    const int tcpPort = nvtest::FreeLoopbackPort();
    auto rows = [&] {
        for (int i = 0; i < 2; ++i) {
            CnxParameters& r = g_Context.ReceiverCnx[i];
            r.WorkingMode = nv::kModeGenerator;
            r.Generator.GeneratorType = GENERATOR_FILE;
            r.Generator.LoopCount = 1;
            nv::CopyToField(r.Generator.FileToSend, missing);
        }
        CnxParameters& r1 = g_Context.ReceiverCnx[1];
        r1.Protocol = nv::kProtocolTcp;
        r1.Port = tcpPort;
        g_ReceiverExport.CnxSelected[1] = 1;
    };
    ReceivingInstance rx(udpPort, nv::kProtocolUdp, "", rows);
    ASSERT_GT(rx.pid(), 0);
    ASSERT_TRUE(WaitFor([&] {
        return rx.Traced("NetVo:Rcv UDP bind socket") &&
               rx.Traced("NetVo:Rcv bound IPv4 TCP to 0.0.0.0 port " + std::to_string(tcpPort));
    })) << rx.Trace();
    const int s = nvtest::ConnectLoopback(tcpPort);
    ASSERT_GE(s, 0);
    const char data[64] = {};
    EXPECT_EQ(send(s, data, sizeof data, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof data));
    nvtest::UdpSender to(udpPort);
    const struct {
        int row;
        const char* protocol;
    } cases[] = {{1, "UDP"}, {2, "TCP"}};
    auto eventOf = [&](int row) {
        char head[32];
        std::snprintf(head, sizeof head, "Connection #%02d: ", row);
        return head + ("Connection aborted: Netvolley V2 can't open the file to send \"" + missing +
                       "\" (No such file or directory).");
    };
    auto told = [&] {
        to.Send(data, sizeof data);
        for (const auto& c : cases)
            if (rx.ErrorLine(c.row, c.protocol).empty() || rx.Events().find(eventOf(c.row)) == std::string::npos)
                return false;
        return true;
    };
    WaitFor(told, 20s);
    close(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        const std::string line = rx.ErrorLine(c.row, c.protocol);
        EXPECT_EQ(line.substr(line.rfind('\t') + 1),
                  "NetVo:Can't open source file '" + missing + "' (No such file or directory) - connection aborted")
            << rx.Export() << "\ntrace: " << rx.Trace();
        EXPECT_NE(rx.Events().find(eventOf(c.row)), std::string::npos) << rx.Events();
    }
    EXPECT_EQ(rx.Boxes(), "");
}

// Rows whose stored port no field takes (0, 70000: a context file can hold
// them) are refused at "-R" beside a row that starts, and say so in their
// ERROR line of the receiver export, with the value and the range, as sender
// rows do.
TEST(ReceiverOfTheProgram, AStoredPortOutOfRangeHasItsErrorLine) {
    const int port = nvtest::FreeUdpLoopbackPort();
    auto rows = [port] {
        CnxParameters& r1 = g_Context.ReceiverCnx[1];
        r1.Protocol = nv::kProtocolTcp;
        r1.Port = 70000;
        r1.WorkingMode = nv::kModeEchoer;
        CnxParameters& r2 = g_Context.ReceiverCnx[2];
        r2.Protocol = nv::kProtocolUdp;
        r2.Port = port;
        r2.WorkingMode = nv::kModeAbsorber;
        g_ReceiverExport.CnxSelected[1] = 1;
        g_ReceiverExport.CnxSelected[2] = 1;
    };
    ReceivingInstance rx(0, nv::kProtocolUdp, "", rows);
    ASSERT_GT(rx.pid(), 0);
    const struct {
        int row;
        const char* protocol;
        std::string text;
    } cases[] = {
        {1, "UDP", "NetVo:Value refused for receiver cnx 1: port: 0, out of range (1 to 65,535)"},
        {2, "TCP", "NetVo:Value refused for receiver cnx 2: port: 70000, out of range (1 to 65,535)"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitFor([&] { return !rx.ErrorLine(c.row, c.protocol).empty(); }, 20s))
            << c.row << "\n"
            << rx.Export() << "\ntrace: " << rx.Trace() << "\nevents: " << rx.Events()
            << "\nboxes: " << rx.Boxes();
        const std::string line = rx.ErrorLine(c.row, c.protocol);
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), c.text) << line;
        EXPECT_TRUE(rx.Traced(c.text)) << rx.Trace();
    }
    EXPECT_EQ(rx.ErrorLine(3, "UDP"), "");
}

// A receive buffer above the system's limit (net.core.rmem_max): the row's
// export says what was asked and what the system gave, and so does the event
// log; that line does not take the place of the row's ERROR line (here: its
// port is held by another socket).
TEST(ReceiverOfTheProgram, ABufferTheSystemCutIsToldBesideTheRowsError) {
    int limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    if (limit <= 0 || limit >= 6553500) GTEST_SKIP() << "net.core.rmem_max takes 6,553,500 bytes here";
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int port = nvtest::BindLoopback(holder);
    ASSERT_GT(port, 0);
    ReceivingInstance rx(port, nv::kProtocolUdp, "", [] { g_Context.ReceiveBufferSize = 6553500; });
    ASSERT_GT(rx.pid(), 0);
    const std::string told = "SO_RCVBUF: 6553500 bytes asked, the system gave " + std::to_string(limit) +
                             " (its limit, net.core.rmem_max).";
    ASSERT_TRUE(WaitFor([&] {
        return rx.Export().find("Only one usage of each socket address") != std::string::npos &&
               rx.Events().find(told) != std::string::npos;
    })) << rx.Export() << rx.Events();
    const std::string text = rx.Export();
    const std::size_t note = text.find("Connection #01 (UDP) ERROR\t");
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\t', text.find("\r\n", note)) + 1,
                          text.find("\r\n", note) - text.rfind('\t', text.find("\r\n", note)) - 1),
              "NetVo:" + told)
        << text;
    EXPECT_NE(text.find("Connection #01 (UDP) ERROR\t", note + 1), std::string::npos) << "the bind's own line: " << text;
    close(holder);
}

}  // namespace
