// The generator's control procedures and command execution over the real
// wire, with the pages stood in by a host that records what it is asked.
#include "generator/automation/generator_dispatch.h"

#include <gtest/gtest.h>

#include <mutex>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/automation/automation_client.h"
#include "common/automation/automation_result.h"
#include "generator/automation/automation_server.h"
#include "generator/config/context_record.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"

using namespace nv;
using namespace std::chrono_literals;

namespace {

// The pages as a host: the states a command reads, and what it was asked.
struct PagesHost : AutomationHost {
    // Every host action, in call order, as text that the tests look up with Has.
    std::vector<std::string> calls;
    // Per-connection answers for IsSenderCnxReady, StartSenderCnx and SenderAddressInvalid,
    // indexed from 0.
    bool ready[16] = {};
    int32_t startResult[16] = {};
    bool addressInvalid[16] = {};
    // State read by the receiver and export procedures; each Stop method clears the flag it ends.
    bool receiving = false;
    bool senderExportOpen = false;
    bool receiverExportRunning = false;
    int32_t exportStart = RES_OK;
    bool scenario = false;

    // Commands run on the server's threads while a test polls Has().
    static inline std::mutex callsLock;
    void Note(std::string s) {
        std::lock_guard<std::mutex> g(callsLock);
        calls.push_back(std::move(s));
    }
    // Turning the menus off marks the host as in scenario mode, so scenario reading false
    // afterwards means the menus came back.
    void ShowScenarioMode(bool enable) override { scenario = !enable; Note(enable ? "menus on" : "menus off"); }
    void EnterScenarioMode() override { Note("enter"); }
    void LeaveScenarioMode(int stopped) override { Note("leave " + std::to_string(stopped)); }
    // Reads the global runtime statistics, not the host. A connection counts while Running or
    // State is set, so one whose stop the delayed thread has not yet reported still counts as
    // started.
    bool IsAnySenderCnxStarted() override {
        for (auto& c : g_RuntimeStatistics.Cnx)
            if (c.Running.load() || c.State.load()) return true;
        return false;
    }
    void SenderUnitaryMode() override { Note("unitary"); }
    bool SenderAddressInvalid(int i) override { return addressInvalid[i]; }
    bool IsSenderCnxReady(int i) override { return ready[i]; }
    // Only a result of RES_OK marks the connection running; any other value is returned as the
    // start's outcome.
    int32_t StartSenderCnx(int i) override {
        Note("start " + std::to_string(i + 1));
        if (startResult[i] == RES_OK) g_RuntimeStatistics.Cnx[i].Running.store(1);
        return startResult[i];
    }
    // The engine reports the stop a little later, from another thread.
    void StopSenderCnx(int i) override {
        // Running drops at once, but State stays 1 until the thread clears it stopDelay later. A
        // stop that waits for idle must therefore wait out the delay.
        Note("stop " + std::to_string(i + 1));
        g_RuntimeStatistics.Cnx[i].State.store(1);
        g_RuntimeStatistics.Cnx[i].Running.store(0);
        stoppers.emplace_back([i, delay = stopDelay] {
            std::this_thread::sleep_for(delay);
            g_RuntimeStatistics.Cnx[i].State.store(0);
        });
    }
    // Clears Running only; State is left as it was.
    void StopAllSenderCnx() override {
        Note("stop all");
        for (auto& c : g_RuntimeStatistics.Cnx) c.Running.store(0);
    }
    void SetCnxDuration(int i, int32_t s) override { Note("duration " + std::to_string(i + 1) + " " + std::to_string(s)); }
    void FillSenderPage() override { Note("fill sender"); }
    bool SenderExportOpen() override { return senderExportOpen; }
    int32_t StartSenderExport() override { return exportStart; }
    void StopSenderExport() override { senderExportOpen = false; Note("stop sender export"); }
    bool Receiving() override { return receiving; }
    void StartReceiving() override { Note("start receiving"); }
    void StopReceiving() override { Note("stop receiving"); receiving = false; }
    bool ReceiverExportRunning() override { return receiverExportRunning; }
    void StopReceiverExport() override { receiverExportRunning = false; Note("stop receiver export"); }
    // The part's load error text is set only when the path is not a regular file; the dispatcher
    // is expected to pass it on and clear it.
    void LoadContext(bool sender, bool, const std::string& path) override {
        if (!std::filesystem::is_regular_file(path))
            std::strcpy(sender ? TheAppData()->m_szSenderLoadError : TheAppData()->m_szReceiverLoadError,
                        "Error: cannot read the context");
    }
    bool Has(const std::string& s) const {
        std::lock_guard<std::mutex> g(callsLock);
        return std::find(calls.begin(), calls.end(), s) != calls.end();
    }

