// The figures the real main dialog draws for a running row: the rows set in
// the context, the columns chosen in it, a click on each row's Start button,
// the sender statistics list read back as it was drawn.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

namespace {

using namespace shelltest;

class RunFigures : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        sink_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        port_ = nvtest::BindLoopback(sink_);
        ASSERT_GT(port_, 0);
        g_Context.UnitaryMode = 1;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        close(sink_);
    }
    // Row i as a UDP packets generator towards the sink.
    void PacketsRow(int i, uint8_t rtt) {
        MakeSenderRowReady(i, nv::kProtocolUdp);
        CnxParameters& r = g_Context.SenderCnx[i];
        r.Port = port_;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = 1'000'000;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 100;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 5;
        g.RttOption = rtt;
    }
    CSenderStatistics* Stats() {
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }

    int sink_ = -1;
    int port_ = 0;
};

// A packets generator has no volume: with Remaining Volume and Volume To
// Send chosen, its rows read N/A there (as its export lines do), with and
// without the round-trip option, never the "no volume" mark as a figure.
TEST_F(RunFigures, APacketsGeneratorShowsNoVolumeAsNotAvailable) {
    const int32_t columns[7] = {8, 9, 2, 3, 0, -1, -1};  // Remaining Volume, Volume To Send, Tx Volume, ...
    std::copy(std::begin(columns), std::end(columns), g_Context.SenderColumns);
    PacketsRow(0, 1);
    PacketsRow(1, 0);
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    CSenderStatistics* stats = Stats();
    for (int i : {0, 1}) QTest::mouseClick(stats->StartButton(i), Qt::LeftButton);
    ASSERT_TRUE(WaitFor(
        [&] {
            return g_RuntimeStatistics.Cnx[0].TxPackets.load() > 0 &&
                   g_RuntimeStatistics.Cnx[1].TxPackets.load() > 0;
        },
        10'000));
    stats->RefreshAllCnx(false);
    nvtest::Grab(stats->StatsList());
    SaveShot(stats, "CSenderStatistics-packets-volumes");
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const nv::ShownRow row = stats->StatsList()->ReadableRow(i);
        ASSERT_EQ(row.cells.size(), 5) << row.cells.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(row.cells[0].toStdString(), "N/A");
        EXPECT_EQ(row.cells[1].toStdString(), "N/A");
        EXPECT_TRUE(row.cells[2].endsWith(QStringLiteral(" B")) ||
                    row.cells[2].endsWith(QStringLiteral("kB")))
            << row.cells[2].toStdString();  // the volume sent is a figure
        EXPECT_FALSE(row.cells.join(QString()).contains(QStringLiteral("e+19")));
    }
}

}  // namespace
