// As a user would: a private home whose settings name a free automation port
// and the built generator, a scenario file, and "Aut_NVV2 -START:<scenario>",
// which starts the generator (a real process) and runs the scenario over the
// real RPC wire; the results file, the export file and the traffic tell what
// happened. The programs are ended through their own markers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "generator_processes.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "common/automation/automation_client.h"
#include "common/shared/automation_port.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "tests/support/temp_env.h"
#include "tool/scenario/command_names.h"
#include "tool/scenario/scenario_file.h"
#include "tests/tool/scenario/scenario_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using edtest::Line;

class ToolRunE2E : public ::testing::Test {
protected:
    ToolRunE2E()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        nvtest::WriteGeneratorSettings();
    }
    ~ToolRunE2E() override {
        for (pid_t p : tools_) {
            nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(p)), nv::InstanceMessage::Close);
            if (!Ended(p, 20s)) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
        }
        nvtest::EndGenerators();
    }

    // prefix: words that run the tool as another user (empty: as this one).
    pid_t StartTool(const std::string& scenario, const std::vector<std::string>& prefix = {}) {
        const std::string err = (home_.home() / ("tool" + std::to_string(tools_.size()) + ".log")).string();
        std::vector<std::string> words = prefix;
        words.push_back(NV_EXE_Aut_NVV2);
        words.push_back("-START:\"" + scenario + "\"");
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(home_.home().c_str()) != 0) _exit(126);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(e, 2);
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        tools_.push_back(pid);
        return pid;
    }
    bool Ended(pid_t pid, std::chrono::milliseconds limit) {
        return nvtest::WaitUntil(
            [pid] {
                int status = 0;
                return waitpid(pid, &status, WNOHANG) == pid;
            },
            limit);
    }
    void CloseTool(pid_t pid) {
        ASSERT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(pid)),
                                            nv::InstanceMessage::Close));
        EXPECT_TRUE(Ended(pid, 60s));
        std::erase(tools_, pid);
    }

    // The scenario of the test: the receiver part sets its connection #01 to
    // UDP on the port, exports it and starts receiving, then after a while
    // stops receiving (which ends the export); the sender part exports its connection #01, starts it
    // towards that port, waits twice a second, runs a program, stops the
    // connection and the export.
    void WriteScenario(const fs::path& file, int port) {
        ScenarioModel model;
        ScenarioCommand set = Line(R_SET_CNX);
        SetCnxParameters& rx = set.Message.Parameters.SetCnx;
        rx.ConnectionFlags[0] = 1;
        rx.Port = port;
        std::memcpy(rx.Protocol, "UDP", 3);
        rx.InterPacketDelay = -1;
        rx.WorkingMode = -1;
        ScenarioCommand rxReg = Line(R_REGISTER_STATISTICS);
        rxReg.Message.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
        rxReg.Message.Parameters.RegisterStatistics.ColumnFlags[7] = 1;  // Rx Packets
        std::strcpy(rxReg.Message.Parameters.RegisterStatistics.FileName, receiverExport_.c_str());
        rxReg.Message.Parameters.RegisterStatistics.MaxFileSize = 5;
        ScenarioCommand rxWait = Line(R_WAIT);
        rxWait.Message.Parameters.Wait.Mode = WAIT_DURATION;
        rxWait.Message.Parameters.Wait.Second = 4;
        for (const ScenarioCommand& c :
             {set, rxReg, Line(R_ENABLE_EXPORT), Line(R_START_RECEIVER), rxWait, Line(R_STOP_RECEIVER)})
            model.Receiver.Lines.push_back(std::make_unique<ScenarioCommand>(c));
        ScenarioCommand reg = Line(S_REGISTER_STATISTICS);
        reg.Message.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
        reg.Message.Parameters.RegisterStatistics.ColumnFlags[3] = 1;  // Tx Packets
        std::strcpy(reg.Message.Parameters.RegisterStatistics.FileName, exportFile_.c_str());
        reg.Message.Parameters.RegisterStatistics.MaxFileSize = 5;
        ScenarioCommand start = Line(S_SET_AND_START_CNX);
        StartCnxParameters& p = start.Message.Parameters.StartCnx;
        p.ConnectionFlags[0] = 1;
        std::strcpy(p.Address, "127.0.0.1");
        p.Port = port;
        std::memcpy(p.Protocol, "UDP", 3);
        p.Volume = 1000;
        std::strcpy(p.VolumeUnit, "Pkt");
        p.DataSize = 200;
        p.InterPacketDelay = 10;
        p.Dscp = -1;
        ScenarioCommand repeat = Line(S_REPEAT);
        repeat.Message.Parameters.Repeat.Count = 2;
        ScenarioCommand wait = Line(S_WAIT);
        wait.Message.Parameters.Wait.Mode = WAIT_DURATION;
        wait.Message.Parameters.Wait.Second = 1;
        ScenarioCommand launch = Line(S_LAUNCH_APPLICATION);
        const std::string commandLine = "touch \"" + launched_.string() + "\"";
        std::strcpy(launch.Message.Parameters.LaunchApplication.CommandLine, commandLine.c_str());
        for (const ScenarioCommand& c : {reg, Line(S_ENABLE_EXPORT), start, repeat, wait, Line(S_END_REPEAT), launch,
                                         Line(S_STOP_ALL_CNX), Line(S_DISABLE_EXPORT)})
            model.Sender.Lines.push_back(std::make_unique<ScenarioCommand>(c));
        model.Sender.Results.AutoSave = 1;
        model.Sender.Results.AutoSaveOneFile = 1;
        model.Sender.Results.AutoSavePeriod = 1;
        model.Sender.Results.ResultsFile = resultsFile_.string();
        model.Receiver.Results = model.Sender.Results;
        ASSERT_TRUE(WriteScenarioFile(file, model));
    }

    // The results file once it holds the end of both parts.
    std::string FinalResults() {
        std::string bytes;
        nvtest::WaitUntil(
            [&] {
                bytes = nvtest::ReadFileBytes(resultsFile_);
                return bytes.find("-- The scenario for the Sender Part is stopped") != std::string::npos &&
                       bytes.find("-- The scenario for the Receiver Part is stopped") != std::string::npos;
            },
            120s);
        return bytes;
    }
    static std::vector<std::string> Texts(const std::string& bytes) {
        std::vector<std::string> out;
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto tab = line.find('\t');
            if (tab == std::string::npos || line.rfind("UTC Date", 0) == 0 || line.rfind("Local Date", 0) == 0) continue;
            out.push_back(line.substr(tab + 1));
        }
        return out;
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv qpa_;
    fs::path exportFile_ = home_.home() / "sender export.txt";
    fs::path receiverExport_ = home_.home() / "receiver export.txt";
    fs::path resultsFile_ = home_.home() / "run results.txt";
    fs::path launched_ = home_.home() / "launched by the scenario";
    std::vector<pid_t> tools_;
};

