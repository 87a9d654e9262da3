// The automation tool started as real processes with a private home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/eventlog/event_log.h"
#include "platform/instance/instance_marker.h"
#include "platform/process/process_list.h"
#include "platform/settings/settings_store.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tool/scenario/scenario_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kOnlyOne = "Only one instance of the Automation Tool for Netvolley V2 can be active.";

class ToolProcess : public ::testing::Test {
protected:
    ToolProcess()
        : events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        // Generators of parallel tests must not meet on the default automation port.
        Shared().WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        // The tool runs from a folder of its own: a tool that finds no place
        // of the generator in the settings takes the program beside it, and
        // these tests start the generator only where they say so.
        fs::create_directories(tool_.parent_path());
        fs::copy_file(NV_EXE_Aut_NVV2, tool_);
    }

    ~ToolProcess() override {
        for (pid_t p : running_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }

    // Starts exe with args; its stdout and stderr go to files named after the start.
    pid_t Start(const std::string& exe, const std::vector<std::string>& args) {
        const int n = ++starts_;
        const std::string out = (home_.home() / ("out" + std::to_string(n) + ".log")).string();
        const std::string err = (home_.home() / ("err" + std::to_string(n) + ".log")).string();
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(home_.home().c_str()) != 0) _exit(126);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv;
            std::string program = exe;
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        running_.push_back(pid);
        return pid;
    }
    pid_t StartTool(const std::vector<std::string>& args) { return Start(tool_.string(), args); }
    std::string Out(int n) const { return nvtest::ReadFileBytes(home_.home() / ("out" + std::to_string(n) + ".log")); }
    std::string Err(int n) const { return nvtest::ReadFileBytes(home_.home() / ("err" + std::to_string(n) + ".log")); }

    int WaitEnd(pid_t pid) {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running_, pid);
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    int Run(const std::vector<std::string>& args) {
        int status = WaitEnd(StartTool(args));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Ready(pid_t pid, const char* program = "Aut_NVV2") {
        const std::string name = nv::ProcessMarkerName(program, static_cast<uint32_t>(pid));
        for (int i = 0; i < 3000; ++i) {
            if (nv::IsInstanceRunning(name)) return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running_, pid);
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Waits (bounded) until start n's stderr holds the text.
    bool ErrHas(int n, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (Err(n).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Asks a tool to close (its close question is answered Yes) and waits.
    int CloseTool(pid_t pid) {
        EXPECT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(pid)),
                                            nv::InstanceMessage::Close));
        return WaitEnd(pid);
    }
    bool Alive(pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }

    std::vector<nv::EventEntry> Events() const { return nv::ReadEventLogFile((home_.home() / "events.log").string()); }
    std::string Boxes() const { return nvtest::ReadFileBytes(home_.home() / "boxes.log"); }
    nv::Profile Shared() const { return nv::Profile("Korvex", "NetvolleyV2Zentrel"); }

    nvtest::PrivateHome home_;
    const fs::path tool_ = home_.home() / "bin" / "Aut_NVV2";
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    std::vector<pid_t> running_;
    int starts_ = 0;
};

TEST_F(ToolProcess, SecondInstanceIsRefusedAndTheSettingsAreWritten) {
    pid_t first = StartTool({});
    ASSERT_TRUE(Ready(first));
    EXPECT_TRUE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));
    EXPECT_EQ(Shared().GetInt("Settings", "AutomatonDebugLevel", -1), 0);  // missing: written as 0
    // The path is written once the main window shows.
    for (int i = 0; i < 3000 && Shared().GetString("Settings", "AutomatonPath", "").empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Shared().GetString("Settings", "AutomatonPath", ""), fs::canonical(tool_).string());
    auto data = home_.dataHome() / "Korvex" / "Netvolley V2";
    EXPECT_TRUE(fs::is_directory(data / "Automation Tool Files"));
    EXPECT_TRUE(fs::is_directory(data / "Netvolley V2 Files"));

    EXPECT_EQ(Run({}), 1);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, kOnlyOne);
    EXPECT_EQ(events[0].source, "Aut_NVV2");
    EXPECT_EQ(events[0].eventId, 0xE0070007u);
    EXPECT_NE(Boxes().find(kOnlyOne), std::string::npos);
    // One empty argument is an empty command line: a normal start as well.
    EXPECT_EQ(Run({""}), 1);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1].text, kOnlyOne);

    // Started to run a scenario: only the event log hears of it.
    const std::string boxesBefore = Boxes();
    EXPECT_EQ(Run({"-START:" + (home_.home() / "a.scn").string()}), 1);
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_EQ(Boxes(), boxesBefore);

    const int status = CloseTool(first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(Boxes().find("Are you sure you want to close the Automation Tool for Netvolley V2?"),
              std::string::npos);
    EXPECT_FALSE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));
}

