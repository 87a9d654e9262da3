#include "generator/shell/netvolley_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "generator/shell/settings/app_data.h"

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
        QApplication::processEvents();  // the deferred page creation
    }
    QWidget* VisiblePage() const {
        QWidget* shown = nullptr;
        for (int t = 0; t < CNetvolleyDlg::kTabCount; ++t)
            if (dlg_->TabPage(t) && dlg_->TabPage(t)->isVisible()) {
                EXPECT_EQ(shown, nullptr) << "two pages visible";
                shown = dlg_->TabPage(t);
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
