/*
 * Keeps the recent-context list as a vector of distinct, non-empty paths, newest first, at most
 * kSize long, and maps it to the profile entries File1, File2 and so on of one section.
 */
#include "generator/shell/files/recent_file_list.h"

#include <algorithm>

#include "platform/settings/settings_store.h"

namespace {
constexpr const char* kSection = "Recent File List";
// Entry i counts from 0 but is named from 1: i = 0 gives "File1".
std::string EntryName(int i) {
    return "File" + std::to_string(i + 1);
}
}  // namespace

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    // Removing first keeps the paths distinct, so a path added again moves to the front.
    Remove(path);
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > std::size_t(kSize)) entries_.resize(kSize);
}

void CRecentFileList::Remove(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
}

void CRecentFileList::Load(const nv::Profile& profile) {
    entries_.clear();
    for (int i = 0; i < kSize; ++i) {
        const std::string p = profile.GetString(kSection, EntryName(i), "");
        // Empty entries and repeats are skipped, so the later entries move up.
        if (!p.empty() && std::find(entries_.begin(), entries_.end(), p) == entries_.end())
            entries_.push_back(p);
    }
}

void CRecentFileList::Save(const nv::Profile& profile) const {
    // Every slot is written; slots past the list's end get an empty text, which clears entries
    // left from a longer list.
    for (int i = 0; i < kSize; ++i)
        profile.WriteString(kSection, EntryName(i),
                            std::size_t(i) < entries_.size() ? entries_[i] : std::string());
}