TEST_F(ToolProcess, AWrittenDebugLevelIsKeptAndAStopMessageIsServed) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    pid_t tool = StartTool({});
    ASSERT_TRUE(Ready(tool));
    EXPECT_EQ(Shared().GetInt("Settings", "AutomatonDebugLevel", -1), 0x1002);
    EXPECT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(tool)),
                                        nv::InstanceMessage::Stop));
    EXPECT_TRUE(ErrHas(1, "Stop requested"));
    EXPECT_TRUE(Alive(tool));  // a stop request ends the run, not the tool
    const int status = CloseTool(tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A runtime folder whose path is too long for a socket's address (98
// characters, as some sessions have): the tool starts, a second one is
// refused, its local messages arrive, and -STOP ends it.
TEST_F(ToolProcess, ARuntimeFolderTooLongForASocketStillKeepsOneInstance) {
    const fs::path run = home_.runtimeDir() / std::string(97 - home_.runtimeDir().native().size(), 'r');
    ASSERT_EQ(run.native().size(), 98u);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    nvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));

    pid_t tool = StartTool({});
    ASSERT_TRUE(Ready(tool)) << Err(1) << Boxes();
    EXPECT_TRUE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));
    EXPECT_EQ(Run({}), 1);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].text, kOnlyOne);
    EXPECT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(tool)),
                                        nv::InstanceMessage::Stop));
    EXPECT_TRUE(ErrHas(1, "Stop requested"));
    EXPECT_EQ(Run({"-STOP"}), 0);
    EXPECT_TRUE(WIFSIGNALED(WaitEnd(tool)));
    EXPECT_FALSE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));
    fs::remove_all(nv::InstanceFolder());
}

// Level 0 (also the level written when the value is missing) traces
// nothing; the start-up line of the system's version shows only where the
// level asks for it.
TEST_F(ToolProcess, StartUpTracesOnlyWhatTheDebugLevelAsksFor) {
    struct Case {
        int level;  // -1: no value
        bool traced;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{0x1000, false}, Case{1, true}}) {
        if (c.level >= 0) {
            ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", c.level));
        }
        const int n = starts_ + 1;
        pid_t tool = StartTool({});
        ASSERT_TRUE(Ready(tool)) << c.level;
        EXPECT_EQ(Err(n).find("OS Major") != std::string::npos, c.traced) << c.level << ": " << Err(n);
        const int status = CloseTool(tool);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.level;
    }
}

// 1 to 4 characters: the line "Parameter [...] is invalid (size < 5
// bytes)" on standard output and in the event log, then what is taken;
// exit code 2, no window, no display needed.
TEST_F(ToolProcess, TooShortCommandLineEndsWithoutAWindow) {
    nvtest::ScopedEnv noQpa("QT_QPA_PLATFORM", "");
    nvtest::ScopedEnv noX("DISPLAY", "");
    nvtest::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
    const std::string hint =
        ". The command line is -START:<scenario file> or -STOP (in any case), or the path of a scenario file "
        "of 5 "
        "characters or more.";
    const std::vector<std::string> lines = {"ab", "-STO", "-st"};
    for (const std::string& arg : lines) {
        const std::string text = "Parameter [" + arg + "] is invalid (size < 5 bytes)";
        EXPECT_EQ(Run({arg}), 2) << arg;
        EXPECT_EQ(Out(starts_), text + hint + "\n");
        // "AutomatonDebugLevel" 0 (no value): no trace line.
        EXPECT_EQ(Err(starts_), "") << arg;
        const auto events = Events();
        ASSERT_EQ(events.size(), static_cast<std::size_t>(starts_));
        EXPECT_EQ(events.back().text, text + hint);
    }
    // At level 1 the refusal is traced on standard error too.
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 1));
    EXPECT_EQ(Run({"-STO"}), 2);
    EXPECT_NE(Err(starts_).find("Parameter [-STO] is invalid (size < 5 bytes)"), std::string::npos) << Err(starts_);
    EXPECT_EQ(Boxes(), "");
    EXPECT_FALSE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));
}

