// The generator's start-up options over real processes: a context made by
// the test, sender rows aimed at the test's own UDP sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/armed_export.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

// A datagram of the generator: its header with the magic bytes first.
bool Headed(std::string_view d) {
    return d.size() >= 14 && d.substr(0, 4) == std::string_view("\x54\x87\x54\x41", 4);
}

class GeneratorStartup : public ::testing::Test {
protected:
    GeneratorStartup()
        : events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
        settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        settings.WriteInt("Settings", "StartingMode", 1);
        SetContextDefaults();
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    }

    // Sender row i as a headed UDP packet generator towards the sink.
    void AimRow(int i, const nvtest::UdpSink& sink) {
        CnxParameters& r = g_Context.SenderCnx[i];
        nv::CopyToField(r.Address, "127.0.0.1");
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = 0;
        r.Port = sink.port();
        r.PortInvalid = 0;
        r.Protocol = nv::kProtocolUdp;
        r.SenderOff = 0;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = 100000;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 200;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 20;
        g.RttOption = 1;
    }
    std::string WriteContext() {
        const std::string path = (home_.home() / "test.ctx").string();
        std::string error;
        EXPECT_TRUE(nv::WriteContextFile(path, g_Context, &error)) << error;
        return path;
    }

    pid_t Start(const std::vector<std::string>& args) { return children_.Start(NV_EXE_NetvolleyV2Zentrel, args); }
    bool Alive(pid_t pid) { return children_.Alive(pid); }
    // Waits (bounded) until the instance answers on its own socket.
    bool Ready(pid_t pid) {
        const std::string name = "NetvolleyV2Zentrel." + std::to_string(pid);
        return children_.WaitReady(pid, [&] { return nv::IsInstanceRunning(name); });
    }
    int Run(const std::vector<std::string>& args) { return children_.Run(NV_EXE_NetvolleyV2Zentrel, args); }
    std::vector<nv::EventEntry> Events() const { return nv::ReadEventLogFile((home_.home() / "events.log").string()); }
    std::string Boxes() const { return nvtest::ReadFileBytes(home_.home() / "boxes.log"); }
    void ExpectUnloadableContextStartsNothing(const std::string& context, const std::string& logged);

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    nvtest::ChildProcesses children_{home_.home()};
};

