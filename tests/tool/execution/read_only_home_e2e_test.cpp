// A home made read-only before the programs' first start, run as an ordinary
// user: the settings file holds no "NVV2Path" (the generator could never
// record its place). The tool still finds the generator (beside its own
// program, or the one that runs), runs a scenario on it and "-STOP" ends it;
// where it can find none, it says that the place was never recorded because
// the settings are read-only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator_processes.h"
#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/scenario/scenario_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReadOnlyHome : public ::testing::Test {
protected:
    ReadOnlyHome()
        : events_("NV_EVENTLOG_FILE", (out_ / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (out_ / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {}

    void SetUp() override {
        std::string why;
        user_ = nvtest::TestUser(&why);
        if (!user_) GTEST_SKIP() << why;
        fs::create_directories(out_ / "bin");
        // The settings as a person wrote them before the first start: a port
        // of the test's own, and the context of the last session (its
        // file-downloading port free, its receivers off) outside the home.
        auto ctx = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*ctx);
        ctx->FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        for (int i = 0; i < nv::kCnxCount; ++i) ctx->ReceiverCnx[i].WorkingMode = 5;
        ASSERT_TRUE(nv::WriteContextFile((out_ / "last.ctx").string(), *ctx));
        fs::create_directories(home_.configHome() / "Korvex");
        nvtest::WriteFileBytes(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf",
                               "[Settings]\nRPCPort=" + std::to_string(nvtest::FreeLoopbackPort()) +
                                   "\n[LastSession]\nContext=" + (out_ / "last.ctx").string() + "\n");
        fs::remove_all(home_.home() / ".local");
        nvtest::HandOver(home_.home(), *user_);
        // Read-only from here on; only the test's own folders (the runtime
        // folder, the output) take files.
        fs::permissions(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf", fs::perms(0444));
        for (const fs::path& folder : {home_.configHome() / "Korvex", home_.configHome(), home_.home()})
            fs::permissions(folder, fs::perms(0555));
    }
    void TearDown() override {
        for (pid_t pid : started_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (user_)
            for (pid_t pid : GeneratorsOfTheTest()) kill(pid, SIGKILL);
        for (const fs::path& folder : {home_.home(), home_.configHome(), home_.configHome() / "Korvex"})
            fs::permissions(folder, fs::perms::owner_all);
    }

    // Runs a program as the user, its standard error into out/<name>.log.
    pid_t StartAsUser(const std::string& exe, const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> words = user_->prefix;
        words.push_back(exe);
        words.insert(words.end(), args.begin(), args.end());
        const std::string err = (out_ / (name + ".log")).string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(out_.c_str()) != 0) _exit(126);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(e, 2);
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        started_.push_back(pid);
        return pid;
    }
    // The tool alone in a folder of its own: no generator beside it.
    std::string LoneTool() {
        const fs::path copy = out_ / "bin" / "Aut_NVV2";
        if (!fs::exists(copy)) {
            fs::copy_file(NV_EXE_Aut_NVV2, copy);
            nvtest::HandOver(out_, *user_);
        }
        return copy.string();
    }
    // The generators of the user that run with this test's home.
    std::vector<pid_t> GeneratorsOfTheTest() const {
        std::vector<pid_t> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            struct stat owner{};
            if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != user_->uid) continue;
            std::error_code link;
            if (fs::read_symlink(entry.path() / "exe", link).filename() != "NetvolleyV2Zentrel") continue;
            if (nvtest::ReadFileBytes(entry.path() / "environ").find("HOME=" + home_.home().string() + '\0') !=
                std::string::npos)
                out.push_back(std::stoi(pid));
        }
        return out;
    }
    // A scenario whose sender part sends 5 packets to the sink.
    std::string Scenario(const nvtest::UdpSink& sink) {
        ScenarioModel model;
        ScenarioCommand start = edtest::Line(S_SET_AND_START_CNX);
        StartCnxParameters& p = start.Message.Parameters.StartCnx;
        p.ConnectionFlags[0] = 1;
        std::strcpy(p.Address, "127.0.0.1");
        p.Port = sink.port();
        std::memcpy(p.Protocol, "UDP", 3);
        p.Volume = 5;
        std::strcpy(p.VolumeUnit, "Pkt");
        p.DataSize = 200;
        p.InterPacketDelay = 10;
        p.Dscp = -1;
        model.Sender.Lines.push_back(std::make_unique<ScenarioCommand>(start));
        const fs::path file = out_ / "five packets.scn";
        EXPECT_TRUE(WriteScenarioFile(file, model));
        nvtest::HandOver(out_, *user_);
        return file.string();
    }
    std::string Events() const { return nvtest::ReadFileBytes(out_ / "events.log"); }
    std::string Logs(const std::string& name) const {
        return "events: " + Events() + "\nboxes: " + nvtest::ReadFileBytes(out_ / "boxes.log") + "\n" + name +
               ": " + nvtest::ReadFileBytes(out_ / (name + ".log"));
    }
    int WaitExit(pid_t pid) {
        int status = -1;
        nvtest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60s);
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    nvtest::PrivateHome home_;
    const fs::path out_ = home_.home() / "out";
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    std::optional<nvtest::OrdinaryUser> user_;
    std::vector<pid_t> started_;
};

