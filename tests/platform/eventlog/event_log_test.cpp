/*
 * Checks that an event log capture file keeps the entries of several sources: lines built by
 * FormatEventLine are read back by ReadEventLogFile in order, and a line between them with no tab
 * separators is skipped without ending the read.
 */
#include "platform/eventlog/event_log.h"

#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace {

TEST(EventLog, CaptureFileKeepsEntriesOfSeveralWriters) {
    nvtest::TempDir dir;
    std::string path = (dir / "events.log").string();
    // The text holds a newline, a tab and a backslash, so reading it back equal proves that the
    // line format escapes and restores all three; the second entry has an empty text.
    nv::EventEntry a{"Netvolley V2 Zentrel", nv::EventType::Error, 0xE0070007u, "two\nlines\twith \\ tab"};
    nv::EventEntry b{"Aut_NVV2", nv::EventType::Warning, 7, ""};
    // Three lines are written but the middle one has no tabs, so exactly two entries must come
    // back, the second still after the bad line.
    std::string bytes = nv::FormatEventLine(a) + "garbage without tabs\n" + nv::FormatEventLine(b);
    nvtest::WriteFileBytes(path, bytes);
    auto entries = nv::ReadEventLogFile(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, a.text);
    EXPECT_EQ(entries[0].eventId, a.eventId);
    EXPECT_EQ(entries[1].source, "Aut_NVV2");
    EXPECT_EQ(entries[1].type, nv::EventType::Warning);
}

}  // namespace