// "-CONTEXT:" naming a file that cannot be loaded, with "-S01": the text
// goes to the event log, no box shows, and the start judges the rows File
// New left (none is ready), so nothing is sent. The last session's context
// aims row #01 at the sink: it must not be the one loaded instead.
void GeneratorStartup::ExpectUnloadableContextStartsNothing(const std::string& context, const std::string& logged) {
    nvtest::UdpSink sink;
    AimRow(0, sink);
    const std::string last = WriteContext();
    nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteString("LastSession", "Context", last);
    pid_t pid = Start({"-CONTEXT:" + context, "-S01"});
    ASSERT_TRUE(Ready(pid));
    bool found = false;
    for (int i = 0; i < 1000 && !found; ++i) {
        for (const auto& e : Events()) found = found || e.text.rfind(logged, 0) == 0;
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(found) << logged;
    EXPECT_EQ(sink.CountWithin(1500, false, Headed), 0);
    EXPECT_EQ(Boxes(), "");
    EXPECT_TRUE(Alive(pid));
}

TEST_F(GeneratorStartup, MissingContextIsLoggedWithoutABoxAndNothingStarts) {
    const std::string missing = (home_.home() / "missing.ctx").string();
    ExpectUnloadableContextStartsNothing(missing, "Netvolley V2 can't read the file [" + missing + "]");
}

TEST_F(GeneratorStartup, BadContextIsLoggedWithoutABoxAndNothingStarts) {
    const auto bad = home_.home() / "bad.ctx";
    std::ofstream(bad, std::ios::binary) << std::string(10, '\x01');
    // The text names the file, its size and the sizes that are read.
    ExpectUnloadableContextStartsNothing(
        bad.string(), "Invalid context file size. The file [" + bad.string() +
                          "] holds 10 bytes; Netvolley V2 reads context files of 40,600, 60,320, "
                          "60,328, 81,704, 81,712 or 82,096 bytes.");
}

TEST_F(GeneratorStartup, AContextThatIsNoRegularFileIsLoggedAtOnce) {
    // A FIFO without a writer would hold an ordinary open for ever.
    const std::string fifo = (home_.home() / "pipe.ctx").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectUnloadableContextStartsNothing(fifo,
                                         "Netvolley V2 can't read the file [" + fifo + "]. Returned error: [It is a named pipe (FIFO), not a plain file]");
}

TEST_F(GeneratorStartup, StartOptionStartsOnlyItsRow) {
    nvtest::UdpSink sinks[4];
    for (int i = 0; i < 4; ++i) AimRow(i, sinks[i]);
    pid_t pid = Start({"-CONTEXT:" + WriteContext(), "-S03"});
    ASSERT_TRUE(Ready(pid));
    EXPECT_GT(sinks[2].CountWithin(15000, true, Headed), 0);
    EXPECT_GT(sinks[2].CountWithin(500, false, Headed), 0) << "row #03 keeps sending";
    for (int i : {0, 1, 3}) EXPECT_EQ(sinks[i].CountWithin(100, false, Headed), 0) << i;
    EXPECT_EQ(Boxes(), "");
}

TEST_F(GeneratorStartup, AllOptionStartsEveryReadyRow) {
    nvtest::UdpSink a, b;
    AimRow(0, a);
    AimRow(5, b);  // the other rows keep no address
    pid_t pid = Start({"-CONTEXT:" + WriteContext(), "-SALL"});
    ASSERT_TRUE(Ready(pid));
    EXPECT_GT(a.CountWithin(15000, true, Headed), 0);
    EXPECT_GT(b.CountWithin(15000, true, Headed), 0);
}

TEST_F(GeneratorStartup, AutomaticOptionRunsTheStarter) {
    nvtest::UdpSink sink;
    AimRow(1, sink);
    g_Context.UnitaryMode = 0;
    const auto trace = home_.home() / "trace.log";
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "DebugLevel", 0x11003);
    settings.WriteString("Settings", "DebugFileName", trace.string());
    pid_t pid = Start({"-CONTEXT:" + WriteContext(), "-SAUTOMATIC"});
    ASSERT_TRUE(Ready(pid));
    // The starter's rows send their drawn volumes (no header asked for).
    EXPECT_GT(sink.CountWithin(15000, true), 0) << nvtest::ReadFileBytes(trace);
    const std::string lines = nvtest::ReadFileBytes(trace);
    EXPECT_NE(lines.find("Starting CnxThread"), std::string::npos);
    EXPECT_NE(lines.find("NetVo:NextCnx is in slot 2"), std::string::npos);
}

TEST_F(GeneratorStartup, SecondProcessStopEndsTheSendingAndTheFirstRunsOn) {
    nvtest::UdpSink sink;
    AimRow(0, sink);
    // Only the event traces (level 2) go to the file.
    const auto trace = home_.home() / "trace.log";
    nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
    settings.WriteInt("Settings", "DebugLevel", 0x10002);
    settings.WriteString("Settings", "DebugFileName", trace.string());
    pid_t pid = Start({"-CONTEXT:" + WriteContext(), "-S01"});
    ASSERT_TRUE(Ready(pid));
    ASSERT_GT(sink.CountWithin(15000, true, Headed), 0);
    EXPECT_EQ(Run({"-STOP"}), 0);
    // Quiet for a whole second within a bounded wait.
    bool quiet = false;
    for (int i = 0; i < 20 && !quiet; ++i) quiet = sink.CountWithin(1000, false, Headed) == 0;
    EXPECT_TRUE(quiet);
    EXPECT_NE(nvtest::ReadFileBytes(trace).find("Stop requested"), std::string::npos);
    EXPECT_TRUE(Alive(pid));
    EXPECT_TRUE(nv::IsInstanceRunning("NetvolleyV2Zentrel." + std::to_string(pid)));
}

// The far end of short TCP connections: accepts each, reads it to its end,
// and keeps the time it was accepted.
class TcpArrivals {
public:
    using Clock = std::chrono::steady_clock;
    TcpArrivals() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = nvtest::BindLoopback(listener_);
        listen(listener_, 16);
        thread_ = std::thread([this] {
            for (int c; (c = accept(listener_, nullptr, nullptr)) >= 0;) {
                {
                    std::lock_guard<std::mutex> g(lock_);
                    times_.push_back(Clock::now());
                }
                char buf[8192];
                pollfd p{c, POLLIN, 0};
                while (poll(&p, 1, 2000) > 0 && recv(c, buf, sizeof buf, 0) > 0) {
                }
                close(c);
            }
        });
    }
    ~TcpArrivals() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    std::size_t Count() {
        std::lock_guard<std::mutex> g(lock_);
        return times_.size();
    }
    // The connections accepted after t.
    std::size_t After(Clock::time_point t) {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<std::size_t>(
            std::count_if(times_.begin(), times_.end(), [t](auto a) { return a > t; }));
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::mutex lock_;
    std::vector<Clock::time_point> times_;
    std::thread thread_;
};

