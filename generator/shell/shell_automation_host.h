#pragma once
// The automation server's view of the main dialog and its pages: scenario
// mode, and the page operations that the command lines carry out. Every
// call comes on the GUI thread.
#include <QPointer>
#include <functional>
#include <memory>

#include "generator/automation/automation_host.h"
#include "generator/automation/generator_dispatch.h"

class CNetvolleyDlg;
class ShellPages;
class PagesReadiness;

class ShellAutomationHost : public nv::AutomationHost {
public:
    explicit ShellAutomationHost(ShellPages& pages);

    // The main dialog, once it exists (null before and after).
    void SetDialog(CNetvolleyDlg* dlg);
    // File New of one part while a scenario runs (the File commands).
    std::function<void()> fileNew;

    // The dispatch over this host, its jobs run on the GUI thread.
    std::unique_ptr<nv::GeneratorDispatch> MakeDispatch();

    void ShowScenarioMode(bool enable) override;
    void EnterScenarioMode() override;
    void LeaveScenarioMode(int stopped) override;

    bool IsAnySenderCnxStarted() override;
    void SenderUnitaryMode() override;
    void SenderRowChanged(int i, bool addressChanged) override;
    bool SenderAddressInvalid(int i) override;
    std::string SenderAddressRefusal(int i) override;
    std::string SenderRefusal(int i) override;
    bool IsSenderCnxReady(int i) override;
    int32_t StartSenderCnx(int i) override;
    void StopSenderCnx(int i) override;
    void StopAllSenderCnx() override;
    void SetCnxDuration(int i, int32_t seconds) override;
    void RefreshSenderCnx(int i) override;
    bool SenderExportOpen() override;
    int32_t StartSenderExport() override;
    void StopSenderExport() override;
    void SetSenderExportStatus(int32_t state) override;
    void FillSenderPage() override;

    bool Receiving() override;
    void ReloadReceiverPage() override;
    bool ReceiverAddressInvalid(int i) override;
    std::string ReceiverAddressRefusal(int i) override;
    void StartReceiving() override;
    void StopReceiving() override;
    void ValidateReceiverRow(int i) override;
    bool ReceiverExportRunning() override;
    int32_t StartReceiverExport() override;
    void StopReceiverExport() override;
    InterfaceSelection* ReceiverSelection(int i) override;
    void SetReceiverExportStatus(int32_t state) override;
    void FillReceiverPage() override;
    void UpdateReceiverRowStates() override;

    void RefreshCnxPages(bool receiver, int i) override;
    void ColumnsChanged(bool sender) override;
    void LoadContext(bool sender, bool newContext, const std::string& path) override;

private:
    ShellPages& pages_;
    QPointer<CNetvolleyDlg> dlg_;
};
