#pragma once
// Small builders for scenario records and file images used by the tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"
#include "tool/scenario/scenario_command.h"
#include "tool/scenario/scenario_file.h"

namespace edtest {

inline ScenarioCommand Line(int32_t code, uint8_t part, std::string_view comment = {}) {
    ScenarioCommand cmd = nv::ZeroCommand();
    cmd.Message.Code = code;
    cmd.Part = part;
    nv::CopyToField(cmd.Comment, comment);
    return cmd;
}

// A line of the part its code belongs to (sender codes come before R_COMMENT).
inline ScenarioCommand Line(int32_t code) { return Line(code, code < R_COMMENT ? kSenderPart : kReceiverPart); }

inline void Add(ScenarioPartModel& part, const ScenarioCommand& cmd) {
    part.Lines.push_back(std::make_unique<ScenarioCommand>(cmd));
}

template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

inline ScenarioFileHeader Header(uint32_t version) {
    ScenarioFileHeader h;
    std::memset(&h, 0, sizeof h);
    h.Version = version;
    return h;
}

inline void PutBlock(std::vector<uint8_t>& out, uint32_t version, uint32_t tag, int32_t count) {
    Put(out, ScenarioPartBlock{version, tag, count});
}

}  // namespace edtest
