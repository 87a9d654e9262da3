// The rules of the main Start and Stop buttons: which rules one evaluation
// applies, and what the two buttons show afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/pages/connection/start_stop_buttons.h"
#include "platform/ui/colorref.h"

namespace {

// Maps the seven characters of bits to R, A, S, N, U, M and X in that order; any character but '1'
// gives false, and bits must hold at least seven characters.
StartStopInputs In(const char* bits) {
    // "RASNUMX" as 0/1 characters.
    StartStopInputs in;
    bool* fields[] = {&in.R, &in.A, &in.S, &in.N, &in.U, &in.M, &in.X};
    for (int i = 0; i < 7; ++i) *fields[i] = bits[i] == '1';
    return in;
}

struct RuleCase {
    const char* name;
    const char* inputs;  // R A S N U M X
    // The value of g_StartStopState before the evaluation, -1 when no rule has been applied yet.
    int previous;
    // Rule numbers StartStopRulesApplied must return, in order; the last one decides both buttons
    // and the stored state.
    std::vector<int> applied;
    // Also marks, through nullptr, the cases where no rule applies and the buttons keep the
    // earlier look.
    const char* startCaption;  // after the evaluation (nullptr: unchanged)
    bool startOn;
    const char* stopCaption;
    bool stopOn;
};

// Besides one case per rule, the table shows repeats: with inputs 1001001 and previous 1 only rule
// 17 applies, with previous 17 both 1 and 17 apply, and 0000000 after 20 applies nothing.
const RuleCase kCases[] = {
    //  name                       RASNUMX    prev  applied   Start caption                  on     Stop caption                  on
    {"rule 0", "0101101", -1, {0}, "Start Receiver", true, "Stop Sender", true},
    {"rule 0 then 12", "0110110", -1, {0, 12}, "Start Sender\nand Receiver", true, "Stop Sender\nand Receiver", false},
    {"rule 1", "1001101", -1, {1}, "Start Sender\nand Receiver", false, "Stop Sender\nand Receiver", true},
    {"rule 1 then 17 (automatic)", "1001001", -1, {1, 17}, "Start Receiver", false, "Stop Receiver", true},
    {"1 and 17 after 17", "1001001", 17, {1, 17}, "Start Receiver", false, "Stop Receiver", true},
    {"1 and 17 after 1", "1001001", 1, {17}, "Start Receiver", false, "Stop Receiver", true},
    {"rule 2", "0001101", -1, {2}, "Start Sender", false, "Stop Sender", true},
    {"rule 3", "1000101", -1, {3}, "Start Receiver", false, "Stop Receiver", true},
    {"rule 4", "0100101", -1, {4}, "Start Receiver", true, "Stop Receiver", false},
    {"rule 5", "0000101", -1, {5}, "Start Sender", false, "Stop Sender", false},
    {"rule 6", "0110000", -1, {6}, "Start Sender\nand Receiver", true, "Stop Sender\nand Receiver", false},
    {"rule 7", "0010000", -1, {7}, "Start Sender", true, "Stop Sender", false},
    {"rule 8", "1010000", -1, {8}, "Start Sender", true, "Stop Receiver", true},
    {"rule 9", "0111101", -1, {9}, "Start Sender\nand Receiver", true, "Stop Sender", true},
    {"rule 10", "0011101", -1, {10}, "Start Sender", true, "Stop Sender", true},
    {"rule 11", "1011101", -1, {11}, "Start Sender", true, "Stop Sender\nand Recevier", true},
    {"rule 12", "0110100", -1, {12}, "Start Sender\nand Receiver", true, "Stop Sender\nand Receiver", false},
    {"rule 13", "0010100", -1, {13}, "Start Sender", true, "Stop Sender", false},
    {"rule 14", "1010100", -1, {14}, "Start Sender", true, "Stop Receiver", true},
    {"rule 15", "0101001", -1, {15}, "Start Receiver", true, "Stop Receiver", false},
    {"rule 2 then 16", "0001001", -1, {2, 16}, "Start Sender", false, "Stop Sender", false},
    {"rule 17", "1011001", -1, {17}, "Start Receiver", false, "Stop Receiver", true},
    {"rule 18", "1000000", -1, {18}, "Start Receiver", false, "Stop Receiver", true},
    {"rule 19", "0100000", -1, {19}, "Start Receiver", true, "Stop Receiver", false},
    {"rule 20", "0000000", -1, {20}, "Start Sender", false, "Stop Sender", false},
    {"rule 20 not applied again", "0000000", 20, {}, nullptr, false, nullptr, false},
    {"automatic, started but all idle: none", "0110001", 19, {}, nullptr, false, nullptr, false},
};

class StartStopButtons : public ::testing::Test {
protected:
    void SetUp() override {
        holder_ = std::make_unique<QWidget>();
        start_ = new CxSkinButton("old start", holder_.get());
        stop_ = new CxSkinButton("old stop", holder_.get());
        start_->setGeometry(0, 0, 120, 48);
        stop_->setGeometry(0, 60, 120, 48);
        // The holder owns both buttons through Qt parenting, so resetting holder_ deletes them;
        // start_ and stop_ are not deleted on their own.
        holder_->resize(130, 120);
        // As the main dialog makes them: both off.
        start_->setEnabled(false);
        stop_->setEnabled(false);
        // The evaluation remembers its last rule in this global across calls, so each test starts
        // from -1 and puts it back.
        g_StartStopState = -1;
    }
    void TearDown() override { g_StartStopState = -1; }