// Several arguments that, joined by blanks, name no scenario file, and a
// "-START:" without one: the argument that is left over, or the empty
// option, is named in one line with what is taken (exit code 2, no window).
// Joined, they still name a file whose path holds blanks.
TEST_F(ToolProcess, ALeftOverArgumentOrAnEmptyStartIsNamedWithoutAWindow) {
    const fs::path file = home_.home() / "in.scn";  // the tool starts in the home folder
    ASSERT_TRUE(WriteScenarioFile(file, ScenarioModel{}));
    const std::string takes =
        "the options are -START:<scenario file> and -STOP (in any case), or the path of a "
        "scenario file alone.\n";
    const std::string afterColon =
        "the scenario file follows the colon at once, in quotes when its path holds blanks "
        "(-START:\"<scenario file>\"); ";
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"in.scn", "in.scn"},
         "unexpected argument \"in.scn\" after \"in.scn\": a scenario file is named by one argument, in "
         "quotes "
         "when its path holds blanks; "},
        {{"-START:in.scn", "extra"}, "unexpected argument \"extra\" after \"-START:in.scn\": " + afterColon},
        {{"-START:", "in.scn"}, "unexpected argument \"in.scn\" after \"-START:\": " + afterColon},
        {{"-START:"},
         "no scenario file in \"-START:\": give its path after the colon (-START:\"<scenario file>\"); "},
        {{"-start:\"\""},
         "no scenario file in \"-start:\"\"\": give its path after the colon (-START:\"<scenario file>\"); "},
    };
    for (const auto& c : cases) {
        nvtest::ScopedEnv noQpa("QT_QPA_PLATFORM", "");
        nvtest::ScopedEnv noX("DISPLAY", "");
        nvtest::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
        EXPECT_EQ(Run(c.args), 2) << c.said;
        EXPECT_EQ(Err(starts_), "Aut_NVV2: " + c.said + takes);
        EXPECT_EQ(Events().back().text + "\n", c.said + takes);
    }
    EXPECT_EQ(Boxes(), "");
    EXPECT_FALSE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));

    // A path with a blank, not quoted, is still one scenario.
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    ASSERT_TRUE(WriteScenarioFile(home_.home() / "in.scn extra", ScenarioModel{}));
    const pid_t tool = StartTool({"in.scn", "extra"});
    ASSERT_TRUE(Ready(tool));
    EXPECT_TRUE(ErrHas(starts_, "Scenario opened: " + (home_.home() / "in.scn extra").string()));
    EXPECT_TRUE(WIFEXITED(CloseTool(tool)));
}

// An argument that looks like an option, is none and names no file: one
// line names it with what is taken, without any display or window; the
// window system's options still pass, and a file of such a name opens.
TEST_F(ToolProcess, AnUnknownOptionIsNamedWithoutAWindowAndAFileOfThatNameOpens) {
    const std::string said =
        "\": the options are -START:<scenario file> and -STOP (in any case), or the path of a scenario file "
        "alone.\n";
    const std::vector<std::vector<std::string>> lines = {
        {"-FOOBAR"}, {"-STAR"}, {"-start", "my.scn"}, {"-platform", "offscreen", "-OPEN", "my.scn"}};
    for (const auto& args : lines) {
        nvtest::ScopedEnv noQpa("QT_QPA_PLATFORM", "");
        nvtest::ScopedEnv noX("DISPLAY", "");
        nvtest::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
        const std::string named = args[0] == "-platform" ? args[2] : args[0];
        EXPECT_EQ(Run(args), 2) << named;
        EXPECT_EQ(Err(starts_), "Aut_NVV2: unknown option \"" + named + said);
        EXPECT_EQ(Out(starts_), "");
    }
    const auto events = Events();
    ASSERT_EQ(events.size(), lines.size());
    EXPECT_EQ(events[0].text, "unknown option \"-FOOBAR" + said.substr(0, said.size() - 1));
    EXPECT_EQ(Boxes(), "");
    EXPECT_FALSE(nv::IsInstanceRunning("AutNVV2Zentrelnamedpipe"));

    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    const fs::path file = home_.home() / "-old run.scn";  // the tool starts in the home folder
    ASSERT_TRUE(WriteScenarioFile(file, ScenarioModel{}));
    const pid_t tool = StartTool({"-old", "run.scn"});
    ASSERT_TRUE(Ready(tool));
    EXPECT_TRUE(ErrHas(starts_, "Scenario opened: " + file.string()));
    EXPECT_TRUE(WIFEXITED(CloseTool(tool)));
}

