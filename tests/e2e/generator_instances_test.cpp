// The generator program started as real processes with a private home.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/automation/automation_client.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "tests/support/child_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"

namespace {

const char* const kOnlyOne = "Only one instance of Netvolley V2 can run.\nPlease close the other instance.";

class GeneratorProcess : public ::testing::Test {
protected:
    GeneratorProcess()
        : events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        // Instances of parallel tests must not meet on the default automation port,
        // nor on the default file-downloading port: the last session's context
        // names a free one.
        Settings().WriteInt("Settings", "RPCPort", rpcPort_);
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        nv::WriteContextFile(lastContext_.string(), *ctx);
        Settings().WriteString("LastSession", "Context", lastContext_.string());
    }

    pid_t Start(const std::vector<std::string>& args) { return children_.Start(NV_EXE_NetvolleyV2Zentrel, args); }
    // Waits (bounded) for the process to end; its wait status, or -1.
    int WaitEnd(pid_t pid) { return children_.WaitEnd(pid); }
    int Run(const std::vector<std::string>& args) { return children_.Run(NV_EXE_NetvolleyV2Zentrel, args); }
    // Waits (bounded) until the instance answers on its own socket.
    bool Ready(pid_t pid) {
        const std::string name = "NetvolleyV2Zentrel." + std::to_string(pid);
        return children_.WaitReady(pid, [&] { return nv::IsInstanceRunning(name); });
    }

    std::vector<nv::EventEntry> Events() const { return nv::ReadEventLogFile((home_.home() / "events.log").string()); }
    std::string Boxes() const { return nvtest::ReadFileBytes(home_.home() / "boxes.log"); }
    nv::Profile Settings() const { return nv::Profile("Korvex", "NetvolleyV2Zentrel"); }
    std::filesystem::path SettingsFile() const { return home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf"; }

    nvtest::PrivateHome home_;
    std::filesystem::path lastContext_ = home_.home() / "last.ctx";
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    int rpcPort_ = nvtest::FreeLoopbackPort();
    nvtest::ChildProcesses children_{home_.home()};
};

TEST_F(GeneratorProcess, SecondInstanceIsRefusedWithTheEventLogEntry) {
    pid_t first = Start({});
    ASSERT_TRUE(Ready(first));
    EXPECT_TRUE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    // Public folders and the settings of the first start.
    auto data = home_.dataHome() / "Korvex" / "Netvolley V2";
    EXPECT_TRUE(std::filesystem::is_directory(data / "Automation Tool Files"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Netvolley V2 Files"));
    EXPECT_EQ(Settings().GetInt("Settings", "RPCPort", 0), rpcPort_);  // kept as written
    EXPECT_EQ(Settings().GetInt("Settings", "DebugLevel", 0), 1);        // missing: default written back

    // Started with options: only the event log hears of it.
    EXPECT_EQ(Run({"-R", "-CONTEXT:/nowhere/x.nvc"}), 1);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, kOnlyOne);
    EXPECT_EQ(events[0].source, "Netvolley V2 Zentrel");
    EXPECT_EQ(events[0].eventId, 0xE0070007u);
    EXPECT_EQ(Boxes(), "");
    // Without options the box is shown as well.
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_NE(Boxes().find("Only one instance of Netvolley V2 can run.\\nPlease close the other instance."),
              std::string::npos);
    // The first one is untouched and ends normally when asked to close.
    EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(first), nv::InstanceMessage::Close));
    int status = WaitEnd(first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Settings().GetString("LastSession", "Context", "<missing>"), lastContext_.string());
    EXPECT_FALSE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
}

TEST_F(GeneratorProcess, StopAndUnloadWithNothingRunningReadNoSetting) {
    auto before = nvtest::ReadFileBytes(SettingsFile());
    for (const char* option : {"-STOP", "-UNLOAD"}) {
        EXPECT_EQ(Run({option}), 1) << option;  // nothing to stop
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(nvtest::ReadFileBytes(SettingsFile()), before);  // no setting read or written
}

TEST_F(GeneratorProcess, AutomationServerAnswersOnItsPort) {
    pid_t pid = Start({});
    ASSERT_TRUE(Ready(pid));
    nv::AutomationClient client;
    ASSERT_EQ(client.SetPort(rpcPort_), 0);
    int32_t version = 0, status = -1;
    for (int i = 0; i < 500 && status != 0; ++i) {
        status = client.VersionOfNVV2(version);
        if (status != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(static_cast<uint32_t>(version), 0x20700000u);
    int32_t value = 0;
    EXPECT_EQ(client.PoolServer(value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Boxes(), "");  // the port was free: no message
    client.Reset();

    // A second generator in multiple-instance mode would not serve; a port in
    // use is told to the user and the program runs on.
    EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(pid), nv::InstanceMessage::Close));
    int end = WaitEnd(pid);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0);
    EXPECT_NE(client.VersionOfNVV2(version), 0);  // the server ended with the program
}

TEST_F(GeneratorProcess, AutomationPortInUseIsToldAndTheProgramRunsOn) {
    int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(rpcPort_));
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    pid_t pid = Start({});
    ASSERT_TRUE(Ready(pid));
    for (int i = 0; i < 500 && Boxes().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(Boxes().find(std::to_string(rpcPort_)), std::string::npos) << Boxes();
    // It says why, and what to do.
    EXPECT_NE(Boxes().find("Another program already listens on port " + std::to_string(rpcPort_) + "."),
              std::string::npos)
        << Boxes();
    EXPECT_NE(Boxes().find("Set \"RPCPort\" in the [Settings] of " + SettingsFile().string() +
                           " to a free port above 1023"),
              std::string::npos)
        << Boxes();
    EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(pid), nv::InstanceMessage::Close));
    int end = WaitEnd(pid);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0);
    close(blocker);
}

