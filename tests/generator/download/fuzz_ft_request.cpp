// The listener's reader of a request: any bytes of one receive, then the
// choice of the file it names inside a small shared folder. Whatever opens
// must be a regular file beneath that folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "generator/download/ft_protocol.h"
#include "generator/download/served_file.h"

namespace {

// Global so the capture-less exit handler can remove the root.
std::string g_root;

// Builds a folder with two files inside it, a file outside reached by an absolute and a relative
// symlink, and a FIFO. This lets fuzzed names reach escaping links and a non-regular entry.
std::string MakeSharedFolder() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/fuzz_ft_request.XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    g_root = root;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    std::string shared = root + "/Netvolley V2 Files";
    fs::create_directories(shared + "/sub");
    std::ofstream(shared + "/a") << "a";
    std::ofstream(shared + "/sub/b") << "b";
    std::ofstream(root + "/outside") << "x";
    fs::create_symlink(root + "/outside", shared + "/out");
    fs::create_symlink("../outside", shared + "/sub/up");
    ::mkfifo((shared + "/fifo").c_str(), 0600);
    char real[PATH_MAX];
    // The root is resolved because the descriptor's /proc link below is resolved too. Otherwise
    // the prefix test would fail on a root under a symlinked directory.
    return ::realpath(shared.c_str(), real) ? std::string(real) : shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string shared = MakeSharedFolder();
    nv::ft::GetFileSizeRequest request;
    if (nv::ft::DecodeRequest(data, size, &request) != nv::ft::RequestCheck::Ok) return 0;
    if (request.path.size() > nv::ft::kPathFieldSize) std::abort();
    nv::ft::ServedFile f = nv::ft::OpenServedFile(shared, request.path);
    if (f.fd < 0) return 0;
    struct stat st {};
    char where[PATH_MAX];
    // The /proc link names the file the descriptor really opened, after every symlink, not the
    // requested text.
    std::string link = "/proc/self/fd/" + std::to_string(f.fd);
    ssize_t n = ::readlink(link.c_str(), where, sizeof where - 1);
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || n <= 0) std::abort();
    where[n] = '\0';
    // The trailing slash keeps a sibling whose name merely begins like the folder from passing.
    if (std::string(where).rfind(shared + "/", 0) != 0) std::abort();
    ::close(f.fd);
    return 0;
}
