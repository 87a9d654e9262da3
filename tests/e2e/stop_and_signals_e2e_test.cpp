// The generator as a script meets it: "-STOP" and bad options from a shell
// without any display, and an instance ended by a signal (a logout, a
// service manager, kill). Real program processes, a private home each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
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

namespace fs = std::filesystem;

// A shell of an ssh session, cron or a systemd timer: no display at all.
struct NoDisplay {
    nvtest::ScopedEnv qpa{"QT_QPA_PLATFORM", ""};
    nvtest::ScopedEnv x{"DISPLAY", ""};
    nvtest::ScopedEnv wayland{"WAYLAND_DISPLAY", ""};
};

class StopAndSignals : public ::testing::Test {
protected:
    StopAndSignals() {
        settings_.WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        settings_.WriteInt("Settings", "StartingMode", 1);
        settings_.WriteInt("Settings", "DebugLevel", 0x10003);
        settings_.WriteString("Settings", "DebugFileName", trace_.string());
        SetContextDefaults();
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    }

    // Row #01 sends UDP to the sink, its export armed; the context's path.
    std::string SendingContext(int port) {
        CnxParameters& r = g_Context.SenderCnx[0];
        nv::CopyToField(r.Address, "127.0.0.1");
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = 2;
        r.Port = port;
        r.PortInvalid = 0;
        r.Protocol = nv::kProtocolUdp;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = 10'000'000;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 200;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 20;
        nvtest::ArmExport(g_SenderExport, export_);
        const std::string path = (home_.home() / "send.ctx").string();
        EXPECT_TRUE(nv::WriteContextFile(path, g_Context));
        return path;
    }

    pid_t Start(const std::vector<std::string>& args) {
        return children_.Start(NV_EXE_NetvolleyV2Zentrel, args);
    }
    bool Ready(pid_t pid) {
        const std::string name = nv::ProcessMarkerName("NetvolleyV2Zentrel", static_cast<uint32_t>(pid));
        return children_.WaitReady(pid, [&] { return nv::IsInstanceRunning(name); });
    }
    // Runs the program with args and no display to its end; its exit code
    // (-1: it did not exit by itself), its standard error into err.
    int RunWithoutDisplay(const std::vector<std::string>& args, std::string& err) {
        NoDisplay none;
        const fs::path file = home_.home() / ("err" + std::to_string(++runs_) + ".txt");
        const int rc = children_.Run(NV_EXE_NetvolleyV2Zentrel, args, std::chrono::seconds(30), file);
        err = nvtest::ReadFileBytes(file);
        return rc;
    }
    // Waits (bounded) until the trace holds text.
    bool TraceHas(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (nvtest::ReadFileBytes(trace_).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The marker files (sockets and their locks) of the runtime folder.
    std::vector<std::string> Markers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(home_.runtimeDir()))
            if (e.path().filename().string().find(".sock") != std::string::npos)
                names.push_back(e.path().filename());
        return names;
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_{"NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()};
    nvtest::ScopedEnv events_{"NV_EVENTLOG_FILE", (home_.home() / "events.log").string()};
    nvtest::ScopedEnv qpa_{"QT_QPA_PLATFORM", "offscreen"};
    nv::Profile settings_{"Korvex", "NetvolleyV2Zentrel"};
    fs::path trace_ = home_.home() / "trace.log";
    fs::path export_ = home_.home() / "sender-export.txt";
    nvtest::ChildProcesses children_{home_.home()};
    int runs_ = 0;
};

// Counts the lines of the text.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(StopAndSignals, StopWithoutADisplaySaysWhenNothingRunsAndStopsTheInstanceThatDoes) {
    std::string err;
    for (const char* option : {"-STOP", "-UNLOAD"}) {
        EXPECT_EQ(RunWithoutDisplay({option}, err), 1) << option << ": " << err;
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_EQ(err.rfind(std::string("NetvolleyV2Zentrel ") + option +
                                ": no instance of NetvolleyV2Zentrel runs for user ",
                            0),
                  0u)
            << err;
    }

    const pid_t instance = Start({});
    ASSERT_TRUE(Ready(instance));
    EXPECT_EQ(RunWithoutDisplay({"-STOP"}, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(TraceHas("Stop requested\r\n"));
    EXPECT_TRUE(children_.Alive(instance));  // stopped, not ended
}

TEST_F(StopAndSignals, AnUnknownOptionRowOrStrayArgumentIsNamedWithTheOptionsAndNothingStarts) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"-S00"}, "sender row number out of range in \"-S00\": the rows are -S01 to -S16; "},
        {{"-S17"}, "sender row number out of range in \"-S17\": the rows are -S01 to -S16; "},
        {{"-SXX"}, "unknown option \"-SXX\": "},
        {{"-FOO"}, "unknown option \"-FOO\": "},
        {{"-R", "-s01"}, "unknown option \"-s01\": "},
        {{"-STOP", "-FOO"}, "unknown option \"-FOO\": "},
        // An argument beside options that is none of them.
        {{"-platform", "offscreen", "my.ctx", "-R"},
         "unexpected argument \"my.ctx\": beside options a context file is named as -CONTEXT:<file>; "},
        {{"-CONTEXT:/tmp/my", "context.ctx", "-S01"},
         "unexpected argument \"context.ctx\" after \"-CONTEXT:/tmp/my\": "
         "the path follows the colon at once, in quotes when it holds blanks (-CONTEXT:\"<file>\"); "},
        {{"-STOP", "now"}, "unexpected argument \"now\": "},
        // "-CONTEXT:" that names no file (it loaded the last session's context without a word).
        {{"-CONTEXT:"},
         "no context file in \"-CONTEXT:\": give its path after the colon, in quotes when it "
         "holds blanks (-CONTEXT:\"<file>\"); "},
        {{"-CONTEXT:\"\"", "-SALL"}, "no context file in \"-CONTEXT:\"\"\": "},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunWithoutDisplay(c.args, err), 2) << c.args.back();
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_EQ(err.rfind("NetvolleyV2Zentrel: " + c.said, 0), 0u) << err;
        EXPECT_NE(
            err.find(
                "the options are -CONTEXT:<file>, -S01 to -S16, -SALL, -SAUTOMATIC, -R, -STOP, -UNLOAD and "
                "-FROMAUTOMATION"),
            std::string::npos)
            << err;
        // The event log has it too.
        EXPECT_NE(nvtest::ReadFileBytes(home_.home() / "events.log").find(c.said), std::string::npos)
            << c.said;
    }
    EXPECT_TRUE(Markers().empty());  // no instance started
}