std::string Named(int32_t code, const char* body) {
    const std::string name = code < R_COMMENT ? GetSenderCommandName(code) : GetReceiverCommandName(code);
    return name + (name.find(':') != std::string::npos ? " " : ": ") + body;
}

constexpr const char* kReceiverHead = "\r\n\r\n-- Receiver Part Execution Results\r\n\r\nUTC Date\\Time\tResults\r\n";

// The receiver's export: the Rx Packets of connection #01's samples.
std::vector<long> ReceivedPackets(const std::string& bytes) {
    std::vector<long> out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Connection #01 (UDP)\t", 0) != 0) continue;  // samples only, no START or END
        out.push_back(std::atol(line.substr(line.rfind('\t') + 1).c_str()));
    }
    return out;
}

// Whether process pid runs with HOME=home (a test's own processes do; other
// tests' programs of the same user run beside them).
bool RunsWithHome(const fs::path& proc, const fs::path& home) {
    std::ifstream in(proc / "environ", std::ios::binary);
    const std::string wanted = "HOME=" + home.string();
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry == wanted) return true;
    return false;
}

// The processes of the built generator that run as uid with HOME=home.
std::vector<pid_t> GeneratorsOf(uid_t uid, const fs::path& home) {
    std::vector<pid_t> out;
    const fs::path exe = fs::canonical(NV_EXE_NetvolleyV2Zentrel);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat owner{};
        if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != uid) continue;
        std::error_code linkError;
        if (fs::read_symlink(entry.path() / "exe", linkError) == exe && RunsWithHome(entry.path(), home))
            out.push_back(std::stoi(name));
    }
    return out;
}