// "-STOP" with nothing to end: one line on standard error, in the words of
// the generator's own -STOP ("for user root (uid 0)"). Its trace lines come
// only where the debug level asks for them.
TEST_F(ToolProcess, StopWithNothingRunningSaysSoInOneLineAndTracesByTheDebugLevel) {
    const passwd* pw = getpwuid(getuid());
    const std::string uid = "uid " + std::to_string(getuid());
    const std::string user = pw && pw->pw_name ? std::string(pw->pw_name) + " (" + uid + ")" : uid;
    const std::string line = "Aut_NVV2 -STOP: no NetvolleyV2Zentrel and no other Aut_NVV2 runs for user " + user +
                             "; nothing was ended.\n";
    {
        // Without any display.
        nvtest::ScopedEnv noQpa("QT_QPA_PLATFORM", "");
        nvtest::ScopedEnv noX("DISPLAY", "");
        nvtest::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
        EXPECT_EQ(Run({"-STOP"}), 1);
        // The window system's options do not ask for a window.
        EXPECT_EQ(Run({"-platform", "xcb", "-STOP"}), 1);
    }
    EXPECT_EQ(Err(1), line);  // no value: level 0, as the tool writes it
    EXPECT_EQ(Err(2), line);
    EXPECT_FALSE(fs::exists(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf") &&
                 nvtest::ReadFileBytes(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf")
                         .find("AutomatonDebugLevel") != std::string::npos)
        << "-STOP writes no setting";

    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 1));
    EXPECT_EQ(Run({"-STOP"}), 1);
    const std::string err = Err(3);
    const auto a = err.find("Stop without running instance of Netvolley V2");
    const auto b = err.find("Process Netvolley V2 not found");
    const auto c = err.find("Stop without running instance of Automation for Netvolley V2");
    EXPECT_NE(a, std::string::npos) << err;
    EXPECT_NE(b, std::string::npos) << err;
    EXPECT_NE(c, std::string::npos) << err;
    EXPECT_TRUE(a < b && b < c) << err;
    EXPECT_EQ(err.substr(err.size() - line.size()), line);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Boxes(), "");
}

// Opened without a display (cron, an ssh session): one line that says why
// and what to do, exit code 1, the line in the event log; no abort.
TEST_F(ToolProcess, AStartWithoutADisplaySaysWhyAndEndsWithAnExitCode) {
    {
        nvtest::ScopedEnv noQpa("QT_QPA_PLATFORM", "");
        nvtest::ScopedEnv noX("DISPLAY", "");
        nvtest::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
        EXPECT_EQ(Run({}), 1);
    }
    const std::string line =
        "Aut_NVV2: no display to open its windows on (DISPLAY is not set). Run it in a desktop session, under "
        "xvfb-run, or with QT_QPA_PLATFORM=offscreen.";
    EXPECT_EQ(Err(1), line + "\n");
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, line);
}

// kill (SIGTERM), a logout or a service manager: the tool closes as its
// window's close does, asks nothing, and leaves no marker behind.
TEST_F(ToolProcess, ASignalClosesTheToolWithoutAQuestionAndLeavesNoMarker) {
    for (const int signo : {SIGTERM, SIGHUP}) {
        const pid_t tool = StartTool({});
        ASSERT_TRUE(Ready(tool));
        ASSERT_EQ(kill(tool, signo), 0);
        const int status = WaitEnd(tool);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signo << ": " << status;
        EXPECT_EQ(Boxes(), "") << signo;
        for (const auto& e : fs::directory_iterator(home_.runtimeDir()))
            ADD_FAILURE() << signo << ": left behind: " << e.path();
    }
}

