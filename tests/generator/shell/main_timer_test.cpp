// The main dialog's one-second timer and its statistics groups.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <thread>

#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class MainTimer : public ::testing::Test {
protected:
    // The fixture uses all real pages, recording links and a clock owned by the test. It stops the
    // dialog's own timer so that only Tick calls OnTimer.
    void SetUp() override {
        App();
        ResetWorld(app_);
        dlg_ = std::make_unique<CNetvolleyDlg>();
        GiveAllPages(*dlg_);
        dlg_->SetPageLinks(&links_);
        dlg_->SetTickSource([this] { return now_; });
        dlg_->show();
        ASSERT_TRUE(RunChain(app_));
        // Only the test ticks.
        dlg_->findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
        // Calls made while the chain ran are dropped, so each test sees only its own.
        links_.calls.clear();
    }
    // One tick at the given clock; which page steps it ran.
    std::string Tick(uint32_t at) {
        now_ = at;
        links_.calls.clear();
        dlg_->OnTimer();
        std::string out;
        if (links_.Count("ReceiverRefreshAllCnx") == 1 && links_.Count("SenderRefreshAllCnx 0") == 1) out += "R";
        if (links_.Count("RedrawGraph 0") == 1) out += "G";
        return out;
    }
    QLabel* Label(const char* name) { return dlg_->findChild<QLabel*>(name); }

    CNetvolleyAppData app_;
    RecordingLinks links_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
    uint32_t now_ = 0;
};

TEST_F(MainTimer, RefreshAndGraphPeriodsOverATableOfTicks) {
    struct Step {
        uint32_t at;
        const char* expect;  // R refresh, G graph step
        int historyPos;      // after the tick
    };
    struct Case {
        const char* name;
        uint32_t refresh, graph;
        std::vector<Step> steps;
    };
    // wrap + 1000u overflows the 32-bit value to 488. The case expects both steps anyway, so
    // elapsed time must come out as 1000 ms across the wrap.
    const uint32_t wrap = 0xFFFFFE00;  // 512 ms before the 32-bit tick count wraps
    const Case cases[] = {
        // The first tick only arms; 1,985 ms count as 2 s for the refresh but
        // not for the graph, which comes one tick later.
        {"2 s, early tick", 2, 2, {{5000, "", 0}, {6000, "", 1}, {6985, "R", 2}, {7985, "G", 3}, {8985, "R", 4}}},
        {"refresh 1 s", 1, 2, {{100, "", 0}, {1100, "R", 1}, {2100, "RG", 2}, {3100, "R", 3}}},
        {"across the wrap", 1, 1, {{wrap, "", 0}, {wrap + 1000u, "RG", 1}, {wrap + 2000u, "RG", 2}}},
    };
    // HistoryPos grows by one on every tick after the arming one, whether or not R or G fires.
    // Example: 5000 arms at 0, then 6000 gives 1 and 6985 gives 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The periods, last ticks and history position are reset per case, so one case's last tick
        // does not carry into the next.
        g_Context.RefreshTime = c.refresh;
        g_Context.GraphRefreshTime = c.graph;
        g_LastRefreshTick = 0;
        g_LastGraphTick = 0;
        g_RuntimeStatistics.HistoryPos = 0;
        for (const Step& s : c.steps) {
            EXPECT_EQ(Tick(s.at), s.expect) << s.at;
            EXPECT_EQ(g_RuntimeStatistics.HistoryPos, s.historyPos) << s.at;
        }
    }
}

// Tick k = 0 at 1000 ms arms. The refresh then comes 60,000 ms later at k = 60 and again at k =
// 120; the loop stops at k = 121, so there is no third.
TEST_F(MainTimer, SixtySecondRefreshComesEverySixtiethTick) {
    g_Context.RefreshTime = 60;
    g_Context.GraphRefreshTime = 60;
    g_LastRefreshTick = 0;
    g_LastGraphTick = 0;
    std::vector<int> refreshed;
    for (int k = 0; k <= 121; ++k)
        if (Tick(1000 + 1000u * k).find('R') != std::string::npos) refreshed.push_back(k);
    EXPECT_EQ(refreshed, (std::vector<int>{60, 120}));
}

