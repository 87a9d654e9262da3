// Context file bytes of any size and content: the load must refuse or accept
// them without crashing, and an accepted record must pass its own checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/log/trace.h"
#include "generator/config/context_convert.h"
#include "generator/config/context_file.h"
#include "generator/config/context_validate.h"
#include "platform/eventlog/event_log.h"

namespace {

// Sizes of the known layouts; the first byte of the input picks one so that
// the fuzzer reaches every converter, the rest are the file's bytes.
constexpr std::size_t kSizes[] = {nv::kContextRecordSize, nv::kContextSize2012, nv::kContextSize21,
                                  nv::kContextSize22,     nv::kContextSize23,   nv::kContextSize24};
constexpr uint32_t kVersions[] = {nv::kContextVersion,   nv::kContextVersion2012, nv::kContextVersion21,
                                  nv::kContextVersion22, nv::kContextVersion23,   nv::kContextVersion24};

}  // namespace

// Refusals and the notices of replaced values go to the event log and the
// trace; the fuzzer needs neither.
class NullEventLog : public nv::EventLogSink {
public:
    bool RegisterSource(const std::string&) override { return true; }
    bool Report(const nv::EventEntry&) override { return true; }
    void DeregisterSource(const std::string&) override {}
};

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullEventLog log;
    nv::SetEventLogSink(&log);
    g_GeneratorDebugLevel.store(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The raw input as a file of its own size.
    nv::LoadContextBytes(data, size, "fuzz.Ctx", false, false, false);
    if (size < 2) return 0;

    // The input spread over a file of a known size with its version word.
    const std::size_t k = data[0] % std::size(kSizes);
    std::vector<uint8_t> file(kSizes[k], 0);
    for (std::size_t i = 0; i + 1 < size; ++i) file[(4 + i * 97) % file.size()] ^= data[1 + i];
    std::memcpy(file.data(), &kVersions[k], 4);
    const bool partial = data[1] & 1, sender = data[1] & 2;
    if (nv::LoadContextBytes(file.data(), file.size(), "fuzz.Ctx", false, partial, sender)) {
        if (nv::ValidateContext(g_Context) != 0 && !partial) std::abort();
    }
    return 0;
}