// An automatic run of short TCP connections, started one after the other by
// the starter: a stop request from a second process ends the run whenever it
// comes (nearly always between two connections, when no send thread lives,
// or even before the start-up has begun the run); no connection begins
// after the stop has had time to act.
TEST_F(GeneratorStartup, SecondProcessStopEndsAnAutomaticRunOfShortTcpConnections) {
    TcpArrivals far;
    g_Context.UnitaryMode = 0;
    for (int i = 0; i < 4; ++i) {
        nvtest::UdpSink unused;
        AimRow(i, unused);
        g_Context.SenderCnx[i].Protocol = nv::kProtocolTcp;
        g_Context.SenderCnx[i].Port = far.port();
    }
    // Volumes of 20 to 40 kB, 100 to 200 ms between two starts.
    g_Context.AutoVolumeLawIndex = 0;
    g_Context.AutoStartLawIndex = 0;
    nv::CopyToField(g_Context.VolumeLaws[0].Name, "Short");
    g_Context.VolumeLaws[0].Generator = LawGenerator{LAW_UNIFORM, {}, 20'000, 40'000};
    nv::CopyToField(g_Context.StartTimeLaws[0].Name, "Close");
    g_Context.StartTimeLaws[0].Generator = LawGenerator{LAW_UNIFORM, {}, 100, 200};
    const std::string context = WriteContext();
    // Stopped once this many connections of the run have come: none (as soon
    // as the instance answers, maybe before its start-up started the run),
    // its first one, and later on.
    for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE(before);
        const std::size_t base = far.Count();
        pid_t pid = Start({"-CONTEXT:" + context, "-SAUTOMATIC"});
        ASSERT_TRUE(Ready(pid));
        for (int k = 0; k < 3000 && far.Count() < base + before; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(far.Count(), base + before);
        ASSERT_EQ(Run({"-STOP"}), 0);
        const auto stopped = TcpArrivals::Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        EXPECT_EQ(far.After(stopped + std::chrono::milliseconds(1500)), 0u)
            << far.After(stopped) << " connections after the stop";
        EXPECT_TRUE(Alive(pid));
        EXPECT_EQ(Run({"-UNLOAD"}), 0);
        EXPECT_NE(children_.WaitEnd(pid), -1);
    }
}

