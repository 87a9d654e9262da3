#pragma once
// What every sender test starts from: an empty context in the unitary mode
// with small buffers, and cleared run-time figures; and the plain row most of
// them send with.
#include <cstdint>
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/support/exact_law.h"

namespace nvtest {

inline void ResetSenderContext() {
    std::memset(&g_Context, 0, sizeof g_Context);
    nvtest::NameEveryLaw(g_Context);
    g_Context.UnitaryMode = 1;
    g_Context.SamplingPeriod = 5;
    g_Context.SendBufferSize = 1 << 20;
    g_Context.ReceiveBufferSize = 1 << 16;
    g_Context.MaxPacketSize = 1460;
    g_Context.RegulatorWindow = 2;
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
}

// Row i: UDP over IPv4 to 127.0.0.1:port, packets of a fixed size filled with
// one byte, no delay, the RTT header on; the packets generator until stopped.
// Its generator parameters, for the test to change.
inline GeneratorParameters& LoopbackUdpRow(int i, int port, int32_t size, char fill) {
    CnxParameters& r = g_Context.SenderCnx[i];
    std::memset(&r, 0, sizeof r);
    nv::CopyToField(r.Address, "127.0.0.1");
    nv::CopyToField(r.Interface, "Undefined");
    r.IpVersion = 2;
    r.Port = port;
    r.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = size;
    g.DelayMode = MODE_FIXED;
    g.FillMode = MODE_FIXED;
    g.FillFixed = fill;
    g.RttOption = 1;
    return g;
}

}  // namespace nvtest
