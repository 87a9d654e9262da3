#pragma once
// The real main dialog running its rows: unitary mode, no refresh period
// passing during a run, the receiver rows off until a test sets one; every
// row stopped, receiving ended and both exports closed afterwards.
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/export/export_file.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace shelltest {

class RowRunTest : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        g_Context.UnitaryMode = 1;
        g_Context.RefreshTime = 60;  // no refresh period passes during a run
        for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        nv::StopReceiving();
        CloseExportFile(nv::SenderExportFile());
        CloseExportFile(nv::ReceiverExportFile());
    }
};

}  // namespace shelltest
