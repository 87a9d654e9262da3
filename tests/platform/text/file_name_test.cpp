// Record file names (Windows-1252) against file-system names (UTF-8).
#include <gtest/gtest.h>

#include "platform/text/file_name.h"

TEST(FileName, RecordNamesBecomeUtf8AndBack) {
    EXPECT_EQ(nv::FileSystemName("/tmp/donn\xE9" "es"), "/tmp/donn\xC3\xA9" "es");
    EXPECT_EQ(nv::FileSystemName("/tmp/\x80"), "/tmp/\xE2\x82\xAC");  // the euro sign
    std::string out = "kept";
    EXPECT_TRUE(nv::RecordFileName("/tmp/donn\xC3\xA9" "es", 260, out));
    EXPECT_EQ(out, "/tmp/donn\xE9" "es");
}

TEST(FileName, PathsARecordCannotHoldAreRefusedNotCut) {
    struct Case {
        std::string path;
        std::size_t field;
        bool ok;
    } cases[] = {
        {"/tmp/\xE6\x97\xA5", 260, false},           // no Windows-1252 byte for it
        {"/tmp/\xFF\xFE", 260, false},               // not UTF-8
        {std::string("/tmp/a\0b", 8), 260, false},   // NUL inside
        {std::string(259, 'a'), 260, true},          // fits with its terminator
        {std::string(260, 'a'), 260, false},         // one byte too long
        {std::string(258, 'a') + "\xC3\xA9", 260, true},  // 259 bytes once converted
        {"/tmp/what?", 260, true},                   // a real question mark stays one
    };
    for (const Case& c : cases) {
        std::string out = "kept";
        EXPECT_EQ(nv::RecordFileName(c.path, c.field, out), c.ok) << c.path.size();
        if (!c.ok) {
            EXPECT_EQ(out, "kept");
        }
    }
}
