// Which paths the listener serves: regular files beneath the shared folder.
#include "generator/download/served_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_env.h"

using nv::ft::OpenServedFile;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh root holding the shared folder, a secret file beside it, links that stay
// inside or lead out, a dangling link, a FIFO and a large file.
class ServedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        shared_ = root_ / "Netvolley V2 Files";
        fs::create_directories(shared_ / "sub");
        nvtest::WriteFileBytes(shared_ / "a.txt", "hello");
        nvtest::WriteFileBytes(shared_ / "sub" / "b.txt", "bee");
        nvtest::WriteFileBytes(root_ / "secret.txt", "secret");
        fs::create_symlink(root_ / "secret.txt", shared_ / "out-link");
        fs::create_symlink("sub/b.txt", shared_ / "in-link");
        fs::create_symlink("a.txt", shared_ / "link-in");
        fs::create_symlink(shared_ / "a.txt", shared_ / "abs-link-in");
        fs::create_symlink("../Netvolley V2 Files/a.txt", shared_ / "round-link-in");
        fs::create_symlink("../a.txt", shared_ / "sub" / "up-link-in");
        fs::create_symlink("../../secret.txt", shared_ / "sub" / "up-link-out");
        fs::create_symlink("missing.txt", shared_ / "dangling");
        ASSERT_EQ(::mkfifo((shared_ / "fifo").c_str(), 0600), 0);
        // A sparse file of exactly 4 GiB takes no room.
        nvtest::WriteFileBytes(shared_ / "big", "");
        // 2^32 is one past the largest size a 4-byte size field holds, and the refusal test
        // expects this file refused.
        fs::resize_file(shared_ / "big", uint64_t{1} << 32);
    }
    // Reads at most 64 bytes and always closes the descriptor. A failed or empty read gives an
    // empty string.
    std::string Read(int fd) {
        std::string s(64, '\0');
        ssize_t n = ::read(fd, s.data(), s.size());
        ::close(fd);
        s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return s;
    }
    nvtest::TempDir root_;
    fs::path shared_;
};

// Names are served when they end inside the folder: ".." that stays inside, links whose targets
// are inside, written relative or absolute, and absolute names under the folder.
TEST_F(ServedFiles, FilesInsideTheSharedFolderAreServed) {
    struct Case {
        std::string path;
        std::string content;
    } cases[] = {
        {"a.txt", "hello"},
        {"sub/b.txt", "bee"},
        {"sub/../a.txt", "hello"},
        {"in-link", "bee"},
        {"link-in", "hello"},
        {"abs-link-in", "hello"},
        {"round-link-in", "hello"},
        {"sub/up-link-in", "hello"},
        {(shared_ / "a.txt").string(), "hello"},
        {(shared_ / "sub" / "b.txt").string(), "bee"},
    };
    for (const Case& c : cases) {
        auto f = OpenServedFile(shared_.string(), c.path);
        ASSERT_GE(f.fd, 0) << c.path << ": " << f.reason;
        EXPECT_EQ(f.size, c.content.size());
        EXPECT_EQ(Read(f.fd), c.content) << c.path;
    }
}

// Every refusal must carry a non-empty reason. That covers empty, missing and escaping names,
// escaping or dangling links, a directory, a FIFO, the 4 GiB file and the folder itself.
TEST_F(ServedFiles, EverythingElseIsRefused) {
    const std::string cases[] = {
        "",
        "missing.txt",
        "../secret.txt",
        "sub/../../secret.txt",
        (root_ / "secret.txt").string(),
        "/etc/passwd",
        "out-link",
        "sub/up-link-out",
        "dangling",
        "../Netvolley V2 Files/a.txt",  // a name whose own text leaves the folder
        "sub",
        "fifo",
        "big",
        shared_.string(),
    };
    for (const std::string& p : cases) {
        auto f = OpenServedFile(shared_.string(), p);
        EXPECT_LT(f.fd, 0) << p;
        EXPECT_FALSE(f.reason.empty()) << p;
        // Closes any descriptor a wrongly accepted case opened, so it does not leak across cases.
        if (f.fd >= 0) ::close(f.fd);
    }
}

// The requested name and the name on disk are different bytes. The file is found only if the wire
// name is taken as Windows-1252 and converted before lookup.
TEST_F(ServedFiles, PathsAreWindows1252Bytes) {
    nvtest::WriteFileBytes(shared_ / "caf\xc3\xa9.txt", "cafe");  // UTF-8 on disk
    auto f = OpenServedFile(shared_.string(), "caf\xe9.txt");     // cp1252 on the wire
    ASSERT_GE(f.fd, 0) << f.reason;
    EXPECT_EQ(Read(f.fd), "cafe");
}

}  // namespace