    std::unique_ptr<QWidget> holder_;
    CxSkinButton* start_ = nullptr;
    CxSkinButton* stop_ = nullptr;
};

TEST_F(StartStopButtons, EachRuleIsReachedAndTheLastAppliedDecides) {
    // Marks every rule that appears in some case's applied list, to show at the end that the table
    // covers rules 0 to kStartStopRuleCount - 1.
    std::vector<bool> reached(kStartStopRuleCount, false);
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const StartStopInputs in = In(c.inputs);
        // Checks the rule list on its own before the same inputs drive the buttons.
        EXPECT_EQ(StartStopRulesApplied(in, c.previous), c.applied);
        for (int n : c.applied) reached[static_cast<std::size_t>(n)] = true;

        // The same evaluation on two buttons with a known earlier look.
        start_->setText("old start");
        stop_->setText("old stop");
        start_->setEnabled(true);
        stop_->setEnabled(false);
        g_StartStopState = c.previous;
        // false means not blocked; the blocked path is tested separately below.
        UpdateStartStopButtons(start_, stop_, false, in);
        if (!c.startCaption) {
            EXPECT_EQ(start_->text(), "old start");
            EXPECT_EQ(stop_->text(), "old stop");
            EXPECT_TRUE(start_->isEnabled());
            EXPECT_FALSE(stop_->isEnabled());
            // With no rule applied, the stored state is left at previous as well.
            EXPECT_EQ(g_StartStopState, c.previous);
            continue;
        }
        EXPECT_EQ(start_->text().toStdString(), c.startCaption);
        EXPECT_EQ(start_->isEnabled(), c.startOn);
        EXPECT_EQ(stop_->text().toStdString(), c.stopCaption);
        EXPECT_EQ(stop_->isEnabled(), c.stopOn);
        // The stored state becomes the last rule applied, which the next call compares against.
        EXPECT_EQ(g_StartStopState, c.applied.back());
    }
    for (int n = 0; n < kStartStopRuleCount; ++n) EXPECT_TRUE(reached[static_cast<std::size_t>(n)]) << "rule " << n;
}

TEST_F(StartStopButtons, BlockedSwitchesBothOffAndTheNextEvaluationAppliesTheSameRuleAgain) {
    const StartStopInputs onlyReceiverReady = In("0100000");
    UpdateStartStopButtons(start_, stop_, false, onlyReceiverReady);
    ASSERT_EQ(g_StartStopState, 19);
    ASSERT_TRUE(start_->isEnabled());

    // Blocked turns both buttons off and clears the state to -1, which is why the next unblocked
    // call does not count 19 as already applied and applies it again.
    UpdateStartStopButtons(start_, stop_, true, onlyReceiverReady);
    EXPECT_FALSE(start_->isEnabled());
    EXPECT_FALSE(stop_->isEnabled());
    EXPECT_EQ(g_StartStopState, -1);

    UpdateStartStopButtons(start_, stop_, false, onlyReceiverReady);
    EXPECT_EQ(g_StartStopState, 19);
    EXPECT_TRUE(start_->isEnabled());
    EXPECT_EQ(start_->text(), "Start Receiver");
}

TEST_F(StartStopButtons, StopTakesItsRunningFaceWhenOnAndTheSystemFaceWhenOff) {
    // Shown so that grab() paints the button as it appears.
    holder_->show();
    UpdateStartStopButtons(start_, stop_, false, In("1000000"));  // rule 18: Stop on
    ASSERT_TRUE(stop_->isEnabled());
    // The face and text colours are compared as the numeric colour values the button holds.
    EXPECT_EQ(stop_->FaceColor(), 0xFCFCF8u);
    EXPECT_EQ(stop_->TextColor(), 0x800000u);
    const QImage on = stop_->grab().toImage();
    // The pixel sits near the bottom-left corner inside the border, where the painted face must
    // match FaceColor converted with nv::ToQColor.
    EXPECT_EQ(on.pixelColor(6, on.height() - 8), nv::ToQColor(0xFCFCF8));

    UpdateStartStopButtons(start_, stop_, false, In("0000000"));  // rule 20: Stop off
    EXPECT_FALSE(stop_->isEnabled());
    // Switched off, the Stop button takes the system button-face colour again.
    EXPECT_EQ(stop_->FaceColor(), nv::GetSysColor(nv::SysColor::BtnFace));
}

}  // namespace
