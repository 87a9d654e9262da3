#pragma once
// The automation server's TCP port when the "RPCPort" setting has none: both
// programs meet on it. It lies above 1023, so an ordinary user may listen on
// it, and below the system's range of ephemeral ports.
#include <cstdint>

namespace nv {

inline constexpr int32_t kDefaultRpcPort = 11003;

}  // namespace nv
