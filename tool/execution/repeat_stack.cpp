#include "tool/execution/repeat_stack.h"

#include <cstdio>

#include "tool/scenario/command_names.h"

namespace nv {

void RepeatStack::Push(int32_t index, int32_t count) {
    m_Blocks.push_back({index + 1, 1, count < 1 ? 1 : count});
}

int32_t RepeatStack::StepEnd() {
    RepeatInformation& top = m_Blocks.back();
    if (top.Iteration >= top.Count) {
        m_Blocks.pop_back();
        return -1;
    }
    ++top.Iteration;
    return top.ReturnLine;
}

namespace {

std::string RepeatPrefix(const RepeatStack& stack, EndRepeatStep step) {
    // The innermost open block's pass, as the stack stands once the line ran.
    // An END REPEAT that began a further pass shows the pass it ended; one
    // that ended its block's last pass shows the pass of the block around it,
    // or nothing when no block is open any more.
    if (stack.Empty()) return {};
    const RepeatInformation& block = stack.Innermost();
    const int32_t iteration = step == EndRepeatStep::NextPass ? block.Iteration - 1 : block.Iteration;
    char buf[64];
    std::snprintf(buf, sizeof buf, "(Repeat - %2.2d/%2.2d) ", iteration, block.Count);
    return buf;
}

bool IsRepeatCode(int32_t code) {
    return code == S_REPEAT || code == R_REPEAT || code == S_END_REPEAT || code == R_END_REPEAT;
}

bool IsWaitCode(int32_t code) { return code == S_WAIT || code == R_WAIT; }

}  // namespace

std::string BuildResultText(const ResultTextInput& in, const RepeatStack& stack) {
    std::string text;
    if (in.Line == nullptr) {
        text.assign(in.Text);
    } else {
        const int32_t code = in.Line->Message.Code;
        if (!in.Closing) text = RepeatPrefix(stack, in.EndRepeat);
        text += CommandNameForPart(in.SenderPart ? kSenderPart : kReceiverPart, code);
        text += text.find(':') != std::string::npos ? " " : ": ";
        if (in.Status == '0' && (IsRepeatCode(code) || (IsWaitCode(code) && in.RunRunning)))
            text += "Instruction executed";
        else
            text.append(in.Text);
    }
    if (text.size() > kResultTextMax) text.resize(kResultTextMax);
    return text;
}

}  // namespace nv