// A display name that no X server answers on this machine.
std::string DeadDisplay() {
    for (int n = 4049;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            nvtest::ReadFileBytes("/proc/net/unix").find("X11-unix/X" + std::to_string(n)) == std::string::npos)
            return ":" + std::to_string(n);
}

// A start without a display it can reach (cron, an ssh session, a stale
// DISPLAY) ends with one line that says why and what to do, exit code 1 and
// the line in the event log, not with the window system's abort.
TEST_F(StopAndSignals, AStartWithoutAReachableDisplaySaysWhyAndEndsWithAnExitCode) {
    const std::string dead = DeadDisplay();
    struct Case {
        std::string display;
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {"", {}, "no display to open its windows on (DISPLAY is not set)."},
        {"", {"-SALL"}, "no display to open its windows on (DISPLAY is not set)."},
        {dead, {}, "cannot open its windows on display \"" + dead + "\" (could not connect to display " + dead + ")."},
        {dead, {"-platform", "nosuch"}, "cannot open its windows with the window system \"nosuch\" (Could not find"},
    };
    for (const Case& c : cases) {
        NoDisplay none;
        nvtest::ScopedEnv display("DISPLAY", c.display);
        const fs::path file = home_.home() / ("err" + std::to_string(++runs_) + ".txt");
        const int rc = children_.Run(NV_EXE_NetvolleyV2Zentrel, c.args, std::chrono::seconds(30), file);
        const std::string err = nvtest::ReadFileBytes(file);
        EXPECT_EQ(rc, 1) << c.display << ": " << err;
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_EQ(err.rfind("NetvolleyV2Zentrel: " + c.said, 0), 0u) << err;
        EXPECT_NE(err.find(" Run it in a desktop session, under xvfb-run, or with QT_QPA_PLATFORM=offscreen.\n"),
                  std::string::npos)
            << err;
    }
    EXPECT_NE(nvtest::ReadFileBytes(home_.home() / "events.log").find("no display to open its windows on"),
              std::string::npos);
    EXPECT_TRUE(Markers().empty());
}