// An ordinary user whose settings already hold a port below 1024 keeps it,
// and is told that this user may not listen there, and what to do.
TEST_F(GeneratorProcess, AnOrdinaryUserIsToldWhyAPrivilegedPortCannotServe) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    if (!nvtest::LowPortsArePrivileged()) GTEST_SKIP() << "ports below 1024 are open to every user here";
    ASSERT_TRUE(Settings().WriteInt("Settings", "RPCPort", 1003));
    nvtest::HandOver(home_.home(), *user);
    std::vector<std::string> args = user->prefix;
    args.push_back(NV_EXE_NetvolleyV2Zentrel);
    const pid_t pid = args.size() > 1 ? children_.Start(args[0], {args.begin() + 1, args.end()}) : Start({});
    // Its instance marker answers its own user only: the box tells it is up.
    ASSERT_TRUE(children_.WaitReady(pid, [&] { return !Boxes().empty(); })) << Boxes();
    EXPECT_NE(Boxes().find("This user may not listen on port 1003. Port 1003 is below "), std::string::npos)
        << Boxes();
    EXPECT_NE(Boxes().find("cap_net_bind_service"), std::string::npos) << Boxes();
    EXPECT_NE(Boxes().find("to a free port above 1023"), std::string::npos) << Boxes();
    EXPECT_EQ(Settings().GetInt("Settings", "RPCPort", 0), 1003);  // kept as written
    EXPECT_TRUE(children_.Alive(pid));                              // the program runs on
}

TEST_F(GeneratorProcess, StopReachesTheRunningInstanceAndUnloadEndsIt) {
    auto trace = home_.home() / "trace.log";
    ASSERT_TRUE(Settings().WriteInt("Settings", "DebugLevel", 0x10003));
    ASSERT_TRUE(Settings().WriteString("Settings", "DebugFileName", trace.string()));
    pid_t first = Start({});
    ASSERT_TRUE(Ready(first));
    EXPECT_EQ(Run({"-STOP"}), 0);
    for (int i = 0; i < 3000 && nvtest::ReadFileBytes(trace).find("Stop requested") ==
                                    std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(nvtest::ReadFileBytes(trace).find("Stop requested\r\n"), std::string::npos);

    EXPECT_EQ(Run({"-UNLOAD"}), 0);
    int status = WaitEnd(first);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The marker it left behind is stale: a new instance claims it.
    EXPECT_FALSE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    pid_t next = Start({});
    ASSERT_TRUE(Ready(next));
    EXPECT_TRUE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    EXPECT_TRUE(Events().empty());
}

// A runtime folder whose path is too long for a socket's address (98
// characters, as some sessions have): the program starts, a second one is
// refused, and -STOP reaches the first.
TEST_F(GeneratorProcess, ARuntimeFolderTooLongForASocketStillKeepsOneInstance) {
    namespace fs = std::filesystem;
    const fs::path run = home_.runtimeDir() / std::string(97 - home_.runtimeDir().native().size(), 'r');
    ASSERT_EQ(run.native().size(), 98u);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    nvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
    auto trace = home_.home() / "trace.log";
    ASSERT_TRUE(Settings().WriteInt("Settings", "DebugLevel", 0x10003));
    ASSERT_TRUE(Settings().WriteString("Settings", "DebugFileName", trace.string()));

    pid_t first = Start({});
    ASSERT_TRUE(Ready(first)) << Boxes();
    EXPECT_TRUE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    EXPECT_EQ(Run({"-R"}), 1);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].text, kOnlyOne);
    EXPECT_EQ(Run({"-STOP"}), 0);
    for (int i = 0; i < 3000 && nvtest::ReadFileBytes(trace).find("Stop requested") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(nvtest::ReadFileBytes(trace).find("Stop requested\r\n"), std::string::npos);
    EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(first), nv::InstanceMessage::Close));
    const int status = WaitEnd(first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    fs::remove_all(nv::InstanceFolder());
}

TEST_F(GeneratorProcess, MultipleInstanceModeRunsSideBySide) {
    ASSERT_TRUE(Settings().WriteInt("Settings", "EnableMultipleInstance", 1));
    pid_t a = Start({}), b = Start({"-R"});
    ASSERT_TRUE(Ready(a));
    ASSERT_TRUE(Ready(b));
    EXPECT_FALSE(nv::IsInstanceRunning("NVV2Zentrelnamedpipe"));
    // The notice is shown at every start, options or not. An instance claims
    // its marker before it shows the notice: wait (bounded) for both.
    const char* notice = "File Downloading and Automation Tool are unavailable";
    auto notices = [&] {
        const std::string boxes = Boxes();
        std::size_t n = 0;
        for (std::size_t at = boxes.find(notice); at != std::string::npos; at = boxes.find(notice, at + 1)) ++n;
        return n;
    };
    for (int i = 0; i < 3000 && notices() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(notices(), 2u);
    // No instance holds the single-instance marker: -STOP finds none.
    EXPECT_EQ(Run({"-STOP"}), 1);
    for (pid_t p : {a, b}) {
        EXPECT_TRUE(nv::SendInstanceMessage("NetvolleyV2Zentrel." + std::to_string(p), nv::InstanceMessage::Close));
        int status = WaitEnd(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