// "-CONTEXT:" whose file-downloading port is held already (another program
// listens on it): the instance shows no box, and the event log says that the
// port is used, as the problems of a start with options are told. Without
// options the same text is a box.
TEST_F(GeneratorStartup, ADownloadPortTakenAtAStartWithOptionsIsToldInTheEventLog) {
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t len = sizeof any;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&any), &len), 0);
    g_Context.FileTransferPort = ntohs(any.sin_port);
    const std::string told =
        "The port number defined for the \"File Downloading\" function is already used. Please, click on \"File "
        "Downloading\" in the menu to change this port number in order to enable this option.";
    auto logged = [&] {
        for (const auto& e : Events())
            if (e.text == told) return true;
        return false;
    };
    const pid_t pid = Start({"-CONTEXT:" + WriteContext()});
    ASSERT_TRUE(Ready(pid));
    for (int i = 0; i < 1000 && !logged(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(logged()) << nvtest::ReadFileBytes(home_.home() / "events.log");
    EXPECT_EQ(Boxes(), "");
    EXPECT_TRUE(Alive(pid));
    kill(pid, SIGKILL);
    children_.WaitEnd(pid);

    // Without options: a box, as before.
    nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteString("LastSession", "Context", WriteContext());
    const pid_t plain = Start({});
    ASSERT_TRUE(Ready(plain));
    for (int i = 0; i < 1000 && Boxes().find(told) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(Boxes().find(told), std::string::npos) << Boxes();
    close(holder);
}

// "-CONTEXT:" with settings outside what their dialogs take, as a context
// file can hold them: the load names each in the event log, kept as read,
// and the file-download listener says why it does not listen. The program
// listens on no port but its automation port: not on the download port cut
// to 16 bits (70000 gave 4464, 4294967295 gave 65535), nor on one the
// system picked (0).
TEST_F(GeneratorStartup, SettingsOutsideTheirRangesAreNamedAndNoDownloadPortIsCut) {
    const struct {
        uint32_t port, tcpEcho, receiveBuffer;
    } runs[] = {
        {0, 0, 0},
        {70000, 4294967295u, 4294967295u},
        {4294967295u, 10000, 1023},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.port);
        const int rpcPort = nvtest::FreeLoopbackPort();
        nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteInt("Settings", "RPCPort", rpcPort);
        std::filesystem::remove(home_.home() / "events.log");
        g_Context.FileTransferPort = run.port;
        g_Context.TcpEchoTimeout = run.tcpEcho;
        g_Context.ReceiveBufferSize = run.receiveBuffer;
        const std::string context = WriteContext();
        const auto n = [](uint32_t v) { return std::to_string(v); };
        const std::vector<std::string> told = {
            "File Downloading, port: " + n(run.port) +
                ", out of range (1 to 65,535): no file downloading listener runs until it is corrected.",
            "General Parameters, TCP echo time-out (ms): " + n(run.tcpEcho) + ", out of range (1 to 9,999).",
            "General Parameters, receive buffer size (bytes): " + n(run.receiveBuffer) +
                ", out of range (1,024 to 6,553,500).",
            "The port number defined for the \"File Downloading\" function (" + n(run.port) +
                ") is outside 1 to 65,535: Netvolley V2 does not listen for file downloads.",
        };
        auto allTold = [&] {
            std::string all;
            for (const auto& e : Events()) all += e.text + "\n";
            for (const std::string& t : told)
                if (all.find(t) == std::string::npos) return false;
            return true;
        };
        const pid_t pid = Start({"-CONTEXT:" + context});
        ASSERT_TRUE(Ready(pid));
        for (int i = 0; i < 1000 && !allTold(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(allTold()) << nvtest::ReadFileBytes(home_.home() / "events.log");
        // What `ss -ltnp` lists for the program.
        const std::set<int> listened = nvtest::ListeningTcpPorts(pid);
        EXPECT_EQ(listened.count(4464) + listened.count(65535), 0u);
        EXPECT_TRUE(std::all_of(listened.begin(), listened.end(), [&](int p) { return p == rpcPort; }))
            << "listens on " << (listened.empty() ? 0 : *listened.rbegin());
        EXPECT_EQ(Boxes(), "");
        EXPECT_TRUE(Alive(pid));
        kill(pid, SIGKILL);
        children_.WaitEnd(pid);
    }
}

// An ordinary user's ports below the first unprivileged one, at a start with
// options: the file-downloading port is told in the event log as a port that
// needs privileges (not as an internal error), and a sender row's source port
// fails its start with an ERROR line that says why and what to do.
TEST_F(GeneratorStartup, AnOrdinaryUsersLowDownloadAndSourcePortsAreToldWhy) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    if (!nvtest::LowPortsArePrivileged()) GTEST_SKIP() << "ports below 1024 are open to every user here";
    nvtest::UdpSink sink;
    AimRow(0, sink);
    g_Context.SenderCnx[0].UseSourcePort = 1;
    g_Context.SenderCnx[0].SourcePort = 80;
    g_Context.FileTransferPort = 1002;
    const auto exportFile = home_.home() / "sender-export.txt";
    nvtest::ArmExport(g_SenderExport, exportFile);
    const std::string context = WriteContext();
    nvtest::HandOver(home_.home(), *user);
    std::vector<std::string> args = user->prefix;
    args.insert(args.end(), {NV_EXE_NetvolleyV2Zentrel, "-CONTEXT:" + context, "-S01"});
    const pid_t pid = children_.Start(args[0], {args.begin() + 1, args.end()});
    ASSERT_GT(pid, 0);
    const std::string told = "The port number defined for the \"File Downloading\" function (1002) cannot be used. "
                             "Port 1002 is below ";
    auto logged = [&] {
        for (const auto& e : Events())
            if (e.text.rfind(told, 0) == 0 && e.text.find("cap_net_bind_service") != std::string::npos) return true;
        return false;
    };
    const std::string error = "NetVo: Snd UDP IPV4 Can't bind socket ";
    const std::string cause = " port 80 cause 10013 : Permission denied. Port 80 is below ";
    for (int i = 0; i < 2000 && !(logged() && nvtest::ReadFileBytes(exportFile).find(cause) != std::string::npos);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(logged()) << nvtest::ReadFileBytes(home_.home() / "events.log");
    const std::string text = nvtest::ReadFileBytes(exportFile);
    const std::size_t at = text.find(error);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find("\r\n", at) - at);
    EXPECT_NE(line.find(cause), std::string::npos) << line;
    EXPECT_NE(line.find("cap_net_bind_service"), std::string::npos) << line;
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(sink.CountWithin(500, false, Headed), 0);
}

}  // namespace

namespace {

// "-SALL" with a context whose rows #01 to #03 each hold one value its field
// refuses (as the report's: a fixed delay of -1 ms, a TTL of 99999, a packets
// number of 4,294,967,295) and row #04 none: the load names the three, each
// refused row sends nothing and writes its reason in the export's ERROR
// line, and row #04 sends.
TEST_F(GeneratorStartup, AllOptionDoesNotSendRowsHoldingValuesTheirFieldsRefuse) {
    nvtest::UdpSink sinks[4];
    for (int i = 0; i < 4; ++i) AimRow(i, sinks[i]);
    g_Context.SenderCnx[0].Generator.DelayFixed = -1;
    g_Context.SenderCnx[1].Generator.Ttl = 99999;
    g_Context.SenderCnx[2].Generator.PacketsNumber = 4294967295u;
    const auto exported = home_.home() / "sender.txt";
    nv::CopyToField(g_Context.SenderExport.FileName, exported.string());
    g_Context.SenderExport.AutoExport = 1;
    g_Context.SenderExport.Armed = 1;
    g_Context.SenderExport.AnyCnxSelected = 1;
    g_Context.SenderExport.AnyColumnSelected = 1;
    for (int i = 0; i < 4; ++i) g_Context.SenderExport.CnxSelected[i] = 1;
    g_Context.SenderExport.ColumnSelected[0] = 1;
    g_Context.SenderExport.MaxSizeMB = 10;
    pid_t pid = Start({"-CONTEXT:" + WriteContext(), "-SALL"});
    ASSERT_TRUE(Ready(pid));
    EXPECT_GT(sinks[3].CountWithin(15000, true, Headed), 0) << "the row without a refused value sends";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sinks[i].CountWithin(200, false, Headed), 0) << i;
    const char* reasons[3] = {"fixed delay (ms): -1, out of range (0 to 9,999)",
                              "TTL: 99999 (0x1869F), out of range (0x00 to 0xFF)",
                              "packets number: 4294967295, out of range (0 to 99,999,999)"};
    std::string lines;
    for (int i = 0; i < 500; ++i) {
        lines = nvtest::ReadFileBytes(exported);
        bool all = true;
        for (const char* r : reasons) all = all && lines.find(r) != std::string::npos;
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(reasons[i]);
        const std::string line = std::string("Value refused for cnx ") + std::to_string(i + 1) + ": " + reasons[i];
        EXPECT_NE(lines.find(line), std::string::npos) << lines;
    }
    // The load named them where a box would show (the event log without a display).
    std::string told = Boxes();
    for (const auto& e : Events()) told += e.text + "\n";
    for (const char* r : reasons) EXPECT_NE(told.find(r), std::string::npos) << r << "\n" << told;
}

}  // namespace

