#include "tool/execution/results_save.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace {

namespace fs = std::filesystem;

// 2013-03-07 14:05:09.007 UTC.
constexpr int64_t kT = 1362665109007;

TEST(ResultsSave, ProposedNames) {
    struct Case {
        const char* stored;
        const char* scenario;
        nv::ResultsSelection which;
        const char* expected;
    } cases[] = {
        {"", "/home/u/scenarios/Night run.scn", nv::ResultsSelection::Both, "Night run_Results"},
        {"", "/home/u/scenarios/Night run.scn", nv::ResultsSelection::Sender, "Night run_SenderResults"},
        {"", "/home/u/scenarios/Night run.scn", nv::ResultsSelection::Receiver, "Night run_ReceiverResults"},
        {"", "", nv::ResultsSelection::Both, "_Results"},
        {"", "", nv::ResultsSelection::Receiver, "_ReceiverResults"},
        {"/tmp/kept.txt", "/home/u/a.scn", nv::ResultsSelection::Sender, "/tmp/kept.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(nv::ProposedResultsName(c.stored, c.scenario, c.which), c.expected);
    }
}

TEST(ResultsSave, AutomaticSaveIntoOneFileOrOneFilePerPart) {
    nvtest::TempDir dir;
    const std::vector<nv::ResultLine> sender = {{kT, "REPEAT: Instruction executed", false, false}};
    const std::vector<nv::ResultLine> receiver = {{kT + 1, "START RECEIVER: Command successful", false, false}};

    nv::AutoSaveTarget one;
    // A record name is Windows-1252: e-acute is one byte there, two in the file system's name.
    one.ResultsFile = (dir.path() / "r\xE9sultats.txt").string();
    ASSERT_TRUE(nv::WriteAutoSave(one, sender, receiver, false));
    EXPECT_EQ(nvtest::ReadFileBytes(dir.path() / "r\xC3\xA9sultats.txt"),
              nv::FormatResultsFile(&sender, &receiver, false));

    nv::AutoSaveTarget two;
    two.OneFile = false;
    two.SenderResultsFile = (dir / "s.txt").string();
    two.ReceiverResultsFile = (dir / "r.txt").string();
    ASSERT_TRUE(nv::WriteAutoSave(two, sender, receiver, false));
    EXPECT_EQ(nvtest::ReadFileBytes(dir / "s.txt"), nv::FormatResultsFile(&sender, nullptr, false));
    EXPECT_EQ(nvtest::ReadFileBytes(dir / "r.txt"), nv::FormatResultsFile(nullptr, &receiver, false));
}

TEST(ResultsSave, AFileThatCannotBeWrittenFailsTheSave) {
    nvtest::TempDir dir;
    const std::vector<nv::ResultLine> lines = {{kT, "x", false, false}};
    // Two files, the receiver's folder missing: the sender file is written all the same.
    nv::AutoSaveTarget two;
    two.OneFile = false;
    two.SenderResultsFile = (dir / "s.txt").string();
    two.ReceiverResultsFile = (dir / "missing" / "r.txt").string();
    EXPECT_FALSE(nv::WriteAutoSave(two, lines, lines, false));
    EXPECT_TRUE(fs::exists(dir / "s.txt"));
    // The sender's folder missing: the receiver file is written all the same,
    // and the failure names the sender's file.
    two.SenderResultsFile = (dir / "missing" / "s.txt").string();
    two.ReceiverResultsFile = (dir / "r.txt").string();
    std::vector<nv::SaveFailure> failures;
    EXPECT_FALSE(nv::WriteAutoSave(two, lines, lines, false, &failures));
    EXPECT_TRUE(fs::exists(dir / "r.txt"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(nv::SaveFailureLine(failures[0]), two.SenderResultsFile + ": No such file or directory");
    EXPECT_EQ(failures[0].Field, "Sender results file");
    // No name, a folder in the way, a path under a file.
    for (const std::string& name : {std::string(), dir.str(), (dir / "s.txt" / "x.txt").string()}) {
        SCOPED_TRACE(name);
        nv::AutoSaveTarget one;
        one.ResultsFile = name;
        EXPECT_FALSE(nv::WriteAutoSave(one, lines, lines, false));
        EXPECT_FALSE(nv::WriteResultsTo(name, nv::ResultsSelection::Both, lines, lines, false));
    }
    // A receiver save of an empty list makes an empty file.
    ASSERT_TRUE(nv::WriteResultsTo((dir / "e.txt").string(), nv::ResultsSelection::Receiver, lines, {}, false));
    EXPECT_TRUE(fs::exists(dir / "e.txt"));
    EXPECT_EQ(fs::file_size(dir / "e.txt"), 0u);
}

}  // namespace
