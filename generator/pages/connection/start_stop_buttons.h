#pragma once
// The main dialog's Start (1849) and Stop (1996) buttons. Nobody sets their
// captions or enabled states directly: every enable request is turned into
// one evaluation of a table of 21 rules over the state of the receiver and
// of the sender connections (UpdateStartStopButtons). The rule table and
// the choice of the rules that apply are plain functions; applying them to
// the two buttons happens on the GUI thread only.
#include <array>
#include <cstdint>
#include <vector>

class CxSkinButton;

// The rule applied last (-1 after both buttons were switched off). GUI
// thread only.
extern int g_StartStopState;

// What the rules read, all taken at each evaluation.
struct StartStopInputs {
    bool R = false;  // the receiver part is receiving
    bool A = false;  // some receiver row may start
    bool S = false;  // some sender connection may start (ready and idle)
    bool N = false;  // some sender connection is in a state other than idle
    bool U = false;  // unitary mode
    bool M = false;  // the sequential starter runs
    bool X = false;  // some sender connection is started
};

struct StartStopRule {
    int number;
    const char* startCaption;
    bool startOn;
    const char* stopCaption;
    bool stopOn;
};

inline constexpr int kStartStopRuleCount = 21;
const std::array<StartStopRule, kStartStopRuleCount>& StartStopRules();

// Whether rule n's condition holds for the inputs (false for an unknown n).
bool StartStopRuleHolds(int n, const StartStopInputs& in);

// The rules applied by one evaluation, in the order they apply, when the
// rule applied last was `previous`. A holding rule is skipped only while it
// is the last one applied (the previous one, or the one applied just before
// it in this evaluation); the last rule of the result decides the look, and
// an empty result keeps the buttons as they are.
std::vector<int> StartStopRulesApplied(const StartStopInputs& in, int previous);

// The live inputs: the receiver's receiving flag as given, the readiness
// checks, the unitary mode and the starter flag of the context record.
StartStopInputs ReadStartStopInputs(bool receiving);

// Switches one main button on or off: nothing when it already is; the Stop
// button takes its running look (face 0xFCFCF8, text 0x800000) when on, the
// system button face when off, and is redrawn.
void EnableMainButton(CxSkinButton* button, bool enable, bool isStop);

// One evaluation (GUI thread). While `blocked` (the busy flag of the Start
// button, or scenario mode) both buttons go off, Stop first, and the state
// becomes -1; otherwise the applying rules set, each in turn, the Start
// caption, Start on/off, the Stop caption and Stop on/off.
void UpdateStartStopButtons(CxSkinButton* start, CxSkinButton* stop, bool blocked, const StartStopInputs& in);