TEST_F(ToolProcess, StopEndsTheToolAndTheGeneratorButNotALikeNamedProgram) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 1));  // the stop's traces
    pid_t generator = Start(NV_EXE_NetvolleyV2Zentrel, {});
    ASSERT_TRUE(Ready(generator, "NetvolleyV2Zentrel"));
    pid_t tool = StartTool({});
    ASSERT_TRUE(Ready(tool));
    // Programs whose names begin like ours but are other executables.
    const fs::path fakeGenerator = home_.home() / "NetvolleyV2Zentrel_copy";
    const fs::path fakeTool = home_.home() / "Aut_NVV2_copy";
    fs::copy_file("/bin/sleep", fakeGenerator);
    fs::copy_file("/bin/sleep", fakeTool);
    pid_t other1 = Start(fakeGenerator.string(), {"60"});
    pid_t other2 = Start(fakeTool.string(), {"60"});

    const int stopStart = starts_ + 1;
    EXPECT_EQ(Run({"-STOP"}), 0);
    const std::string err = Err(stopStart);
    EXPECT_NE(err.find("ProcessNetvolley V2 killed"), std::string::npos) << err;
    EXPECT_NE(err.find("Process Automation for Netvolley V2 killed"), std::string::npos) << err;
    EXPECT_TRUE(WIFSIGNALED(WaitEnd(generator)));
    EXPECT_TRUE(WIFSIGNALED(WaitEnd(tool)));
    EXPECT_TRUE(Alive(other1));
    EXPECT_TRUE(Alive(other2));
}

TEST_F(ToolProcess, ScenarioOnTheCommandLineOpensInEditModeAndStartRunsInExecMode) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    const fs::path file = home_.home() / "My Run.scn";
    ASSERT_TRUE(WriteScenarioFile(file, ScenarioModel{}));

    pid_t edit = StartTool({file.string()});
    ASSERT_TRUE(Ready(edit));
    EXPECT_TRUE(ErrHas(1, "Scenario opened: " + file.string()));
    EXPECT_EQ(Err(1).find("Exec Mode"), std::string::npos);
    EXPECT_TRUE(WIFEXITED(CloseTool(edit)));

    pid_t run = StartTool({"-START:\"" + file.string() + "\""});
    ASSERT_TRUE(Ready(run));
    EXPECT_TRUE(ErrHas(2, "Run requested"));
    const std::string err = Err(2);
    const auto opened = err.find("Scenario opened: " + file.string());
    const auto exec = err.find("Exec Mode");
    const auto runs = err.find("Run requested");
    EXPECT_TRUE(opened < exec && exec < runs) << err;
    EXPECT_TRUE(WIFEXITED(CloseTool(run)));
}

// A scenario named on the command line that cannot be opened: nothing is
// opened and the tool stays in Edit mode; a plain path says so in a box and
// in the event log, "-START:" in the event log only.
TEST_F(ToolProcess, AMissingScenarioOnTheCommandLineOpensNothing) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    const std::string missing = (home_.home() / "missing.scn").string();
    const std::string text = "Error: can't open the scenario file. \nReturned error code: 2. \nReturned error text: ";
    auto eventsReach = [&](std::size_t n) {
        for (int i = 0; i < 3000 && Events().size() < n; ++i) std::this_thread::sleep_for(10ms);
        return Events().size() == n;
    };

    pid_t edit = StartTool({missing});
    ASSERT_TRUE(Ready(edit));
    ASSERT_TRUE(eventsReach(1));
    EXPECT_EQ(Events()[0].text.rfind(text, 0), 0u) << Events()[0].text;
    // The file it could not open is named after the text.
    EXPECT_EQ(Events()[0].text.substr(Events()[0].text.find("\nFile: ")), "\nFile: \"" + missing + "\"");
    EXPECT_NE(Boxes().find("Returned error code: 2."), std::string::npos) << Boxes();
    EXPECT_TRUE(WIFEXITED(CloseTool(edit)));

    const std::string boxesBefore = Boxes();
    pid_t run = StartTool({"-START:" + missing});
    ASSERT_TRUE(Ready(run));
    ASSERT_TRUE(eventsReach(2));
    EXPECT_EQ(Events()[1].text, Events()[0].text);
    EXPECT_TRUE(ErrHas(2, "Launch requested"));
    const int status = CloseTool(run);  // no question either: the command line still holds
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Boxes(), boxesBefore);
    const std::string err = Err(2);
    EXPECT_EQ(err.find("Scenario opened"), std::string::npos) << err;
    EXPECT_EQ(err.find("Exec Mode"), std::string::npos) << err;
    EXPECT_EQ(err.find("Run requested"), std::string::npos) << err;
}