    // A jthread joins when destroyed, so clearing this vector waits for every pending State reset.
    std::vector<std::jthread> stoppers;
    // 300 ms by default, long enough for a waiting stop to be seen; the concurrent test shortens
    // it to 20 ms.
    std::chrono::milliseconds stopDelay{300};
};

// Resets every sender and receiver runtime entry, so no connection looks started or active because
// of an earlier test or case.
void ClearRuntime() {
    for (auto& c : g_RuntimeStatistics.Cnx) ClearCnxRuntime(c);
    for (auto& r : g_RuntimeStatistics.RxCnx) ClearRxCnxRuntime(r, false);
}

// A zeroed command. SET AND START gets a DSCP and delay of -1, and the SET AND START cases show
// that a DSCP of -1 does not refuse a start.
CommandMessage Line(int32_t code) {
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = code;
    if (code == S_SET_AND_START_CNX) {
        m.Parameters.StartCnx.InterPacketDelay = -1;
        m.Parameters.StartCnx.Dscp = -1;
    }
    return m;
}

// Members are built in order: app, host, the dispatcher on the host, the server on the dispatcher,
// then the client. Destruction runs in reverse, so the server goes before what it calls into.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        g_GeneratorDebugLevel.store(0);
        ClearRuntime();
        std::memset(&g_Context, 0, sizeof g_Context);
        for (auto& row : g_Context.ReceiverCnx) row.WorkingMode = 0;
        // Sizes the send loops take, in both modes, and a port the row's
        // field takes (a start refuses port 0 unless the row says it is
        // invalid).
        for (auto& row : g_Context.SenderCnx) {
            row.Generator.SizeFixed = 1460;
            row.Port = 2009;
        }
        g_Context.AutoDataSize = 1460;
        g_FileReceiverState.store(FR_IDLE);
        // Start-up counts as finished, so procedures that wait for it answer at once; tests that
        // need the wait clear the flag themselves.
        app.m_bStartupFinished.store(1);
        // A short poll period keeps the tests' waits quick.
        dispatch.SetPollPeriodMs(20);
        // The host's rows never send: SET AND START's wait for first packets
        // ends at its bound.
        dispatch.SetFirstPacketWaitMs(200);
        ASSERT_EQ(server.Start(0), "");
        ASSERT_EQ(client.SetPort(server.Port()), 0);
    }
    void TearDown() override {
        // The dispatcher shuts down before the server stops listening. Stoppers are joined before
        // the runtime is cleared, so no delayed State reset lands in the next test.
        dispatch.Shutdown();
        server.StopListening();
        server.Stop();
        host.stoppers.clear();
        ClearRuntime();
    }
    // Runs a line of the part; returns the result value, Status and Message.
    struct Answer {
        int32_t value;
        std::string status, message;
    };
    // Status and Message are bounded by strnlen at 3 and 512 bytes, so an unterminated field still
    // yields a string. The value starts at -1, so an answer that never sets it shows up.
    Answer Run(const CommandMessage& m, bool sender) {
        CommandResult r;
        int32_t v = -1;
        EXPECT_EQ(sender ? client.ExecuteSenderCommand(m, r, v) : client.ExecuteReceiverCommand(m, r, v), 0);
        return {v, std::string(r.Status, strnlen(r.Status, 3)), std::string(r.Message, strnlen(r.Message, 512))};
    }

    CNetvolleyAppData app;
    PagesHost host;
    GeneratorDispatch dispatch{host};
    AutomationServer server{dispatch};
    AutomationClient client;
};

}  // namespace

