/*
 * Tests MyReportEvent through a RecordingEventLog installed as the event log sink: a plain call
 * records one error entry under the program's source with a fixed event id and the text unchanged,
 * newline included, while a refused source registration records nothing and writes two lines to
 * the trace file.
 */
#include "platform/log/report_event.h"

#include <gtest/gtest.h>

#include "platform/log/trace.h"
#include "platform/eventlog/event_log.h"
#include "tests/support/temp_env.h"

namespace {

// Installs the sink for the scope and sets it back to null on leaving, also when an assertion
// returns early, so no later test writes to a destroyed log.
struct SinkScope {
    explicit SinkScope(nv::EventLogSink* s) { nv::SetEventLogSink(s); }
    ~SinkScope() { nv::SetEventLogSink(nullptr); }
};

TEST(MyReportEvent, WritesOneErrorEntryUnderTheProgramSource) {
    nv::RecordingEventLog log;
    SinkScope scope(&log);
    MyReportEvent("Only one instance of Netvolley V2 can run.\nPlease close the other instance.");
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, "Netvolley V2 Zentrel");
    EXPECT_EQ(entries[0].type, nv::EventType::Error);
    EXPECT_EQ(entries[0].eventId, 0xE0070007u);
    EXPECT_EQ(entries[0].text, "Only one instance of Netvolley V2 can run.\nPlease close the other instance.");
}

TEST(MyReportEvent, RefusedSourceTracesTwoLines) {
    nvtest::TempDir dir;
    nv::RecordingEventLog log;
    log.FailRegistration(true);
    SinkScope scope(&log);
    // The file bit plus the 0x1 line class, as in the trace tests, so that OpenDebugFile creates
    // the file and error lines reach it.
    g_GeneratorDebugLevel.store(0x10001);
    ASSERT_TRUE(OpenDebugFile((dir / "t.log").string()));
    MyReportEvent("text");
    CloseDebugFile();
    g_GeneratorDebugLevel.store(1);
    std::string text = nvtest::ReadFileBytes(dir / "t.log");
    // Both lines, the registration failure and the LogLastError line with its code, must appear
    // together in this order.
    EXPECT_NE(text.find("\r\nCould not register the event source.\r\nMyReportEvent failed: GetLastError returned 13\n\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
