/*
 * Tests the debug trace file. g_GeneratorDebugLevel picks by bit which WriteTrace line classes are
 * written, whether a time stamp precedes them and whether OpenDebugFile opens a file at all; each
 * open appends one session header and every line ends in CRLF. Lines are cut to a 256-byte buffer,
 * and a failed write is reported once on stderr. The fixture's TraceAt writes one line per class
 * at a given level and returns the file's bytes, and TearDown closes the file and restores level 1
 * so no test leaks its level.
 */
#include "platform/log/trace.h"

#include <fstream>
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/small_filesystem.h"
#include "tests/support/temp_env.h"

namespace {

class TraceFile : public ::testing::Test {
protected:
    void TearDown() override {
        CloseDebugFile();
        g_GeneratorDebugLevel.store(1);
    }
    std::string TraceAt(int32_t level) {
        g_GeneratorDebugLevel.store(level);
        auto path = dir_ / "trace.log";
        std::filesystem::remove(path);
        OpenDebugFile(path.string());
        for (int32_t mask : {0x1, 0x2, 0x10, 0x20, 0x80, 0x200, 0x1000}) WriteTrace(mask, "line %x", mask);
        CloseDebugFile();
        return nvtest::ReadFileBytes(path);
    }
    nvtest::TempDir dir_;
};

const char* kHeader = R"(--- Starting session \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d---\r\n)";

TEST_F(TraceFile, LevelSelectsLineClassesAndSwitches) {
    struct Case {
        int32_t level;
        const char* body;  // lines after the session header, as a regex
    };
    const char* kTime = R"(\d\d:\d\d:\d\d-\d{3}:)";
    // 0x10000 alone gives only the header, so it is the file bit and the low bits select classes:
    // 0x11013 keeps 0x1, 0x2, 0x10 and 0x1000, and 0x102a0 keeps 0x20, 0x80 and 0x200.
    const Case cases[] = {
        {0x10001, "line 1\r\n"},
        {0x11013, "line 1\r\nline 2\r\nline 10\r\nline 1000\r\n"},
        {0x102a0, "line 20\r\nline 80\r\nline 200\r\n"},
        {0x10000, ""},
    };
    for (const Case& c : cases) {
        std::string text = TraceAt(c.level);
        EXPECT_TRUE(std::regex_match(text, std::regex(std::string(kHeader) + c.body))) << std::hex << c.level << ": "
                                                                                      << text;
    }
    // 0x100 is no class in TraceAt's list, so 0x10101 writes the same single line as 0x10001, now
    // preceded by a time stamp.
    std::string timed = TraceAt(0x10101);
    EXPECT_TRUE(std::regex_match(timed, std::regex(std::string(kHeader) + kTime + "line 1\r\n"))) << timed;
}

TEST_F(TraceFile, WithoutTheFileBitNothingIsCreated) {
    // Without the 0x10000 bit, opening fails and a later write creates no file.
    for (int32_t level : {1, 0, 0x11013 & ~TRACE_TO_FILE}) {
        g_GeneratorDebugLevel.store(level);
        EXPECT_FALSE(OpenDebugFile((dir_ / "none.log").string()));
        WriteTrace(TRACE_ERROR, "x");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "none.log"));
    }
}

TEST_F(TraceFile, ExistingFileIsAppendedWithOneHeaderPerStart) {
    auto path = dir_ / "trace.log";
    nvtest::WriteFileBytes(path, "old\r\n");
    g_GeneratorDebugLevel.store(0x10001);
    // Two opens of a file that already holds text keep the old text and add one header per open.
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(OpenDebugFile(path.string()));
        WriteTrace(TRACE_ERROR, "start %d", start);
        CloseDebugFile();
    }
    std::string text = nvtest::ReadFileBytes(path);
    EXPECT_TRUE(std::regex_match(text, std::regex(std::string("old\r\n") + kHeader + "start 0\r\n" + kHeader +
                                                  "start 1\r\n")))
        << text;
}

TEST_F(TraceFile, LongLinesAreCutInsideTheBuffer) {
    g_GeneratorDebugLevel.store(0x10101);
    auto path = dir_ / "trace.log";
    ASSERT_TRUE(OpenDebugFile(path.string()));
    std::string big(1000, 'x');
    WriteTrace(TRACE_ERROR, "%s", big.c_str());
    LogLastError(big.c_str());
    CloseDebugFile();
    std::string text = nvtest::ReadFileBytes(path);
    std::size_t first = text.find("\r\n") + 2;
    std::size_t second = text.find("\r\n", first);
    // The traced line, time stamp and CRLF included, is 255 bytes, not the 1000 asked.
    EXPECT_EQ(second - first + 2, 255u);  // 256-byte buffer less the terminator
    // The 1000-byte LogLastError text is cut as well, so the whole file holds only three newlines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(TraceFile, FailedWriteReportsOnceThenStaysSilent) {
    // A full disk of the test's own (a device is no trace file).
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const std::string path = (disk.root() / "trace.log").string();
    // The file exists and is empty before the disk is filled, so opening still succeeds and only
    // the first write runs out of room.
    std::ofstream{path};  // empty: its first byte needs room the disk no longer has
    ASSERT_TRUE(disk.Fill());
    g_GeneratorDebugLevel.store(0x10001);
    ASSERT_TRUE(OpenDebugFile(path));
    testing::internal::CaptureStderr();
    WriteTrace(TRACE_ERROR, "first");
    WriteTrace(TRACE_ERROR, "second");
    WriteTrace(TRACE_ERROR, "third");
    // Three failing writes give a single stderr line; the later ones stay silent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NetVo:Write trace failed\n");
}

TEST_F(TraceFile, LastErrorLineCarriesTheCode) {
    g_GeneratorDebugLevel.store(0x10001);
    auto path = dir_ / "trace.log";
    ASSERT_TRUE(OpenDebugFile(path.string()));
    // LogLastError reports errno under the "GetLastError returned" wording.
    errno = 13;
    LogLastError("OpenThing");
    CloseDebugFile();
    std::string text = nvtest::ReadFileBytes(path);
    EXPECT_NE(text.find("OpenThing failed: GetLastError returned 13\n\r\n"), std::string::npos) << text;
}

}  // namespace