TEST_F(Dispatch, ReadinessInItsOrder) {
    int32_t v = -1;
    // 0x20700000 is the version the client must read back, and PoolServer must answer 1.
    ASSERT_EQ(client.VersionOfNVV2(v), 0);
    EXPECT_EQ(v, 0x20700000);
    ASSERT_EQ(client.PoolServer(v), 0);
    EXPECT_EQ(v, 1);

    // With start-up unfinished, the answer is 3 even while a listener runs, and the listener's
    // stop flag stays clear.
    app.m_bStartupFinished.store(0);
    g_FileReceiverState.store(FR_LISTENING);
    ASSERT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(g_bStopFileReceiver.load(), 0);  // listener untouched before start-up ends

    app.m_bStartupFinished.store(1);
    // Start-up is done, but receiver entry 7 is active, which answers 4.
    g_RuntimeStatistics.RxCnx[7].Active.store(1);
    ASSERT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    EXPECT_EQ(v, 4);
    g_RuntimeStatistics.RxCnx[7].Active.store(0);

    // A file receiver that is serving answers 5.
    g_FileReceiverState.store(FR_SERVING);
    ASSERT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    EXPECT_EQ(v, 5);

    // A listener that only listens is ended.
    g_bStopFileReceiver.store(0);
    g_FileReceiverState.store(FR_LISTENING);
    // Stands in for a listener: it watches the stop flag for up to 500 × 10 ms = 5 s, then goes
    // idle. The readiness call must raise the flag and wait for idle before it answers 0.
    std::jthread listener([] {
        for (int k = 0; k < 500 && !g_bStopFileReceiver.load(); ++k) std::this_thread::sleep_for(10ms);
        g_FileReceiverState.store(FR_IDLE);
    });
    ASSERT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
    // Lowered again so later tests find the flag clear.
    g_bStopFileReceiver.store(0);
}

TEST_F(Dispatch, ScenarioModeWaitsForStartupAndRegistersThePid) {
    app.m_bStartupFinished.store(0);
    std::atomic<bool> finished{false};
    // Start-up finishes 300 ms into the call. finished reading true afterwards shows
    // PrepareNVV2ForExecution waited for it instead of answering at once.
    std::jthread startup([&] {
        std::this_thread::sleep_for(300ms);
        finished.store(true);
        app.m_bStartupFinished.store(1);
    });
    int32_t v = -1;
    ASSERT_EQ(client.PrepareNVV2ForExecution(1, 0, v), 0);
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(v, 0);
    EXPECT_EQ(app.m_bScenarioMode.load(), 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"menus off", "enter"}));

    // Leaving records "leave 1" and turns the menus back on.
    ASSERT_EQ(client.PrepareNVV2ForExecution(0, 1, v), 0);
    EXPECT_EQ(app.m_bScenarioMode.load(), 0);
    EXPECT_TRUE(host.Has("leave 1"));
    EXPECT_FALSE(host.scenario);

    std::intptr_t w = 0;
    // Registering with 1 stores the handle and answers the process id; with 2 the handle is
    // cleared to 0.
    ASSERT_EQ(client.RegisterAutomationWindow(4242, 1, w), 0);
    EXPECT_EQ(w, ::getpid());
    EXPECT_EQ(app.m_hAutomationWnd.load(), 4242u);
    ASSERT_EQ(client.RegisterAutomationWindow(4242, 2, w), 0);
    EXPECT_EQ(app.m_hAutomationWnd.load(), 0u);
}

