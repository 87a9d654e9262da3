#pragma once
// The list of the last context files opened or saved, newest first, kept in
// the user profile ("Recent File List", "File1" to "File4").
#include <string>
#include <vector>

namespace nv {
class Profile;
}

class CRecentFileList {
public:
    static constexpr int kSize = 4;

    // Puts the path first; an entry of the same path moves up; the oldest
    // entry beyond four drops out. An empty path changes nothing.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& entries() const { return entries_; }

    void Load(const nv::Profile& profile);
    void Save(const nv::Profile& profile) const;

private:
    std::vector<std::string> entries_;
};
