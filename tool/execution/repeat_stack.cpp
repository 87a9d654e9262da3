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
        m_Closed = top;
        m_Blocks.pop_back();
        return -1;
    }
    ++top.Iteration;
    return top.ReturnLine;
}

namespace {

std::string RepeatPrefix(const RepeatStack& stack, EndRepeatStep step) {
    // An END REPEAT line belongs to the pass of its own block that it ends:
    // the pass just ended when a further one began, the last pass of the
    // block it closed.
    const bool closed = step == EndRepeatStep::Closed;
    if (!closed && stack.Empty()) return {};
    const RepeatInformation& block = closed ? stack.LastClosed() : stack.Innermost();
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
