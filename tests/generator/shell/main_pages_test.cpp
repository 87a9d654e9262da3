// The main dialog with the pages this program has, as the program makes it.
#include <gtest/gtest.h>

#include <QTimer>

#include "generator/controls/tab_ctrl.h"
#include "generator/pages/throughput.h"
#include "generator/shell/shell_pages.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

TEST(MainDialogPages, RealPagesInTheChainAndEachTabAfterAStartOption) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    app.m_bStartSenderOption[0] = 1;  // "-S01"
    MakeSenderRowReady(0);
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app));
    auto* graph = qobject_cast<CThroughput*>(dlg.Page(PageSlot::Throughput));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(pCThroughput, graph);
    EXPECT_EQ(graph->parentWidget(), &dlg);
    EXPECT_EQ(graph->pos(), QPoint(g_TabOriginX, g_TabOriginY));
    EXPECT_FALSE(graph->isVisible());
    EXPECT_EQ(dlg.tabControl()->currentIndex(), 1);
    SaveShot(&dlg, "CNetvolleyDlg-S01-tab1");

    // The tick reaches the graph page: a graph step repaints it.
    dlg.findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
    uint32_t now = 1000;
    dlg.SetTickSource([&now] { return now; });
    g_LastRefreshTick = g_LastGraphTick = 0;
    g_Context.GraphRefreshTime = 1;
    dlg.OnTimer();
    now += 1000;
    dlg.OnTimer();

    for (int t : {0, 2, 3}) {
        dlg.tabControl()->setCurrentIndex(t);
        Spin(5);
        SaveShot(&dlg, "CNetvolleyDlg-S01-tab" + std::to_string(t));
    }
    EXPECT_TRUE(graph->isVisible());
}

}  // namespace
