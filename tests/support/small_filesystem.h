#pragma once
// A small filesystem of the test's own: a tmpfs of a few pages mounted in a
// mount namespace of the calling thread (a test's GUI thread), so that a full
// disk and a read-only folder are real where the programs meet them, even for
// root (who writes into any read-only folder). Threads that the calling
// thread starts afterwards share the namespace. Everything goes, and the
// thread returns to its own namespace, when the object does: every thread
// started meanwhile must have ended by then.
#include <cstddef>
#include <filesystem>
#include <string>

namespace nvtest {

class SmallFilesystem {
public:
    explicit SmallFilesystem(std::size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    // Empty when the filesystem is mounted, else why not (skip with it).
    const std::string& why() const { return why_; }
    // Its top folder (empty, writable).
    const std::filesystem::path& root() const { return root_; }

    // Takes the room that is left with a file of its own: the next write of
    // a byte fails with "No space left on device". True when it is full.
    bool Fill();
    // Removes that file: there is room again.
    void MakeRoom();
    // Mounts it read-only (every write fails with "Read-only file system"),
    // or writable again; true when it worked.
    bool SetReadOnly(bool readOnly);

private:
    std::string why_;
    std::filesystem::path root_;
    int homeMounts_ = -1;
    bool inMounts_ = false;
    bool mounted_ = false;
};

}  // namespace nvtest