namespace {

// Starts with options where every step that can fail at the start fails:
// the export files of both parts in a folder that does not exist, the
// automation port held by another program ("-CONTEXT:... -R -S01"), and the
// last session's context gone ("-R" and "-FROMAUTOMATION" alone, which load
// it in place of "-CONTEXT:"). Nobody watches such a start: each failure is
// in the event log, and no box waits for a click.
TEST_F(GeneratorStartup, EveryFailureOfAStartWithOptionsGoesToTheEventLog) {
    const auto missing = home_.home() / "missing";
    const std::string senderExport = (missing / "sender.txt").string();
    const std::string receiverExport = (missing / "receiver.txt").string();
    const std::string gone = (home_.home() / "gone.ctx").string();
    nvtest::UdpSink sink;
    AimRow(0, sink);
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& rx = g_Context.ReceiverCnx[0];
    rx.Protocol = nv::kProtocolUdp;
    rx.Port = nvtest::FreeUdpLoopbackPort();
    rx.WorkingMode = nv::kModeAbsorber;
    nvtest::ArmExport(g_SenderExport, senderExport);
    nvtest::ArmExport(g_ReceiverExport, receiverExport);
    g_ReceiverExport.IsReceiver = 1;
    const std::string context = WriteContext();
    // The automation port: another program listens there.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int rpcPort = nvtest::BindLoopback(holder);
    ASSERT_GT(rpcPort, 0);
    ASSERT_EQ(listen(holder, 1), 0);
    auto exportText = [](const std::string& file) {
        return "Netvolley V2 can't open the export statistics file '" + file +
               "' (No such file or directory). Export of Statistics has been aborted.";
    };
    const struct {
        std::vector<std::string> args;
        int port;                         // the automation port of the settings
        std::vector<std::string> logged;  // texts an entry of the event log holds
    } cases[] = {
        {{"-CONTEXT:" + context, "-R", "-S01"},
         rpcPort,
         {exportText(senderExport), exportText(receiverExport),
          "Another program already listens on port " + std::to_string(rpcPort) + "."}},
        {{"-R"}, nvtest::FreeLoopbackPort(), {"Netvolley V2 can't read the file [" + gone + "]"}},
        {{"-FROMAUTOMATION"},
         nvtest::FreeLoopbackPort(),
         {"Netvolley V2 can't read the file [" + gone + "]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::filesystem::remove(home_.home() / "events.log");
        std::filesystem::remove(home_.home() / "boxes.log");
        nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
        settings.WriteInt("Settings", "RPCPort", c.port);
        settings.WriteString("LastSession", "Context", gone);
        const pid_t pid = Start(c.args);
        ASSERT_TRUE(Ready(pid));
        auto logged = [&](const std::string& text) {
            for (const auto& e : Events())
                if (e.text.find(text) != std::string::npos) return true;
            return false;
        };
        auto all = [&] { return std::all_of(c.logged.begin(), c.logged.end(), logged); };
        for (int i = 0; i < 1500 && !all(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string& text : c.logged) EXPECT_TRUE(logged(text)) << text;
        EXPECT_EQ(Boxes(), "");
        EXPECT_TRUE(Alive(pid));
        kill(pid, SIGKILL);
        children_.WaitEnd(pid);
    }
    close(holder);
}

// A pseudo-terminal for a program's standard error, as a shell gives it:
// what the program writes there is read from the other end.
class Terminal {
public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) name_ = ptsname(master_);
    }
    ~Terminal() {
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // The terminal's own path (empty when none could be had).
    const std::string& name() const { return name_; }
    // Everything written so far.
    std::string Read() {
        pollfd p{master_, POLLIN, 0};
        while (master_ >= 0 && poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<std::size_t>(n));
        }
        return text_;
    }

private:
    int master_ = -1;
    std::string name_;
    std::string text_;
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A trace asked for ("DebugLevel" with the file bit) whose file cannot be
// written, the generator started from a terminal by an ordinary user: its
// folder may not be written, or does not exist. It is told once, in the
// event log and on the terminal, instead of missing in silence.
TEST_F(GeneratorStartup, ATraceFileThatCannotBeWrittenIsToldOnce) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;  // stays root's when the tests run as root
    const std::string locked = (nvtest::FolderTheUserCannotWrite(dir.path()) / "nv.log").string();
    const std::string missing = (dir / "missing" / "nv.log").string();
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {{locked, "Permission denied"}, {missing, "No such file or directory"}};
    const std::string context = WriteContext();
    nvtest::HandOver(home_.home(), *user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(home_.home() / "events.log");
        nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
        settings.WriteInt("Settings", "DebugLevel", 0x11001);
        settings.WriteString("Settings", "DebugFileName", c.file);
        nvtest::HandOver(home_.home(), *user);
        Terminal terminal;
        ASSERT_FALSE(terminal.name().empty()) << "no pseudo-terminal here";
        std::vector<std::string> args = user->prefix;
        args.insert(args.end(), {NV_EXE_NetvolleyV2Zentrel, "-CONTEXT:" + context});
        const pid_t pid = children_.Start(args[0], {args.begin() + 1, args.end()}, terminal.name());
        ASSERT_GT(pid, 0);
        const std::string told = "Netvolley V2 Zentrel can't open its trace file (DebugFileName) '" + c.file +
                                 "' (" + c.reason + "): no trace is written in this run.";
        auto logged = [&] {
            std::string all;
            for (const auto& e : Events()) all += e.text + "\n";
            return all;
        };
        for (int i = 0; i < 1000 && (Count(logged(), told) == 0 || Count(terminal.Read(), told) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A second telling would be there by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Count(logged(), told), 1u) << logged();
        EXPECT_EQ(Count(terminal.Read(), told), 1u) << terminal.Read();
        EXPECT_FALSE(std::filesystem::exists(c.file));
        EXPECT_EQ(Boxes(), "");
        EXPECT_TRUE(Alive(pid)) << "the program runs on without its trace";
        kill(pid, SIGKILL);
        children_.WaitEnd(pid);
    }
}

}  // namespace