// The first run is started in the desktop session, whose runtime folder the
// system made (/run/user/<uid>, here a folder of the test standing for
// /run/user); the second from cron, which gives its lines no
// XDG_RUNTIME_DIR: it still finds the generator of the session.
TEST_F(ToolRunE2E, StartRunsTheScenarioOnAGeneratorItStartsThenOnTheRunningOne) {
    const nvtest::LoginRuntimeRoot login(home_.home());
    nvtest::ScopedEnv run("XDG_RUNTIME_DIR", login.session().string());
    struct EndInSession {
        ~EndInSession() { nvtest::EndGenerators(); }
    } endInSession;
    const int port = nvtest::FreeLoopbackPort();
    const fs::path scenario = home_.home() / "e2e run.scn";
    WriteScenario(scenario, port);
    ASSERT_TRUE(nvtest::RunningGenerators().empty());

    const pid_t tool = StartTool(scenario.string());
    const std::string results = FinalResults();
    ASSERT_NE(results.find("-- The scenario for the Sender Part is stopped"), std::string::npos) << results;
    const std::vector<uint32_t> generators = nvtest::RunningGenerators();
    ASSERT_EQ(generators.size(), 1u);
    const std::string cmdline = nvtest::ReadFileBytes("/proc/" + std::to_string(generators[0]) + "/cmdline");
    EXPECT_EQ(cmdline, std::string(NV_EXE_NetvolleyV2Zentrel) + '\0' + "-FROMAUTOMATION" + '\0');

    EXPECT_EQ(results.rfind("-- Sender Part Execution Results\r\n\r\nUTC Date\\Time\tResults\r\n", 0), 0u) << results;
    const std::vector<std::string> expected = {
        "-- Starting scenario execution",
        Named(S_REGISTER_STATISTICS, "Command successful"),
        Named(S_ENABLE_EXPORT, "Command successful"),
        Named(S_SET_AND_START_CNX, "Command successful"),
        "(Repeat - 01/02) " + Named(S_REPEAT, "Instruction executed"),
        "(Repeat - 01/02) " + Named(S_WAIT, "Instruction executed"),
        "(Repeat - 01/02) " + Named(S_END_REPEAT, "Instruction executed"),
        "(Repeat - 02/02) " + Named(S_WAIT, "Instruction executed"),
        Named(S_END_REPEAT, "Instruction executed"),
        Named(S_LAUNCH_APPLICATION, "Command successful"),
        Named(S_STOP_ALL_CNX, "Command successful"),
        Named(S_DISABLE_EXPORT, "Command successful"),
        "-- The scenario for the Sender Part is stopped",
    };
    const std::size_t receiverAt = results.find(kReceiverHead);
    ASSERT_NE(receiverAt, std::string::npos) << results;
    EXPECT_EQ(Texts(results.substr(0, receiverAt)), expected) << results;
    const std::vector<std::string> expectedReceiver = {
        "-- Starting scenario execution",
        Named(R_SET_CNX, "Command successful"),
        Named(R_REGISTER_STATISTICS, "Command successful"),
        Named(R_ENABLE_EXPORT, "Command successful"),
        Named(R_START_RECEIVER, "Command successful"),
        Named(R_WAIT, "Instruction executed"),
        Named(R_STOP_RECEIVER, "Command successful"),
        "-- The scenario for the Receiver Part is stopped",
    };
    EXPECT_EQ(Texts(results.substr(receiverAt)), expectedReceiver) << results;
    EXPECT_EQ(results.substr(results.size() - 2), "\r\n");
    EXPECT_TRUE(fs::exists(launched_));
    const std::vector<long> received = ReceivedPackets(nvtest::ReadFileBytes(receiverExport_));
    ASSERT_FALSE(received.empty()) << nvtest::ReadFileBytes(receiverExport_);
    EXPECT_GT(received.back(), 0);
    EXPECT_NE(nvtest::ReadFileBytes(exportFile_).find("Connection #01"), std::string::npos);
    EXPECT_TRUE(nvtest::ReadFileBytes(home_.home() / "boxes.log").empty()) << nvtest::ReadFileBytes(home_.home() / "boxes.log");
    CloseTool(tool);

    // Again, from cron, with the generator still running: the tool links to it.
    fs::remove(resultsFile_);
    fs::remove(launched_);
    pid_t again = 0;
    {
        nvtest::ScopedEnv cron("XDG_RUNTIME_DIR", "");
        again = StartTool(scenario.string());
    }
    const std::string second = FinalResults();
    EXPECT_EQ(Texts(second.substr(0, second.find(kReceiverHead))), expected) << second;
    // The receiver's lines again (the generator may answer the export's
    // enabling with a warning now, as it kept it on).
    const std::vector<std::string> receiverAgain = Texts(second.substr(second.find(kReceiverHead)));
    ASSERT_EQ(receiverAgain.size(), expectedReceiver.size()) << second;
    EXPECT_EQ(receiverAgain.front(), expectedReceiver.front());
    EXPECT_EQ(receiverAgain.back(), expectedReceiver.back());
    EXPECT_EQ(nvtest::RunningGenerators(), generators);
    EXPECT_EQ(GeneratorsOf(getuid(), home_.home()).size(), 1u) << "a second generator was started";
    EXPECT_TRUE(fs::exists(launched_));
    CloseTool(again);
}

