/*
 * Gives each test a private temporary folder and temporary environment variables, and undoes both
 * on destruction. TempDir makes a unique folder and removes it recursively. ScopedEnv saves a
 * variable's previous state before overwriting it. PrivateHome builds its folders inside one
 * TempDir and points HOME and the XDG variables at them through ScopedEnv objects; being declared
 * after dir_, those are destroyed first, so the environment is restored before the folder goes.
 */
#include "tests/support/temp_env.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace nvtest {

TempDir::TempDir() {
    // mkdtemp rewrites the trailing six X characters in place, so it needs this writable copy
    // rather than a temporary path string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "nvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // A null from getenv is the only sign the variable was unset; had_ lets the destructor unset
    // it instead of leaving an empty value.
    if (const char* v = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = v;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

PrivateHome::PrivateHome() {
    namespace fs = std::filesystem;
    fs::create_directories(configHome());
    fs::create_directories(dataHome());
    fs::create_directories(runtimeDir());
    fs::create_directories(home() / "etc-xdg");
    // replace sets the mode to exactly 0700, whatever the umask left at creation.
    fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);
    env_.push_back(std::make_unique<ScopedEnv>("HOME", home().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", configHome().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", dataHome().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtimeDir().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", (home() / "etc-xdg").string()));
}

std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

LoginRuntimeRoot::LoginRuntimeRoot(const std::filesystem::path& under)
    : session_(under / "run-user" / std::to_string(::getuid())),
      env_("NV_LOGIN_RUNTIME_ROOT", (under / "run-user").string()) {
    std::filesystem::create_directories(session_);
    std::filesystem::permissions(session_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

}  // namespace nvtest
