#pragma once
// Shared pieces of the receiver page tests: a fresh context, the recorded
// message boxes, the fixed interface list, and a window that holds the page
// and a main Start button (IDC_START_ALL).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "tests/support/qt_wait.h"
#include "tests/support/free_port.h"

namespace rxtest {

inline void Spin(int turns = 10) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

using nvtest::WaitFor;

inline std::string Field(const char* field, std::size_t n) { return std::string(nv::FieldText(field, n)); }

inline RxCnxRuntime& Rt(int row) { return g_RuntimeStatistics.RxCnx[row]; }

// A receiver row of the record.
inline void SetRow(int row, const char* address, int port, int protocol, int mode = nv::kModeAbsorber,
                   int version = nv::kIpVersionAuto) {
    CnxParameters& r = g_Context.ReceiverCnx[row];
    nv::CopyToField(r.Address, address);
    nv::CopyToField(r.Interface, "Undefined");
    r.Port = port;
    r.PortInvalid = 0;
    r.Protocol = protocol;
    r.WorkingMode = mode;
    r.IpVersion = version;
}

// Every row Disable: nothing is ready until a test gives a row its mode.
inline void DisableAllRows() {
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
}

// The page inside a window that also holds the main Start button; the
// program counts as started, the boxes are recorded.
class ReceiverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        nv::GuiInvoker::Install();
        nv::FillContextDefaults(g_Context);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        nv::ResetRuntimeStatistics(g_RuntimeSnapshot);
        nv::SetMessageSink(&boxes_);
        CMyEdit::SetBeep([] {});
        nv::controls::SetAutoCompleteEnabled(true);
        nv::controls::SetStartupFinished(true);
        SetReadinessPages(&readiness_);
        g_Context.FileTransferPort = 1;  // no test row listens there
        DisableAllRows();
    }
    void TearDown() override {
        window_.reset();
        nv::StopReceiving();
        SetReadinessPages(nullptr);
        nv::SetMessageSink(nullptr);
        CMyEdit::SetBeep(nullptr);
        nv::controls::SetMainWindow(nullptr);
        nv::controls::SetStartupFinished(false);
        g_ReceiverExport.AutoExport = 0;
    }

    // Builds the page over the record as it stands now and loads its rows.
    void MakePage() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        page_ = new CReceiver(window_.get());
        page_->setMinimumSize(page_->size());
        layout->addWidget(page_);
        mainStart_ = new CxSkinButton("Start Sender and\nReceiver", window_.get());
        mainStart_->setObjectName("IDC_START_ALL");
        layout->addWidget(mainStart_);
        page_->SetReadiness(&readiness_);
        nv::controls::SetMainWindow(window_.get());
        window_->show();
        Spin();
        Load();
    }
    void Load() {
        page_->m_bRowsLoaded = 0;
        page_->LoadFromContext();
        page_->m_bRowsLoaded = 1;
        page_->UpdateStartButton();
        Spin();
    }

    nv::RecordingMessageSink boxes_;
    PagesReadiness readiness_;
    std::unique_ptr<QWidget> window_;
    CReceiver* page_ = nullptr;
    CxSkinButton* mainStart_ = nullptr;
};

}  // namespace rxtest
