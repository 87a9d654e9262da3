/*
 * Test fixture for the export files: SetUp zeroes the live configuration, resets both statistics
 * areas, selects decimal units, clears the error-shown flags, installs a clock that returns now_
 * and routes page reactions to a recorder that stores each one as text. Tests move the clock with
 * SetTime and read the reactions with Take. TearDown closes both export files before unhooking the
 * clock and the recorder, so no hook outlives the fixture object it points into.
 */
#pragma once
// Shared fixture of the export file tests: a clean live configuration and
// run-time area, a fixed clock and a recorder of the page reactions.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/support/temp_env.h"

namespace nvtest {

// Records what the export asked of the pages.
class RecordingPageEvents : public nv::ExportPageEvents {
public:
    // Each reaction is stored as one text line under lock_, so a callback and Take never touch
    // calls_ at once.
    void OnStopExport(bool isReceiver) override {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back(std::string("stop ") + (isReceiver ? "receiver" : "sender"));
    }
    void SetExportStatus(bool isReceiver, int32_t state) override {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back(std::string("status ") + (isReceiver ? "receiver " : "sender ") + std::to_string(state));
    }
    void ShowExportMessage(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back("message " + text);
    }
    void RecordUnshownMessage(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back("unshown " + text);
    }
    // Returns the flag set by SetScenarioMode, false until set; the flag is atomic, so it needs no
    // lock.
    bool NobodyWatches() const override { return scenario_; }

    void SetScenarioMode(bool on) { scenario_ = on; }
    // Swaps the record out, so each call returns only the reactions since the previous call and
    // leaves the record empty.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }

private:
    std::mutex lock_;
    std::vector<std::string> calls_;
    std::atomic<bool> scenario_{false};
};

// Puts a path into a parameter block's file name field.
inline void SetExportName(ExportParameters& block, const std::string& path) {
    // A fatal failure inside this helper only returns from the helper; the calling test keeps
    // running.
    ASSERT_TRUE(nv::CopyToField(block.FileName, path));
}

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        g_SenderExport.MaxSizeMB = 10;
        g_ReceiverExport.MaxSizeMB = 10;
        g_ReceiverExport.IsReceiver = 1;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        nv::ResetRuntimeStatistics(g_RuntimeSnapshot);
        SetUsedUnit(0);
        nv::g_SenderExportErrorShown = 0;
        nv::g_ReceiverExportErrorShown = 0;
        now_ = nv::ExportTime{2026, 1, 3, 8, 5, 9, 7};
        // The lambda reads now_ at each call, so a SetTime changes every later stamp.
        nv::SetExportClock([this] { return now_; });
        nv::SetExportPageEvents(&events_);
    }
    void TearDown() override {
        nv::CloseExportFile(nv::SenderExportFile());
        nv::CloseExportFile(nv::ReceiverExportFile());
        nv::SetExportPageEvents(nullptr);
        nv::SetExportClock(nullptr);
        SetUsedUnit(0);
    }

    // Keeps the fixed date and sets only the time of day.
    void SetTime(uint16_t h, uint16_t m, uint16_t s, uint16_t ms) { now_ = nv::ExportTime{2026, 1, 3, h, m, s, ms}; }

    TempDir dir_;
    RecordingPageEvents events_;
    nv::ExportTime now_;
};

}  // namespace nvtest
