/*
 * Sets the captions and enabled states of the main Start and Stop buttons from seven readiness
 * inputs through a table of 21 rules, numbered 0..20. Each rule has a condition in
 * StartStopRuleHolds and an entry in kRules. UpdateStartStopButtons applies the holding rules in
 * index order, so the last one that holds decides what is shown. g_StartStopState carries the last
 * applied rule across calls, and -1 makes the next update apply every holding rule.
 */
#include "generator/pages/connection/start_stop_buttons.h"

#include <atomic>

#include "generator/config/context_record.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/pages/checks/readiness.h"

// The rule last applied to the buttons: -1 before the first update and after a block.
int g_StartStopState = -1;

namespace {

// Face and text colours given to the Stop button while it is enabled.
constexpr std::uint32_t kStopFace = 0xFCFCF8;
constexpr std::uint32_t kStopText = 0x800000;

constexpr const char* kStartReceiver = "Start Receiver";
constexpr const char* kStartSender = "Start Sender";
constexpr const char* kStartBoth = "Start Sender\nand Receiver";
constexpr const char* kStopReceiver = "Stop Receiver";
constexpr const char* kStopSender = "Stop Sender";
constexpr const char* kStopBoth = "Stop Sender\nand Receiver";
constexpr const char* kStopBothRule11 = "Stop Sender\nand Recevier";

// The entry at index n belongs to rule n, because UpdateStartStopButtons indexes this table by the
// rule number.
constexpr std::array<StartStopRule, kStartStopRuleCount> kRules = {{
    {0, kStartReceiver, true, kStopSender, true},
    {1, kStartBoth, false, kStopBoth, true},
    {2, kStartSender, false, kStopSender, true},
    {3, kStartReceiver, false, kStopReceiver, true},
    {4, kStartReceiver, true, kStopReceiver, false},
    {5, kStartSender, false, kStopSender, false},
    {6, kStartBoth, true, kStopBoth, false},
    {7, kStartSender, true, kStopSender, false},
    {8, kStartSender, true, kStopReceiver, true},
    {9, kStartBoth, true, kStopSender, true},
    {10, kStartSender, true, kStopSender, true},
    {11, kStartSender, true, kStopBothRule11, true},
    {12, kStartBoth, true, kStopBoth, false},
    {13, kStartSender, true, kStopSender, false},
    {14, kStartSender, true, kStopReceiver, true},
    {15, kStartReceiver, true, kStopReceiver, false},
    {16, kStartSender, false, kStopSender, false},
    {17, kStartReceiver, false, kStopReceiver, true},
    {18, kStartReceiver, false, kStopReceiver, true},
    {19, kStartReceiver, true, kStopReceiver, false},
    {20, kStartSender, false, kStopSender, false},
}};

}  // namespace

const std::array<StartStopRule, kStartStopRuleCount>& StartStopRules() { return kRules; }

bool StartStopRuleHolds(int n, const StartStopInputs& in) {
    // The inputs as ReadStartStopInputs fills them: R receiving, A a receiver connection ready, S
    // a sender ready, N a sender running, U unitary mode, M the connection thread running, X a
    // sender started. Several rules can hold at once. With R false and A, S, N, U and M true,
    // rules 0 and 9 both hold, and 9, applied last, decides the captions.
    const bool R = in.R, A = in.A, S = in.S, N = in.N, U = in.U, M = in.M, X = in.X;
    switch (n) {
        case 0: return !R && A && ((!S && U && N) || M);
        case 1: return R && ((!S && N) || M);
        case 2: return !R && !A && ((!S && N) || M);
        case 3: return R && !S && !N && U && X;
        case 4: return !R && A && !S && !N && U && X;
        case 5: return !R && !A && !S && !N && U && X;
        case 6: return !R && A && S && !N && !M && !X && !U;
        case 7: return !R && !A && S && !N && !M && !X && !U;
        case 8: return R && S && !N && !M && !X && !U;
        case 9: return !R && A && S && N && U;
        case 10: return !R && !A && S && N && U;
        case 11: return R && S && N && U;
        case 12: return !R && A && S && !N && U;
        case 13: return !R && !A && S && !N && U;
        case 14: return R && S && !N && U;
        case 15: return !R && A && N && !M && X && !U;
        case 16: return !R && !A && N && !M && X && !U;
        case 17: return R && N && !M && X && !U;
        case 18: return R && !S && !N && !M && !X;
        case 19: return !R && A && !S && !N && !M && !X;
        case 20: return !R && !A && !S && !N && !M && !X;
        default: return false;
    }
}

std::vector<int> StartStopRulesApplied(const StartStopInputs& in, int previous) {
    std::vector<int> applied;
    int state = previous;
    for (int n = 0; n < kStartStopRuleCount; ++n) {
        // A holding rule is skipped only when it equals the previous state and nothing has been
        // applied yet in this call; after that, state is always below the next n.
        if (!StartStopRuleHolds(n, in) || state == n) continue;
        applied.push_back(n);
        state = n;
    }
    return applied;
}

StartStopInputs ReadStartStopInputs(bool receiving) {
    StartStopInputs in;
    in.R = receiving;
    in.A = IsAnyReceiverCnxReady();
    in.S = CountSenderCnxReady() > 0;
    in.N = CountSenderCnxRunning() > 0;
    in.U = g_Context.UnitaryMode == 1;
    // The byte is read with one relaxed atomic load through std::atomic_ref.
    in.M = std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
    in.X = IsAnySenderCnxStarted();
    return in;
}

void EnableMainButton(CxSkinButton* button, bool enable, bool isStop) {
    // Nothing happens when the button already has the requested state, so colours change only on a
    // change. Only the Stop button is recoloured: its own face and text colours when enabled, and
    // the system button face, with the text colour left as it is, when disabled.
    if (!button || button->isEnabled() == enable) return;
    button->setEnabled(enable);
    if (!isStop) return;
    if (enable) {
        button->SetFaceColor(kStopFace);
        button->SetTextColor(kStopText);
    } else {
        button->SetFaceColor(nv::GetSysColor(nv::SysColor::BtnFace));
    }
    button->update();
}

void UpdateStartStopButtons(CxSkinButton* start, CxSkinButton* stop, bool blocked, const StartStopInputs& in) {
    if (!start || !stop) return;
    // While blocked, both buttons are disabled and the state reset to -1, so the first update
    // after the block applies every holding rule again.
    if (blocked) {
        EnableMainButton(stop, false, true);
        EnableMainButton(start, false, false);
        g_StartStopState = -1;
        return;
    }
    // Each applied rule rewrites both captions and states, so only the last one stays visible.
    for (int n : StartStopRulesApplied(in, g_StartStopState)) {
        const StartStopRule& rule = kRules[static_cast<std::size_t>(n)];
        start->setText(QString::fromLatin1(rule.startCaption));
        EnableMainButton(start, rule.startOn, false);
        stop->setText(QString::fromLatin1(rule.stopCaption));
        EnableMainButton(stop, rule.stopOn, true);
        g_StartStopState = n;
    }
}
