// A person's path through an automatic run of the real main dialog: two ready
// UDP rows towards this test's socket, the run started by the automatic
// start option of the command line or by Start All; while it runs Stop All
// is the button to press, and pressing it ends the starter and its rows.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

namespace {

using namespace shelltest;

class AutomaticStarter : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        sink_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int port = nvtest::BindLoopback(sink_);
        ASSERT_GT(port, 0);
        g_Context.UnitaryMode = 0;
        for (int row : {0, 1}) {
            MakeSenderRowReady(row, 1);
            g_Context.SenderCnx[row].Port = port;
        }
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        close(sink_);
    }
    CSenderStatistics* Stats() {
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }
    // What a person sees while the run goes on: Stop All to press, in the
    // running colours; Start All and the export parameters grey.
    void ExpectRunningLook() {
        CSenderStatistics* stats = Stats();
        ASSERT_TRUE(WaitFor([&] { return g_RuntimeStatistics.Cnx[0].Running.load() != 0; }));
        Spin();
        EXPECT_TRUE(stats->IsStarterRunning());
        EXPECT_TRUE(stats->StopAllButton()->isEnabled());
        EXPECT_NE(stats->StopAllButton()->FaceColor(), nv::GetSysColor(nv::SysColor::BtnFace));
        EXPECT_FALSE(stats->StartAllButton()->isEnabled());
        EXPECT_FALSE(stats->ExportParamsButton()->isEnabled());
    }
    void PressStopAllAndExpectTheEnd() {
        CSenderStatistics* stats = Stats();
        SaveShot(stats, "CSenderStatistics-automatic-run");
        QTest::mouseClick(stats->StopAllButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !stats->IsStarterRunning(); }, 10'000));
        ASSERT_TRUE(WaitFor([&] {
            return g_RuntimeStatistics.Cnx[0].ThreadAlive.load() == 0 && g_RuntimeStatistics.Cnx[1].ThreadAlive.load() == 0;
        }, 10'000));
        Spin(50);
        EXPECT_FALSE(stats->StopAllButton()->isEnabled());
        EXPECT_TRUE(stats->StartAllButton()->isEnabled());
        EXPECT_TRUE(stats->ExportParamsButton()->isEnabled());
    }
    int sink_ = -1;
};

TEST_F(AutomaticStarter, StartedByTheCommandLineOptionStopAllEndsIt) {
    app_.m_bAutomaticModeOption = 1;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    ExpectRunningLook();
    PressStopAllAndExpectTheEnd();
}

TEST_F(AutomaticStarter, StartedByStartAllStopAllEndsIt) {
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    ASSERT_TRUE(Stats()->StartAllButton()->isEnabled());
    QTest::mouseClick(Stats()->StartAllButton(), Qt::LeftButton);
    ExpectRunningLook();
    PressStopAllAndExpectTheEnd();
}

}  // namespace
