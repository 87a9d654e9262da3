// The generator driven only over the automation wire, as the automation tool
// drives it: a real program process with a private home, the real client on
// the program's port, sockets and export files on this machine.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/automation/automation_client.h"
#include "common/automation/automation_result.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class AutomatedGenerator : public ::testing::Test {
protected:
    AutomatedGenerator()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        nv::Profile settings("Korvex", "NetvolleyV2Zentrel");
        settings.WriteInt("Settings", "RPCPort", rpcPort_);
        settings.WriteInt("Settings", "UsedUnit", 0);  // volumes in kB of 1,000 bytes
        // The file-downloading listener of the last session's context takes a
        // free port, not the shared default.
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        const std::string last = (home_.home() / "last.ctx").string();
        nv::WriteContextFile(last, *ctx);
        settings.WriteString("LastSession", "Context", last);
    }
    // Changes the context the program loads at its start.
    void EditLastContext(const std::function<void(ContextRecord&)>& edit) {
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        edit(*ctx);
        ASSERT_TRUE(nv::WriteContextFile((home_.home() / "last.ctx").string(), *ctx));
    }

    // Starts the program and waits (bounded) until its server answers and
    // its start-up has finished (readiness 0).
    bool StartAndWaitReady() {
        const pid_t pid = children_.Start(NV_EXE_NetvolleyV2Zentrel, {});
        if (client_.SetPort(rpcPort_) != 0) return false;
        for (const auto end = Clock::now() + 60s; Clock::now() < end;) {
            int32_t readiness = -1;
            if (client_.IsNVV2ReadyToExecuteScenario(readiness) == 0 && readiness == 0) return true;
            if (!children_.Alive(pid)) return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    struct Answer {
        int32_t value = -1;
        std::string status, message;
    };
    // SET CONNECTION(S) turns receiver rows #02 to #16 off (their working
    // mode "disabled"), so that only row #01 takes part.
    Answer TurnOtherReceiverRowsOff() {
        CommandMessage off = Line(R_SET_CNX);
        for (int i = 1; i < 16; ++i) off.Parameters.SetCnx.ConnectionFlags[i] = 1;
        off.Parameters.SetCnx.WorkingMode = 5;
        off.Parameters.SetCnx.InterPacketDelay = -1;
        return Run(off, false);
    }
    // Receiver row #01 absorbs `protocol` on `port`; every other row is off.
    void AbsorbOnRowOne(int port, const char* protocol) {
        EXPECT_EQ(TurnOtherReceiverRowsOff().status, "0");
        CommandMessage set = Line(R_SET_CNX);
        set.Parameters.SetCnx.ConnectionFlags[0] = 1;
        set.Parameters.SetCnx.Port = port;
        std::memcpy(set.Parameters.SetCnx.Protocol, protocol, 3);
        set.Parameters.SetCnx.WorkingMode = 0;
        set.Parameters.SetCnx.InterPacketDelay = -1;
        const Answer a = Run(set, false);
        EXPECT_EQ(a.status, "0") << a.message;
    }
    Answer Run(const CommandMessage& m, bool sender) {
        CommandResult r;
        std::memset(&r, 0, sizeof r);
        Answer a;
        const int32_t rpc = sender ? client_.ExecuteSenderCommand(m, r, a.value) : client_.ExecuteReceiverCommand(m, r, a.value);
        EXPECT_EQ(rpc, 0);
        a.status.assign(r.Status, strnlen(r.Status, sizeof r.Status));
        a.message.assign(r.Message, strnlen(r.Message, sizeof r.Message));
        return a;
    }
    static CommandMessage Line(int32_t code) {
        CommandMessage m;
        std::memset(&m, 0, sizeof m);
        m.Code = code;
        return m;
    }
    // A SET AND START line for the given connections to 127.0.0.1:port, with
    // no DSCP; the caller sets the size and the delay.
    static CommandMessage StartLine(const std::vector<int>& rows, int32_t port, const char* protocol,
                                    int32_t volume, const char* unit) {
        CommandMessage start = Line(S_SET_AND_START_CNX);
        StartCnxParameters& p = start.Parameters.StartCnx;
        for (int i : rows) p.ConnectionFlags[i] = 1;
        std::strcpy(p.Address, "127.0.0.1");
        p.Port = port;
        std::memcpy(p.Protocol, protocol, 3);
        p.Volume = volume;
        std::strcpy(p.VolumeUnit, unit);
        p.Dscp = -1;
        return start;
    }
    // The lines of a file that begin with prefix.
    static std::vector<std::string> LinesOf(const std::filesystem::path& file, const std::string& prefix) {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
    static std::string LastField(const std::string& line) { return line.substr(line.rfind('\t') + 1); }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv qpa_;
    int rpcPort_ = nvtest::FreeLoopbackPort();
    nv::AutomationClient client_;
    nvtest::ChildProcesses children_{home_.home()};
};

TEST_F(AutomatedGenerator, ASenderLineSendsItsPacketsAndItsExportCountsThem) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    EXPECT_EQ(v, 0);

    // The export of connection #01, its transmitted packets only.
    const auto exportFile = home_.home() / "sender export.txt";
    CommandMessage reg = Line(S_REGISTER_STATISTICS);
    reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
    reg.Parameters.RegisterStatistics.ColumnFlags[3] = 1;  // Tx Packets
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, exportFile.c_str());
    reg.Parameters.RegisterStatistics.MaxFileSize = 5;
    Answer a = Run(reg, true);
    EXPECT_EQ(a.status, "0") << a.message;
    EXPECT_EQ(Run(Line(S_ENABLE_EXPORT), true).status, "0");

    nvtest::UdpSink sink(4 << 20);
    CommandMessage start = StartLine({0}, sink.port(), "UDP", 100, "Pkt");
    StartCnxParameters& p = start.Parameters.StartCnx;
    p.DataSize = 300;
    p.InterPacketDelay = 2;
    a = Run(start, true);
    EXPECT_EQ(a.status, "0") << a.message;
    EXPECT_EQ(sink.CountUntil(100, 30'000), 100);

    // Once it has sent them the connection ends by itself; a stop of it is
    // then answered with its warning, after the export wrote its end.
    CommandMessage stop = Line(S_STOP_CNX);
    stop.Parameters.StopCnx.ConnectionFlags[0] = 1;
    std::vector<std::string> ends;
    for (const auto end = Clock::now() + 30s; Clock::now() < end && ends.empty();) {
        a = Run(stop, true);
        if (a.value == RES_CNX_SELECTED_ALREADY_STOPPED) ends = LinesOf(exportFile, "Connection #01 (UDP) END");
        if (ends.empty()) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(a.message, "Warning: Connection(s) #01 is already stopped");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(LastField(ends[0]), "100");
    EXPECT_EQ(sink.CountUntil(101, 300), 100);  // no packet beyond the volume

    a = Run(Line(S_DISABLE_EXPORT), true);
    EXPECT_EQ(a.status, "0") << a.message;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
    int32_t pooled = 0;
    ASSERT_EQ(client_.PoolServer(pooled), 0);
    EXPECT_EQ(pooled, 1);
}

// Bar receiver-any-ipv6 over the wire: a receiver row on ANY_ADDRESS that
// SELECT INTERFACE sets to IPv6 (no local address: the system's interface)
// listens on [::] once START RECEIVER answers, and not on IPv4.
TEST_F(AutomatedGenerator, ReceiverAnyIpv6SelectedOverTheWireListensOnIpv6) {
    if (!nvtest::HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    const int port = nvtest::FreeLoopbackPort();
    EXPECT_EQ(TurnOtherReceiverRowsOff().status, "0");
    CommandMessage set = Line(R_SET_CNX);
    SetCnxParameters& p = set.Parameters.SetCnx;
    p.ConnectionFlags[0] = 1;
    std::strcpy(p.Address, "ANY_ADDRESS");
    p.Port = port;
    std::memcpy(p.Protocol, "TCP", 3);
    p.WorkingMode = 0;
    p.InterPacketDelay = -1;
    Answer a = Run(set, false);
    EXPECT_EQ(a.status, "0") << a.message;
    CommandMessage version = Line(R_SELECT_INTERFACE);
    version.Parameters.SelectInterface.ConnectionFlags[0] = 1;
    std::strcpy(version.Parameters.SelectInterface.IpVersion, "IPv6");
    a = Run(version, false);
    EXPECT_EQ(a.status, "0") << a.message;
    a = Run(Line(R_START_RECEIVER), false);
    EXPECT_EQ(a.status, "0") << a.message;
    EXPECT_TRUE(nvtest::PortHeld(AF_INET6, SOCK_STREAM, port));
    EXPECT_FALSE(nvtest::PortHeld(AF_INET, SOCK_STREAM, port));
    EXPECT_EQ(Run(Line(R_STOP_RECEIVER), false).status, "0");
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

TEST_F(AutomatedGenerator, TheReceiverCountsWhatTheSenderLineSends) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    const int port = nvtest::FreeLoopbackPort();

    AbsorbOnRowOne(port, "TCP");
    Answer a;

    // Its export: the data received on connection #01 (a TCP stream counts
    // bytes, not packets).
    const auto exportFile = home_.home() / "receiver export.txt";
    CommandMessage reg = Line(R_REGISTER_STATISTICS);
    reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
    reg.Parameters.RegisterStatistics.ColumnFlags[6] = 1;  // Rx Volume
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, exportFile.c_str());
    reg.Parameters.RegisterStatistics.MaxFileSize = 5;
    a = Run(reg, false);
    EXPECT_EQ(a.status, "0") << a.message;
    a = Run(Line(R_START_RECEIVER), false);
    EXPECT_EQ(a.status, "0") << a.message;
    a = Run(Line(R_ENABLE_EXPORT), false);
    EXPECT_EQ(a.status, "0") << a.message;
    CommandMessage start = StartLine({0}, port, "TCP", 100, "Pkt");
    StartCnxParameters& p = start.Parameters.StartCnx;
    p.DataSize = 1000;
    p.InterPacketDelay = 2;
    a = Run(start, true);
    EXPECT_EQ(a.status, "0") << a.message;

    // The receiver's export reaches the 100 packets of 1,000 bytes: 100.00 kB.
    std::string last;
    for (const auto end = Clock::now() + 60s; Clock::now() < end && last != "100.00";) {
        for (const std::string& line : LinesOf(exportFile, "Connection #01 (TCP)")) last = LastField(line);
        if (last != "100.00") std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(last, "100.00") << nvtest::ReadFileBytes(exportFile);

    // The sender's connection ends by itself after its volume.
    for (const auto end = Clock::now() + 30s; Clock::now() < end;) {
        a = Run(Line(S_STOP_ALL_CNX), true);
        if (a.value == RES_CNX_ALREADY_STOPPED) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(a.value, RES_CNX_ALREADY_STOPPED);

    // A peer of this test keeps the TCP row active; STOP RECEIVER returns
    // only once no TCP row is active any more.
    const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    int32_t readiness = -1;
    for (const auto end = Clock::now() + 30s; Clock::now() < end && readiness != 4;) {
        send(peer, "data", 4, MSG_NOSIGNAL);
        ASSERT_EQ(client_.IsNVV2ReadyToExecuteScenario(readiness), 0);
        if (readiness != 4) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(readiness, 4);  // a receiver row is active
    a = Run(Line(R_STOP_RECEIVER), false);
    EXPECT_EQ(a.status, "0") << a.message;
    ASSERT_EQ(client_.IsNVV2ReadyToExecuteScenario(readiness), 0);
    EXPECT_EQ(readiness, 0);
    close(peer);
    a = Run(Line(R_STOP_RECEIVER), false);
    EXPECT_EQ(a.message, "Warning: The receiver is already stopped.");
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

// Lines whose row cannot start are answered with the warning that says so,
// and nothing is sent: rows whose sizes no packet can have (a fixed 65,508
// with headers, a random size of 500 to 500, a ramp from 0, a data size of 0
// that the line keeps) fail their start saying why in the armed export, and a
// port beyond 65,535 is refused (the row is never started on its earlier port).
TEST_F(AutomatedGenerator, SetAndStartOfARowThatCannotStartIsAWarning) {
    const auto exportFile = home_.home() / "refused sizes.txt";
    EditLastContext([&](ContextRecord& c) {
        GeneratorParameters& random = c.SenderCnx[1].Generator;
        random.SizeMode = MODE_RANDOMIZED;
        random.SizeRandomMin = 500;
        random.SizeRandomMax = 500;
        GeneratorParameters& ramp = c.SenderCnx[2].Generator;
        ramp.SizeMode = MODE_RAMP;
        ramp.SizeRampMin = 0;
        ramp.SizeRampMax = 1000;
        c.SenderCnx[3].Generator.RttOption = 1;
        c.SenderCnx[0].Generator.SizeFixed = 0;
        ASSERT_TRUE(nv::CopyToField(c.SenderExport.FileName, exportFile.string()));
        c.SenderExport.AutoExport = 1;
        c.SenderExport.Armed = 1;
        for (int i = 0; i < 4; ++i) c.SenderExport.CnxSelected[i] = 1;
        c.SenderExport.ColumnSelected[3] = 1;
        c.SenderExport.MaxSizeMB = 5;
    });
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    nvtest::UdpSink sink;
    auto line = [&](std::vector<int> cnx, int32_t port, int32_t volume, const char* unit, int32_t dataSize) {
        CommandMessage start = StartLine(cnx, port, "UDP", volume, unit);
        StartCnxParameters& p = start.Parameters.StartCnx;
        p.DataSize = dataSize;
        p.InterPacketDelay = 1;
        return start;
    };

    // The rows' own sizes (no volume and no data size keep them), then a size
    // the line gives.
    Answer a = Run(line({0, 1, 2}, sink.port(), 0, "Pkt", 0), true);
    EXPECT_EQ(a.status, "1") << a.message;
    // Each row's reason follows, as its row shows it.
    EXPECT_EQ(a.message,
              "Warning: Connection #01 #02 #03: can't be started. "
              "#01: Connection failed: the packet size 0 is out of range (1 to 65507). "
              "#02: Connection failed: random sizes 500 to 500: need min < max. "
              "#03: Connection failed: ramp sizes 0 to 1000: need 0 < min < max.");
    a = Run(line({3}, sink.port(), 5, "Pkt", 65508), true);
    EXPECT_EQ(a.status, "1") << a.message;
    EXPECT_EQ(a.message, "Warning: Connection #04: can't be started. "
                         "#04: Connection failed: the packet size 65508 is out of range (15 to 65507).");
    // The size, or the size range, each row's ERROR line names.
    const char* refused[] = {"size 0 invalid", "size range 500 to 500 gives no size",
                             "size range 0 to 1000 gives no size", "size 65508 invalid"};
    for (int cnx = 0; cnx < 4; ++cnx) {
        const std::string n = std::to_string(cnx + 1);
        const auto errors = LinesOf(exportFile, "Connection #0" + n + " (UDP) ERROR");
        ASSERT_EQ(errors.size(), 1u) << n;
        EXPECT_EQ(LastField(errors[0]), std::string("NetVo:Packet ") + refused[cnx] + " for cnx " + n);
    }
    EXPECT_EQ(sink.CountWithin(300), 0);

    a = Run(line({0}, sink.port(), 5, "Pkt", 200), true);  // a size given: it runs
    EXPECT_EQ(a.status, "0") << a.message;
    EXPECT_EQ(sink.CountUntil(5, 30'000), 5);
    for (const auto end = Clock::now() + 30s; Clock::now() < end;) {
        if (Run(Line(S_STOP_ALL_CNX), true).value == RES_CNX_ALREADY_STOPPED) break;
        std::this_thread::sleep_for(100ms);
    }

    a = Run(line({0}, 70000, 5, "Pkt", 0), true);
    EXPECT_EQ(a.status, "1") << a.message;
    EXPECT_EQ(a.message, "Warning: Connection #01: can't be started. #01: The port is out of range (1 to 65535).");
    EXPECT_EQ(sink.CountWithin(1000), 0);  // not sent to the earlier port either
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

// A line's VOLUME is counted in packets of the size the same line sets,
// whatever size the row had before: 100,000 bytes in packets of 1,000 from a
// row of 1,460 bytes and from one of 100.
TEST_F(AutomatedGenerator, AVolumeIsCountedInThePacketSizeOfItsLine) {
    EditLastContext([](ContextRecord& c) { c.SenderCnx[1].Generator.SizeFixed = 100; });
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row == 0 ? "row of 1,460 bytes" : "row of 100 bytes");
        nvtest::UdpSink sink(4 << 20);
        CommandMessage start = StartLine({row}, sink.port(), "UDP", 100000, "B");
        StartCnxParameters& p = start.Parameters.StartCnx;
        p.DataSize = 1000;
        p.InterPacketDelay = 1;
        const Answer a = Run(start, true);
        EXPECT_EQ(a.status, "0") << a.message;
        sink.CountUntil(100, 30'000);
        sink.CountWithin(500);  // nothing beyond the volume
        EXPECT_EQ(sink.bytes(), 100000);
        EXPECT_EQ(sink.Drain(), 100);
    }
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

// A volume of more packets than a connection sends is held to its largest
// count and the answer says so; the connection runs.
TEST_F(AutomatedGenerator, AVolumeBeyondThePacketCountIsHeldWithAWarning) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    nvtest::UdpSink sink;
    CommandMessage start = StartLine({0}, sink.port(), "UDP", 9999, "GB");
    StartCnxParameters& p = start.Parameters.StartCnx;
    p.InterPacketDelay = 20;
    Answer a = Run(start, true);
    EXPECT_EQ(a.status, "1");
    EXPECT_EQ(a.message,
              "Warning: Connection(s) #01: volume held to 99,999,999 packets, the largest count a connection sends.");
    EXPECT_GE(sink.CountUntil(3, 30'000), 3);  // it sends on: more may come in one read
    CommandMessage stop = Line(S_STOP_CNX);
    stop.Parameters.StopCnx.ConnectionFlags[0] = 1;
    a = Run(stop, true);
    EXPECT_EQ(a.status, "0") << a.message;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

// The receiver's stop closes its export file and keeps the export enabled
// for the next start; DISABLE then turns it off: the next session writes
// nothing into the file.
TEST_F(AutomatedGenerator, DisableAfterTheReceiverStoppedTurnsItsExportOff) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    const int port = nvtest::FreeLoopbackPort();
    AbsorbOnRowOne(port, "UDP");

    const auto exportFile = home_.home() / "receiver sessions.txt";
    CommandMessage reg = Line(R_REGISTER_STATISTICS);
    reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
    reg.Parameters.RegisterStatistics.ColumnFlags[6] = 1;
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, exportFile.c_str());
    reg.Parameters.RegisterStatistics.MaxFileSize = 5;
    EXPECT_EQ(Run(reg, false).status, "0");
    EXPECT_EQ(Run(Line(R_ENABLE_EXPORT), false).status, "0");
    // A receiver session: its start and its end go into an enabled export.
    auto session = [&] {
        Answer a = Run(Line(R_START_RECEIVER), false);
        EXPECT_EQ(a.status, "0") << a.message;
        a = Run(Line(R_STOP_RECEIVER), false);
        EXPECT_EQ(a.status, "0") << a.message;
    };
    session();
    const auto written = std::filesystem::file_size(exportFile);
    EXPECT_GT(written, 0u);

    Answer a = Run(Line(R_DISABLE_EXPORT), false);
    EXPECT_EQ(a.status, "0") << a.message;
    session();
    EXPECT_EQ(std::filesystem::file_size(exportFile), written) << nvtest::ReadFileBytes(exportFile);
    a = Run(Line(R_DISABLE_EXPORT), false);
    EXPECT_EQ(a.message, "Warning: The export process for statistics is already stopped.");
    // Enabled again, the export is no longer "already activated".
    a = Run(Line(R_ENABLE_EXPORT), false);
    EXPECT_EQ(a.status, "0") << a.message;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 1, v), 0);
}

// Settings a person wrote by hand: the automation port as a plain decimal
// number is the port the server answers on, and a value that is no number
// stays in the file as written, is logged once, and leaves its default.
TEST_F(AutomatedGenerator, SettingsWrittenByHandAreReadAndKeptAsWritten) {
    const std::filesystem::path conf = home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    std::string text = nvtest::ReadFileBytes(conf);
    const std::string port = "RPCPort=" + std::to_string(rpcPort_);
    text = std::regex_replace(text, std::regex("RPCPort=dword:[0-9a-f]{8}"), port);
    text = std::regex_replace(text, std::regex("\\[Settings\\]\n"), "[Settings]\nUDPInactivity=ten s\n");
    nvtest::WriteFileBytes(conf, text);
    ASSERT_NE(text.find(port + "\n"), std::string::npos) << text;

    ASSERT_TRUE(StartAndWaitReady()) << nvtest::ReadFileBytes(home_.home() / "events.log");
    const std::string after = nvtest::ReadFileBytes(conf);
    EXPECT_NE(after.find(port + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find("UDPInactivity=ten s\n"), std::string::npos) << after;
    const std::string events = nvtest::ReadFileBytes(home_.home() / "events.log");
    const std::string logged = "UDPInactivity=ten s in [Settings] of '" + conf.string() + "'";
    const std::size_t at = events.find(logged);
    EXPECT_NE(at, std::string::npos) << events;
    EXPECT_EQ(events.find(logged, at + 1), std::string::npos) << "logged once: " << events;
    EXPECT_EQ(events.find("RPCPort"), std::string::npos) << events;
}

// The loopback interface is chosen over the wire by its address of each
// family, as a person chooses it in the address dialog.
TEST_F(AutomatedGenerator, SelectInterfaceFindsTheLoopbackAddresses) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 1, v), 0);
    for (const char* version : {"IPv6", "IPv4"}) {
        for (bool sender : {true, false}) {
            SCOPED_TRACE(std::string(version) + (sender ? " sender" : " receiver"));
            CommandMessage m = Line(sender ? S_SELECT_INTERFACE : R_SELECT_INTERFACE);
            SelectInterfaceParameters& p = m.Parameters.SelectInterface;
            p.ConnectionFlags[2] = 1;
            std::strcpy(p.IpVersion, version);
            std::strcpy(p.LocalAddress, version[3] == '6' ? "::1" : "127.0.0.1");
            const Answer a = Run(m, sender);
            EXPECT_EQ(a.status, "0") << a.message;
            EXPECT_EQ(a.value, 0) << a.message;
        }
    }
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 0, v), 0);
}

// A scenario's LOAD CONTEXT of the sender part from a file whose sender row
// holds a protocol outside its table: the load succeeds (no context error in
// its answer), the row is replaced by TCP, and the event log says so once;
// a fault of the receiver part, which this load does not take, is not told.
TEST_F(AutomatedGenerator, ALoadedPartTellsTheEventLogWhatItReplaced) {
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    ctx->SenderCnx[4].Protocol = 11;
    ctx->ReceiverCnx[0].Protocol = nv::kProtocolIcmp;
    const std::string file = (home_.home() / "part.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(file, *ctx));
    CommandMessage m = Line(S_LOAD_CONTEXT);
    m.Parameters.LoadContext.Mode = 0;
    ASSERT_LT(file.size(), sizeof m.Parameters.LoadContext.Path);
    std::strcpy(m.Parameters.LoadContext.Path, file.c_str());
    const Answer a = Run(m, true);
    EXPECT_EQ(a.status, "0") << a.message;
    const std::string events = nvtest::ReadFileBytes(home_.home() / "events.log");
    const std::string told = "Sender connection 5, protocol: 11, replaced by 0 (TCP).";
    const std::size_t at = events.find(told);
    EXPECT_NE(at, std::string::npos) << events;
    EXPECT_EQ(events.find(told, at + 1), std::string::npos) << "told once: " << events;
    EXPECT_EQ(events.find("Receiver connection 1"), std::string::npos) << events;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 0, v), 0);
}

// A LOAD CONTEXT of either part whose file cannot be loaded answers the
// failure and its reason, in scenario mode or not, and no box waits for a
// click: a missing file, a size no context file has, an unknown version, a
// FIFO. A file that loads answers success in both modes, and a new context
// that a running connection refuses answers why in both modes too.
TEST_F(AutomatedGenerator, ALoadThatFailsAnswersWhyInEveryMode) {
    namespace fs = std::filesystem;
    const fs::path good = home_.home() / "good.ctx";
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    ASSERT_TRUE(nv::WriteContextFile(good.string(), *ctx));
    const fs::path small = home_.home() / "small.ctx";
    nvtest::WriteFileBytes(small, std::string(10, 'x'));
    const fs::path unknown = home_.home() / "unknown.ctx";
    std::string bytes = nvtest::ReadFileBytes(good);
    const uint32_t version = 0x20400000u;
    std::memcpy(bytes.data(), &version, sizeof version);
    nvtest::WriteFileBytes(unknown, bytes);
    const fs::path fifo = home_.home() / "x.ctx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path missing = home_.home() / "missing.ctx";
    const struct {
        fs::path file;
        std::string message;
    } cases[] = {
        {missing, "Netvolley V2 can't read the file [" + missing.string() +
                      "]. Returned error: [No such file or directory]"},
        {small, "Invalid context file size. The file [" + small.string() +
                    "] holds 10 bytes; Netvolley V2 reads context files of 40,600, 60,320, 60,328, 81,704, "
                    "81,712 or 82,096 bytes."},
        {unknown, "The file [" + unknown.string() + "] is not a Netvolley V2 context. The file is unknown."},
        {fifo, "Netvolley V2 can't read the file [" + fifo.string() +
                   "]. Returned error: [It is a named pipe (FIFO), not a plain file]"},
        {good, ""},
    };
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    for (const bool scenario : {false, true}) {
        if (scenario) {
            ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
        }
        for (const bool sender : {true, false}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.file.filename().string() + (scenario ? " scenario " : " ") +
                             (sender ? "sender" : "receiver"));
                CommandMessage m = Line(sender ? S_LOAD_CONTEXT : R_LOAD_CONTEXT);
                ASSERT_LT(c.file.string().size(), sizeof m.Parameters.LoadContext.Path);
                std::strcpy(m.Parameters.LoadContext.Path, c.file.c_str());
                const auto t0 = Clock::now();
                const Answer a = Run(m, sender);
                EXPECT_LT(Clock::now() - t0, 5s);
                EXPECT_EQ(a.status, c.message.empty() ? "0" : "2");
                EXPECT_EQ(a.message, c.message);
            }
        }
        // A new context of the receiver part while sender connection #01 runs.
        nvtest::UdpSink sink;
        CommandMessage start = StartLine({0}, sink.port(), "UDP", 100000, "Pkt");
        start.Parameters.StartCnx.DataSize = 100;
        start.Parameters.StartCnx.InterPacketDelay = 10;
        Answer a = Run(start, true);
        EXPECT_EQ(a.status, "0") << a.message;
        CommandMessage fresh = Line(R_LOAD_CONTEXT);
        fresh.Parameters.LoadContext.Mode = 1;
        a = Run(fresh, false);
        EXPECT_EQ(a.status, "2");
        EXPECT_EQ(a.message,
                  "Load a new context failed! You should stop all incoming and outgoing connections "
                  "before resetting the current context.");
        a = Run(Line(S_STOP_ALL_CNX), true);
        EXPECT_EQ(a.status, "0") << a.message;
        if (scenario) {
            ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 0, v), 0);
        }
    }
    const fs::path boxes = home_.home() / "boxes.log";
    EXPECT_FALSE(fs::exists(boxes) && fs::file_size(boxes) > 0) << nvtest::ReadFileBytes(boxes);
}

