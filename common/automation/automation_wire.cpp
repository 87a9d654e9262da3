#include "common/automation/automation_wire.h"

#include <bit>
#include <cstring>

// The records are copied as memory images into a little-endian wire.
static_assert(std::endian::native == std::endian::little);

namespace nv {
namespace {

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

const uint8_t* ArmBytes(const CommandMessage& m) {
    return reinterpret_cast<const uint8_t*>(&m.Parameters);
}

}  // namespace

const rpc::SyntaxId& AutomationInterfaceId() {
    static const rpc::SyntaxId id{*rpc::Uuid::Parse("faf75407-b78b-4acc-9f37-8a271a9b790e"), 1, 0};
    return id;
}

std::vector<uint8_t> EncodeCommandMessage(const CommandMessage& m) {
    std::vector<uint8_t> out;
    PutInt32(out, m.Code);
    const CommandArm arm = ArmOfCode(m.Code);
    const uint8_t* p = ArmBytes(m);
    if (arm == CommandArm::LoadContext) {
        // Member by member: Mode, then the 255 path bytes; no trailing pad.
        PutInt32(out, m.Parameters.LoadContext.Mode);
        out.insert(out.end(), p + offsetof(LoadContextParameters, Path),
                   p + offsetof(LoadContextParameters, Path) + 255);
    } else if (arm == CommandArm::Default) {
        PutInt32(out, m.Parameters.Default);
    } else {
        // A plain fixed structure travels as its memory image, pad bytes
        // included, so a four-letter protocol that runs into the pad survives.
        // The records hold little-endian integers, as the wire does.
        out.insert(out.end(), p, p + WireSizeOfArm(arm));
    }
    return out;
}

std::optional<CommandMessage> DecodeCommandMessage(std::span<const uint8_t> stub) {
    if (stub.size() < 4) return std::nullopt;
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = GetInt32(stub.data());
    const CommandArm arm = ArmOfCode(m.Code);
    const std::size_t size = WireSizeOfArm(arm);
    if (stub.size() != 4 + size) return std::nullopt;
    const uint8_t* p = stub.data() + 4;
    if (arm == CommandArm::LoadContext) {
        m.Parameters.LoadContext.Mode = GetInt32(p);
        std::memcpy(m.Parameters.LoadContext.Path, p + 4, sizeof m.Parameters.LoadContext.Path);
    } else if (arm == CommandArm::Default) {
        m.Parameters.Default = GetInt32(p);
    } else {
        std::memcpy(&m.Parameters, p, size);
    }
    return m;
}

std::vector<uint8_t> EncodeCommandResponse(const CommandResult& result, int32_t value) {
    std::vector<uint8_t> out(sizeof(CommandResult) + 1, 0);  // image and one pad byte to the 4-byte boundary
    std::memcpy(out.data(), &result, sizeof result);
    PutInt32(out, value);
    return out;
}

bool DecodeCommandResponse(std::span<const uint8_t> stub, CommandResult& result, int32_t& value) {
    if (stub.size() != sizeof(CommandResult) + 1 + 4) return false;
    std::memcpy(&result, stub.data(), sizeof result);
    value = GetInt32(stub.data() + sizeof(CommandResult) + 1);
    return true;
}

std::vector<uint8_t> EncodeInt32s(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) PutInt32(out, v);
    return out;
}

bool DecodeInt32s(std::span<const uint8_t> stub, std::span<int32_t> values) {
    if (stub.size() != values.size() * 4) return false;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = GetInt32(stub.data() + 4 * i);
    return true;
}

}  // namespace nv
