// The sender statistics page: starts and stops through its buttons against
// the real engine on 127.0.0.1 (this test's sockets as the far end), the
// automatic starter with an injected random source, the run-duration timer
// on an injected clock, the export group with real files, and the page's
// looks read back from grab().
#include "generator/pages/sender/sender_statistics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/syscolor.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/sender/sender_stats_events.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "tests/generator/controls/pixels.h"
#include "tests/support/exact_law.h"
#include "tests/support/free_port.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/support/trace_capture.h"
#include "tests/support/udp_sink.h"

namespace {

using nvtest::AnyPixel;

constexpr auto kRelaxed = std::memory_order_relaxed;

// Keeps what the statistics page does through its parameters link, one slot per row for the 16
// rows, so tests can read it back afterwards.
class RecordingParams : public SenderParametersLink {
public:
    void MarkNoSuggestion(int row, bool mark) override { marked[row] = mark; }
    void RefreshCnxInterface(int) override {}
    void ValidateRow(int row, bool) override { ++validated[row]; }
    void EnableRow(int row, bool enable) override { rowEnabled[row] = enable; }
    void SetDragCopyAllowed(bool allowed) override { dragCopy = allowed; }
    void EnableModeRadios(bool enable) override { radios = enable; }
    void EnableAutomaticParameters(bool enable) override { autoParams = enable; }
    void ApplyMode(bool unitary) override { appliedMode.push_back(unitary); }
    // Answers from the per-row atomic flags, which start true and are changed by tests, as row 2
    // is in the automatic starter test.
    bool IsRowOn(int row) const override { return on[row].load(); }
    // Row indexes are zero-based, so row 0 reads "Row 1". The tooltip test looks for that text.
    std::string RowDescription(int row) const override { return "Row " + std::to_string(row + 1); }
    void SetWaitCursor(bool) override {}

