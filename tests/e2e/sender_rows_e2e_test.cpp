// Sender rows of a context as the real program judges them: "-S01" and
// "-S02" over a context made by the test, row #01 aimed at the test's UDP
// socket, row #02 at a name that does not resolve; and a context with values
// the program refuses or cannot use, loaded by "-CONTEXT".
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tests/support/armed_export.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

void AimRow(int i, const char* address, int port) {
    CnxParameters& r = g_Context.SenderCnx[i];
    nv::CopyToField(r.Address, address);
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = 2;
    r.Port = port;
    r.PortInvalid = 0;
    r.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = 100000;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 200;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 20;
}

// The program's own home for a run from the command line: its settings (a
// free automation port, starting mode 1), its boxes written to boxes.log
// instead of shown, the offscreen platform; the context at its defaults.
struct ProgramHome {
    nvtest::PrivateHome home;
    std::filesystem::path boxesLog = home.home() / "boxes.log";
    nvtest::ScopedEnv boxes{"NV_MESSAGE_CAPTURE_FILE", boxesLog.string()};
    nvtest::ScopedEnv qpa{"QT_QPA_PLATFORM", "offscreen"};
    nv::Profile settings{"Korvex", "NetvolleyV2Zentrel"};

    ProgramHome() {
        settings.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        settings.WriteInt("Settings", "StartingMode", 1);
        SetContextDefaults();
    }
};

