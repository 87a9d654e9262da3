// The traffic generator's program entry.
#include <QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/download/download_remote.h"
#include "generator/download/file_downloading.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/engine/engine_export_sinks.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/automation_service.h"
#include "generator/shell/help/help_page.h"
#include "generator/shell/help_commands.h"
#include "generator/shell/instance_commands.h"
#include "generator/shell/netvolley_app.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/shell/settings_commands.h"
#include "generator/shell/shell_automation_host.h"
#include "generator/shell/shell_file_host.h"
#include "generator/shell/shell_pages.h"
#include "platform/log/report_event.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/window_look.h"
#include "platform/ui/window_system_guard.h"

int main(int argc, char** argv) {
    nv::CatchEndSignals();  // before any thread exists
    // A bad option, "-STOP" and "-UNLOAD" end here, without any window.
    if (const std::optional<int> rc = RunWithoutWindow({argv + 1, argv + argc})) return *rc;
    std::optional<nv::WindowSystemGuard> noWindows(std::in_place, "NetvolleyV2Zentrel", argc, argv, kExitNoInstance,
                                                   [](const std::string& line) { MyReportEvent(line.c_str()); });
    QApplication qapp(argc, argv);
    noWindows.reset();
    nv::UseWindowLook();
    nv::KeepWindowsOnScreen();
    QApplication::setApplicationName("NetvolleyV2Zentrel");
    QApplication::setOrganizationName("Korvex");
    CNetvolleyApp theApp;
    theApp.SetFileReceiver(std::make_unique<FileReceivingThread>());
    ShellFileHost fileHost(theApp);
    CContextFileCommands fileCommands(fileHost, nv::Profile("Korvex", "NetvolleyV2Zentrel"));
    nv::SetContextHost(&fileCommands);  // before the defaults are set
    ShellPages pages;
    // The automation server drives the dialog and its pages; InitInstance
    // stops it before they go.
    ShellAutomationHost automationHost(pages);
    automationHost.fileNew = [&fileCommands] { fileCommands.OnFileNew(true); };
    // The port is known once the settings are read, so the service is made then.
    theApp.makeRpcServer = [&automationHost](int port) {
        return std::make_unique<AutomationService>(port, automationHost.MakeDispatch());
    };
    theApp.onMainDialogCreated = [&](CNetvolleyDlg& dlg) {
        pages.Install(dlg);
        automationHost.SetDialog(&dlg);
        InstallFileMenu(dlg, theApp, fileCommands);
        InstallHelpCommands(dlg, theApp);
        InstallGettingStarted(dlg, [&fileCommands] { fileCommands.OnFileNew(); });
        InstallSettingsCommands(dlg);
        // The listener's progress window comes with the receiver page; menu
        // command 32779 opens the File downloading dialog.
        dlg.SetNoticeFactory([&dlg]() -> QWidget* { return new DownLoadRemote(&dlg); });
        dlg.SetCommandHandler(ID_FILE_DOWNLOADING, [] { OnFileDownloading(); });
    };
    CFileTransfer::SetHelpHandler([](const char* topic) { ShowHelpPage(topic); });
    nv::params::InstallTrafficParameterDialogs();

    // Engine errors reach the statistics export files.
    nv::ExportingSendEvents sendEvents;
    nv::ExportingReceiverEvents receiverEvents;
    nv::SetEngineEvents(&sendEvents);
    nv::SetReceiverEvents(&receiverEvents);

    std::vector<std::string> args(argv + 1, argv + argc);
    int rc = theApp.InitInstance(args);
    // No engine thread outlives the sinks.
    nv::StopAllSendCnxAndWait(5000);
    nv::StopReceiving();
    nv::SetEngineEvents(nullptr);
    nv::SetReceiverEvents(nullptr);
    nv::SetContextHost(nullptr);
    return rc;
}