// The generator that the user started, found by a tool with no generator
// beside it; then, with nothing running, the generator beside the tool.
// "-STOP" ends each (and the tool).
TEST_F(ReadOnlyHome, TheToolFindsTheRunningGeneratorOrTheOneBesideItAndStopsIt) {
    StartAsUser(NV_EXE_NetvolleyV2Zentrel, {}, "generator");
    ASSERT_TRUE(nvtest::WaitUntil(
        [&] {
            nvtest::ActingAs as(*user_);
            return nv::IsInstanceRunning("NVV2Zentrelnamedpipe");
        },
        60s))
        << Logs("generator");
    nvtest::UdpSink first;
    StartAsUser(LoneTool(), {"-START:\"" + Scenario(first) + "\""}, "lone");
    EXPECT_EQ(first.CountUntil(5, 90'000), 5) << Logs("lone");
    EXPECT_EQ(Events().find("can't find"), std::string::npos) << Logs("lone");
    EXPECT_EQ(WaitExit(StartAsUser(LoneTool(), {"-STOP"}, "stop")), 0) << Logs("stop");
    EXPECT_TRUE(nvtest::WaitUntil([&] { return GeneratorsOfTheTest().empty(); }, 10s)) << Logs("stop");

    nvtest::UdpSink second;
    StartAsUser(NV_EXE_Aut_NVV2, {"-START:\"" + Scenario(second) + "\""}, "tool");
    EXPECT_EQ(second.CountUntil(5, 90'000), 5) << Logs("tool");
    EXPECT_EQ(GeneratorsOfTheTest().size(), 1u);
    EXPECT_EQ(WaitExit(StartAsUser(NV_EXE_Aut_NVV2, {"-STOP"}, "stop2")), 0) << Logs("stop2");
    EXPECT_TRUE(nvtest::WaitUntil([&] { return GeneratorsOfTheTest().empty(); }, 10s)) << Logs("stop2");
}

TEST_F(ReadOnlyHome, WithNoGeneratorToFindTheToolNamesTheReadOnlySettings) {
    nvtest::UdpSink sink;
    StartAsUser(LoneTool(), {"-START:\"" + Scenario(sink) + "\""}, "lone");
    const std::string settings = (home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf").string();
    const std::string told =
        "Automation can't find The NetvolleyV2 Zentrel software on your computer. Please verify that this software "
        "is installed. Its place (\"NVV2Path\") was never recorded: Netvolley V2 Zentrel records it in " +
        settings + " at each of its starts, and the settings are read-only (that file cannot be written).";
    EXPECT_TRUE(nvtest::WaitUntil([&] { return Events().find(told) != std::string::npos; }, 30s)) << Logs("lone");
    EXPECT_TRUE(GeneratorsOfTheTest().empty());
}

}  // namespace
