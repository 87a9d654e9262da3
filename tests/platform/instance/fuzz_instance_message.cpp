/*
 * Fuzz target for exact decoding: any bytes DecodeInstanceMessage accepts must encode back to the
 * very same bytes, or the process aborts so the fuzzer keeps the input; bytes it rejects are
 * simply ignored.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/instance/instance_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto m = nv::DecodeInstanceMessage(bytes)) {
        if (nv::EncodeInstanceMessage(*m) != bytes) std::abort();
    }
    return 0;
}
