/*
 * Builds the wording that both programs share for users and process lists. UserText falls back to
 * the bare number when no name is found, and PidList joins with commas and puts "and" before the
 * last id.
 */
#include "common/shared/stop_texts.h"

#include <pwd.h>

namespace nv {

std::string UserText(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    const std::string id = "uid " + std::to_string(uid);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (" + id + ")";
    return id;
}

std::string PidList(const std::vector<uint32_t>& pids) {
    std::string text;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (i) text += i + 1 == pids.size() ? " and " : ", ";
        text += std::to_string(pids[i]);
    }
    return text;
}

}  // namespace nv
