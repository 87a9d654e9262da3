// The graph page over real traffic: a sender row regulated to 5 Mb/s sends
// UDP to an Absorber row on 127.0.0.1 in this process, and a one-second
// timer stores the history samples and steps the graph as the main dialog
// does.
#include <QTimer>
#include <gtest/gtest.h>

#include "generator/engine/sending/send_thread.h"
#include "generator/pages/graph/throughput_plot.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/generator/pages/graph/throughput_test_support.h"
#include "tests/support/exact_law.h"
#include "tests/support/screenshot.h"

namespace {

constexpr int kMid = 130;     // 5 Mb/s on the 10 Mb/s scale, H = 260
constexpr int kBottom = 260;  // B - 2

class ThroughputLive : public graphtest::PageFixture {
protected:
    void TearDown() override {
        nv::StopAllSendCnxAndWait(30'000);
        PageFixture::TearDown();
    }
    // The last point of each curve now.
    std::vector<int> LastRows() const {
        const QWidget* area = page->GraphArea();
        const nv::graph::Plot plot = nv::graph::BuildPlot(g_Context, g_RuntimeStatistics,
                                                          {0, 0, area->width(), area->height()}, 0);
        std::vector<int> rows;
        for (const auto& c : plot.curves) rows.push_back(c.points.back().y);
        return rows;
    }
    bool AllNear(int row, int tolerance) const {
        const std::vector<int> rows = LastRows();
        return !rows.empty() &&
               std::all_of(rows.begin(), rows.end(), [&](int y) { return std::abs(y - row) <= tolerance; });
    }
};

TEST_F(ThroughputLive, TotalsOfARegulatedUdpRowSitAtMidHeightThenFall) {
    g_Context.GraphRefreshTime = 1;
    page->RefreshFromContext();
    ASSERT_EQ(Text("IDC_GRAPH_LABEL_100"), "10 Mb/s");

    rxtest::Receiver rx;
    const uint16_t port = rxtest::FreePort(SOCK_DGRAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartUdp(0, rxtest::Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber)));
    g_Context.MaxPacketSize = 1460;
    g_Context.RegulatorWindow = 2;
    CnxParameters& row = g_Context.SenderCnx[0];
    nv::CopyToField(row.Address, "127.0.0.1");
    nv::CopyToField(row.Interface, "Undefined");
    row.IpVersion = nv::kIpVersion4;
    row.Port = port;
    row.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = row.Generator;
    g.GeneratorType = GENERATOR_LAW;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 1460;
    g.RttOption = 0;
    g.UseMeanThroughput = 1;
    g.MeanThroughputKbps = 5000;
    g.AdjustDelay = 0;  // the regulator gives the sizes
    g_Context.VolumeLaws[0].Generator = nvtest::ExactLaw(200'000'000);

    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [this] {
        nv::StoreHistorySample(g_RuntimeStatistics);
        page->RedrawGraph(false);
    });
    tick.start();
    ASSERT_EQ(nv::StartSendCnx(0), nv::kStartOk);

    QTRY_VERIFY_WITH_TIMEOUT(AllNear(kMid, 3), 15'000);
    const QImage img = nvtest::Grab(page->GraphArea());
    const int x = 328 * 2;
    // The green total sent is drawn over the yellow total received.
    EXPECT_TRUE(nvtest::AnyPixel(img, QRect(x - 1, kMid - 4, 2, 9), nv::graph::kTxColor));
    EXPECT_TRUE(nvtest::SaveScreenshot(*page, "CThroughput-live"));

    nv::StopSendCnx(0);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    // Once the sampling period holds no traffic, both totals are missing (-1
    // per side) and lie on the bottom line.
    QTRY_VERIFY_WITH_TIMEOUT(AllNear(kBottom, 0), 20'000);

    g_Context.GraphRefreshTime = 2;  // a longer step: the old seconds would stay on the plot
    Click("IDC_GRAPH_RESET_DISPLAY");
    tick.stop();
    const nv::graph::Plot plot = nv::graph::BuildPlot(g_Context, g_RuntimeStatistics, {0, 0, 660, 262}, 0);
    for (const auto& c : plot.curves) {
        for (const auto& p : c.points) ASSERT_EQ(p.y, kBottom);
    }
    const QImage flat = nvtest::Grab(page->GraphArea());
    EXPECT_FALSE(nvtest::AnyPixel(flat, QRect(0, 0, 660, 250), nv::graph::kTxColor));
    EXPECT_FALSE(nvtest::AnyPixel(flat, QRect(0, 0, 660, 250), nv::graph::kRxColor));
}

}  // namespace
