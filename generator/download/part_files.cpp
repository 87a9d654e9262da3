#include "generator/download/part_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "generator/settings/app_data.h"
#include "platform/log/trace.h"
#include "platform/process/process_list.h"

namespace nv::ft {
namespace {

// A part file's name is "." followed by its note's name.
constexpr std::string_view kNotePrefix = "nvdownload-";

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The instance a note's name says wrote the part file: "nvdownload-<pid>-<start>-XXXXXX".
bool ParseMaker(std::string_view name, uint32_t* pid, uint64_t* start) {
    if (name.substr(0, kNotePrefix.size()) != kNotePrefix) return false;
    name.remove_prefix(kNotePrefix.size());
    uint64_t fields[2] = {0, 0};
    for (uint64_t& field : fields) {
        std::size_t digits = 0;
        while (digits < name.size() && digits < 20 && name[digits] >= '0' && name[digits] <= '9')
            field = field * 10 + static_cast<uint64_t>(name[digits++] - '0');
        if (digits == 0 || digits >= name.size() || name[digits] != '-') return false;
        name.remove_prefix(digits + 1);
    }
    if (name.size() != 6 || fields[0] == 0 || fields[0] > 0xffffffffu) return false;
    *pid = static_cast<uint32_t>(fields[0]);
    *start = fields[1];
    return true;
}

// Whether the instance that wrote a part file still runs. Without its start
// time (no /proc when it began), any process of its pid counts as it.
bool MakerRuns(uint32_t pid, uint64_t start) {
    if (start == 0) return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return nv::ProcessStartTicks(pid) == start;
}

// Notes the part file; the errno of the failure, 0 when noted.
int AddNote(const std::string& part, const std::string& folder) {
    const std::string journal = PartFileJournal();
    if (journal.empty()) return ENOENT;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(journal).parent_path(), ec);
    if (::mkdir(journal.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    const std::string note = journal + "/" + BaseName(part).substr(1);
    const std::string where = std::filesystem::absolute(folder).lexically_normal().string();
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    const bool written = ::write(fd, where.data(), where.size()) == static_cast<ssize_t>(where.size());
    const int e = errno;
    ::close(fd);
    if (written) return 0;
    ::unlink(note.c_str());
    return e ? e : EIO;
}

void DropNote(const std::string& part) {
    const std::string journal = PartFileJournal();
    if (!journal.empty()) ::unlink((journal + "/" + BaseName(part).substr(1)).c_str());
}

// The folder a note names; empty when it cannot be read.
std::string ReadNote(int journal, const char* name) {
    const int fd = ::openat(journal, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::string folder;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < 4096) {
        folder.resize(static_cast<std::size_t>(st.st_size));
        if (::read(fd, folder.data(), folder.size()) != static_cast<ssize_t>(folder.size())) folder.clear();
    }
    ::close(fd);
    return folder;
}

// Removes the part file of a gone instance: only a regular file of this
// user, of the name the note gives.
bool RemovePart(const std::string& folder, const char* noteName) {
    if (folder.empty() || folder.front() != '/') return false;
    const std::string part = folder + "/." + noteName;
    struct stat st {};
    if (::lstat(part.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (::unlink(part.c_str()) != 0) return false;
    WriteTrace(TRACE_ERROR, "NetVo:FT the part file '%s' of an ended download has been removed",
               part.c_str());
    return true;
}

}  // namespace

std::string PartFileJournal() {
    return g_PublicDataFolder.empty() ? std::string() : g_PublicDataFolder + "/.downloads";
}

int CreatePartFile(const std::string& folder, std::string* path, int* error) {
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    const std::string pattern = folder + "/." + std::string(kNotePrefix) + std::to_string(pid) + "-" +
                                std::to_string(nv::ProcessStartTicks(pid)) + "-XXXXXX";
    // Two part files of this instance in two folders may draw the same
    // letters; the second then draws again, so that each has a note.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
        const int noted = AddNote(name, folder);
        if (noted != EEXIST) {
            if (noted != 0)
                WriteTrace(TRACE_ERROR, "NetVo:FT the part file '%s' could not be noted (%d)", name.c_str(),
                           noted);
            *path = name;
            return fd;
        }
        ::close(fd);
        ::unlink(name.c_str());
    }
    *error = EEXIST;
    return -1;
}

void DiscardPartFile(const std::string& path) {
    ::unlink(path.c_str());
    DropNote(path);
}

void ForgetPartFile(const std::string& path) {
    DropNote(path);
}

int RemoveStalePartFiles() {
    const std::string journal = PartFileJournal();
    if (journal.empty()) return 0;
    const int dirfd = ::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dirfd < 0) return 0;
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return 0;
    }
    int removed = 0;
    while (dirent* e = ::readdir(dir)) {
        uint32_t pid = 0;
        uint64_t start = 0;
        if (!ParseMaker(e->d_name, &pid, &start) || MakerRuns(pid, start)) continue;
        if (RemovePart(ReadNote(dirfd, e->d_name), e->d_name)) ++removed;
        ::unlinkat(dirfd, e->d_name, 0);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace nv::ft