TEST_F(Dispatch, StopLinesAndTheirTexts) {
    // Idle part.
    Answer a = Run(Line(S_STOP_ALL_CNX), true);
    EXPECT_EQ(a.value, RES_CNX_ALREADY_STOPPED);
    EXPECT_EQ(a.status, "1");
    EXPECT_EQ(a.message, "Warning: Connections are already stopped");
    EXPECT_TRUE(host.Has("fill sender"));

    CommandMessage stop = Line(S_STOP_CNX);
    stop.Parameters.StopCnx.ConnectionFlags[2] = 1;
    a = Run(stop, true);
    // Connection numbers are 1-based with two digits, so index 2 prints #03. One connection reads
    // "is"; two read "are".
    EXPECT_EQ(a.message, "Warning: Connection(s) #03 is already stopped");
    stop.Parameters.StopCnx.ConnectionFlags[4] = 1;
    a = Run(stop, true);
    EXPECT_EQ(a.message, "Warning: Connection(s) #03 #05 are already stopped");

    // A running connection: the line returns once the engine reports idle,
    // and the keep-alive answers meanwhile.
    g_RuntimeStatistics.Cnx[2].Running.store(1);
    std::atomic<bool> done{false};
    std::jthread part([&] {
        AutomationClient other;
        other.SetPort(server.Port());
        CommandMessage one = Line(S_STOP_CNX);
        one.Parameters.StopCnx.ConnectionFlags[2] = 1;
        CommandResult r;
        int32_t v = -1;
        other.ExecuteSenderCommand(one, r, v);
        done.store(true);
    });
    int32_t pooled = 0;
    // Waits up to 200 × 5 ms = 1 s for the host to see the stop. The keep-alive then answers 1
    // while that stop still waits on the 300 ms State reset.
    for (int k = 0; k < 200 && !host.Has("stop 3"); ++k) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(client.PoolServer(pooled), 0);
    EXPECT_EQ(pooled, 1);
    part.join();
    EXPECT_TRUE(done.load());
    // State 0 after the join shows the stop returned only after the delayed report.
    EXPECT_EQ(g_RuntimeStatistics.Cnx[2].State.load(), 0);

    // STOP RECEIVER when not receiving is carried out all the same.
    a = Run(Line(R_STOP_RECEIVER), false);
    EXPECT_EQ(a.message, "Warning: The receiver is already stopped.");
    EXPECT_TRUE(host.Has("stop receiving"));
}