// The tick at 2000 ms writes its sample at the last index HISTORY_SAMPLES - 1 and wraps the
// position to 0. With no traffic, the totals hold -2.0 and every checked row holds -1.0.
TEST_F(MainTimer, HistoryWrapsAndSilentSecondsStoreTheNoValueMarks) {
    g_LastRefreshTick = 0;
    g_LastGraphTick = 0;
    Tick(1000);
    g_RuntimeStatistics.HistoryPos = HISTORY_SAMPLES - 1;
    Tick(2000);
    EXPECT_EQ(g_RuntimeStatistics.HistoryPos, 0);
    const int p = HISTORY_SAMPLES - 1;
    EXPECT_EQ(g_RuntimeStatistics.TotalTxHistory[p], -2.0);
    EXPECT_EQ(g_RuntimeStatistics.TotalRxHistory[p], -2.0);
    for (int i : {0, 15}) {
        EXPECT_EQ(g_RuntimeStatistics.SenderCnxHistory[i].TxHistory[p], -1.0);
        EXPECT_EQ(g_RuntimeStatistics.ReceiverCnxHistory[i].RxHistory[p], -1.0);
    }
}

TEST_F(MainTimer, RefreshTakesTheSnapshotOfTheRecords) {
    g_Context.RefreshTime = 1;
    g_LastRefreshTick = 0;
    // Records are set before the arming tick, so the next line shows that this tick alone does not
    // copy them.
    g_RuntimeStatistics.Cnx[3].TxBytes.store(12345);
    g_RuntimeStatistics.RxCnx[7].RxBytes.store(777);
    Tick(1000);
    EXPECT_NE(g_RuntimeSnapshot.Cnx[3].TxBytes.load(), 12345u) << "the arming tick copies nothing";
    Tick(2000);
    EXPECT_EQ(g_RuntimeSnapshot.Cnx[3].TxBytes.load(), 12345u);
    EXPECT_EQ(g_RuntimeSnapshot.RxCnx[7].RxBytes.load(), 777u);
}

// Sender rows 0 to 4 have state 2 and row 5 has state 0, which gives 5 active: TCP 2, UDP 1 (row
// 2), ICMP 1 and SCTP 1. The idle UDP row 5 is left out.
TEST_F(MainTimer, GroupTextsFollowTheRecordsOnlyWhileEnabled) {
    const int senderProtocols[] = {0, 0, 1, 2, 3, 1};  // rows 0..5: TCP TCP UDP ICMP SCTP UDP
    for (int i = 0; i < 6; ++i) {
        g_Context.SenderCnx[i].Protocol = senderProtocols[i];
        g_RuntimeStatistics.Cnx[i].State.store(i == 5 ? 0 : 2);  // row 5 idle
    }
    struct Rx {
        int protocol;
        bool active, receiving;
    };
    // Receiver rows: TCP counts only while receiving (row 1), UDP while active (row 2), and the
    // protocol 3 row counts while receiving even though it is inactive. That makes 3, and rows 0
    // and 3 are left out.
    const Rx rx[] = {{0, true, false}, {0, true, true}, {1, true, false}, {1, false, false}, {3, false, true}};
    for (int i = 0; i < 5; ++i) {
        g_Context.ReceiverCnx[i].Protocol = rx[i].protocol;
        g_RuntimeStatistics.RxCnx[i].Active.store(rx[i].active);
        g_RuntimeStatistics.RxCnx[i].Receiving.store(rx[i].receiving);
    }
    // While the groups are disabled, the protocol lines show zeros and the value fields show
    // blanks: " " for the sender and "" for the receiver.
    dlg_->RefreshStatsGroups();
    EXPECT_EQ(Label("IDC_SENDER_PROTOCOL_COUNTS")->text(), "[ TCP (0) UDP (0) SCTP (0) ICMP (0) ]");
    EXPECT_EQ(Label("IDC_SENDER_ACTIVE_CNX")->text(), " ");
    EXPECT_EQ(Label("IDC_SENDER_TOTAL_TX")->text(), " ");
    EXPECT_EQ(Label("IDC_RECEIVER_PROTOCOL_COUNTS")->text(), "[ TCP (0) UDP (0) SCTP (0) ]");
    EXPECT_EQ(Label("IDC_RECEIVER_ACTIVE_CNX")->text(), "");
    EXPECT_FALSE(Label("IDC_SENDER_TOTAL_TX")->isEnabled());
    SaveShot(dlg_.get(), "CNetvolleyDlg-groups-disabled");

    dlg_->EnableSenderStatsGroup(true);
    dlg_->EnableReceiverStatsGroup(true);
    EXPECT_EQ(Label("IDC_SENDER_ACTIVE_CNX")->text(), "5");
    EXPECT_EQ(Label("IDC_SENDER_PROTOCOL_COUNTS")->text(), "[ TCP (2) UDP (1) SCTP (1) ICMP (1) ]");
    EXPECT_EQ(Label("IDC_SENDER_TOTAL_TX")->text(), "N/A");
    EXPECT_EQ(Label("IDC_SENDER_TOTAL_RX")->text(), "N/A");
    // TCP counts only while receiving, UDP as soon as its thread is active.
    EXPECT_EQ(Label("IDC_RECEIVER_ACTIVE_CNX")->text(), "3");
    EXPECT_EQ(Label("IDC_RECEIVER_PROTOCOL_COUNTS")->text(), "[ TCP (1) UDP (1) SCTP (1) ]");
    EXPECT_EQ(Label("IDC_RECEIVER_TOTAL_RX")->text(), "N/A");
    for (const char* name : {"IDC_SENDER_GROUP", "IDC_SENDER_ACTIVE_LABEL", "IDC_SENDER_TOTAL_RX",
                             "IDC_RECEIVER_GROUP", "IDC_RECEIVER_TOTAL_TX_LABEL"})
        EXPECT_TRUE(dlg_->findChild<QWidget*>(name)->isEnabled()) << name;
    SaveShot(dlg_.get(), "CNetvolleyDlg-groups-enabled");
}

