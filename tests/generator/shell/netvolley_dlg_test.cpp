#include "generator/shell/netvolley_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "generator/settings/app_data.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "gen_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        dlg_ = std::make_unique<CNetvolleyDlg>();
        dlg_->show();
        // The deferred page creation runs one page per posted command.
        for (int i = 0; i < 1000 && !app_.m_bStartupFinished.load(); ++i) QApplication::processEvents();
    }
    QWidget* VisiblePage() const {
        QWidget* shown = nullptr;
        for (int t = 0; t < CNetvolleyDlg::kTabCount; ++t)
            for (QWidget* p : {dlg_->TabPage(t), dlg_->ScenarioPage(t)})
                if (p && p->isVisible()) {
                    EXPECT_EQ(shown, nullptr) << "two pages visible";
                    shown = p;
                }
        return shown;
    }
    CNetvolleyAppData app_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
};

TEST_F(MainDialog, FourTabsWithTheirPagesAndTheFixedControls) {
    EXPECT_EQ(dlg_->windowTitle(), "Netvolley V2 Zentrel");
    QTabBar* tab = dlg_->findChild<QTabBar*>("IDC_MAIN_TAB");
    ASSERT_NE(tab, nullptr);
    const char* texts[] = {"Sender - Parameters", "Sender - Traffic + Statistics", "Receiver - Traffic + Statistics",
                           "Throughput Graphics"};
    ASSERT_EQ(tab->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tab->tabText(i), texts[i]);
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(app_.m_bStartupFinished.load(), 1);
    EXPECT_EQ(VisiblePage(), dlg_->TabPage(0));
    EXPECT_EQ(dlg_->TabPage(0)->pos(), QPoint(g_TabOriginX, g_TabOriginY));
    EXPECT_GT(g_TabOriginY, tab->y());

    auto* start = dlg_->findChild<QPushButton*>("IDC_START_ALL");
    auto* stop = dlg_->findChild<QPushButton*>("IDC_STOP_ALL");
    ASSERT_TRUE(start && stop);
    EXPECT_EQ(start->text(), "Start Sender and\nReceiver");
    EXPECT_EQ(stop->text(), "Stop Sender and\nReceiver");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    for (const char* name : {"IDC_SENDER_PROTOCOL_COUNTS", "IDC_RECEIVER_PROTOCOL_COUNTS"}) {
        auto* l = dlg_->findChild<QLabel*>(name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->text(), "(TCP Connections: 0 - UDP Connections: 0)");
    }
    auto* html = dlg_->findChild<QLabel*>("IDC_HTML_TEXT");
    ASSERT_NE(html, nullptr);
    EXPECT_FALSE(html->isVisible());
    auto* timer = dlg_->findChild<QTimer*>("TIMER_MAIN_TICK");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
}

TEST_F(MainDialog, TabChangesShowOnePageAndScenarioModeKeepsTabZeroAway) {
    QTabBar* tab = dlg_->tabControl();
    for (int t : {2, 3, 1, 0}) {
        tab->setCurrentIndex(t);
        EXPECT_EQ(VisiblePage(), dlg_->TabPage(t)) << t;
        EXPECT_EQ(dlg_->m_nCurTab, t);
    }
    app_.m_bScenarioMode.store(1);
    tab->setCurrentIndex(2);
    tab->setCurrentIndex(0);
    EXPECT_EQ(tab->currentIndex(), 2);
    EXPECT_EQ(VisiblePage(), dlg_->TabPage(2));
    app_.m_bScenarioMode.store(0);

    auto* page = new QWidget();
    dlg_->SetTabPage(2, page);
    EXPECT_EQ(VisiblePage(), page);
    EXPECT_EQ(page->parentWidget(), dlg_.get());

    // In scenario mode tabs 1 and 2 show their scenario pages.
    auto* scenario = new QWidget();
    dlg_->SetScenarioPage(1, scenario);
    app_.m_bScenarioMode.store(1);
    tab->setCurrentIndex(1);
    EXPECT_EQ(VisiblePage(), scenario);
    tab->setCurrentIndex(3);
    EXPECT_EQ(VisiblePage(), dlg_->TabPage(3));
    app_.m_bScenarioMode.store(0);
}

TEST(MainDialogPages, ChainCreatesOnePagePerCommandAndStopsAtAFailure) {
    App();
    CNetvolleyAppData app;
    CNetvolleyDlg dlg;
    std::vector<int> made;
    bool sequence = false;
    dlg.SetPageSteps({{2, false, [&] { made.push_back(2); return new QWidget(); }},
                      {0, false, [&] { made.push_back(0); return new QWidget(); }},
                      {2, true, [&] { made.push_back(20); return new QWidget(); }},
                      {3, false, [&] { made.push_back(3); return new QWidget(); }}});
    dlg.onStartupSequence = [&] { sequence = true; };
    QApplication::processEvents();
    for (int i = 0; i < 1000 && !app.m_bStartupFinished.load(); ++i) QApplication::processEvents();
    EXPECT_EQ(made, (std::vector<int>{2, 0, 20, 3}));
    EXPECT_TRUE(sequence);
    EXPECT_NE(dlg.ScenarioPage(2), nullptr);
    EXPECT_EQ(app.m_bStartupFinished.load(), 1);

    CNetvolleyAppData app2;
    CNetvolleyDlg broken;
    sequence = false;
    broken.SetPageSteps({{0, false, [] { return new QWidget(); }},
                         {1, false, [] { return static_cast<QWidget*>(nullptr); }},
                         {3, false, [&] { ADD_FAILURE() << "created after a failure"; return new QWidget(); }}});
    broken.onStartupSequence = [&] { sequence = true; };
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    EXPECT_FALSE(sequence);
    EXPECT_EQ(app2.m_bStartupFinished.load(), 0);
    EXPECT_NE(broken.TabPage(0), nullptr);
    EXPECT_EQ(broken.TabPage(1), nullptr);
}

TEST_F(MainDialog, EnterAndEscapeCloseNothing) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(dlg_.get(), key);
        QApplication::processEvents();
        EXPECT_TRUE(dlg_->isVisible()) << key;
    }
    int ticks = dlg_->ticks();
    bool called = false;
    dlg_->onMainTick = [&] { called = true; };
    QMetaObject::invokeMethod(dlg_->findChild<QTimer*>("TIMER_MAIN_TICK"), "timeout");
    EXPECT_TRUE(called);
    EXPECT_EQ(dlg_->ticks(), ticks + 1);
    dlg_->close();
    EXPECT_FALSE(dlg_->isVisible());
}

}  // namespace