// Read from the cases, severity runs from no resource, through invalid address, cannot start, held
// volume and already active, down to RES_OK.
TEST_F(Dispatch, SetAndStartAnswersTheMostSevereOutcome) {
    struct Case {
        const char* name;
        std::vector<int> selected;  // 0-based
        std::vector<int> running;
        std::vector<int> ready;
        std::vector<int> invalid;
        std::vector<int> noResource;
        int16_t dscp;
        int32_t value;
        std::string message;
        int32_t volumeGB = 0;
    } cases[] = {
        {"idle one starts beside an unselected running one", {0}, {5}, {0}, {}, {}, -1, RES_OK, ""},
        {"all selected run already", {0, 1}, {0, 1}, {}, {}, {}, -1, RES_CNX_ALREADY_ACTIVE,
         "Warning on the connection(s) #01 #02: (connection(s) already active)."},
        {"a failure is not hidden by a later start", {0, 1}, {}, {1}, {}, {}, -1, RES_CNX_CANNOT_START,
         "Warning: Connection #01: can't be started."},
        {"invalid address over cannot start", {0, 1, 2}, {}, {2}, {1}, {}, -1, RES_SENDER_INVALID_ADDRESS,
         "Warning: Connection(s) #02: invalid IP Address"},
        {"no resource over everything", {0, 1, 2}, {3}, {0, 2}, {1}, {2}, -1, RES_CNX_NO_RESOURCE,
         "Error: Connection #03: no resource available to start the connection."},
        {"a DSCP outside 0..63 does not start", {0}, {}, {0}, {}, {}, 64, RES_CNX_CANNOT_START,
         "Warning: Connection #01: can't be started. #01: The DSCP is out of range (0 to 63)."},
        {"a held volume over an active one", {0, 5}, {5}, {0}, {}, {}, -1, RES_VOLUME_HELD,
         "Warning: Connection(s) #01: volume held to 99,999,999 packets, the largest count a connection sends.",
         9999},
        {"cannot start over a held volume", {0, 1}, {}, {1}, {}, {}, -1, RES_CNX_CANNOT_START,
         "Warning: Connection #01: can't be started.", 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRuntime();
        // A fresh host for each case; assigning it destroys the old stoppers, which joins their
        // threads.
        host = PagesHost{};
        for (int i : c.running) g_RuntimeStatistics.Cnx[i].Running.store(1);
        for (int i : c.ready) host.ready[i] = true;
        for (int i : c.invalid) host.addressInvalid[i] = true;
        for (int i : c.noResource) host.startResult[i] = RES_CNX_NO_RESOURCE;
        // DSCP 9 on row 0 lets the out-of-range case check that the row keeps its own DSCP.
        g_Context.SenderCnx[0].Generator.Dscp = 9;
        CommandMessage m = Line(S_SET_AND_START_CNX);
        for (int i : c.selected) m.Parameters.StartCnx.ConnectionFlags[i] = 1;
        m.Parameters.StartCnx.Dscp = c.dscp;
        // 9999 GB is more than a row sends, so the volume is held.
        if (c.volumeGB > 0) {
            m.Parameters.StartCnx.Volume = c.volumeGB;
            std::strcpy(m.Parameters.StartCnx.VolumeUnit, "GB");
        }
        const Answer a = Run(m, true);
        EXPECT_EQ(a.value, c.value);
        EXPECT_EQ(a.message, c.message);
        if (c.dscp != -1) {
            EXPECT_EQ(g_Context.SenderCnx[0].Generator.Dscp, 9);
        }
        // The page goes to the Unitary Mode only when nothing was started.
        EXPECT_EQ(host.Has("unitary"), c.running.empty());
    }
}

TEST_F(Dispatch, ExportReceiverAndContextLines) {
    // A folder under the temp directory named after this process, removed at the end.
    const auto dir = std::filesystem::temp_directory_path() / ("nv_dispatch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // REGISTER STATISTICS to a folder: the file error, and the running export stopped.
    host.senderExportOpen = true;
    CommandMessage reg = Line(S_REGISTER_STATISTICS);
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, dir.c_str());
    reg.Parameters.RegisterStatistics.MaxFileSize = 10;
    Answer a = Run(reg, true);
    EXPECT_EQ(a.message,
              "Error: can't create/open the Sender statistics file. " + dir.string() + ": It is a folder, not a plain file");
    EXPECT_TRUE(host.Has("stop sender export"));
    EXPECT_EQ(g_SenderExport.MaxSizeMB, 0);
    const std::string file = (dir / "sender.csv").string();
    // A plain file path is created, with the 10 MB limit and the export armed.
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, file.c_str());
    EXPECT_EQ(Run(reg, true).value, RES_OK);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(g_SenderExport.MaxSizeMB, 10);
    EXPECT_EQ(g_SenderExport.Armed, 1);

    // ENABLE twice after a failed start.
    host.exportStart = RES_SENDER_STATS_FILE_ERROR;
    // The first ENABLE returns the host's start failure as its value; the second is still answered
    // as already activated.
    EXPECT_EQ(Run(Line(S_ENABLE_EXPORT), true).value, RES_SENDER_STATS_FILE_ERROR);
    a = Run(Line(S_ENABLE_EXPORT), true);
    EXPECT_EQ(a.message, "Warning: The statistics export is already activated.");

    // START RECEIVER: no row starts, then every row Disable.
    a = Run(Line(R_START_RECEIVER), false);
    EXPECT_EQ(a.message, "Error: no connection can be launched.");
    for (auto& row : g_Context.ReceiverCnx) row.WorkingMode = 5;
    EXPECT_EQ(Run(Line(R_START_RECEIVER), false).status, "0");

    // Receiving refuses the receiver's row lines before any change.
    host.receiving = true;
    CommandMessage set = Line(R_SET_CNX);
    set.Parameters.SetCnx.ConnectionFlags[0] = 1;
    set.Parameters.SetCnx.Port = 9000;
    a = Run(set, false);
    EXPECT_EQ(a.message, "Error: Can't execute this command. The Receiver part is still running");
    EXPECT_EQ(g_Context.ReceiverCnx[0].Port, 0);
    host.receiving = false;
    EXPECT_EQ(Run(set, false).value, RES_OK);
    EXPECT_EQ(g_Context.ReceiverCnx[0].Port, 9000);

    // Crossed codes (of the other part, or run by the tool itself) do nothing;
    // a code no command has is an error (see the end-to-end test).
    for (int32_t code : {int32_t{R_STOP_RECEIVER}, int32_t{S_REPEAT}})
        EXPECT_EQ(Run(Line(code), true).status, "0");
    EXPECT_EQ(Run(Line(77), true).status, "2");
    EXPECT_EQ(Run(Line(S_STOP_ALL_CNX), false).status, "0");

    // LOAD CONTEXT of a missing file answers the part's load text, once.
    CommandMessage load = Line(R_LOAD_CONTEXT);
    std::strcpy(load.Parameters.LoadContext.Path, (dir / "missing.nvc").c_str());
    a = Run(load, false);
    EXPECT_EQ(a.value, RES_RECEIVER_CONTEXT_ERROR);
    EXPECT_EQ(a.message, "Error: cannot read the context");
    EXPECT_EQ(app.m_szReceiverLoadError[0], '\0');

    // Columns and delays.
    CommandMessage cols = Line(S_SELECT_COLUMNS);
    // 40 is outside the columns and becomes -1; the other entries are kept.
    const int32_t given[7] = {0, 1, 2, 40, -1, 3, 4};
    std::memcpy(cols.Parameters.SelectColumns.Columns, given, sizeof given);
    Run(cols, true);
    EXPECT_EQ(g_Context.SenderColumns[3], -1);
    EXPECT_EQ(g_Context.SenderColumns[6], 4);
    CommandMessage delays = Line(S_SET_SPECIFIC_PARAMETERS);
    // A refresh of 90 is held to 60, and a sampling period of 0 leaves the context's 3 in place.
    delays.Parameters.SetDelay = {90, 0};
    g_Context.SamplingPeriod = 3;
    Run(delays, true);
    EXPECT_EQ(g_Context.RefreshTime, 60u);
    EXPECT_EQ(g_Context.SamplingPeriod, 3u);
    std::filesystem::remove_all(dir);
}