// kill (SIGTERM) ends the instance as its window's close does: the row
// stops with its END line, the markers go; the next instance, stopped right
// after its start, is the one that takes the stop.
TEST_F(StopAndSignals, ASignalClosesAsTheWindowAndTheNextStopReachesTheNextInstance) {
    nvtest::UdpSink sink;
    const std::string context = SendingContext(sink.port());
    const pid_t first = Start({"-CONTEXT:" + context, "-S01"});
    ASSERT_GT(sink.CountWithin(30'000, true), 0) << "the row sends";
    ASSERT_TRUE(Ready(first));
    ASSERT_EQ(kill(first, SIGTERM), 0);
    const int status = children_.WaitEnd(first);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string lines = nvtest::ReadFileBytes(export_);
    const std::size_t start = lines.find("Connection #01 (UDP) START\t");
    EXPECT_NE(start, std::string::npos) << lines;
    EXPECT_NE(lines.find("Connection #01 (UDP) END\t", start), std::string::npos) << lines;
    EXPECT_TRUE(Markers().empty()) << ::testing::PrintToString(Markers());
    EXPECT_TRUE(TraceHas("Signal 15 (Terminated): closing"));
    EXPECT_EQ(nvtest::ReadFileBytes(trace_).find("Stop requested"), std::string::npos);

    const pid_t next = Start({"-CONTEXT:" + context, "-S01"});
    std::string err;
    EXPECT_EQ(RunWithoutDisplay({"-STOP"}, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(TraceHas("Stop requested\r\n"));
    EXPECT_TRUE(children_.Alive(next));
}

// A user whose session has no runtime folder meets the fallback folder of
// the markers made first by another user: the refusal names the folder and
// what to do, in the box and, started with options, in the event log.
TEST_F(StopAndSignals, AMarkerFolderOfAnotherUserIsNamedWithWhatToDo) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user here";
    const fs::path folder = "/tmp/nv-" + std::to_string(user->uid);
    if (mkdir(folder.c_str(), 0700) != 0) GTEST_SKIP() << folder << " is there already";
    struct Cleanup {
        fs::path folder;
        ~Cleanup() { rmdir(folder.c_str()); }
    } cleanup{folder};
    nvtest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    nvtest::HandOver(home_.home(), *user);
    const std::string said =
        "Cannot start protection mechanism against multiple instances.\\nThe folder " + folder.string() +
        " belongs to another user, root (uid 0): have it removed (by that "
        "user or an administrator), or set XDG_RUNTIME_DIR to a folder of yours that only you "
        "can enter (mode 0700).";
    std::vector<std::string> args(user->prefix.begin() + 1, user->prefix.end());
    args.push_back(NV_EXE_NetvolleyV2Zentrel);
    EXPECT_EQ(children_.Run(user->prefix[0], args), 1);
    EXPECT_NE(nvtest::ReadFileBytes(home_.home() / "boxes.log").find(said), std::string::npos)
        << nvtest::ReadFileBytes(home_.home() / "boxes.log");
    args.push_back("-R");
    EXPECT_EQ(children_.Run(user->prefix[0], args), 1);
    const std::string logged = nvtest::ReadFileBytes(home_.home() / "events.log");
    EXPECT_NE(logged.find("belongs to another user, root (uid 0)"), std::string::npos) << logged;
}

}  // namespace

namespace {

// cron starts its lines without the session's XDG_RUNTIME_DIR. The instance
// of the desktop session keeps its markers in the session's folder
// (/run/user/<uid>, here a folder of the test that stands for /run/user):
// a line of cron still finds it, so its -STOP stops that instance, and a
// second start from cron is refused as it is in the session.
TEST_F(StopAndSignals, ALineOfCronFindsTheInstanceOfTheDesktopSession) {
    const nvtest::LoginRuntimeRoot login(home_.home());
    pid_t desktop = 0;
    {
        nvtest::ScopedEnv run("XDG_RUNTIME_DIR", login.session().string());
        desktop = Start({});
        ASSERT_TRUE(Ready(desktop));
    }
    nvtest::ScopedEnv cron("XDG_RUNTIME_DIR", "");
    std::string err;
    EXPECT_EQ(RunWithoutDisplay({"-STOP"}, err), 0) << err;
    EXPECT_TRUE(TraceHas("Stop requested\r\n"));
    const fs::path file = home_.home() / "second.txt";
    EXPECT_EQ(children_.Run(NV_EXE_NetvolleyV2Zentrel, {"-R"}, std::chrono::seconds(30), file), 1)
        << nvtest::ReadFileBytes(file);
    EXPECT_NE(nvtest::ReadFileBytes(home_.home() / "events.log").find("Only one instance of Netvolley V2 can run"),
              std::string::npos);
    EXPECT_TRUE(children_.Alive(desktop));
}

}  // namespace
