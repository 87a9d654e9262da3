// Arbitrary bytes as a command line: decoded, then applied to a sender and a
// receiver row as SET AND START and SET CONNECTION(S) would.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "generator/automation/command_decode.h"
#include "platform/log/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (g_GeneratorDebugLevel.store(0), true);
    (void)quiet;
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    std::memcpy(&m, data, size < sizeof m ? size : sizeof m);
    const nv::CommandValues values = nv::DecodeCommand(m);
    CnxParameters row;
    std::memset(&row, 0, sizeof row);
    if (size > sizeof m) std::memcpy(&row.Generator.SizeFixed, data + sizeof m, size - sizeof m < 4 ? size - sizeof m : 4);
    if (const auto* s = std::get_if<nv::StartCnxValues>(&values)) {
        if (s->protocol.size() > nv::kProtocolFieldSize) __builtin_trap();  // read past its field
        (void)nv::ApplySenderCnx(row, *s, true);
        (void)nv::ApplySenderCnx(row, *s, false);
        if (row.Generator.PacketsNumber > 99999999u) __builtin_trap();  // beyond what a row sends
    }
    if (const auto* r = std::get_if<nv::SetCnxValues>(&values)) {
        if (r->protocol.size() > nv::kProtocolFieldSize) __builtin_trap();
        nv::ApplyReceiverCnx(row, *r);
    }
    if (strnlen(row.Address, sizeof row.Address) == sizeof row.Address) __builtin_trap();
    if (strnlen(row.DataFileName, sizeof row.DataFileName) == sizeof row.DataFileName) __builtin_trap();
    return 0;
}
