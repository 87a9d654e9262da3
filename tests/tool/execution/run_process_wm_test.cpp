// The tool as a person starts it, "Aut_NVV2 -START:<scenario>", on a display
// with a real window manager (Xvfb with openbox), against a real generator,
// with a scenario whose REPEAT runs for ever around a comment: the run goes
// as fast as the window can show it, and the window stays the person's. Its
// periodic results save goes on, its memory stays put, Stop (F3, through the
// X server) ends the run at once, and the tool closes when asked, also in
// the middle of such a run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/automation/automation_client.h"
#include "generator_processes.h"
#include "platform/instance/instance_marker.h"
#include "tests/support/child_processes.h"
#include "tests/support/temp_env.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_input.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/scenario/scenario_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using edtest::Line;

// The resident memory of a process in kB (0 when it cannot be read).
long ResidentKb(pid_t pid) {
    std::istringstream in(nvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

ScenarioCommand Repeat(int32_t count) {
    ScenarioCommand c = Line(S_REPEAT);
    c.Message.Parameters.Repeat.Count = count;
    return c;
}

class ToolProcessWm : public ::testing::Test {
protected:
    ToolProcessWm()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          children_(home_.home()) {}
    ~ToolProcessWm() override { nvtest::EndGenerators(); }

    void SetUp() override {
        display_ = std::make_unique<nvtest::XvfbOpenbox>("nv-openbox-process");
        if (!display_->SkipReason().empty()) GTEST_SKIP() << display_->SkipReason();
        port_ = nvtest::WriteGeneratorSettings();
    }

    // The generator, without a window of its own on the display (the tool's
    // keeps the keyboard), ready for a scenario.
    void StartGenerator() {
        {
            nvtest::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
            children_.Start(NV_EXE_NetvolleyV2Zentrel, {"-FROMAUTOMATION"});
        }
        nv::AutomationClient client;
        ASSERT_EQ(client.SetPort(port_), 0);
        ASSERT_TRUE(nvtest::WaitUntil(
            [&] {
                int32_t readiness = -1;
                return client.IsNVV2ReadyToExecuteScenario(readiness) == 0 && readiness == 0;
            },
            90s));
    }

    // A scenario of these sender lines whose results are saved every second.
    fs::path WriteScenario(const std::vector<ScenarioCommand>& sender) {
        ScenarioModel model;
        for (const ScenarioCommand& c : sender) edtest::Add(model.Sender, c);
        model.Sender.Results.AutoSave = 1;
        model.Sender.Results.AutoSaveOneFile = 1;
        model.Sender.Results.AutoSavePeriod = 1;
        model.Sender.Results.ResultsFile = results_.string();
        const fs::path file = home_.home() / "endless.scn";
        EXPECT_TRUE(WriteScenarioFile(file, model));
        return file;
    }
    std::string Results() const { return nvtest::ReadFileBytes(results_); }
    bool Stopped() const {
        return Results().find("-- The scenario for the Sender Part is stopped") != std::string::npos;
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv events_;
    std::unique_ptr<nvtest::XvfbOpenbox> display_;
    nvtest::ChildProcesses children_;
    int port_ = 0;
    fs::path results_ = home_.home() / "endless results.txt";
};

TEST_F(ToolProcessWm, AnEndlessRepeatLeavesTheWindowToThePersonAndF3StopsIt) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    StartGenerator();
    const ScenarioCommand comment = Line(S_COMMENT, kSenderPart, "turning");
    struct Case {
        const char* name;
        std::vector<ScenarioCommand> lines;
        bool stopWithF3;  // else the tool is closed in the middle of the run
    };
    const Case cases[] = {
        {"a REPEAT of 2147483647 around a comment, F3",
         {Repeat(2147483647), comment, Line(S_END_REPEAT)},
         true},
        {"REPEATs of 9999 in 9999 around a comment, F3",
         {Repeat(9999), Repeat(9999), comment, Line(S_END_REPEAT), Line(S_END_REPEAT)},
         true},
        {"a REPEAT of 2147483647 around a comment, the tool closed",
         {Repeat(2147483647), comment, Line(S_END_REPEAT)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(results_);
        const fs::path scenario = WriteScenario(c.lines);
        const pid_t tool = children_.Start(NV_EXE_Aut_NVV2, {"-START:\"" + scenario.string() + "\""});

        // The run goes on, and the window's own timer saves its results.
        ASSERT_TRUE(children_.WaitReady(
            tool, [&] { return Results().find("(Repeat - ") != std::string::npos; }, 60s))
            << "no periodic save while the run goes on";
        const long before = ResidentKb(tool);
        nvtest::WaitUntil([] { return false; }, 2s);
        const long after = ResidentKb(tool);
        std::cout << "[          ] resident: " << before << " kB, 2 s later " << after << " kB\n";
        // Hundreds of MB a second when the window cannot keep up with the run.
        EXPECT_LT(after - before, 150 * 1024) << before << " kB, then " << after << " kB 2 s later";
        ASSERT_FALSE(Stopped());

        if (c.stopWithF3) {
            ASSERT_TRUE(x.Activate(static_cast<unsigned long>(tool), 20000))
                << "the tool's window has no keyboard";
            const auto pressed = Clock::now();
            x.Key("F3");
            EXPECT_TRUE(nvtest::WaitUntil([&] { return Stopped(); }, 20s)) << "F3 did not stop the run";
            std::cout << "[          ] F3 to the saved end of the run: "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count()
                      << " ms\n";
            // Nothing runs any more.
            const std::string ended = Results();
            nvtest::WaitUntil([] { return false; }, 2s);
            EXPECT_EQ(Results().size(), ended.size());
        }
        // The window answers: the tool closes when asked.
        ASSERT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("Aut_NVV2", static_cast<uint32_t>(tool)),
                                            nv::InstanceMessage::Close));
        EXPECT_NE(children_.WaitEnd(tool, 30s), -1) << "the tool did not close";
        EXPECT_TRUE(Stopped()) << "the run's last save has its end";
    }
}

}  // namespace
