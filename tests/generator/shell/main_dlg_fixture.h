#pragma once
// Shared pieces of the main dialog tests: the application, a recording
// MainPageLinks, the wait for the page chain, and the screenshots.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/settings/app_data.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/shell/main_page_links.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/shell/shell_pages.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/window_look.h"
#include "tests/support/armed_export.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screenshot.h"

namespace shelltest {

using nvtest::WaitFor;

// The File commands of the dialog: Open gives the test's context, the pages
// are reloaded as after any load.
struct TestFileHost : FileCommandsHost {
    CNetvolleyDlg* dlg = nullptr;
    QString open;
    QWidget* MainWindow() const override { return dlg; }
    bool StopFileReceiving() override { return true; }
    void RestartFileReceiver() override {}
    void ReloadPages(bool senderRows, bool receiverRows) override { dlg->ReloadPagesFromContext(senderRows, receiverRows); }
    QString AskOpenFileName(const QString&) override { return open; }
    // The name a Save As dialog gives, when set.
    QString saveAs;
    QString AskSaveFileName(const QString& proposed, const QString& folder) override {
        return saveAs.isNull() ? FileCommandsHost::AskSaveFileName(proposed, folder) : saveAs;
    }
};

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "gen_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        nv::UseWindowLook();
        nv::GuiInvoker::Install();
        return a;
    }();
    return *app;
}

// Runs the event loop until start-up has finished (bounded).
inline bool RunChain(CNetvolleyAppData& app) {
    for (int i = 0; i < 2000 && !app.m_bStartupFinished.load(); ++i) QApplication::processEvents();
    return app.m_bStartupFinished.load() != 0;
}

// The real pages in the dialog, the dialog shown and active, and start-up
// run to its end; false when the window or the start-up did not come.
inline bool ShowActiveAndStart(ShellPages& pages, CNetvolleyDlg& dlg, CNetvolleyAppData& app) {
    pages.Install(dlg);
    dlg.show();
    dlg.activateWindow();
    return QTest::qWaitForWindowActive(&dlg, 5000) && RunChain(app);
}

inline void Spin(int turns = 20) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Moves a drop-down list with the keys, as a user does, from its first entry
// down to the first that begins with prefix; whether one does.
inline bool PickByKeys(QComboBox* list, const QString& prefix) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int k = 0; k < list->count() && !list->currentText().startsWith(prefix); ++k)
        QTest::keyClick(list, Qt::Key_Down);
    return list->currentText().startsWith(prefix);
}

// Writes <build>/screenshots/<name>.png.
inline void SaveShot(QWidget* w, const std::string& name) { EXPECT_TRUE(nvtest::SaveScreenshot(*w, name)); }

// Records every Edit command it receives, as "<page>:<command>".
class RecordingEdit : public ConnectionEditCommands {
public:
    RecordingEdit(std::vector<std::string>& log, std::string page) : log_(log), page_(std::move(page)) {}
    void OnCopyIPAddressToAll() override { Add("CopyIP"); }
    void OnIncreaseAllPorts() override { Add("IncAll"); }
    void OnDecreaseAllPorts() override { Add("DecAll"); }
    void OnIncreaseUDPPorts() override { Add("IncUDP"); }
    void OnDecreaseUDPPorts() override { Add("DecUDP"); }
    void OnIncreaseTCPPorts() override { Add("IncTCP"); }
    void OnDecreaseTCPPorts() override { Add("DecTCP"); }
    void OnIncreaseSCTPPorts() override { Add("IncSCTP"); }
    void OnDecreaseSCTPPorts() override { Add("DecSCTP"); }
    void OnSelectSCTPForAll() override { Add("SCTP"); }
    void OnSelectUDPForAll() override { Add("UDP"); }
    void OnSelectTCPForAll() override { Add("TCP"); }

private:
    void Add(const char* what) { log_.push_back(page_ + ":" + what); }
    std::vector<std::string>& log_;
    std::string page_;
};

// Records the page operations the dialog asks for, in order.
class RecordingLinks : public MainPageLinks {
public:
    std::vector<std::string> calls;
    bool receiving = false;
    RecordingEdit senderEdit{calls, "sender"};
    RecordingEdit receiverEdit{calls, "receiver"};

