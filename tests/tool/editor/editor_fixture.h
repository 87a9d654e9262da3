#pragma once
// A main window of the tool on its own, with a private home, recorded boxes,
// a scripted file chooser and the default hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/message_sink.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/tool_hooks.h"

class CSplitterFrame;

namespace nvtest {

QApplication& ToolApp();

class EditorTest : public ::testing::Test {
protected:
    EditorTest();
    ~EditorTest() override;

    // Answers of the file chooser, in order; nullopt cancels.
    void QueueChoice(std::optional<std::string> path) { choices_.push_back(std::move(path)); }
    // Texts of the boxes shown so far.
    std::vector<QString> Boxes() const;
    // Lets deferred deletions and queued calls run.
    void Settle();
    CSplitterFrame* Active() const { return frame_->ActivePart(); }

    PrivateHome home_;
    CAutomatonAppData app_;
    nv::RecordingMessageSink boxes_;
    std::deque<std::optional<std::string>> choices_;
    std::vector<FileChoice> asked_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace nvtest