TEST_F(MainTimer, ValueFieldsAreWhiteWhenEnabledAndButtonFaceWhenDisabled) {
    // The background is sampled from a grabbed image at x = 3, halfway down the label.
    auto background = [](QLabel* l) {
        QImage img = l->grab().toImage();
        return nv::FromQColor(img.pixelColor(3, img.height() / 2));
    };
    const char* fields[] = {"IDC_SENDER_ACTIVE_CNX", "IDC_SENDER_TOTAL_TX", "IDC_RECEIVER_TOTAL_RX"};
    for (const char* f : fields) EXPECT_EQ(background(Label(f)), nv::GetSysColor(nv::SysColor::BtnFace)) << f;
    dlg_->EnableSenderStatsGroup(true);
    dlg_->EnableReceiverStatsGroup(true);
    for (const char* f : fields) EXPECT_EQ(background(Label(f)), 0xFFFFFFu) << f;
    EXPECT_EQ(nv::FromQColor(Label("IDC_SENDER_ACTIVE_LABEL")->palette().color(QPalette::Active, QPalette::WindowText)),
              0x800000u);
    EXPECT_EQ(nv::FromQColor(dlg_->findChild<QGroupBox*>("IDC_RECEIVER_GROUP")->palette().color(
                  QPalette::Active, QPalette::WindowText)),
              0x404080u);
}

// With row 0 ready and nothing running, enabling makes four page calls in this order. While a
// connection runs, only EnableStartAll is called.
TEST_F(MainTimer, SenderGroupEnablingTellsTheIdlePagesAndComesInOrderFromAThread) {
    MakeSenderRowReady(0);
    dlg_->EnableSenderStatsGroup(true);
    EXPECT_EQ(links_.calls, (std::vector<std::string>{"EnableSenderExportParameters 0", "SenderStatisticsIdle 1",
                                                       "SenderParametersIdle unitary", "EnableStartAll"}));
    // A running connection: the sender part is not idle.
    links_.calls.clear();
    g_RuntimeStatistics.Cnx[1].Running.store(1);
    dlg_->EnableSenderStatsGroup(false);
    EXPECT_EQ(links_.calls, std::vector<std::string>{"EnableStartAll"});
    g_RuntimeStatistics.Cnx[1].Running.store(0);

    // The sequential starter's calls reach the GUI thread in their order.
    std::thread starter([this] {
        for (int k = 0; k < 20; ++k) dlg_->EnableSenderStatsGroup(k % 2 == 0);
    });
    starter.join();
    Spin(50);
    EXPECT_EQ(dlg_->m_bSenderGroupEnabled, 0);
    EXPECT_FALSE(Label("IDC_SENDER_TOTAL_TX")->isEnabled());
}

}  // namespace
