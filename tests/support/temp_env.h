#pragma once
// Test helpers: private temporary folders and environment for one test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nvtest {

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A private HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR (0700)
// and XDG_CONFIG_DIRS inside one temporary folder, for tests that touch
// settings, instance markers or start programs.
class PrivateHome {
public:
    PrivateHome();
    const TempDir& dir() const { return dir_; }
    std::filesystem::path home() const { return dir_.path(); }
    std::filesystem::path configHome() const { return dir_.path() / ".config"; }
    std::filesystem::path dataHome() const { return dir_.path() / ".local/share"; }
    std::filesystem::path runtimeDir() const { return dir_.path() / "run"; }

private:
    TempDir dir_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A folder under `under` that stands for /run/user, named to the programs
// in NV_LOGIN_RUNTIME_ROOT while the object lives, holding this user's
// session folder (mode 0700): the login session's runtime folder that a
// program started without XDG_RUNTIME_DIR (a line of cron) looks in.
class LoginRuntimeRoot {
public:
    explicit LoginRuntimeRoot(const std::filesystem::path& under);
    // <root>/<uid>: what XDG_RUNTIME_DIR names in the session.
    const std::filesystem::path& session() const { return session_; }

private:
    std::filesystem::path session_;
    ScopedEnv env_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

}  // namespace nvtest
