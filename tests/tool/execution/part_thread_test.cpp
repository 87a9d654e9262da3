#include "tool/execution/part_thread.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "common/automation/automation_client.h"
#include "tests/support/free_port.h"
#include "tool/scenario/run_state.h"
#include "tests/tool/scenario/scenario_test_support.h"

namespace {

using namespace std::chrono_literals;

// The part's windows as a record of what the thread did.
class RecordingViews : public nv::PartViews {
public:
    void SetCurrentLine(int index) override { current = index; }
    void SetFailedLine(int index) override { failed = index; }
    void AddResultLine(const nv::ResultLine& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    void SetWaitCountdown(bool inProgress, uint64_t, uint64_t remainingMs) override {
        if (inProgress) maxRemaining = std::max<uint64_t>(maxRemaining, remainingMs);
        waiting = inProgress;
    }
    void PostPartFinished() override { finished = true; }
    void PostPartBreak() override { broke = true; }
    void PostWaitStep() override { ++waitSteps; }
    void StopProgress() override {}
    bool StepPermit() override { return permit; }
    void ClearStepPermit() override { permit = false; }
    void SetPartFinished() override { partFinished = true; }

    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex);
        std::vector<std::string> t;
        for (const auto& l : lines) t.push_back(l.Text);
        return t;
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return lines.size();
    }

    std::mutex mutex;
    std::vector<nv::ResultLine> lines;
    std::atomic<int> current{-1}, failed{-1}, waitSteps{0};
    std::atomic<bool> waiting{false}, finished{false}, broke{false}, partFinished{false}, permit{false};
    std::atomic<uint64_t> maxRemaining{0};
};

using edtest::Line;
ScenarioCommand Repeat(int32_t code, int32_t count) {
    ScenarioCommand c = Line(code);
    c.Message.Parameters.Repeat.Count = count;
    return c;
}
ScenarioCommand Launch(int32_t code, const char* text) {
    ScenarioCommand c = Line(code);
    std::strncpy(c.Message.Parameters.LaunchApplication.CommandLine, text, 254);
    return c;
}
ScenarioCommand Wait(int32_t code, int32_t mode, int hour, int minute, int second) {
    ScenarioCommand c = Line(code);
    c.Message.Parameters.Wait.Mode = mode;
    c.Message.Parameters.Wait.Hour = hour;
    c.Message.Parameters.Wait.Minute = minute;
    c.Message.Parameters.Wait.Second = second;
    return c;
}

