#pragma once
// What the guide's tests read back through a shell command (pdftotext,
// the guide's build).
#include <cstdio>
#include <filesystem>
#include <string>

namespace guidetest {

// Standard output of a shell command (empty when it fails).
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A path in single quotes, for a shell command.
inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace guidetest