    bool marked[16] = {};
    int validated[16] = {};
    bool rowEnabled[16] = {};
    // These flags start true, so a false value means the page actually called with false.
    bool dragCopy = true;
    bool radios = true;
    bool autoParams = true;
    std::vector<bool> appliedMode;
    std::atomic<bool> on[16];
    RecordingParams() {
        for (auto& o : on) o = true;
    }
};

// Keeps the last state of the statistics group and every busy call in the order it arrived.
class RecordingHost : public SenderStatsHost {
public:
    void EnableSenderStatsGroup(bool enable) override { groupEnabled = enable; }
    bool IsSenderStatsGroupEnabled() const override { return groupEnabled; }
    void SetStartBusy(bool busy) override { busyCalls.push_back(busy); }
    void UpdateScenarioRow(int) override {}
    bool groupEnabled = false;
    std::vector<bool> busyCalls;
};

// Readiness answers with no receiver page and no invalid sender address, so a row is ready or not
// from its own sender fields alone.
class NoPages : public ReadinessPages {
public:
    bool IsSenderAddressInvalid(int) const override { return false; }
    bool IsReceiverPagePresent() const override { return false; }
    bool ReceiverAddressEditHasText(int) const override { return false; }
    bool IsReceiverAddressInvalid(int) const override { return false; }
    int ReceiverProtocolChoice(int) const override { return 1; }
    int ReceiverWorkingModeChoice(int) const override { return 0; }
    bool IsReceiverPageReceiving() const override { return false; }
    void SetSenderStatusText(int, const std::string&) override {}
};

// A random source whose draws are given by the test.
class FixedRandom : public nv::RandomSource {
public:
    explicit FixedRandom(int value) : value_(value) {}
    int Rand() override { return value_; }
    uint32_t Rand32() override { return 0; }

private:
    int value_;
};

// Times out on the monotonic clock, 15 s by default, and returns false on timeout. Each round
// processes events for up to 20 ms and then waits 10 ms, so the page's queued updates can arrive.
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 15'000) {
    const uint64_t start = nv::SystemMonotonicMs();
    while (!pred()) {
        if (nv::SystemMonotonicMs() - start > static_cast<uint64_t>(timeoutMs)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

class SenderStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        nv::GuiInvoker::Install();
        nv::controls::SetStartupFinished(true);
        nv::SetMessageSink(&messages_);
        SetContextDefaults();
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        SetReadinessPages(&pages_);
        // The page is built only after the message sink, the context defaults, the runtime
        // statistics and the readiness pages are set. TearDown destroys it before unhooking the
        // readiness pages and the message sink.
        page_ = std::make_unique<CSenderStatistics>();
        page_->SetParametersLink(&params_);
        page_->SetHost(&host_);
        page_->ResetForNewContext();
        page_->show();
    }
    void TearDown() override {
        page_.reset();
        SetReadinessPages(nullptr);
        nv::SetMessageSink(nullptr);
        // Closes the sender export file in case an export test left it open.
        CloseExportFile(nv::SenderExportFile());
    }
    CnxParameters& UdpRow(int i, int port) {
        CnxParameters& r = g_Context.SenderCnx[i];
        nv::CopyToField(r.Address, "127.0.0.1");
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = 2;
        r.Port = port;
        r.Protocol = nv::kProtocolUdp;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = 1'000'000;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 200;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 5;
        page_->RefreshCnx(i);  // as the parameters page does after a row change
        return r;
    }
    // A fake engine start that marks the connection running, in order.
    void FakeEngine() {
        // The start and stop hooks record their rows in call order and set Running and State as a
        // real run would. Returning 0 from start counts as success.
        page_->m_StartEngine = [this](int i) {
            started_.push_back(i);
            g_RuntimeStatistics.Cnx[i].Running = 1;
            g_RuntimeStatistics.Cnx[i].State = CNX_CONNECTED;
            return 0;
        };
        page_->m_StopEngine = [this](int i) {
            stopped_.push_back(i);
            g_RuntimeStatistics.Cnx[i].Running = 0;
            g_RuntimeStatistics.Cnx[i].State = CNX_IDLE;
        };
    }
    CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
    // ListImage and Band are used together with AnyPixel to check the colour of one row's band in
    // the statistics list.
    QImage ListImage() { return nvtest::Grab(page_->StatsList()); }
    QRect Band(int i) { return page_->StatsList()->RowBand(i); }

    nv::RecordingMessageSink messages_;
    NoPages pages_;
    RecordingParams params_;
    RecordingHost host_;
    std::unique_ptr<CSenderStatistics> page_;
    std::vector<int> started_;
    std::vector<int> stopped_;
};

TEST_F(SenderStatisticsTest, UdpConnectionStartsSendsAndStopsThroughItsButton) {
    nvtest::UdpSink sink;
    UdpRow(0, sink.port());
    CxSkinButton* b = page_->StartButton(0);
    EXPECT_EQ(b->text(), QStringLiteral("Start #01"));

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->text(), QStringLiteral("Stop #01"));
    EXPECT_EQ(b->FaceColor(), 0xFCFCF8u);
    EXPECT_EQ(b->TextColor(), 0x800000u);
    EXPECT_FALSE(params_.rowEnabled[0]);
    EXPECT_FALSE(params_.marked[0]);  // the no-suggestion mark is removed again
    EXPECT_FALSE(page_->ResetDisplayButton()->isEnabled());

    // Both the first packets at the sink and the connected state are waited for before
    // RefreshAllCnx repaints the list and the Stop All button.
    ASSERT_TRUE(WaitFor([&] { return sink.Drain() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return Rec(0).State.load() == CNX_CONNECTED; }));
    page_->RefreshAllCnx(false);
    EXPECT_TRUE(page_->StopAllButton()->isEnabled());
    EXPECT_EQ(page_->StopAllButton()->FaceColor(), 0xFCFCF8u);
    EXPECT_TRUE(AnyPixel(ListImage(), Band(0), nv::kListNavy));
    EXPECT_TRUE(host_.groupEnabled);

