/*
 * Checks the results-file text and how it is written. FormatResultsFile joins the sender and
 * receiver line lists into CRLF blocks, each headed by its part name and a UTC or Local time
 * column, and ListTimeText formats one instant. WriteFileReplacing either replaces a whole file or
 * reports failure. The fixture pins TZ to a US Eastern rule so the local mode gives known hours,
 * and gives each test its own temporary folder.
 */
#include "tool/execution/results_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 2013-03-07 14:05:09.007 UTC.
constexpr int64_t kT = 1362665109007;

class ResultsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The old TZ is kept so TearDown can restore it or unset it.
        const char* old = std::getenv("TZ");
        m_HadTz = old != nullptr;
        if (m_HadTz) m_OldTz = old;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        // tzset makes the C library read the new TZ before any local time is formatted.
        tzset();
        // The process id in the name keeps concurrent test processes apart.
        m_Dir = fs::temp_directory_path() / ("nv_results_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override {
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        fs::remove_all(m_Dir);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_Dir;

private:
    bool m_HadTz = false;
    std::string m_OldTz;
};

TEST_F(ResultsFile, BytesInBothTimeModes) {
    const std::vector<nv::ResultLine> sender = {
        {kT, "SET AND START CONNECTION(S): Command successful", false, false},
        {kT + 993, "-- The scenario for the Sender Part is stopped", false, true},
    };
    const std::vector<nv::ResultLine> receiver = {{kT + 120, "START RECEIVER: Command successful", false, false}};
    // The expected text shows milliseconds with at least two digits in the file (7 becomes 07, 0
    // becomes 00, 127 stays 127), while ListTimeText below keeps three.
    EXPECT_EQ(nv::FormatResultsFile(&sender, &receiver, false),
              "-- Sender Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "03/07/2013 14:05:09.07\tSET AND START CONNECTION(S): Command successful\r\n"
              "03/07/2013 14:05:10.00\t-- The scenario for the Sender Part is stopped\r\n"
              "\r\n\r\n"
              "-- Receiver Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "03/07/2013 14:05:09.127\tSTART RECEIVER: Command successful\r\n");
    // Local time (EST), receiver only, and an empty sender list writes no block.
    const std::vector<nv::ResultLine> empty;
    // On 7 March 2013 the rule still gives EST, UTC minus 5, so 14:05 becomes 09:05.
    EXPECT_EQ(nv::FormatResultsFile(&empty, &receiver, true),
              "-- Receiver Part Execution Results\r\n\r\n"
              "Local Date\\Time\tResults\r\n"
              "03/07/2013 09:05:09.127\tSTART RECEIVER: Command successful\r\n");
    // 34 is the header's 32 characters plus CRLF.
    EXPECT_EQ(nv::FormatResultsFile(&sender, nullptr, false).substr(0, 34), "-- Sender Part Execution Results\r\n");
    // A null sender list and an empty receiver list give no text at all.
    EXPECT_EQ(nv::FormatResultsFile(nullptr, &empty, false), "");

    EXPECT_EQ(nv::ListTimeText(kT, false), "03/07/2013 14:05:09.007 (UTC)");
    EXPECT_EQ(nv::ListTimeText(kT, true), "03/07/2013 09:05:09.007 (LOC)");
}

TEST_F(ResultsFile, ReplacesWholeFileOrLeavesItAlone) {
    const fs::path file = m_Dir / "r.txt";
    ASSERT_TRUE(nv::WriteFileReplacing(file.string(), "old contents that are longer"));
    // Writing a shorter text after a longer one leaves only the new bytes.
    ASSERT_TRUE(nv::WriteFileReplacing(file.string(), "new"));
    EXPECT_EQ(Read(file), "new");
    ASSERT_TRUE(nv::WriteFileReplacing(file.string(), ""));
    EXPECT_EQ(Read(file), "");
    // A missing parent folder makes the write fail without creating that folder.
    EXPECT_FALSE(nv::WriteFileReplacing((m_Dir / "missing" / "r.txt").string(), "x"));
    EXPECT_FALSE(fs::exists(m_Dir / "missing"));
    // A folder in the way is not replaced, and no temporary file is left.
    fs::create_directories(m_Dir / "dir");
    EXPECT_FALSE(nv::WriteFileReplacing((m_Dir / "dir").string(), "x"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_Dir)) ++entries;
    // The two entries are r.txt and dir, so the failed write left nothing behind.
    EXPECT_EQ(entries, 2);
}

}  // namespace