// A line whose code no command has, or a REGISTER STATISTICS with a size the
// export dialog refuses, is an error that names the number, on either part;
// the refused registration creates no file.
TEST_F(AutomatedGenerator, UnknownCodesAndRefusedExportSizesAreErrorsNamingTheirNumber) {
    ASSERT_TRUE(StartAndWaitReady());
    for (const int32_t code : {-1, 32, 999999, INT_MAX, INT_MIN}) {
        for (const bool sender : {true, false}) {
            const Answer a = Run(Line(code), sender);
            EXPECT_EQ(a.status, "2") << code << " " << sender;
            EXPECT_NE(a.message.find("unknown command code " + std::to_string(code)), std::string::npos)
                << a.message;
        }
    }
    const auto file = home_.home() / "refused.txt";
    for (const auto& [size, sender] : {std::pair{-5, true}, {0, false}, {1000, true}}) {
        CommandMessage reg = Line(sender ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);
        reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
        reg.Parameters.RegisterStatistics.ColumnFlags[3] = 1;
        std::strcpy(reg.Parameters.RegisterStatistics.FileName, file.c_str());
        reg.Parameters.RegisterStatistics.MaxFileSize = size;
        const Answer a = Run(reg, sender);
        EXPECT_EQ(a.status, "2") << size;
        EXPECT_NE(a.message.find("1 to 999"), std::string::npos) << a.message;
        EXPECT_NE(a.message.find("gives " + std::to_string(size) + "."), std::string::npos) << a.message;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// export-not-a-file: no name of an export file holds the generator. Named
// over the wire by REGISTER STATISTICS of either part (a scenario's line
// travels so), or kept in the context the program loaded and enabled over the
// wire: a FIFO without a reader, a device, a folder, a file of /proc and a
// blank name are each refused at once, the answer naming the file and why,
// and the next call is answered at once.
TEST_F(AutomatedGenerator, ExportNotAFileIsRefusedAtOnceWithItsReason) {
    namespace fs = std::filesystem;
    const fs::path fifo = home_.home() / "x.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = home_.home() / "a folder";
    fs::create_directory(folder);
    struct Kind {
        std::string name, reason;
    };
    const std::vector<Kind> kinds = {
        {fifo.string(), "It is a named pipe (FIFO), not a plain file"},
        {"/dev/full", "It is a device, not a plain file"},
        {folder.string(), "It is a folder, not a plain file"},
        {"/proc/self/mem", "It is a file of the system (/proc, /sys), not a plain file"},
        {" ", "The file name is blank"},
        {"\t\r\n", "The file name is blank"},
    };
    // The context loaded at the start keeps the FIFO as its sender export.
    EditLastContext([&](ContextRecord& ctx) {
        std::strcpy(ctx.SenderExport.FileName, fifo.c_str());
        ctx.SenderExport.CnxSelected[0] = 1;
        ctx.SenderExport.ColumnSelected[3] = 1;
        ctx.SenderExport.MaxSizeMB = 5;
        ctx.SenderExport.AutoExport = 0;
    });
    ASSERT_TRUE(StartAndWaitReady());
    const auto answeredAtOnce = [&](const std::function<Answer()>& call, const std::string& what) {
        const auto t0 = Clock::now();
        const Answer a = call();
        EXPECT_LT(Clock::now() - t0, 5s) << what;
        return a;
    };
    const Answer enabled = answeredAtOnce([&] { return Run(Line(S_ENABLE_EXPORT), true); }, "context");
    EXPECT_EQ(enabled.status, "2");
    EXPECT_EQ(enabled.message, "Error: can't create/open the Sender statistics file. " + fifo.string() + ": " +
                                   kinds[0].reason);
    for (const Kind& k : kinds) {
        for (const bool sender : {true, false}) {
            CommandMessage reg = Line(sender ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);
            reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
            reg.Parameters.RegisterStatistics.ColumnFlags[3] = 1;
            std::strcpy(reg.Parameters.RegisterStatistics.FileName, k.name.c_str());
            reg.Parameters.RegisterStatistics.MaxFileSize = 5;
            const Answer a = answeredAtOnce([&] { return Run(reg, sender); }, k.name);
            EXPECT_EQ(a.status, "2") << k.name;
            EXPECT_EQ(a.message, std::string("Error: can't create/open the ") + (sender ? "Sender" : "Receiver") +
                                     " statistics file. " + k.name + ": " + k.reason);
        }
    }
    int32_t readiness = -1;
    EXPECT_EQ(answeredAtOnce([&] {
                  Answer a;
                  a.value = client_.IsNVV2ReadyToExecuteScenario(readiness);
                  return a;
              }, "ready").value,
              0);
    EXPECT_EQ(readiness, 0);
    // A blank name made no file anywhere.
    for (const auto& entry : fs::directory_iterator(home_.home()))
        EXPECT_NE(entry.path().filename().string().find_first_not_of(" \t\r\n"), std::string::npos);
}

// register-refused-keeps: a REGISTER STATISTICS that is refused (its file a
// FIFO) changes nothing of the part's export, on either part: the file, the
// maximum size, the connections and the columns registered before stay, and
// so does the enabled export. The export then opens the file kept (a file of
// 1.5 MB, within the 2 MB kept and over the 1 MB of the refused line), and a
// session of connection #01 writes there with the columns kept.
TEST_F(AutomatedGenerator, RegisterRefusedKeepsTheExportSettings) {
    namespace fs = std::filesystem;
    const fs::path fifo = home_.home() / "x.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(StartAndWaitReady());
    int32_t v = -1;
    ASSERT_EQ(client_.PrepareNVV2ForExecution(1, 0, v), 0);
    const int port = nvtest::FreeLoopbackPort();
    AbsorbOnRowOne(port, "UDP");

    for (const bool sender : {true, false}) {
        const std::string part = sender ? "Sender" : "Receiver";
        SCOPED_TRACE(part);
        const fs::path kept = home_.home() / (part + " kept.txt");
        nvtest::WriteFileBytes(kept, std::string(1'500'000, 'x'));
        const auto reg = [&](const fs::path& file, int cnx, int column, int32_t maxSize) {
            CommandMessage m = Line(sender ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);
            m.Parameters.RegisterStatistics.ConnectionFlags[cnx] = 1;
            m.Parameters.RegisterStatistics.ColumnFlags[column] = 1;
            std::strcpy(m.Parameters.RegisterStatistics.FileName, file.c_str());
            m.Parameters.RegisterStatistics.MaxFileSize = maxSize;
            return Run(m, sender);
        };
        const auto refused = [&] {
            const Answer a = reg(fifo, 1, 6, 1);  // #02, Rx Volume, 1 MB
            EXPECT_EQ(a.status, "2");
            EXPECT_EQ(a.message, "Error: can't create/open the " + part + " statistics file. " +
                                     fifo.string() + ": It is a named pipe (FIFO), not a plain file");
        };
        Answer a = reg(kept, 0, 3, 2);  // #01, Tx Packets, 2 MB
        EXPECT_EQ(a.status, "0") << a.message;
        refused();
        a = Run(Line(sender ? S_ENABLE_EXPORT : R_ENABLE_EXPORT), sender);
        EXPECT_EQ(a.status, "0") << a.message;
        // Refused while the export is enabled and open: it stays enabled (the
        // open file is closed, as by every registration).
        refused();
        a = Run(Line(sender ? S_ENABLE_EXPORT : R_ENABLE_EXPORT), sender);
        EXPECT_EQ(a.message, "Warning: The statistics export is already activated.");

        // A session of connection #01 opens the export again, in the file kept.
        const auto startOf01 = [&] { return LinesOf(kept, "Connection #01 (UDP) START"); };
        if (sender) {
            nvtest::UdpSink sink;
            CommandMessage start = StartLine({0}, sink.port(), "UDP", 5, "Pkt");
            start.Parameters.StartCnx.DataSize = 100;
            start.Parameters.StartCnx.InterPacketDelay = 1;
            a = Run(start, true);
            EXPECT_EQ(a.status, "0") << a.message;
            EXPECT_EQ(sink.CountUntil(5, 20'000), 5);
            for (const auto end = Clock::now() + 20s;
                 Clock::now() < end && LinesOf(kept, "Connection #01 (UDP) END").empty();)
                std::this_thread::sleep_for(50ms);
        } else {
            a = Run(Line(R_START_RECEIVER), false);
            EXPECT_EQ(a.status, "0") << a.message;
            nvtest::UdpSender peer(port);
            for (const auto end = Clock::now() + 20s; Clock::now() < end && startOf01().empty();) {
                peer.Send("data", 4);
                std::this_thread::sleep_for(50ms);
            }
            a = Run(Line(R_STOP_RECEIVER), false);
            EXPECT_EQ(a.status, "0") << a.message;
        }
        EXPECT_EQ(startOf01().size(), 1u) << nvtest::ReadFileBytes(kept).substr(1'500'000);
        EXPECT_TRUE(LinesOf(kept, "Connection #02").empty());
        // Two sessions, each headed by the columns kept.
        const std::vector<std::string> headers = LinesOf(kept, "Connection #i (Protocol)");
        ASSERT_EQ(headers.size(), 2u) << nvtest::ReadFileBytes(kept).substr(1'500'000);
        EXPECT_EQ(headers[0], headers[1]);
        EXPECT_NE(headers[0].find("Tx Packets"), std::string::npos) << headers[0];
        EXPECT_EQ(headers[0].find("Rx Volume"), std::string::npos) << headers[0];
    }
    ASSERT_EQ(client_.PrepareNVV2ForExecution(0, 0, v), 0);
}

// Connections of the same user that send nothing, or trickle a PDU a byte
// at a time, do not lock the automation out: a call still goes through.
TEST_F(AutomatedGenerator, IdleAndTricklingConnectionsDoNotLockOutACall) {
    ASSERT_TRUE(StartAndWaitReady());
    client_.Reset();  // the call below comes on a new connection, as after a while
    const auto connectTo = [&] {
        const int fd = nvtest::ConnectLoopback(rpcPort_);
        EXPECT_GE(fd, 0);
        return fd;
    };
    const auto call = [&] {
        int32_t readiness = -1;
        const int32_t st = client_.IsNVV2ReadyToExecuteScenario(readiness);
        client_.Reset();
        return st == 0 && readiness == 0;
    };
    // 60 connections that each send a byte of a bind every half second.
    std::vector<int> slow, idle;
    const uint8_t bind[4] = {5, 0, 11, 3};
    for (int i = 0; i < 60; ++i) slow.push_back(connectTo());
    for (int turn = 0; turn < 4; ++turn) {
        for (int fd : slow) send(fd, &bind[turn], 1, MSG_NOSIGNAL);
        if (turn == 1) {
            EXPECT_TRUE(call());
        }
        std::this_thread::sleep_for(500ms);
    }
    // And 64 that send nothing.
    for (int i = 0; i < 64; ++i) idle.push_back(connectTo());
    EXPECT_TRUE(call());
    for (int fd : slow) close(fd);
    for (int fd : idle) close(fd);
}

}  // namespace
