#pragma once
// What every sender test starts from: an empty context in the unitary mode
// with small buffers, and cleared run-time figures.
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"

namespace nvtest {

inline void ResetSenderContext() {
    std::memset(&g_Context, 0, sizeof g_Context);
    g_Context.UnitaryMode = 1;
    g_Context.SamplingPeriod = 5;
    g_Context.SendBufferSize = 1 << 20;
    g_Context.ReceiveBufferSize = 1 << 16;
    g_Context.MaxPacketSize = 1460;
    g_Context.RegulatorWindow = 2;
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
}

}  // namespace nvtest
