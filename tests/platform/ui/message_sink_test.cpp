/*
 * Tests the message box sinks that ShowMessage routes to once SetMessageSink installs one: a
 * recorder that keeps each box and replays queued answers, an unattended sink that answers Yes,
 * hands the text to a reply callback and writes it to the trace file and event log, and the
 * capture file reader.
 */
#include "platform/ui/message_sink.h"

#include <gtest/gtest.h>

#include "platform/log/trace.h"
#include "platform/eventlog/event_log.h"
#include "tests/support/temp_env.h"

namespace {

TEST(MessageSink, RecorderKeepsBoxesAndScriptedAnswers) {
    nv::RecordingMessageSink rec;
    nv::SetMessageSink(&rec);
    rec.QueueAnswer(nv::MessageAnswer::No);
    // The one queued answer goes to this box; the next box, with the queue used up and default
    // buttons, gets Ok.
    EXPECT_EQ(nv::ShowMessage("first?", nv::MessageIcon::Question, nv::MessageButtons::YesNo), nv::MessageAnswer::No);
    EXPECT_EQ(nv::ShowMessage("second", nv::MessageIcon::Error), nv::MessageAnswer::Ok);
    // The sink is cleared before the assertions, so a failing one cannot leave the recorder
    // installed.
    nv::SetMessageSink(nullptr);
    auto shown = rec.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Netvolley V2 Zentrel");
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(shown[1].icon, nv::MessageIcon::Error);
}

TEST(MessageSink, UnattendedBoxesGoToTraceEventLogAndTheWaitingReply) {
    nvtest::TempDir dir;
    nv::RecordingEventLog log;
    nv::SetEventLogSink(&log);
    QString taken;
    nv::UnattendedMessageSink sink([&](const QString& t) { taken = t; });
    nv::SetMessageSink(&sink);
    g_GeneratorDebugLevel.store(0x10001);
    ASSERT_TRUE(OpenDebugFile((dir / "t.log").string()));
    EXPECT_EQ(nv::ShowMessage(QString::fromUtf8("Can\xe2\x80\x99t go"), nv::MessageIcon::Error, nv::MessageButtons::YesNo),
              nv::MessageAnswer::Yes);
    CloseDebugFile();
    g_GeneratorDebugLevel.store(1);
    nv::SetMessageSink(nullptr);
    nv::SetEventLogSink(nullptr);
    EXPECT_EQ(taken, QString::fromUtf8("Can\xe2\x80\x99t go"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "Can\x92t go");  // Windows-1252 bytes
    // The trace line holds the same Windows-1252 bytes and ends in CR LF.
    EXPECT_NE(nvtest::ReadFileBytes(dir / "t.log").find("Can\x92t go\r\n"), std::string::npos);
}

TEST(MessageSink, CaptureFileReadsBack) {
    nvtest::TempDir dir;
    QString path = QString::fromStdString((dir / "boxes.txt").string());
    // A line splits on tabs into title, icon and text, and an escaped \n becomes a line break; the
    // tabless second line is dropped.
    nvtest::WriteFileBytes(dir / "boxes.txt", "Netvolley V2 Zentrel\t1\tOnly one\\nline two\nbroken line\n");
    auto boxes = nv::ReadMessageCaptureFile(path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Only one\nline two");
    EXPECT_EQ(boxes[0].icon, nv::MessageIcon::Error);
}

}  // namespace
