// The folders are layers: a lower one never includes a higher one, and the
// plain C++ layers include no Qt Widgets header. These tests read the
// #include lines of the tree (sources and their tests alike) and name every
// line that breaks a rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to the source root
    int line;
    std::string target;  // what stands between the quotes or brackets
    bool angled;
};

std::vector<Include> IncludesUnder(const std::string& folder) {
    std::vector<Include> out;
    const fs::path root(NV_SOURCE_DIR);
    const fs::path base = root / folder;
    if (!fs::exists(base)) return out;
    static const std::regex re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        int n = 0;
        while (std::getline(in, text)) {
            ++n;
            std::smatch m;
            if (std::regex_search(text, m, re))
                out.push_back({fs::relative(entry.path(), root).string(), n, m[2].str(), m[1].str() == "<"});
        }
    }
    return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The folder and its mirror under tests/.
std::vector<std::string> WithTests(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const auto& f : folders) {
        out.push_back(f);
        out.push_back("tests/" + f);
    }
    return out;
}

// Every include of the folders that names a file under one of the higher folders.
std::vector<std::string> Breaches(const std::vector<std::string>& lower, const std::vector<std::string>& higher) {
    std::vector<std::string> found;
    for (const auto& folder : WithTests(lower))
        for (const auto& inc : IncludesUnder(folder))
            for (const auto& h : higher)
                if (!inc.angled && StartsWith(inc.target, h + "/"))
                    found.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target);
    return found;
}

bool IsWidgetsHeader(const std::string& target) {
    if (StartsWith(target, "QtWidgets/")) return true;
    if (target.empty() || target[0] != 'Q' || target.find('/') != std::string::npos) return false;
    return fs::exists(fs::path(NV_QT_WIDGETS_INCLUDE_DIR) / target);
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + l;
    return s;
}

}  // namespace

TEST(Layers, PlatformIncludesNothingAboveIt) {
    const auto found = Breaches({"platform"}, {"common", "generator", "tool"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, CommonIncludesNeitherProgram) {
    const auto found = Breaches({"common"}, {"generator", "tool"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, RecordsSettingsFormatEngineAndStatisticsStayBelowTheWindows) {
    const auto found = Breaches({"generator/resources", "generator/settings", "generator/config", "generator/format",
                                 "generator/engine", "generator/statistics"},
                                {"generator/shell", "generator/pages", "generator/controls", "generator/parameters",
                                 "generator/automation", "generator/download"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, StatisticsIncludeNoEngineCode) {
    std::vector<std::string> real;
    // The law draws live beside the engine but sit below the records.
    for (const auto& f : Breaches({"generator/statistics"}, {"generator/engine"}))
        if (f.find("generator/engine/laws/") == std::string::npos) real.push_back(f);
    EXPECT_TRUE(real.empty()) << Join(real);
}

TEST(Layers, TheGeneratorWindowsStayBelowTheShell) {
    const auto found = Breaches({"generator/controls", "generator/pages", "generator/parameters",
                                 "generator/automation", "generator/download"},
                                {"generator/shell"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, WhatBothConnectionPagesShareIncludesNeitherPage) {
    // The row commands, the address dialog and the readiness checks serve the
    // sender and the receiver pages alike, so they know neither of them.
    const auto found = Breaches({"generator/pages/connection", "generator/pages/checks"},
                                {"generator/pages/sender", "generator/pages/receiver", "generator/pages/graph",
                                 "generator/pages/scenario", "generator/pages/export"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, TheShellsDialogsFilesAndHelpStayBelowTheMainDialog) {
    // The settings dialogs, the file commands and help are opened by the main
    // dialog; they never reach back into it (their tests may drive it).
    std::vector<std::string> found;
    for (const std::string folder : {"generator/shell/dialogs", "generator/shell/files", "generator/shell/help"})
        for (const auto& inc : IncludesUnder(folder))
            if (!inc.angled && StartsWith(inc.target, "generator/shell/") &&
                inc.target.find('/', std::string("generator/shell/").size()) == std::string::npos)
                found.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target);
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, TheToolScenarioRecordsStayBelowItsWindows) {
    const auto found = Breaches({"tool/scenario"}, {"tool/editor", "tool/execution", "generator"});
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, TheToolWindowsStayBelowItsStartUp) {
    // The start-up files sit directly in tool/, above the folders beneath it.
    std::vector<std::string> found;
    for (const auto& folder : WithTests({"tool/scenario", "tool/editor", "tool/execution"}))
        for (const auto& inc : IncludesUnder(folder))
            if (!inc.angled && StartsWith(inc.target, "tool/") && inc.target.find('/', 5) == std::string::npos)
                found.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target);
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, PlainLayersIncludeNoQtWidgets) {
    std::vector<std::string> found;
    for (const auto& folder : WithTests({"generator/engine", "generator/statistics", "generator/config",
                                         "generator/settings", "generator/format", "common", "tool/scenario"}))
        for (const auto& inc : IncludesUnder(folder))
            if (inc.angled && IsWidgetsHeader(inc.target))
                found.push_back(inc.file + ":" + std::to_string(inc.line) + " includes <" + inc.target + ">");
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Layers, TheWidgetsHeaderCheckKnowsAWidgetsHeader) {
    // Guards the check above against a wrong include folder.
    EXPECT_TRUE(IsWidgetsHeader("QWidget"));
    EXPECT_TRUE(IsWidgetsHeader("QtWidgets/QDialog"));
    EXPECT_FALSE(IsWidgetsHeader("QString"));
}