TEST(SenderRowsOfTheProgram, AResolvedRowSendsAndAnUnresolvedRowSendsNothing) {
    ProgramHome program;
    const auto& home = program.home;
    nvtest::UdpSink resolved;
    nvtest::UdpSink unresolved;
    AimRow(0, "127.0.0.1", resolved.port());
    AimRow(1, "no-such-host.invalid", unresolved.port());
    const std::string context = (home.home() / "rows.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));

    nvtest::ChildProcesses children(home.home());
    ASSERT_GT(children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-S01", "-S02"}), 0);
    EXPECT_GT(resolved.CountWithin(30'000, true), 0);
    EXPECT_EQ(unresolved.CountWithin(1'500, false), 0);
}

// A TCP row of 65,536 bytes stays as the file holds it: the start of "-S01"
// refuses it before any connection (the export's ERROR line names the size)
// instead of sending some other size. A protocol outside its table is
// replaced, and the event log says so once, naming row, field and value.
TEST(SenderRowsOfTheProgram, AContextLoadedAtTheStartKeepsARefusedSizeAndTellsWhatItReplaced) {
    ProgramHome program;
    const auto& home = program.home;
    const auto events = home.home() / "events.log";
    const auto& boxesLog = program.boxesLog;
    nvtest::ScopedEnv eventLog("NV_EVENTLOG_FILE", events.string());
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(listener);
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    AimRow(0, "127.0.0.1", port);
    g_Context.SenderCnx[0].Protocol = nv::kProtocolTcp;
    g_Context.SenderCnx[0].Generator.SizeFixed = 65536;
    g_Context.SenderCnx[2].Protocol = 9;
    const auto exportFile = home.home() / "sender-export.txt";
    nvtest::ArmExport(g_SenderExport, exportFile);
    const std::string context = (home.home() / "sizes.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));

    nvtest::ChildProcesses children(home.home());
    ASSERT_GT(children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, "-S01"}), 0);
    const std::string refused = "\tNetVo:Packet size 65536 invalid for cnx 1";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (nvtest::ReadFileBytes(exportFile).find(refused) == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(nvtest::ReadFileBytes(exportFile).find(refused), std::string::npos)
        << nvtest::ReadFileBytes(exportFile);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "no connection was made";
    close(listener);

    const std::string logged = nvtest::ReadFileBytes(events);
    const std::string told = "Sender connection 3, protocol: 9, replaced by 0 (TCP).";
    const std::size_t at = logged.find(told);
    EXPECT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(told, at + 1), std::string::npos) << "told once: " << logged;
    EXPECT_NE(logged.find("context file [" + context + "]"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("65536"), std::string::npos) << "a kept size is not a replacement: " << logged;
    EXPECT_TRUE(!std::filesystem::exists(boxesLog) || nvtest::ReadFileBytes(boxesLog).empty())
        << "no box in command-line mode: " << nvtest::ReadFileBytes(boxesLog);
}

// Whether this process may open an ICMP echo socket of either kind.
bool MayOpenIcmpSocket() {
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

// An echo row of an ordinary user who may open neither a raw socket nor a
// ping socket (a network namespace of its own keeps ping sockets closed to
// every group): its failed start writes its one ERROR line into the export,
// as every other failed start does, with the row's own words.
TEST(SenderRowsOfTheProgram, AnIcmpRowThatCannotOpenItsSocketWritesItsErrorLine) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    std::vector<std::string> args;
    if (geteuid() == 0) {
        // A fresh network namespace opens ping sockets to no group.
        if (std::system("/usr/bin/unshare --net /bin/true") != 0) GTEST_SKIP() << "no network namespace here";
        args = {"/usr/bin/unshare", "--net", "--", "/bin/sh", "-c", "ip link set lo up && exec \"$@\"", "sh"};
    } else if (MayOpenIcmpSocket()) {
        GTEST_SKIP() << "this user may open ICMP sockets here";
    }
    ProgramHome program;
    const auto& home = program.home;
    program.settings.WriteInt("Settings", "DebugLevel", 0x10001);
    program.settings.WriteString("Settings", "DebugFileName", (home.home() / "trace.log").string());
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    AimRow(0, "127.0.0.1", 2009);  // an echo row keeps a port for the other protocols
    g_Context.SenderCnx[0].Protocol = nv::kProtocolIcmp;
    g_Context.SenderCnx[0].Generator.SizeFixed = 56;
    const auto exportFile = home.home() / "sender-export.txt";
    nvtest::ArmExport(g_SenderExport, exportFile);
    const std::string context = (home.home() / "icmp.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));
    nvtest::HandOver(home.home(), *user);

    args.insert(args.end(), user->prefix.begin(), user->prefix.end());
    args.insert(args.end(), {NV_EXE_NetvolleyV2Zentrel, "-CONTEXT:" + context, "-S01"});
    nvtest::ChildProcesses children(home.home());
    const pid_t pid = children.Start(args[0], {args.begin() + 1, args.end()});
    ASSERT_GT(pid, 0);
    const std::string head = "Connection #01 (ICMP) ERROR\t";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (nvtest::ReadFileBytes(exportFile).find(head) == std::string::npos &&
           std::chrono::steady_clock::now() < end && children.Alive(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The row has gone idle again: nothing more is written for it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string text = nvtest::ReadFileBytes(exportFile);
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text << nvtest::ReadFileBytes(home.home() / "boxes.log")
                                     << nvtest::ReadFileBytes(home.home() / "trace.log");
    EXPECT_EQ(text.find(head, at + 1), std::string::npos) << "one ERROR line: " << text;
    const std::string line = text.substr(at, text.find("\r\n", at) - at);
    EXPECT_NE(line.find("\tConnection failed: Netvolley V2 can't create this Ping socket. "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("ping_group_range"), std::string::npos) << line;
    EXPECT_EQ(text.find("Connection #01 (ICMP) START"), std::string::npos) << text;
}

// An IPv6 unicast row without an interface, started from the command line
// ("-S02" or "-SALL"): it is refused as over the automation, and the refusal
// goes where a command-line start's messages go (the trace, the event log)
// and into the row's ERROR line, instead of nothing at all.
TEST(SenderRowsOfTheProgram, AnIpv6RowWithoutInterfaceStartedFromTheCommandLineSaysWhy) {
    const std::string why = "Please, select an interface to use an IPv6 unicast connection.";
    for (const char* option : {"-S02", "-SALL"}) {
        SCOPED_TRACE(option);
        ProgramHome program;
        const auto& home = program.home;
        const auto events = home.home() / "events.log";
        nvtest::ScopedEnv eventLog("NV_EVENTLOG_FILE", events.string());
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        AimRow(1, "::1", 2009);
        g_Context.SenderCnx[1].IpVersion = 1;
        g_Context.SenderCnx[1].IsIPv6 = 1;
        const auto exportFile = home.home() / "sender-export.txt";
        nvtest::ArmExport(g_SenderExport, exportFile);
        g_SenderExport.CnxSelected[1] = 1;
        const std::string context = (home.home() / "ipv6.ctx").string();
        ASSERT_TRUE(nv::WriteContextFile(context, g_Context));

        nvtest::ChildProcesses children(home.home());
        ASSERT_GT(children.Start(NV_EXE_NetvolleyV2Zentrel, {"-CONTEXT:" + context, option}), 0);
        const std::string logged = "Sender connection #02 not started: " + why;
        const std::string line = "Connection #02 (UDP) ERROR\t";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto told = [&] {
            const std::string text = nvtest::ReadFileBytes(exportFile);
            const std::size_t at = text.find(line);
            return nvtest::ReadFileBytes(events).find(logged) != std::string::npos && at != std::string::npos &&
                   text.substr(at, text.find("\r\n", at) - at).ends_with("\t" + why);
        };
        while (!told() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(told()) << nvtest::ReadFileBytes(events) << "\n" << nvtest::ReadFileBytes(exportFile);
        EXPECT_TRUE(!std::filesystem::exists(program.boxesLog) || nvtest::ReadFileBytes(program.boxesLog).empty())
            << nvtest::ReadFileBytes(program.boxesLog);
    }
}

// The files of sender rows that an ordinary user's "-S01 -S02" cannot open:
// row #01's "Save the Received Data" file in a folder the user may not
// write, row #02's file to send in a folder that does not exist. Each is
// told as a receiver row's data file is: the whole path and the reason on
// the row (the event log has the row's text, nobody watching a
// command-line start) and in the row's ERROR line; no box waits.
TEST(SenderRowsOfTheProgram, ARowsFileThatCannotBeOpenedIsToldWithItsPath) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;  // stays root's when the tests run as root
    const std::string locked = (nvtest::FolderTheUserCannotWrite(dir.path()) / "snd_udp.bin").string();
    const std::string missing = (dir / "missing" / "in.dat").string();
    ProgramHome program;
    const auto& home = program.home;
    const auto events = home.home() / "events.log";
    nvtest::ScopedEnv eventLog("NV_EVENTLOG_FILE", events.string());
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    nvtest::UdpSink sink;
    AimRow(0, "127.0.0.1", sink.port());
    nv::CopyToField(g_Context.SenderCnx[0].DataFileName, locked);
    AimRow(1, "127.0.0.1", sink.port());
    g_Context.SenderCnx[1].Generator.GeneratorType = GENERATOR_FILE;
    g_Context.SenderCnx[1].Generator.LoopCount = 1;
    nv::CopyToField(g_Context.SenderCnx[1].Generator.FileToSend, missing);
    const auto exportFile = home.home() / "sender-export.txt";
    nvtest::ArmExport(g_SenderExport, exportFile);
    g_SenderExport.CnxSelected[1] = 1;
    const std::string context = (home.home() / "files.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(context, g_Context));
    nvtest::HandOver(home.home(), *user);

    std::vector<std::string> args = user->prefix;
    args.insert(args.end(), {NV_EXE_NetvolleyV2Zentrel, "-CONTEXT:" + context, "-S01", "-S02"});
    nvtest::ChildProcesses children(home.home());
    ASSERT_GT(children.Start(args[0], {args.begin() + 1, args.end()}), 0);
    const struct {
        const char* head;
        std::string line;  // the ERROR line's text
        std::string row;   // the row's text, in the event log
    } cases[] = {
        {"Connection #01 (UDP) ERROR\t",
         "NetVo:Can't create destination file '" + locked + "' (Permission denied) - connection aborted",
         "Connection #01: Connection aborted: Netvolley V2 can't create the Received Data file \"" + locked +
             "\" (Permission denied)."},
        {"Connection #02 (UDP) ERROR\t",
         "NetVo:Can't open source file '" + missing + "' (No such file or directory) - connection aborted",
         "Connection #02: Connection aborted: Netvolley V2 can't open the file to send \"" + missing +
             "\" (No such file or directory)."},
    };
    auto lineOf = [&](const char* head) {
        const std::string text = nvtest::ReadFileBytes(exportFile);
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + std::strlen(head);
        const std::size_t end = text.find("\r\n", from);
        return text.substr(text.rfind('\t', end) + 1, end - text.rfind('\t', end) - 1);
    };
    auto told = [&] {
        const std::string logged = nvtest::ReadFileBytes(events);
        for (const auto& c : cases)
            if (lineOf(c.head).empty() || logged.find(c.row) == std::string::npos) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!told() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(lineOf(c.head), c.line) << nvtest::ReadFileBytes(exportFile);
        EXPECT_NE(nvtest::ReadFileBytes(events).find(c.row), std::string::npos)
            << nvtest::ReadFileBytes(events);
    }
    EXPECT_EQ(sink.CountWithin(500, false), 0) << "nothing is sent without the row's files";
    EXPECT_TRUE(!std::filesystem::exists(program.boxesLog) || nvtest::ReadFileBytes(program.boxesLog).empty())
        << nvtest::ReadFileBytes(program.boxesLog);
}

}  // namespace
