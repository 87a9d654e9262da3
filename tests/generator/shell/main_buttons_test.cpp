// The main dialog decides its Start and Stop buttons by their rules: every
// enable request, from any thread, becomes one evaluation on the GUI thread.
#include <gtest/gtest.h>

#include <QTest>
#include <thread>

#include "generator/controls/skin_button.h"
#include "generator/pages/connection/start_stop_buttons.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

// Each test builds a fresh dialog with placeholder pages and recording page links, shows it, runs
// start-up to its end and keeps the two main buttons; the button pointers belong to the dialog and
// are valid only until TearDown resets dlg_.
class MainButtons : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetWorld(app_);
        // The busy and scenario paths also leave -1 here (third test), so the reset keeps a rule
        // number from an earlier test out of this test's checks.
        g_StartStopState = -1;
        dlg_ = std::make_unique<CNetvolleyDlg>();
        GiveAllPages(*dlg_);
        dlg_->SetPageLinks(&links_);
        dlg_->show();
        // Without a finished start-up the buttons are not decided yet, so the checks below would
        // read an undecided state.
        ASSERT_TRUE(RunChain(app_));
        // Any evaluation posted during start-up runs here, before the buttons are read.
        Spin();
        start_ = dlg_->startButton();
        stop_ = dlg_->stopButton();
    }
    void TearDown() override {
        dlg_.reset();
        g_StartStopState = -1;
    }

    CNetvolleyAppData app_;
    RecordingLinks links_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
    CxSkinButton* start_ = nullptr;
    CxSkinButton* stop_ = nullptr;
};

TEST_F(MainButtons, StartUpDecidesBothButtonsAndOnlyTheRulesChangeThem) {
    // Nothing ready, nothing runs: rule 20.
    EXPECT_EQ(g_StartStopState, 20);
    EXPECT_EQ(start_->text(), "Start Sender");
    EXPECT_EQ(stop_->text(), "Stop Sender");
    EXPECT_FALSE(start_->isEnabled());
    EXPECT_FALSE(stop_->isEnabled());

    // An ordinary request is only a reason to decide again.
    start_->EnableWindow(true);
    // The direct enable is overruled: the request triggers an evaluation and rule 20 keeps Start
    // off.
    EXPECT_FALSE(start_->isEnabled());
    // Receiving is set before the request, so the evaluation it triggers picks rule 18, which
    // enables Stop even though this request asked to disable it.
    links_.receiving = true;
    stop_->EnableWindow(false);
    EXPECT_EQ(g_StartStopState, 18);
    EXPECT_EQ(start_->text(), "Start Receiver");
    EXPECT_EQ(stop_->text(), "Stop Receiver");
    EXPECT_FALSE(start_->isEnabled());
    EXPECT_TRUE(stop_->isEnabled());
    EXPECT_EQ(stop_->FaceColor(), 0xFCFCF8u);
}

TEST_F(MainButtons, ARequestFromAnotherThreadIsDecidedOnTheGuiThread) {
    ASSERT_EQ(g_StartStopState, 20);
    links_.receiving = true;
    // The enable runs on a worker thread and is only posted, so the state and label still show the
    // start-up decision after join.
    std::thread worker([this] { stop_->EnableWindow(true); });
    worker.join();
    EXPECT_EQ(g_StartStopState, 20) << "nothing decided on the worker";
    EXPECT_EQ(stop_->text(), "Stop Sender");
    // Processing events runs the posted evaluation on the GUI thread, which now sees receiving and
    // picks rule 18.
    Spin();
    EXPECT_EQ(g_StartStopState, 18);
    EXPECT_EQ(stop_->text(), "Stop Receiver");
    EXPECT_TRUE(stop_->isEnabled());

    // The updater itself, called from a worker, also runs on the GUI thread.
    links_.receiving = false;
    std::thread second([] { nv::controls::RunStartStopUpdater(); });
    second.join();
    EXPECT_EQ(g_StartStopState, 18);
    Spin();
    EXPECT_EQ(g_StartStopState, 20);
}

TEST_F(MainButtons, BusyOrScenarioModeSwitchesBothOffAndTheSameRuleIsAppliedAfterwards) {
    links_.receiving = true;
    dlg_->RequestMainButtons();
    ASSERT_TRUE(stop_->isEnabled());
    // While busy, a request switches both buttons off without choosing a rule and writes -1,
    // replacing the 18 decided just before.
    dlg_->SetBusy(true);
    dlg_->RequestMainButtons();
    EXPECT_FALSE(start_->isEnabled());
    EXPECT_FALSE(stop_->isEnabled());
    EXPECT_EQ(g_StartStopState, -1);
    dlg_->SetBusy(false);
    dlg_->RequestMainButtons();
    // Clearing busy brings back the same rule 18, as receiving has not changed.
    EXPECT_EQ(g_StartStopState, 18);
    EXPECT_TRUE(stop_->isEnabled());

    // Scenario mode has the same effect as busy: both off and -1.
    app_.m_bScenarioMode.store(1);
    dlg_->RequestMainButtons();
    EXPECT_FALSE(stop_->isEnabled());
    EXPECT_EQ(g_StartStopState, -1);
    app_.m_bScenarioMode.store(0);
}

}  // namespace