// A new ordinary user, with the settings such a user starts with: no
// "RPCPort", so both programs meet on the default port, which that user may
// listen on. The tool starts the generator and the scenario runs to its end.
TEST_F(ToolRunE2E, AnOrdinaryUserRunsTheScenarioOnTheDefaultPort) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    {
        // Another program on the default port would answer instead.
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(nv::kDefaultRpcPort));
        const bool free = bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(probe);
        if (!free) GTEST_SKIP() << "the default automation port is taken on this machine";
    }
    nvtest::WriteGeneratorSettings();
    {
        // Back to what a new user has: no port written.
        const fs::path file = home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
        std::string text = nvtest::ReadFileBytes(file);
        const std::size_t at = text.find("RPCPort=");
        ASSERT_NE(at, std::string::npos) << text;
        text.erase(at, text.find('\n', at) + 1 - at);
        nvtest::WriteFileBytes(file, text);
    }
    const int port = nvtest::FreeLoopbackPort();
    const fs::path scenario = home_.home() / "ordinary user.scn";
    WriteScenario(scenario, port);
    nvtest::HandOver(home_.home(), *user);

    const pid_t tool = StartTool(scenario.string(), user->prefix);
    const std::string results = FinalResults();
    // The generator the tool started runs as that user too. Their instance
    // markers answer that user only: both are ended here by their ids.
    const std::vector<pid_t> generators = GeneratorsOf(user->uid, home_.home());
    kill(tool, SIGKILL);
    waitpid(tool, nullptr, 0);
    std::erase(tools_, tool);
    for (pid_t pid : generators) kill(pid, SIGKILL);
    EXPECT_EQ(generators.size(), 1u);
    const std::size_t receiverAt = results.find(kReceiverHead);
    ASSERT_NE(receiverAt, std::string::npos) << results << nvtest::ReadFileBytes(home_.home() / "boxes.log")
                                             << nvtest::ReadFileBytes(home_.home() / "tool0.log")
                                             << nvtest::ReadFileBytes(home_.home() / "events.log");
    const std::vector<std::string> sender = Texts(results.substr(0, receiverAt));
    ASSERT_FALSE(sender.empty()) << results;
    EXPECT_EQ(sender[3], Named(S_SET_AND_START_CNX, "Command successful")) << results;
    EXPECT_EQ(sender.back(), "-- The scenario for the Sender Part is stopped");
    EXPECT_EQ(Texts(results.substr(receiverAt))[4], Named(R_START_RECEIVER, "Command successful")) << results;
    const std::vector<long> received = ReceivedPackets(nvtest::ReadFileBytes(receiverExport_));
    ASSERT_FALSE(received.empty()) << nvtest::ReadFileBytes(receiverExport_);
    EXPECT_GT(received.back(), 0);
    EXPECT_TRUE(nvtest::ReadFileBytes(home_.home() / "boxes.log").empty())
        << nvtest::ReadFileBytes(home_.home() / "boxes.log");
}

