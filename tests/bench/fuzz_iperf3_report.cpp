// The reader of iperf3's JSON reports: any bytes give figures or a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/support/iperf3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvbench::IperfFigures f = nvbench::ParseIperf3Report(std::string(reinterpret_cast<const char*>(data), size));
    if (!f.ok && f.error.empty()) __builtin_trap();
    if (f.ok && f.seconds <= 0) __builtin_trap();
    return 0;
}