// One part run against a generator port where nobody listens.
struct PartRun {
    explicit PartRun(bool sender, std::vector<ScenarioCommand> lines, int32_t state = RUN_RUNNING)
        : runState(state), run(runState, closing), generator(client) {
        client.SetPort(nvtest::FreeLoopbackPort());
        run.PollMs = 20;
        context.SenderPart = sender;
        context.Lines = std::move(lines);
        context.Views = &views;
        context.Generator = &generator;
        context.Run = &run;
    }
    void Start(nv::PartMode mode) {
        thread = std::thread([this, mode] { nv::RunPartThread(context, mode); });
    }
    void Join() { thread.join(); }
    bool Eventually(const std::function<bool()>& what) {
        for (int i = 0; i < 1500; ++i) {
            if (what()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::atomic<int32_t> runState;
    std::atomic<uint8_t> closing{0};
    nv::RunControl run;
    nv::AutomationClient client;
    nv::ClientGeneratorCalls generator;
    RecordingViews views;
    nv::PartRunContext context;
    std::thread thread;
};

TEST(PartThread, RunsToolLinesWithRepeatsAndStopsAtStopScenario) {
    PartRun p(true, {Line(S_COMMENT), Repeat(S_REPEAT, 2), Launch(S_LAUNCH_APPLICATION, "true"), Line(S_END_REPEAT),
                     Line(S_END_REPEAT), Wait(S_WAIT, WAIT_DURATION, 0, 0, 0), Line(S_STOP_SCENARIO),
                     Launch(S_LAUNCH_APPLICATION, "false")});
    p.Start(nv::PartMode::Run);
    p.Join();
    const std::vector<std::string> want = {
        "-- Starting scenario execution",
        "(Repeat - 01/02) REPEAT: Instruction executed",
        "(Repeat - 01/02) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 01/02) END REPEAT: Instruction executed",
        "(Repeat - 02/02) LAUNCH EXTERNAL APPLICATION: Command successful",
        // The block's last pass ended and no other REPEAT is open: no prefix.
        "END REPEAT: Instruction executed",
        "END REPEAT: No \"Repeat x Time(s)\" line corresponding to this \"End Repeat\" ",
        // The WAIT's closing keep-alive finds no generator; the part goes on.
        "WAIT: RPC connection with NVV2 failed. Can't send command. Return code 1722",
        "STOP SCENARIO: Scenario stopped by user command line (state: finished)",
        "-- The scenario for the Sender Part is stopped",
    };
    EXPECT_EQ(p.views.Texts(), want);
    EXPECT_TRUE(p.views.lines[6].Warning);
    EXPECT_TRUE(p.views.lines[7].Error);
    EXPECT_TRUE(p.views.lines.back().Warning);
    EXPECT_TRUE(p.views.finished);
    EXPECT_FALSE(p.views.broke);
    EXPECT_TRUE(p.views.partFinished);
}

// A block of 3 passes inside one of 2: every line shows the pass of the
// innermost open block as it stands once the line ran. The inner block's
// last END REPEAT shows the outer block's pass it ran in; the outer block's
// last END REPEAT, with no REPEAT left open, shows none.
TEST(PartThread, NestedRepeatsPrefixTheirLinesWithTheInnermostOpenPass) {
    PartRun p(true, {Repeat(S_REPEAT, 2), Repeat(S_REPEAT, 3), Launch(S_LAUNCH_APPLICATION, "true"),
                     Line(S_END_REPEAT), Line(S_END_REPEAT)});
    p.Start(nv::PartMode::Run);
    p.Join();
    const std::vector<std::string> want = {
        "-- Starting scenario execution",
        "(Repeat - 01/02) REPEAT: Instruction executed",
        "(Repeat - 01/03) REPEAT: Instruction executed",
        "(Repeat - 01/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 01/03) END REPEAT: Instruction executed",
        "(Repeat - 02/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 02/03) END REPEAT: Instruction executed",
        "(Repeat - 03/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 01/02) END REPEAT: Instruction executed",  // inner block closed in the outer's first pass
        "(Repeat - 01/02) END REPEAT: Instruction executed",  // the outer's first pass ended
        "(Repeat - 01/03) REPEAT: Instruction executed",
        "(Repeat - 01/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 01/03) END REPEAT: Instruction executed",
        "(Repeat - 02/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 02/03) END REPEAT: Instruction executed",
        "(Repeat - 03/03) LAUNCH EXTERNAL APPLICATION: Command successful",
        "(Repeat - 02/02) END REPEAT: Instruction executed",  // inner block closed in the outer's second pass
        "END REPEAT: Instruction executed",                   // the outer's last pass: no block open
        "-- The scenario for the Sender Part is stopped",
    };
    EXPECT_EQ(p.views.Texts(), want);
}

TEST(PartThread, FailuresEndThePartWithABreak) {
    const struct {
        bool sender;
        ScenarioCommand line;
        const char* text;
    } cases[] = {
        {false, Line(R_START_RECEIVER),
         "START RECEIVER: RPC connection with NVV2 failed. Can't send command. Return code 1722"},
        {true, Launch(S_LAUNCH_APPLICATION, "sh -c \"exit 1\""),
         "LAUNCH EXTERNAL APPLICATION: The external application failed. Return code: 1"},
        {true, Launch(S_LAUNCH_APPLICATION, "no-such-program-nv-xyz"),
         "LAUNCH EXTERNAL APPLICATION: The external application doesn't start."},
    };
    for (const auto& c : cases) {
        PartRun p(c.sender, {c.line, Line(c.sender ? S_STOP_SCENARIO : R_STOP_SCENARIO)});
        p.Start(nv::PartMode::Run);
        p.Join();
        const auto texts = p.views.Texts();
        ASSERT_EQ(texts.size(), 3u) << c.text;
        EXPECT_EQ(texts[1], c.text);
        EXPECT_TRUE(p.views.lines[1].Error);
        EXPECT_EQ(p.views.failed, c.line.Message.Code == R_START_RECEIVER ? 0 : -1) << c.text;
        EXPECT_TRUE(p.views.broke) << c.text;
        EXPECT_FALSE(p.views.finished) << c.text;
    }
}

TEST(PartThread, StopInAWaitAbortsItAndPostsNothing) {
    PartRun p(false, {Wait(R_WAIT, WAIT_DURATION, 1, 0, 0), Line(R_STOP_SCENARIO)});
    p.Start(nv::PartMode::Run);
    ASSERT_TRUE(p.Eventually([&] { return p.views.waiting.load(); }));
    EXPECT_EQ(p.views.maxRemaining, 3600u * 1000);
    p.run.RequestStop();
    p.Join();
    const std::vector<std::string> want = {"-- Starting scenario execution", "WAIT: Wait aborted",
                                           "-- The scenario for the Receiver Part is stopped"};
    EXPECT_EQ(p.views.Texts(), want);
    EXPECT_FALSE(p.views.finished || p.views.broke);
    EXPECT_FALSE(p.views.waiting);
}

TEST(PartThread, PauseLengthensAWait) {
    PartRun p(true, {Wait(S_WAIT, WAIT_DURATION, 0, 0, 1)});
    const auto begin = std::chrono::steady_clock::now();
    p.Start(nv::PartMode::Run);
    ASSERT_TRUE(p.Eventually([&] { return p.views.waiting.load(); }));
    // Pause and Run wake the thread, as the run control does.
    p.runState = RUN_PAUSED;
    p.run.Wake();
    std::this_thread::sleep_for(1500ms);
    p.runState = RUN_RUNNING;
    p.run.Wake();
    p.Join();
    // One second waited plus the 1.5 s pause. The wait counts whole
    // milliseconds, and the thread sees the pause a moment after it is set,
    // which counts as waiting: allow for both, far from the 1 s of a wait the
    // pause did not lengthen.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 2450ms);
    EXPECT_EQ(p.views.Texts()[1].rfind("WAIT: ", 0), 0u);
}

// A pause that comes after the thread looked at the state and before it
// sleeps (here: from the clock it reads in between) still holds the wait at
// once: the whole second of the wait is left after Run.
TEST(PartThread, APauseJustBeforeTheWaitSleepsIsNotMissed) {
    PartRun p(true, {Wait(S_WAIT, WAIT_DURATION, 0, 0, 1)});
    std::atomic<bool> paused{false};
    p.run.SteadyMs = [&p, &paused] {
        if (p.views.waiting.load() && !paused.exchange(true)) {
            p.runState = RUN_PAUSED;
            p.run.Wake();
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    p.Start(nv::PartMode::Run);
    ASSERT_TRUE(p.Eventually([&] { return paused.load(); }));
    std::this_thread::sleep_for(1500ms);  // longer than the wait: a missed pause lets it end meanwhile
    const auto resumed = std::chrono::steady_clock::now();
    p.runState = RUN_RUNNING;
    p.run.Wake();
    p.Join();
    EXPECT_GE(std::chrono::steady_clock::now() - resumed, 900ms);
    EXPECT_EQ(p.views.Texts()[1].rfind("WAIT: ", 0), 0u);
}

TEST(PartThread, StepModePassesLeadingCommentsInOneStep) {
    PartRun p(true, {Line(S_COMMENT), Line(S_COMMENT), Wait(S_WAIT, WAIT_DURATION, 1, 0, 0), Line(S_COMMENT),
                     Launch(S_LAUNCH_APPLICATION, "true")},
              RUN_STEP_BY_STEP);
    p.Start(nv::PartMode::Step);
    ASSERT_TRUE(p.Eventually([&] { return p.views.waitSteps > 0; }));
    EXPECT_EQ(p.views.Count(), 0u);
    auto step = [&] {
        p.views.permit = true;
        p.run.Wake();
        EXPECT_TRUE(p.Eventually([&] { return !p.views.permit; }));
    };
    step();  // the comments
    ASSERT_TRUE(p.Eventually([&] { return p.views.current == 2; }));
    EXPECT_EQ(p.views.Count(), 0u);
    step();  // the WAIT is not executed in step mode; the comment after it is passed
    ASSERT_TRUE(p.Eventually([&] { return p.views.current == 4; }));
    ASSERT_EQ(p.views.Count(), 1u);
    EXPECT_EQ(p.views.Texts()[0], "WAIT: Instruction not executed for the step by step mode.");
    step();
    p.Join();
    EXPECT_EQ(p.views.Texts().back(), "LAUNCH EXTERNAL APPLICATION: Command successful");
    EXPECT_TRUE(p.views.finished);
}

TEST(PartThread, StopWhileWaitingForAStepEndsAtOnce) {
    PartRun p(true, {Launch(S_LAUNCH_APPLICATION, "true")}, RUN_STEP_BY_STEP);
    p.Start(nv::PartMode::Step);
    ASSERT_TRUE(p.Eventually([&] { return p.views.waitSteps > 0; }));
    p.run.RequestStop();
    p.Join();
    EXPECT_EQ(p.views.Count(), 0u);
    EXPECT_FALSE(p.views.partFinished || p.views.finished);
}

TEST(PartThread, EmptyAndCommentOnlyParts) {
    // A part without lines ends as every part does, with its stop line.
    PartRun empty(true, {});
    empty.Start(nv::PartMode::Run);
    empty.Join();
    const std::vector<std::string> wantEmpty = {"-- Starting scenario execution",
                                                "-- The scenario for the Sender Part is stopped"};
    EXPECT_EQ(empty.views.Texts(), wantEmpty);
    EXPECT_TRUE(empty.views.lines.back().Warning);
    EXPECT_TRUE(empty.views.finished);

    PartRun comments(false, {Line(R_COMMENT)});
    comments.Start(nv::PartMode::Run);
    comments.Join();
    const std::vector<std::string> want = {"-- Starting scenario execution",
                                           "-- The scenario for the Receiver Part is stopped"};
    EXPECT_EQ(comments.views.Texts(), want);
}

// A time zone for one test, read by the C library's local-time functions.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Clocks that run as fast as the part waits: each sleep of the wait moves
// them on by what it asked for, so hours pass at once. Wall time starts at
// start (seconds, UTC).
struct FastClocks {
    explicit FastClocks(PartRun& p, std::time_t start) : wallStart(start) {
        p.run.SteadyMs = [this] { return steady.load(); };
        p.run.WallNow = [this] { return wallStart + static_cast<std::time_t>(steady.load() / 1000); };
        p.run.WallMs = [this] { return wallStart * 1000 + steady.load(); };
    }
    // Moves on while the part waits, until it has finished.
    void Drive(PartRun& p) {
        while (!p.views.partFinished.load() && !p.views.broke.load()) {
            if (p.views.waiting.load()) {
                steady += 250;
                p.run.Wake();  // the sleep ends, the wait reads the clock again
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    const std::time_t wallStart;
    std::atomic<int64_t> steady{0};
};

// TZ=Europe/Paris, local times, on 10/31/2027 (summer time ends at 03:00:
// 02:00-02:59 comes twice, 00:00-00:59 and 01:00-01:59 UTC). A WAIT until
// 02:59:30 begun in the first pass ends there; a WAIT until 02:01:00 begun
// then has passed the first 02:01 but not the second: it waits for it.
TEST(PartThread, AWaitInTheRepeatedHourWaitsForItsSecondPass) {
    ScopedZone paris("Europe/Paris");
    auto at = [](int32_t mode, int h, int m, int s) {
        ScenarioCommand c = Wait(S_WAIT, mode, h, m, s);
        c.Message.Parameters.Wait.Year = 2027;
        c.Message.Parameters.Wait.Month = 10;
        c.Message.Parameters.Wait.Day = 31;
        return c;
    };
    for (const int32_t mode : {WAIT_DATE_TIME, WAIT_TIME_OF_DAY}) {
        SCOPED_TRACE(mode);
        PartRun p(true, {at(mode, 2, 59, 30), at(mode, 2, 1, 0), Line(S_STOP_SCENARIO)});
        p.run.UseLocalTime = true;
        // 02:58:00 in the first pass, 00:58:00 UTC.
        std::tm utc{};
        utc.tm_year = 2027 - 1900, utc.tm_mon = 9, utc.tm_mday = 31, utc.tm_hour = 0, utc.tm_min = 58;
        FastClocks clocks(p, timegm(&utc));
        p.Start(nv::PartMode::Run);
        clocks.Drive(p);
        p.Join();
        const std::vector<std::string> texts = p.views.Texts();
        ASSERT_EQ(texts.size(), 5u);
        // Each WAIT waited (its closing keep-alive finds no generator).
        for (int i : {1, 2})
            EXPECT_EQ(texts[i].rfind("WAIT: RPC connection with NVV2 failed", 0), 0u) << texts[i];
        // The first WAIT ended just after 02:59:30 of the first pass (00:59:30
        // UTC), the second just after 02:01:00 of the second pass (01:01:00
        // UTC); the clocks step a quarter of a second at a time, so "just" is
        // a few seconds.
        const int64_t first = p.views.lines[1].TimeMs / 1000 - clocks.wallStart;
        const int64_t second = p.views.lines[2].TimeMs / 1000 - clocks.wallStart;
        EXPECT_TRUE(first >= 91 && first < 100) << first;
        EXPECT_TRUE(second >= 181 && second < 190) << second;
    }
}

}  // namespace