// Another user's generator on this machine: a generator run by this process's
// user (root in CI) from a home of its own, with the settings written there.
// Ended (and waited for) with the object.
class OtherUsersGenerator {
public:
    explicit OtherUsersGenerator(const std::string& settings) {
        const fs::path home = dir_.path();
        fs::create_directories(home / ".config" / "Korvex");
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        nv::WriteContextFile((home / "last.ctx").string(), *ctx);
        nvtest::WriteFileBytes(
            home / ".config" / "Korvex" / "NetvolleyV2Zentrel.conf",
            "[Settings]\n" + settings + "\n[LastSession]\nContext=" + (home / "last.ctx").string() + "\n");
        std::vector<std::string> words = {"/usr/bin/env",
                                          "HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                          "XDG_DATA_HOME=" + (home / "data").string(),
                                          "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                          "NV_MESSAGE_CAPTURE_FILE=" + (home / "boxes.log").string(),
                                          "NV_EVENTLOG_FILE=" + (home / "events.log").string(),
                                          NV_EXE_NetvolleyV2Zentrel};
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~OtherUsersGenerator() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    nvtest::TempDir dir_;
    pid_t pid_ = -1;
};

// Two users on one machine: user A's generator holds the automation port,
// user B's tool runs a scenario. B's tool starts B's generator, which cannot
// have the port; within seconds the tool says that the port belongs to
// another user and what to do, and ends the generator it started.
TEST_F(ToolRunE2E, AnotherUsersGeneratorOnThePortIsToldWithinSecondsAndNothingIsLeft) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs as two users";
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    const int port = nvtest::WriteGeneratorSettings();
    OtherUsersGenerator userA("RPCPort=" + std::to_string(port));
    ASSERT_GT(userA.pid(), 0);
    nv::AutomationClient probe;
    ASSERT_EQ(probe.SetPort(port), 0);
    ASSERT_TRUE(nvtest::WaitUntil(
        [&] {
            int32_t v = 0;
            return probe.PoolServer(v) == 0;
        },
        60s));
    const fs::path scenario = home_.home() / "user B.scn";
    WriteScenario(scenario, nvtest::FreeLoopbackPort());
    nvtest::HandOver(home_.home(), *user);

    const pid_t tool = StartTool(scenario.string(), user->prefix);
    const std::string told =
        "the program listening on 127.0.0.1:" + std::to_string(port) + " belongs to another user (root)";
    const bool saidSo = nvtest::WaitUntil(
        [&] { return nvtest::ReadFileBytes(home_.home() / "events.log").find(told) != std::string::npos; },
        10s);
    const bool nothingLeft =
        nvtest::WaitUntil([&] { return GeneratorsOf(user->uid, home_.home()).empty(); }, 10s);
    kill(tool, SIGKILL);
    waitpid(tool, nullptr, 0);
    std::erase(tools_, tool);
    for (pid_t pid : GeneratorsOf(user->uid, home_.home())) kill(pid, SIGKILL);
    EXPECT_TRUE(saidSo) << nvtest::ReadFileBytes(home_.home() / "events.log")
                        << nvtest::ReadFileBytes(home_.home() / "tool0.log")
                        << nvtest::ReadFileBytes(home_.home() / "boxes.log");
    EXPECT_TRUE(nothingLeft);
    // A's generator is untouched.
    int32_t v = 0;
    EXPECT_EQ(probe.PoolServer(v), 0);
}

