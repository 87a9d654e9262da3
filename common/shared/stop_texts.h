#pragma once
// Words that both programs' -STOP (and -UNLOAD) lines share, so that a
// script reads the same form from either.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nv {

// "root (uid 0)": the user's name and number; "uid 1234" without a name.
std::string UserText(uid_t uid);

// "20805", "20805 and 20828", "1, 2 and 3".
std::string PidList(const std::vector<uint32_t>& pids);

}  // namespace nv