    // The second click on the same button stops the row.
    QTest::mouseClick(b, Qt::LeftButton);
    // A UDP row reads "Start #01" once its late echoes were waited for, while
    // its thread still ends: the idle look comes with the row's end.
    EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
    EXPECT_FALSE(nv::IsSendThreadActive(0));
    // The idle face arrives with the row's end on the GUI thread, after the thread itself has
    // ended, so it is waited for.
    ASSERT_TRUE(WaitFor([&] { return b->FaceColor() == nv::GetSysColor(nv::SysColor::BtnFace); }));
    EXPECT_EQ(b->text(), QStringLiteral("Start #01"));
    EXPECT_FALSE(page_->StopAllButton()->isEnabled());
    EXPECT_EQ(page_->StopAllButton()->FaceColor(), nv::GetSysColor(nv::SysColor::BtnFace));
    EXPECT_EQ(b->FaceColor(), nv::GetSysColor(nv::SysColor::BtnFace));
    EXPECT_TRUE(params_.rowEnabled[0]);
    EXPECT_TRUE(page_->ClearOnStopBox()->isEnabled());
    EXPECT_FALSE(host_.groupEnabled);
}

TEST_F(SenderStatisticsTest, TcpToAClosedPortShowsTheFailureThenGreyOnceIdle) {
    // FreeLoopbackPort gives a loopback port for the TCP row, and the test expects its connection
    // attempt to fail.
    CnxParameters& r = UdpRow(1, nvtest::FreeLoopbackPort());
    r.Protocol = nv::kProtocolTcp;
    EXPECT_EQ(page_->StartStopCnx(1), 0);
    ASSERT_TRUE(WaitFor([&] { return Rec(1).State.load() == CNX_FAILED; }));
    page_->RefreshAllCnx(true);
    EXPECT_EQ(Rec(1).StatusText(), "Connection failed: no response from the Remote. Please check your parameters.");
    EXPECT_TRUE(AnyPixel(ListImage(), Band(1), nv::kListDarkRed));
    // Nothing runs any more: the button says so while the failure shows.
    EXPECT_EQ(page_->StartButton(1)->text(), QStringLiteral("Start #02"));
    // Once the thread has gone and the state is idle, the row's band turns from dark red to grey.
    ASSERT_TRUE(WaitFor([&] { return Rec(1).State.load() == CNX_IDLE && Rec(1).ThreadAlive.load() == 0; }));
    const QImage idle = ListImage();
    EXPECT_TRUE(AnyPixel(idle, Band(1), nv::kListGrey));
    EXPECT_FALSE(AnyPixel(idle, Band(1), nv::kListDarkRed));
}

