// The traffic generator's program entry.
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "generator/shell/automation_service.h"
#include "generator/shell/file_receiver_placeholder.h"
#include "generator/shell/netvolley_app.h"
#include "generator/shell/shell_file_host.h"
#include "platform/settings/settings_store.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setApplicationName("NetvolleyV2Zentrel");
    QApplication::setOrganizationName("Korvex");
    CNetvolleyApp theApp;
    theApp.SetFileReceiver(std::make_unique<FileReceiverPlaceholder>());
    // The port is known once the settings are read, so the service is made then.
    theApp.makeRpcServer = [](int port) { return std::make_unique<AutomationService>(port); };

    ShellFileHost fileHost(theApp);
    CContextFileCommands fileCommands(fileHost, nv::Profile("Korvex", "NetvolleyV2Zentrel"));
    nv::SetContextHost(&fileCommands);  // before the defaults are set
    theApp.onMainDialogCreated = [&](CNetvolleyDlg& dlg) { InstallFileMenu(dlg, theApp, fileCommands); };

    std::vector<std::string> args(argv + 1, argv + argc);
    int rc = theApp.InitInstance(args);
    nv::SetContextHost(nullptr);
    return rc;
}