    void ReceiverLoadFromContext() override { calls.push_back("ReceiverLoadFromContext"); }
    void ReceiverUpdateStartButton() override { calls.push_back("ReceiverUpdateStartButton"); }
    void ReceiverAutoStartReceiving() override { calls.push_back("AutoStartReceiving"); }
    bool ReceiverIsReceiving() const override { return receiving; }
    void ReceiverStartReceiving() override { calls.push_back("OnStartReceiving"); }
    void ReceiverStopReceiving() override { calls.push_back("OnStopReceiving"); }
    void ReceiverRefreshAllCnx() override { calls.push_back("ReceiverRefreshAllCnx"); }
    void ReceiverStopExport() override { calls.push_back("ReceiverStopExport"); }
    void ReceiverSetExportStatus(int s) override { calls.push_back("ReceiverSetExportStatus " + std::to_string(s)); }
    ConnectionEditCommands* ReceiverEdit() override { return &receiverEdit; }
    void ReceiverSetRowPortAndProtocol(int row, const std::string& port, int protocol) override {
        calls.push_back("ReceiverSetRow " + std::to_string(row) + " " + port + " " + std::to_string(protocol));
    }
    void SenderParametersLoadFromContext() override { calls.push_back("SenderParametersLoadFromContext"); }
    void OnUnitaryMode() override { calls.push_back("OnUnitaryMode"); }
    void OnAutomaticMode() override { calls.push_back("OnAutomaticMode"); }
    void SenderParametersIdle(bool automatic) override {
        calls.push_back(std::string("SenderParametersIdle ") + (automatic ? "auto" : "unitary"));
    }
    ConnectionEditCommands* SenderParametersEdit() override { return &senderEdit; }
    void StartStopCnx(int cnx) override { calls.push_back("StartStopCnx " + std::to_string(cnx)); }
    void StartCnxThread() override { calls.push_back("StartCnxThread"); }
    void OnStartAllConnections() override { calls.push_back("OnStartAllConnections"); }
    void OnStopAllConnections() override { calls.push_back("OnStopAllConnections"); }
    void SenderRefreshAllCnx(bool all) override { calls.push_back(std::string("SenderRefreshAllCnx ") + (all ? "1" : "0")); }
    void SenderStopExport() override { calls.push_back("SenderStopExport"); }
    void SenderSetExportStatus(int s) override { calls.push_back("SenderSetExportStatus " + std::to_string(s)); }
    void EnableSenderExportParameters(bool e) override {
        calls.push_back(std::string("EnableSenderExportParameters ") + (e ? "1" : "0"));
    }
    void SenderStatisticsIdle(bool startAll) override {
        calls.push_back(std::string("SenderStatisticsIdle ") + (startAll ? "1" : "0"));
    }
    void EnableStartAll() override { calls.push_back("EnableStartAll"); }
    void ThroughputRefreshFromContext() override { calls.push_back("ThroughputRefreshFromContext"); }
    void RedrawGraph(bool erase) override { calls.push_back(std::string("RedrawGraph ") + (erase ? "1" : "0")); }
    void ThroughputSettingsChanged() override { calls.push_back("ThroughputSettingsChanged"); }
    void AutoSenderFillDialog() override { calls.push_back("AutoSenderFillDialog"); }
    void AutoReceiverFillDialog() override { calls.push_back("AutoReceiverFillDialog"); }

    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    // Position of the first call, or -1.
    int IndexOf(const std::string& call) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call) return static_cast<int>(i);
        return -1;
    }
};

// Every page slot with a real (plain) page, and the notice window.
inline void GiveAllPages(CNetvolleyDlg& dlg) {
    for (int s = 0; s < kPageSlotCount; ++s) {
        dlg.SetPageFactory(static_cast<PageSlot>(s), [s] {
            auto* w = new QWidget();
            w->setObjectName(QString("Page%1").arg(s));
            return w;
        });
    }
    dlg.SetNoticeFactory([] { return new QWidget(); });
}

// A fresh context, no connection running, start-up not finished.
inline void ResetWorld(CNetvolleyAppData& app) {
    SetContextDefaults();
    g_RuntimeStatistics.HistoryPos = 0;
    nv::controls::SetStartupFinished(false);
    nv::controls::SetStartStopUpdater({});
    g_SessionEnding.store(false);
    app.m_bScenarioMode.store(0);
    app.m_bStartupFinished.store(0);
}

// A sender row that the readiness checks accept.
inline void MakeSenderRowReady(int row, int protocol = 1) {
    CnxParameters& r = g_Context.SenderCnx[row];
    std::memset(r.Address, 0, sizeof r.Address);
    std::strcpy(r.Address, "127.0.0.1");
    r.Port = 2009;
    r.PortInvalid = 0;
    r.Protocol = protocol;
}

// A packets generator of count packets, 1 ms apart.
inline void CountedPackets(GeneratorParameters& g, uint32_t count) {
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = count;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 1;
}

// Unitary mode; sender row #01 UDP to 127.0.0.1, count packets 1 ms apart,
// its export armed into file.
inline void ExportedUdpRow(const std::filesystem::path& file, uint32_t count) {
    g_Context.UnitaryMode = 1;
    MakeSenderRowReady(0, nv::kProtocolUdp);
    CountedPackets(g_Context.SenderCnx[0].Generator, count);
    nvtest::ArmExport(g_SenderExport, file);
}

// Sender row `row` of the packets generator to 127.0.0.1:port, 100-byte
// packets paced at 100 a second (each sent on its own); count packets, then
// the row ends by itself.
inline void PacedSenderRow(int row, int port, int protocol, uint32_t count) {
    MakeSenderRowReady(row, protocol);
    CnxParameters& r = g_Context.SenderCnx[row];
    r.Port = port;
    GeneratorParameters& g = r.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = count;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 100;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 0;
    g.UsePacketRate = 1;
    g.PacketsPerSecond = 100;
}

// The real main dialog with its real pages, shown active and started, for
// tests that drive the rows through its menus and clicks; boxes recorded.
class MainDlgTest : public ::testing::Test {
protected:
    // Before the rows are set: the application, a fresh context, the boxes.
    void PrepareWorld() {
        App();
        ResetWorld(app_);
        nv::SetMessageSink(&boxes_);
    }
    // The dialog over the context as it stands (check HasFatalFailure()).
    void ShowDialog() {
        pages_ = std::make_unique<ShellPages>();
        dlg_ = std::make_unique<CNetvolleyDlg>();
        ASSERT_TRUE(ShowActiveAndStart(*pages_, *dlg_, app_));
    }
    void CloseDialog() {
        dlg_.reset();
        pages_.reset();
        nv::SetMessageSink(nullptr);
    }
    static void ClosePopup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Triggers the menu command id.
    void Command(int id) {
        QAction* a = dlg_->MenuCommand(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
        Spin();
    }
    // The header menu a click on a header field (or its arrow) opens, null when none.
    static QMenu* ClickHeader(QWidget* target) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        Spin();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    CNetvolleyAppData app_;
    nv::RecordingMessageSink boxes_;
    std::unique_ptr<ShellPages> pages_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
};

}  // namespace shelltest