// An SCTP row fails its start as a row whose socket cannot be opened: its
// button reads Start while the failure shows, and Stop All finds it ended.
TEST_F(SenderStatisticsTest, SctpRowFailsItsStartAndShowsItIsNotRunning) {
    CnxParameters& r = UdpRow(2, 5000);
    r.Protocol = nv::kProtocolSctp;
    EXPECT_EQ(page_->StartStopCnx(2), 0);
    ASSERT_TRUE(WaitFor([&] { return Rec(2).State.load() == CNX_FAILED; }));
    EXPECT_EQ(Rec(2).StatusText(), "Problem: Error with the SCTP Library");
    EXPECT_TRUE(WaitFor([&] {
        return Rec(2).State.load() == CNX_FAILED && page_->StartButton(2)->text() == QStringLiteral("Start #03");
    }));
    // SctpStarted staying 0 shows the row's failure came before any SCTP start was recorded.
    EXPECT_EQ(Rec(2).SctpStarted.load(), 0);

    // Stop All ends the failure's showing.
    page_->OnStopAllConnections();
    ASSERT_TRUE(nv::WaitSendThreadEnd(2, 10'000));
    ASSERT_TRUE(WaitFor([&] { return !IsAnySenderCnxStarted(); }));
    EXPECT_EQ(page_->StartButton(2)->text(), QStringLiteral("Start #03"));
    EXPECT_TRUE(WaitFor([&] { return page_->ResetDisplayButton()->isEnabled(); }));
    EXPECT_TRUE(page_->ClearOnStopBox()->isEnabled());
}

TEST_F(SenderStatisticsTest, FailedStartsRestoreTheIdleLookAtOnce) {
    UdpRow(0, 5000);
    struct Case {
        int rc;
        bool message;
    };
    // Start hooks return 27 and 28. Both leave the row idle at once, but only 28 shows the error
    // box checked here.
    for (const Case& c : {Case{27, false}, Case{28, true}}) {
        SCOPED_TRACE(c.rc);
        messages_.clear();
        // The hook captures c by reference. This works because StartStopCnx calls it within the
        // same loop round.
        page_->m_StartEngine = [&c](int) { return c.rc; };
        EXPECT_EQ(page_->StartStopCnx(0), c.rc);
        EXPECT_EQ(page_->StartButton(0)->text(), QStringLiteral("Start #01"));
        EXPECT_EQ(page_->StartButton(0)->FaceColor(), nv::GetSysColor(nv::SysColor::BtnFace));
        EXPECT_FALSE(IsAnySenderCnxStarted());
        EXPECT_TRUE(params_.rowEnabled[0]);
        const auto shown = messages_.shown();
        ASSERT_EQ(shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(shown[0].text, QStringLiteral("The system can't provide resource to generate the connection."));
            EXPECT_EQ(shown[0].icon, nv::MessageIcon::Error);
        }
    }
    // Indexes outside 0..15 do nothing.
    EXPECT_EQ(page_->StartStopCnx(-1), 0);
    EXPECT_EQ(page_->StartStopCnx(16), 0);
    // An out-of-range reset or refresh must also leave the page as it was.
    page_->ResetCnxButton(99);
    page_->RefreshCnx(-3);
}

// A ResetCnxButton while the row still has Running set leaves the Stop caption. Once Running is 0,
// the same event brings Start back, and it may arrive through the event loop.
TEST_F(SenderStatisticsTest, LateResetOfAnEndedThreadLeavesANewerRunAlone) {
    UdpRow(0, 5000);
    FakeEngine();
    page_->StartStopCnx(0);
    SenderStatsEvents events(page_.get());
    events.ResetCnxButton(0);  // an older thread's end, arriving late
    QCoreApplication::processEvents();
    EXPECT_EQ(page_->StartButton(0)->text(), QStringLiteral("Stop #01"));
    Rec(0).Running = 0;
    events.ResetCnxButton(0);
    ASSERT_TRUE(WaitFor([&] { return page_->StartButton(0)->text() == QStringLiteral("Start #01"); }));
}

TEST_F(SenderStatisticsTest, ARowCheckOnTheGuiThreadIsDoneBeforeTheCallerGoesOn) {
    SenderStatsEvents events(page_.get());
    // On the GUI thread the row check runs inside the call, so validated[4] is already 1 when it
    // returns. From the worker it is queued and counts only after the loop turns.
    events.RefreshCnxPages(false, 4);  // no event loop turn in between
    EXPECT_EQ(params_.validated[4], 1);
    // From another thread the check is handed to the GUI thread.
    std::thread worker([&] { events.RefreshCnxPages(false, 5); });
    worker.join();
    EXPECT_EQ(params_.validated[5], 0);
    ASSERT_TRUE(WaitFor([&] { return params_.validated[5] == 1; }));
    events.RefreshCnxPages(false, 16);  // outside the rows: nothing
}

TEST_F(SenderStatisticsTest, AutomaticStarterStartsOnePerDelayInOrderAndStopAllJoinsIt) {
    nvtest::TraceCapture trace(TRACE_ERROR | TRACE_DETAIL);
    // A uniform law over 0 to 200 ms with a draw of 3277 out of 32767 gives 3277 / 32767 × 200 ≈
    // 20.002, which the trace shows as "in 20 ms".
    FixedRandom random(3277);  // 3277 / 32767 of 0..200 ms: 20 ms
    nv::ScopedRandomSource scoped(&random);
    g_Context.StartTimeLaws[0].Generator = LawGenerator{LAW_UNIFORM, {}, 0.0, 200.0};
    g_Context.AutoStartLawIndex = 0;
    g_Context.UnitaryMode = 0;
    for (int i : {0, 1, 2, 3}) UdpRow(i, 5000);
    g_Context.SenderCnx[2].SenderOff = 1;
    params_.on[2] = false;
    FakeEngine();

    // Without the starter a start only changes the caption.
    EXPECT_EQ(page_->StartStopCnx(0), 0);
    EXPECT_EQ(page_->StartButton(0)->text(), QStringLiteral("Stop #01"));
    EXPECT_TRUE(started_.empty());
    EXPECT_FALSE(params_.marked[0]) << "the no-suggestion mark goes on this return too";

    page_->OnStartAllConnections();
    EXPECT_TRUE(page_->IsStarterRunning());
    EXPECT_TRUE(page_->StopAllButton()->isEnabled());
    EXPECT_FALSE(page_->StartAllButton()->isEnabled());
    EXPECT_FALSE(params_.radios);
    // The starter reports no room once no ready row is left. Row 2 is off, so rows 0, 1 and 3 are
    // started in order.
    ASSERT_TRUE(WaitFor([&] { return trace.Lines().find("NetVo:NextCnx No room available") != std::string::npos; }));
    EXPECT_EQ(started_, (std::vector<int>{0, 1, 3}));

    const uint64_t before = nv::SystemMonotonicMs();
    page_->OnStopAllConnections();
    // Stop All must end the starter's wait and the starter itself within 5 s, measured from just
    // before the call.
    ASSERT_TRUE(WaitFor([&] { return !page_->IsStarterRunning(); }, 5000));
    EXPECT_LT(nv::SystemMonotonicMs() - before, 5000u);
    EXPECT_EQ(stopped_, (std::vector<int>{0, 1, 3}));
    EXPECT_FALSE(IsAnySenderCnxStarted());
    ASSERT_TRUE(WaitFor([&] { return !params_.appliedMode.empty(); }));
    EXPECT_EQ(g_CnxThreadRunning, 0);
    EXPECT_TRUE(params_.radios);

    const std::string lines = trace.Lines();
    // Trace slots count from 1, so slots 1, 2 and 4 are rows 0, 1 and 3. Slot 3, the row that is
    // off, must never appear.
    for (const char* expected : {"Starting CnxThread", "NetVo:NextCnx in 20 ms", "NetVo:NextCnx is in slot 1",
                                 "NetVo:NextCnx is in slot 2", "NetVo:NextCnx is in slot 4", "Ending CnxThread "})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected;
    EXPECT_EQ(lines.find("NetVo:NextCnx is in slot 3"), std::string::npos);
    EXPECT_TRUE(page_->JoinStarter(1000));
}

TEST_F(SenderStatisticsTest, StarterThatEndsByItselfStopsWhatItStarted) {
    FixedRandom random(3277);  // 20 ms
    nv::ScopedRandomSource scoped(&random);
    g_Context.StartTimeLaws[0].Generator = LawGenerator{LAW_UNIFORM, {}, 0.0, 200.0};
    g_Context.AutoStartLawIndex = 0;
    g_Context.UnitaryMode = 0;
    for (int i : {0, 1}) UdpRow(i, 5000);
    FakeEngine();
    page_->OnStartAllConnections();
    ASSERT_TRUE(WaitFor([&] { return started_.size() == 2; }));

    // The mode leaves automatic while the starter waits: it ends and stops
    // what still runs, as Stop All would.
    std::atomic_ref<uint8_t>(g_Context.UnitaryMode).store(1);
    // The starter reads the mode from another thread, hence the store through atomic_ref. On
    // leaving automatic mode it stops rows 0 and 1 and re-applies the mode, and the test waits for
    // both.
    ASSERT_TRUE(WaitFor([&] { return !page_->IsStarterRunning() && !params_.appliedMode.empty(); }));
    EXPECT_EQ(stopped_, (std::vector<int>{0, 1}));
    EXPECT_FALSE(IsAnySenderCnxStarted());
    EXPECT_EQ(g_CnxThreadRunning, 0);
    EXPECT_TRUE(params_.radios);
    EXPECT_TRUE(params_.rowEnabled[0] && params_.rowEnabled[1]);
    EXPECT_FALSE(host_.groupEnabled);
    EXPECT_TRUE(page_->JoinStarter(1000));
}

TEST_F(SenderStatisticsTest, AHugeDrawnDelayWaitsUntilStopAll) {
    nvtest::TraceCapture trace(TRACE_ERROR | TRACE_DETAIL);
    FixedRandom random(0);
    nv::ScopedRandomSource scoped(&random);
    // A drawn delay of 1e12 ms is beyond the int range and shows in the trace as 2147483647 ms.
    // The 200 ms wait that follows confirms nothing started during it.
    g_Context.StartTimeLaws[0].Generator = nvtest::ExactLaw(1e12);  // past any wait
    g_Context.AutoStartLawIndex = 0;
    g_Context.UnitaryMode = 0;
    UdpRow(0, 5000);
    FakeEngine();
    page_->OnStartAllConnections();
    ASSERT_TRUE(WaitFor([&] { return trace.Lines().find("NetVo:NextCnx in 2147483647 ms") != std::string::npos; }))
        << trace.Lines();
    QTest::qWait(200);
    EXPECT_TRUE(started_.empty());
    page_->OnStopAllConnections();
    ASSERT_TRUE(WaitFor([&] { return !page_->IsStarterRunning(); }, 5000));
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(page_->JoinStarter(1000));
}

TEST_F(SenderStatisticsTest, StartAllInTheUnitaryModeStartsOnlyIdleReadyRows) {
    // Row 0 is running and row 2's volume is done, so a Start All click starts only rows 3 and 5
    // and stops nothing.
    for (int i : {0, 2, 3, 5}) UdpRow(i, 5000);  // rows 1 and 4 have no address: not ready
    FakeEngine();
    page_->StartStopCnx(0);          // already running
    Rec(2).State = CNX_VOLUME_DONE;  // its volume was sent
    started_.clear();
    ASSERT_TRUE(page_->StartAllButton()->isEnabled());
    QTest::mouseClick(page_->StartAllButton(), Qt::LeftButton);
    EXPECT_EQ(started_, (std::vector<int>{3, 5}));
    EXPECT_TRUE(stopped_.empty());
}

TEST_F(SenderStatisticsTest, RunDurationStopsAtTheFirstTickPastIt) {
    UdpRow(0, 5000);
    FakeEngine();
    // The clock reads milliseconds and the start time is kept in whole seconds: 5999 gives second
    // 5.
    uint64_t now = 5999;  // second 5
    page_->m_Clock = [&now] { return now; };
    page_->m_CnxDuration[0] = 2;
    page_->StartStopCnx(0);
    EXPECT_EQ(page_->m_CnxStartTime[0], 5);
    // At 7999 (second 7) two seconds have passed, equal to the duration, so no stop yet. At 8000
    // (second 8) three have passed and the row stops.
    now = 7999;
    page_->OnTimer();
    EXPECT_TRUE(stopped_.empty());
    now = 8000;
    page_->OnTimer();
    EXPECT_EQ(stopped_, std::vector<int>{0});
    // The duration is cleared after the stop, so the next tick does not stop the row a second
    // time.
    EXPECT_EQ(page_->m_CnxDuration[0], 0);
    page_->OnTimer();
    EXPECT_EQ(stopped_.size(), 1u);
}

TEST_F(SenderStatisticsTest, VolumeDoneRowReadsDotsAndTooltipsFollowTheProtocol) {
    UdpRow(0, 5000);
    CnxParameters& tcp = UdpRow(1, 5000);
    tcp.Protocol = nv::kProtocolTcp;
    UdpRow(2, 5000).Protocol = nv::kProtocolSctp;
    Rec(0).TxPackets = 12345;
    Rec(0).TxBytes = 2469000;
    Rec(1).TxBytes = 1234;
    page_->RefreshAllCnx(true);
    // Counts in the tooltips have thousands separators. A TCP row shows N/A for packet counts but
    // real byte counts.
    const QString udpTip = page_->StartButton(0)->toolTip();
    EXPECT_TRUE(udpTip.contains(QStringLiteral("Row 1")));
    EXPECT_TRUE(udpTip.contains(QStringLiteral("Protocol: UDP")));
    EXPECT_TRUE(udpTip.contains(QStringLiteral("Tx Pkts=12,345 Bytes=2,469,000")));
    const QString tcpTip = page_->StartButton(1)->toolTip();
    EXPECT_TRUE(tcpTip.contains(QStringLiteral("Tx Pkts=N/A Bytes=1,234")));
    EXPECT_TRUE(tcpTip.contains(QStringLiteral("Rx Pkts=N/A Bytes=0")));
    // No tooltip event reaches an SCTP row's button.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), page_->StartButton(2)->mapToGlobal(QPoint(5, 5)));
    // The page's event filter takes the tooltip event for the SCTP row's button, returning true,
    // and lets it through for the UDP row, returning false.
    EXPECT_TRUE(page_->eventFilter(page_->StartButton(2), &help));
    EXPECT_FALSE(page_->eventFilter(page_->StartButton(0), &help));

    // A row whose volume is done reads "... #01" and its button can no longer be clicked.
    Rec(0).State = CNX_VOLUME_DONE;
    page_->RefreshCnx(0);
    EXPECT_EQ(page_->StartButton(0)->text(), QStringLiteral("... #01"));
    EXPECT_FALSE(page_->StartButton(0)->isEnabled());
}

TEST_F(SenderStatisticsTest, UncheckingClearOnStopShowsZeros) {
    UdpRow(0, 5000);
    g_Context.ClearOnStop = 1;
    // With ClearOnStop set at reset, the box starts checked, Reset Display is disabled and row 0's
    // band has no grey.
    page_->ResetForNewContext();
    EXPECT_TRUE(page_->ClearOnStopBox()->isChecked());
    EXPECT_FALSE(page_->ResetDisplayButton()->isEnabled());
    EXPECT_FALSE(AnyPixel(ListImage(), Band(0), nv::kListGrey));

    // Unchecking the box writes 0 back to the context and enables Reset Display. The UDP row's
    // cells then read zeros, such as "0 B" in column 2, instead of N/A.
    QTest::mouseClick(page_->ClearOnStopBox(), Qt::LeftButton);
    EXPECT_EQ(g_Context.ClearOnStop, 0);
    EXPECT_TRUE(page_->ResetDisplayButton()->isEnabled());
    EXPECT_EQ(nv::SenderCellText(2, nv::kProtocolUdp, 0, Rec(0)), "0 B");
    EXPECT_NE(nv::SenderCellText(0, nv::kProtocolUdp, 0, Rec(0)), "N/A");
    EXPECT_TRUE(AnyPixel(ListImage(), Band(0), nv::kListGrey));

    // Reset Display brings the missing-value marks back.
    QTest::mouseClick(page_->ResetDisplayButton(), Qt::LeftButton);
    EXPECT_EQ(nv::SenderCellText(0, nv::kProtocolUdp, 0, Rec(0)), "N/A");
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SenderStatisticsTest, AutoExportOpensWithTheFirstStartAndWritesStartSamplesEnd) {
    nvtest::TempDir dir;
    const auto file = dir / "sender stats.txt";
    // Export is set to auto and armed for row 0 only, with every column selected, and
    // ResetForNewContext loads these settings into the page.
    nv::CopyToField(g_SenderExport.FileName, file.string());
    g_SenderExport.AutoExport = 1;
    g_SenderExport.Armed = 1;
    g_SenderExport.MaxSizeMB = 10;
    g_SenderExport.CnxSelected[0] = 1;
    for (auto& c : g_SenderExport.ColumnSelected) c = 1;
    page_->ResetForNewContext();
    EXPECT_EQ(page_->ExportStatusField()->text(), QStringLiteral("Export is enabled"));

    nvtest::UdpSink sink;
    UdpRow(0, sink.port());
    ASSERT_EQ(page_->StartStopCnx(0), 0);
    // The first start of a selected row opens the export file, and the status changes to running
    // shortly after.
    EXPECT_EQ(page_->m_bExportOpen, 1);
    ASSERT_TRUE(WaitFor([&] { return page_->ExportStatusField()->text() == QStringLiteral("Export is running"); }));
    EXPECT_TRUE(page_->BusyBar()->isVisible());
    EXPECT_FALSE(page_->ExportParamsButton()->isEnabled());
    // Each of these two refreshes writes one sample line for row 0 between its START and END
    // lines.
    page_->RefreshAllCnx(false);
    page_->RefreshAllCnx(false);
    page_->StartStopCnx(0);
    ASSERT_TRUE(WaitFor([&] { return page_->StartButton(0)->text() == QStringLiteral("Start #01"); }));
    page_->OnStopExport();

    const std::string text = ReadAll(file);
    const auto start = text.find("Connection #01 (UDP) START");
    const auto end = text.find("Connection #01 (UDP) END");
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    int samples = 0;
    // Sample lines have a tab after the connection name, while the START and END lines have a
    // space, so only samples between them are counted.
    for (auto p = text.find("Connection #01 (UDP)\t", start); p != std::string::npos && p < end;
         p = text.find("Connection #01 (UDP)\t", p + 1))
        ++samples;
    EXPECT_EQ(samples, 2);
}

TEST_F(SenderStatisticsTest, StartExportRefusesAnUncreatablePathAndAnOversizeFile) {
    nvtest::TempDir dir;
    nv::CopyToField(g_SenderExport.FileName, (dir / "missing folder" / "x.txt").string());
    g_SenderExport.MaxSizeMB = 1;
    // A path inside a folder that does not exist gives 16. A file already larger than MaxSizeMB,
    // 1,100,000 bytes against 1 MB, gives 18 and is left untouched.
    EXPECT_EQ(page_->StartExport(), 16);
    EXPECT_EQ(page_->m_bExportOpen, 0);

    const auto big = dir / "big.txt";
    std::ofstream(big, std::ios::binary) << std::string(1'100'000, 'x');
    nv::CopyToField(g_SenderExport.FileName, big.string());
    EXPECT_EQ(page_->StartExport(), 18);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_EQ(std::filesystem::file_size(big), 1'100'000u);
    // A name that fills its field without an end is too long to open.
    std::memset(g_SenderExport.FileName, 'n', sizeof g_SenderExport.FileName);
    EXPECT_EQ(page_->StartExport(), 16);

    // A running status is shown once; a stopped status waits for a closed file.
    g_SenderExport.MaxSizeMB = 10;
    const auto ok = dir / "ok.txt";
    nv::CopyToField(g_SenderExport.FileName, ok.string());
    EXPECT_EQ(page_->StartExport(), 0);
    // While the file is open, status 3 leaves "Export is enabled" and status 2 shows running. Only
    // after OnStopExport does status 3 show stopped.
    page_->SetExportStatus(3);
    EXPECT_EQ(page_->ExportStatusField()->text(), QStringLiteral("Export is enabled"));
    page_->SetExportStatus(2);
    EXPECT_EQ(page_->ExportStatusField()->text(), QStringLiteral("Export is running"));
    page_->OnStopExport();
    page_->SetExportStatus(3);
    EXPECT_EQ(page_->ExportStatusField()->text(), QStringLiteral("Export is stopped"));
}

// Row 0 is set connected with traffic, row 1 failed, row 2 idle and row 3 off. The list colours
// are checked and a screenshot is saved, with the row buttons hidden and the brace shown as in the
// automatic mode.
TEST_F(SenderStatisticsTest, PictureMidRunWithConnectedFailedIdleAndOffRows) {
    g_Context.UnitaryMode = 0;
    for (int i = 0; i < 4; ++i) UdpRow(i, 5000 + i);
    g_Context.SenderCnx[3].SenderOff = 1;
    CnxRuntime& connected = Rec(0);
    connected.State = CNX_CONNECTED;
    connected.Running = 1;
    connected.TxBytes = 123456789;
    connected.TxPackets = 617283;
    connected.TxBitRate = 8.4e6;
    Rec(1).State = CNX_FAILED;
    Rec(1).SetStatusText("Connection failed: no response from the Remote. Please check your parameters.");
    page_->RefreshAllCnx(true);
    // The automatic mode's look, as the sender parameters page sets it.
    page_->UnitaryLabel()->hide();
    page_->AutomaticLabel()->show();
    page_->Brace()->show();
    for (int i = 0; i < 16; ++i) page_->StartButton(i)->hide();
    const QImage img = ListImage();
    EXPECT_TRUE(AnyPixel(img, Band(0), nv::kListNavy));
    EXPECT_TRUE(AnyPixel(img, Band(1), nv::kListDarkRed));
    EXPECT_TRUE(AnyPixel(img, Band(2), nv::kListGrey));
    EXPECT_TRUE(AnyPixel(img, Band(3), nv::kListDarkRed));  // "This connection has been disabled."
    EXPECT_FALSE(page_->StartButton(3)->isEnabled());
    EXPECT_TRUE(page_->StartButton(2)->isEnabled());
    EXPECT_EQ(page_->Heading(0)->text(), QStringLiteral("Tx Throughput"));
    EXPECT_TRUE(nvtest::SaveScreenshot(*page_, "CSenderStatistics-midrun"));
    // Row 0 goes back to not running and idle before the fixture's teardown.
    connected.Running = 0;
    connected.State = CNX_IDLE;
}

}  // namespace