// A scenario file whose sender block is damaged (its version word, bytes
// 792-795, holds 0x7fffffff) is refused as a damaged tag is, from a plain
// path (a box and the event log) and from "-START:" (the event log only),
// with the block that is wrong; nothing opens as two empty parts.
TEST_F(ToolProcess, AScenarioWithADamagedBlockIsRefusedAndNothingOpens) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1002));
    const fs::path file = home_.home() / "damaged.scn";
    ScenarioModel model;
    auto line = std::make_unique<ScenarioCommand>();
    line->Message.Code = S_DISABLE_EXPORT;
    line->Part = kSenderPart;
    model.Sender.Lines.push_back(std::move(line));
    ASSERT_TRUE(WriteScenarioFile(file, model));
    std::string bytes = nvtest::ReadFileBytes(file);
    bytes.replace(792, 4, std::string("\xff\xff\xff\x7f", 4));
    nvtest::WriteFileBytes(file, bytes);
    const std::string text =
        "The file '" + file.string() +
        "' is not a valid scenario file usable by the Automation Tool for Netvolley V2.\n"
        "Its sender part block (bytes 792 to 803) holds the version 0x7fffffff, which no "
        "scenario file has.";

    for (const std::string& arg : {file.string(), "-START:" + file.string()}) {
        SCOPED_TRACE(arg);
        const std::size_t before = Events().size();
        const std::string boxesBefore = Boxes();
        const pid_t tool = StartTool({arg});
        ASSERT_TRUE(Ready(tool));
        for (int i = 0; i < 3000 && Events().size() == before; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(Events().size(), before + 1);
        EXPECT_EQ(Events().back().text, text);
        const bool box = arg[0] != '-';
        EXPECT_EQ(Boxes().size() > boxesBefore.size(), box) << Boxes();
        EXPECT_TRUE(ErrHas(starts_, "Launch requested"));
        EXPECT_TRUE(WIFEXITED(CloseTool(tool)));
        EXPECT_EQ(Err(starts_).find("Scenario opened"), std::string::npos) << Err(starts_);
    }
    EXPECT_EQ(nvtest::ReadFileBytes(file), bytes);  // left as it was
}

// "-START:" in an account where the generator never ran (its place is not
// in the settings): the run cannot begin, and since no box is shown on a
// command line, the event log and the trace say why.
TEST_F(ToolProcess, AStartWithoutTheGeneratorsPlaceSaysSoInTheEventLog) {
    ASSERT_TRUE(Shared().WriteInt("Settings", "AutomatonDebugLevel", 0x1003));
    const fs::path file = home_.home() / "never ran.scn";
    ScenarioModel model;
    auto line = std::make_unique<ScenarioCommand>();
    line->Message.Code = S_DISABLE_EXPORT;
    line->Part = kSenderPart;
    model.Sender.Lines.push_back(std::move(line));
    ASSERT_TRUE(WriteScenarioFile(file, model));
    const std::string text =
        "Automation can't find The NetvolleyV2 Zentrel software on your computer. Please verify that this software "
        "is installed.";

    pid_t run = StartTool({"-START:\"" + file.string() + "\""});
    ASSERT_TRUE(Ready(run));
    for (int i = 0; i < 3000 && Events().empty(); ++i) std::this_thread::sleep_for(10ms);
    const std::vector<nv::EventEntry> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, text);
    EXPECT_EQ(events[0].source, "Aut_NVV2");
    EXPECT_TRUE(ErrHas(1, text));
    EXPECT_EQ(Boxes(), "");
    EXPECT_TRUE(WIFEXITED(CloseTool(run)));
}

}  // namespace
