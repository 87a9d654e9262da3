// Reads arbitrary bytes as a scenario file, describes and lays out every
// line, then writes the result back and reads that again: the second read
// must give the same lines. A file that is refused gives no lines; one
// with a damaged block says which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "tool/scenario/command_text.h"
#include "tool/scenario/scenario_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::span<const uint8_t> bytes(data, size);
    (void)IsScenarioImage(bytes);

    ScenarioModel model;
    std::string fault;
    const ScenarioReadStatus status = ReadScenarioFile(bytes, model, &fault);
    // Nothing of a file that is refused is taken, and a damaged one says why.
    if (status != ScenarioReadStatus::Ok && (!model.Sender.Lines.empty() || !model.Receiver.Lines.empty()))
        std::abort();
    if ((status == ScenarioReadStatus::Damaged) == fault.empty()) std::abort();
    if (status != ScenarioReadStatus::Ok) return 0;

    // Every line read must be describable.
    for (const ScenarioPartModel* part : {&model.Sender, &model.Receiver}) {
        for (const auto& line : part->Lines) {
            (void)GetCommandText(line.get(), CommandTextOptions{false, false});
            (void)GetCommandText(line.get(), CommandTextOptions{true, true});
            const auto drawn = BuildDrawnLine(line.get(), CommandTextOptions{true, false}, "(countdown)");
            const auto starts =
                nv::SegmentStarts(drawn, line->Indentation, [](const std::string& t) { return static_cast<int>(t.size()); });
            if (!starts.empty() && starts.front() > nv::kLineLeft + nv::kIndentStep * nv::kMaxShownIndentation)
                std::abort();
        }
    }

    const std::vector<uint8_t> image = BuildScenarioImage(model);
    ScenarioModel again;
    if (ReadScenarioFile(std::span<const uint8_t>(image), again) != ScenarioReadStatus::Ok) std::abort();
    if (again.Sender.Lines.size() != model.Sender.Lines.size() ||
        again.Receiver.Lines.size() != model.Receiver.Lines.size())
        std::abort();
    if (BuildScenarioImage(again) != image) std::abort();
    return 0;
}
