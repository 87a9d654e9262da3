// Arbitrary bytes into the automation server's PDU reader: the association
// state machine, fragment reassembly and the NDR decoding of every procedure.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/automation/automation_wire.h"
#include "platform/log/trace.h"
#include "generator/automation/automation_server.h"
#include "platform/rpc/server_connection.h"

namespace {

struct Setup {
    nv::AutomationDispatch dispatch;
    nv::rpc::ServerInterface iface{nv::AutomationInterfaceId(), nv::kAutomationOpCount,
                                   [this](uint16_t op, std::span<const uint8_t> stub) {
                                       return nv::DispatchAutomationCall(dispatch, op, stub);
                                   }};
    nv::rpc::CallLimiter limiter{20};
    std::vector<uint8_t> bind;
    Setup() {
        g_GeneratorDebugLevel.store(0);
        nv::rpc::BindBody b;
        b.contexts.push_back({0, nv::AutomationInterfaceId(), {nv::rpc::NdrSyntax()}});
        bind = nv::rpc::EncodeBind(nv::rpc::PduType::Bind, 1, b);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0) return 0;
    // First byte: bit 0 = start with a valid bind; the rest = chunk size.
    const bool bindFirst = data[0] & 1;
    const size_t chunk = (data[0] >> 1) + 1;
    ++data;
    --size;
    nv::rpc::ServerConnection conn(setup.iface, "1003", setup.limiter, 1);
    std::vector<uint8_t> out;
    if (bindFirst && !conn.Feed(setup.bind, out)) __builtin_trap();
    for (size_t pos = 0; pos < size; pos += chunk) {
        out.clear();
        size_t n = size - pos < chunk ? size - pos : chunk;
        if (!conn.Feed({data + pos, n}, out)) break;
    }
    return 0;
}
