/*
 * Checks how a repeat stack and the result-text builder together label each executed line. Tests
 * push blocks onto an nv::RepeatStack, step their END REPEAT with StepEnd, and pass the stack with
 * a ResultTextInput to BuildResultText, which puts "(Repeat - pass/count)" before a line while a
 * block is open. The end line's text is built after StepEnd, so a block that has just closed shows
 * no prefix of its own.
 */
#include "tool/execution/repeat_stack.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A sender-part command built from ZeroCommand with only its code set, enough for the name lookup
// in the result text.
ScenarioCommand Line(int32_t code) {
    ScenarioCommand c = nv::ZeroCommand();
    c.Message.Code = code;
    c.Part = kSenderPart;
    return c;
}

// Fills only the fields the prefix tests vary; by default there is no end-repeat step, status '0'
// and an empty text.
std::string Text(const ScenarioCommand& line, const nv::RepeatStack& stack,
                 nv::EndRepeatStep step = nv::EndRepeatStep::None, char status = '0', const char* text = "") {
    nv::ResultTextInput in;
    in.Line = &line;
    in.Status = status;
    in.Text = text;
    in.EndRepeat = step;
    return nv::BuildResultText(in, stack);
}

// StepEnd gives a negative value when the innermost block closes and a line to go back to
// otherwise; this maps it to the step BuildResultText expects.
nv::EndRepeatStep End(nv::RepeatStack& s) {
    return s.StepEnd() < 0 ? nv::EndRepeatStep::Closed : nv::EndRepeatStep::NextPass;
}

TEST(RepeatPrefix, BlockOfCountThree) {
    const ScenarioCommand repeat = Line(S_REPEAT), end = Line(S_END_REPEAT), stop = Line(S_STOP_ALL_CNX);
    nv::RepeatStack s;
    s.Push(0, 3);
    EXPECT_EQ(Text(repeat, s), "(Repeat - 01/03) REPEAT: Instruction executed");
    std::vector<std::string> got;
    // Push(0, 3) opens pass 1 of 3; each loop builds the STOP line, then steps the end. The third
    // StepEnd empties the stack, so the last END REPEAT line has no prefix.
    for (int pass = 0; pass < 3; ++pass) {
        got.push_back(Text(stop, s, nv::EndRepeatStep::None, '1', "No connection"));
        const nv::EndRepeatStep step = End(s);
        got.push_back(Text(end, s, step));
    }
    const std::vector<std::string> want = {
        "(Repeat - 01/03) STOP ALL CONNECTIONS: No connection",
        "(Repeat - 01/03) END REPEAT: Instruction executed",
        "(Repeat - 02/03) STOP ALL CONNECTIONS: No connection",
        "(Repeat - 02/03) END REPEAT: Instruction executed",
        "(Repeat - 03/03) STOP ALL CONNECTIONS: No connection",
        "END REPEAT: Instruction executed",  // the last pass ended, no block open
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(s.Empty());
}

TEST(RepeatPrefix, NestedBlocksAndCountBelowOne) {
    const ScenarioCommand end = Line(S_END_REPEAT);
    nv::RepeatStack s;
    s.Push(0, 2);
    // A count of 0 is raised to 1, and the return line is the REPEAT line plus one (3 gives 4).
    s.Push(3, 0);  // runs once
    EXPECT_EQ(s.Innermost().Count, 1);
    EXPECT_EQ(s.Innermost().ReturnLine, 4);
    // The inner block closes: the line shows the outer block's pass it ran
    // in, never the outer's pass minus one (00/02, no pass at all).
    nv::EndRepeatStep step = End(s);
    EXPECT_EQ(step, nv::EndRepeatStep::Closed);
    EXPECT_EQ(Text(end, s, step), "(Repeat - 01/02) END REPEAT: Instruction executed");
    // With the inner block gone, the outer block's StepEnd gives 1, the line after its REPEAT at
    // 0.
    EXPECT_EQ(s.StepEnd(), 1);  // outer: back to the line after its REPEAT
    EXPECT_EQ(s.Depth(), 1);
}

TEST(ResultText, NamesSeparatorsBodiesAndLength) {
    nv::RepeatStack none;
    ScenarioCommand load = Line(S_LOAD_CONTEXT);
    EXPECT_EQ(Text(load, none, nv::EndRepeatStep::None, '2', "Failed"), "LOAD CONTEXT: Failed");

    ScenarioCommand wait = Line(S_WAIT);
    nv::ResultTextInput in;
    in.Line = &wait;
    in.Text = "Instruction not executed for the step by step mode.";
    in.RunRunning = false;
    EXPECT_EQ(nv::BuildResultText(in, none), "WAIT: Instruction not executed for the step by step mode.");
    // For WAIT, a running run shows "Instruction executed" in place of the given text; when the
    // run is not running, the text passes through unchanged.
    in.RunRunning = true;
    in.Text = "Command successful";
    EXPECT_EQ(nv::BuildResultText(in, none), "WAIT: Instruction executed");

    // The receiver thread names its lines with receiver names.
    ScenarioCommand start = Line(R_START_RECEIVER);
    in.Line = &start;
    in.SenderPart = false;
    const std::string long_text(600, 'x');
    in.Text = long_text;
    in.Status = '1';
    const std::string got = nv::BuildResultText(in, none);
    // The 600-character text is cut so the whole line is exactly kResultTextMax long, with the
    // receiver name kept at its start.
    EXPECT_EQ(got.size(), nv::kResultTextMax);
    EXPECT_EQ(got.rfind("START RECEIVER: xxx", 0), 0u) << got;

    nv::ResultTextInput bare;
    bare.Text = "-- Starting scenario execution";
    nv::RepeatStack open;
    open.Push(0, 2);
    // Without a Line the text is shown bare, even with a block open.
    EXPECT_EQ(nv::BuildResultText(bare, open), "-- Starting scenario execution");
    bare.Line = &load;
    // A closing line keeps its name but loses the repeat prefix.
    bare.Closing = true;
    bare.Text = "x";
    bare.Status = '2';
    EXPECT_EQ(nv::BuildResultText(bare, open), "LOAD CONTEXT: x");
}

}  // namespace