// The generators run in the multiple-instance mode, which serves no
// automation port: a run says so at once and starts no further generator.
TEST_F(ToolRunE2E, TheMultipleInstanceModeIsToldAtOnceAndNoGeneratorIsStarted) {
    nvtest::WriteGeneratorSettings();
    nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteInt("Settings", "EnableMultipleInstance", 1);
    std::vector<pid_t> instances;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            execl(NV_EXE_NetvolleyV2Zentrel, NV_EXE_NetvolleyV2Zentrel, static_cast<char*>(nullptr));
            _exit(127);
        }
        instances.push_back(pid);
    }
    const auto own = [&] { return GeneratorsOf(geteuid(), home_.home()); };
    ASSERT_TRUE(nvtest::WaitUntil([&] { return own().size() == 2; }, 30s));
    const fs::path scenario = home_.home() / "multiple.scn";
    WriteScenario(scenario, nvtest::FreeLoopbackPort());
    StartTool(scenario.string());
    const bool saidSo = nvtest::WaitUntil(
        [&] {
            return nvtest::ReadFileBytes(home_.home() / "events.log")
                       .find("multiple-instance working mode") != std::string::npos;
        },
        10s);
    EXPECT_TRUE(saidSo) << nvtest::ReadFileBytes(home_.home() / "events.log");
    EXPECT_EQ(own().size(), 2u);
    for (pid_t pid : instances) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// A network namespace whose loopback interface is down (what "unshare -rn"
// gives): the generator the tool starts there can listen on 127.0.0.1, but
// no connection reaches it. The run says why at once, instead of waiting
// the 5 minutes of the readiness check, and ends the generator it started.
TEST_F(ToolRunE2E, ALoopbackThatIsDownIsToldAtOnceAndTheStartedGeneratorEnds) {
    const char* unshare = "/usr/bin/unshare";
    if (::access(unshare, X_OK) != 0 || std::system("/usr/bin/unshare -rn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network namespace of one's own here (unshare -rn)";
    nvtest::WriteGeneratorSettings();
    nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteInt("Settings", "AutomatonDebugLevel", 1);
    const fs::path scenario = home_.home() / "no loopback.scn";
    WriteScenario(scenario, nvtest::FreeLoopbackPort());

    const pid_t tool = StartTool(scenario.string(), {unshare, "-rn"});
    const std::string told =
        "a connection to 127.0.0.1 fails at once (Network is unreachable), so the loopback interface \"lo\" "
        "is "
        "down";
    const auto log = [&] { return nvtest::ReadFileBytes(home_.home() / "tool0.log"); };
    // Far below the 5 minutes it waited, yet generous on a loaded machine.
    const bool saidSo = nvtest::WaitUntil(
        [&] { return nvtest::ReadFileBytes(home_.home() / "events.log").find(told) != std::string::npos; },
        120s);
    const bool started = log().find("AutoNVV2Zen is going to start") != std::string::npos;
    const bool nothingLeft = nvtest::WaitUntil(
        [&] {
            return log().find("AutoNVV2Zen ends the Netvolley V2 it started") != std::string::npos &&
                   GeneratorsOf(geteuid(), home_.home()).empty();
        },
        60s);
    kill(tool, SIGKILL);
    waitpid(tool, nullptr, 0);
    std::erase(tools_, tool);
    for (pid_t pid : GeneratorsOf(geteuid(), home_.home())) kill(pid, SIGKILL);
    EXPECT_TRUE(saidSo) << nvtest::ReadFileBytes(home_.home() / "events.log") << log();
    EXPECT_TRUE(started) << log();
    EXPECT_TRUE(nothingLeft) << log();
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "");  // a command line shows no box
}

}  // namespace
