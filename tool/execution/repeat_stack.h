#pragma once
// The open REPEAT blocks of one part, and the text of the results line of an
// executed command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool/scenario/scenario_command.h"

namespace nv {

struct RepeatInformation {
    int32_t ReturnLine;  // the line after the REPEAT line
    int32_t Iteration;   // current pass, from 1
    int32_t Count;       // passes of the block
};

// One part's stack; the innermost open REPEAT is the last element. Each part
// thread owns its own, so the two parts never share one.
class RepeatStack {
public:
    // A REPEAT at line index: a count below 1 runs the block once.
    void Push(int32_t index, int32_t count);
    // An END REPEAT: the return line when another pass begins, else -1 (the
    // block is closed). Must not be called on an empty stack.
    int32_t StepEnd();
    void Clear() { m_Blocks.clear(); }
    bool Empty() const { return m_Blocks.empty(); }
    int Depth() const { return static_cast<int>(m_Blocks.size()); }
    const RepeatInformation& Innermost() const { return m_Blocks.back(); }

private:
    std::vector<RepeatInformation> m_Blocks;
};

// What an END REPEAT line did, for its results prefix.
enum class EndRepeatStep { None, NextPass, Closed };

struct ResultTextInput {
    const ScenarioCommand* Line = nullptr;  // none: the text alone
    bool SenderPart = true;                 // names of the part whose thread runs the line
    char Status = '0';                      // '0', '1' or '2'
    std::string_view Text;                  // the result's text
    bool RunRunning = true;                 // run state is running (not step by step)
    bool Closing = false;                   // the tool is closing: no prefix
    EndRepeatStep EndRepeat = EndRepeatStep::None;
};

// Longest text of a results line, in bytes.
inline constexpr std::size_t kResultTextMax = 254;

// The results line text: repeat prefix, command name, separator and body, cut
// to kResultTextMax bytes.
std::string BuildResultText(const ResultTextInput& in, const RepeatStack& stack);

}  // namespace nv