// The tool runs both parts at once beside its keep-alive: each line is
// carried out whole, one at a time, and every answer is the one it would
// get alone.
TEST_F(Dispatch, SenderAndReceiverStreamsBesideTheKeepAlive) {
    // Stops report idle after 20 ms, every sender row is ready and every receiver row is mode 5,
    // so every line can succeed.
    host.stopDelay = 20ms;
    for (bool& r : host.ready) r = true;
    for (auto& row : g_Context.ReceiverCnx) row.WorkingMode = 5;
    constexpr int kRounds = 12;
    std::atomic<bool> partsDone{false};
    std::atomic<int> keepAlives{0}, wrongKeepAlives{0};
    // Each status vector is written only by its own thread and read after the joins, so neither
    // needs a lock.
    std::vector<std::string> senderStatus, receiverStatus;

    // Returns the Status text, or "rpc" and the code when the call itself fails, so a transport
    // error shows up in the comparisons.
    auto run = [](AutomationClient& c, const CommandMessage& m, bool sender) {
        CommandResult r;
        int32_t v = -1;
        const int32_t rpc = sender ? c.ExecuteSenderCommand(m, r, v) : c.ExecuteReceiverCommand(m, r, v);
        return rpc == 0 ? std::string(r.Status, strnlen(r.Status, 3)) : "rpc " + std::to_string(rpc);
    };
    std::thread senderPart([&] {
        AutomationClient c;
        c.SetPort(server.Port());
        for (int k = 0; k < kRounds; ++k) {
            // 12 rounds use connections 0 to 11, each started and stopped once.
            const int cnx = k % 16;
            CommandMessage start = Line(S_SET_AND_START_CNX);
            start.Parameters.StartCnx.ConnectionFlags[cnx] = 1;
            start.Parameters.StartCnx.Port = 2000 + k;
            senderStatus.push_back(run(c, start, true));
            CommandMessage stop = Line(S_STOP_CNX);
            stop.Parameters.StopCnx.ConnectionFlags[cnx] = 1;
            senderStatus.push_back(run(c, stop, true));
            CommandMessage delays = Line(S_SET_SPECIFIC_PARAMETERS);
            // Sender delays set refresh k + 1 with sampling 0; receiver delays do the reverse.
            // Because 0 leaves a value as it is, the last round leaves refresh 12 and sampling 12,
            // as checked at the end.
            delays.Parameters.SetDelay = {k + 1, 0};
            senderStatus.push_back(run(c, delays, true));
        }
    });
    std::thread receiverPart([&] {
        AutomationClient c;
        c.SetPort(server.Port());
        for (int k = 0; k < kRounds; ++k) {
            CommandMessage set = Line(R_SET_CNX);
            set.Parameters.SetCnx.ConnectionFlags[k % 16] = 1;
            set.Parameters.SetCnx.Port = 3000 + k;
            // -1 is not a working mode, so the rows keep mode 5 and START RECEIVER keeps finding
            // rows to launch.
            set.Parameters.SetCnx.WorkingMode = -1;
            set.Parameters.SetCnx.InterPacketDelay = -1;
            receiverStatus.push_back(run(c, set, false));
            receiverStatus.push_back(run(c, Line(R_START_RECEIVER), false));
            // The host's StartReceiving does not set receiving, so each STOP RECEIVER finds the
            // receiver stopped and warns with status "1".
            receiverStatus.push_back(run(c, Line(R_STOP_RECEIVER), false));
            CommandMessage delays = Line(R_SET_SPECIFIC_PARAMETERS);
            delays.Parameters.SetDelay = {0, k + 1};
            receiverStatus.push_back(run(c, delays, false));
        }
    });
    std::thread keepAlive([&] {
        AutomationClient c;
        c.SetPort(server.Port());
        while (!partsDone.load()) {
            int32_t v = 0;
            // A failed call or any answer other than 1 counts as wrong.
            if (c.PoolServer(v) == 0 && v == 1)
                keepAlives.fetch_add(1);
            else
                wrongKeepAlives.fetch_add(1);
            std::this_thread::sleep_for(5ms);
        }
    });
    senderPart.join();
    receiverPart.join();
    partsDone.store(true);
    keepAlive.join();

    ASSERT_EQ(senderStatus.size(), 3u * kRounds);
    for (std::size_t k = 0; k < senderStatus.size(); ++k) EXPECT_EQ(senderStatus[k], "0") << k;
    ASSERT_EQ(receiverStatus.size(), 4u * kRounds);
    for (std::size_t k = 0; k < receiverStatus.size(); ++k)
        EXPECT_EQ(receiverStatus[k], k % 4 == 2 ? "1" : "0") << k;  // STOP RECEIVER while not receiving
    EXPECT_GT(keepAlives.load(), 0);
    EXPECT_EQ(wrongKeepAlives.load(), 0);
    for (int k = 0; k < kRounds; ++k) {
        // Each connection's ports come from its own round, and every started connection has been
        // stopped.
        EXPECT_EQ(g_Context.SenderCnx[k % 16].Port, 2000 + k);
        EXPECT_EQ(g_Context.ReceiverCnx[k % 16].Port, 3000 + k);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[k % 16].Running.load(), 0);
    }
    EXPECT_EQ(g_Context.RefreshTime, static_cast<uint32_t>(kRounds));
    EXPECT_EQ(g_Context.SamplingPeriod, static_cast<uint32_t>(kRounds));
}
