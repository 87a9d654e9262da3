#pragma once
// The generator's application object: start-up, the life of the main
// dialog, and shutdown.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/settings/app_data.h"
#include "generator/settings/worker_service.h"

class CNetvolleyDlg;
namespace nv {
class InstanceMarker;
}

// Marker names in the user's instance folder.
inline constexpr const char* kSingleInstanceMarker = "NVV2Zentrelnamedpipe";
std::string ProcessMarkerName(uint32_t pid);

class CNetvolleyApp : public QObject, public CNetvolleyAppData {
    Q_OBJECT
public:
    CNetvolleyApp();
    ~CNetvolleyApp() override;

    // The whole program after the QApplication exists: checks, command line,
    // "-STOP" / "-UNLOAD", single instance, settings, folders, workers, the
    // main dialog, shutdown. Returns the process exit code (0 after a normal
    // end or a successful "-STOP" / "-UNLOAD").
    int InitInstance(const std::vector<std::string>& args);

    // The automation server, started unless multiple instances are enabled.
    void SetRpcServer(std::unique_ptr<WorkerService> server) { rpcServer_ = std::move(server); }
    // Makes the automation server for the "RPCPort" setting, once it is read
    // (when no server was set).
    std::function<std::unique_ptr<WorkerService>(int port)> makeRpcServer;
    // The file-download listener (FileReceivingThread in the program).
    void SetFileReceiver(std::unique_ptr<WorkerService> receiver) { fileReceiver_ = std::move(receiver); }
    // Called once the main dialog exists, before it shows (menus, pages).
    std::function<void(CNetvolleyDlg&)> onMainDialogCreated;

    // Starts the file-download listener when it is stopped (start-up and
    // every context replacement). false when its thread could not start.
    bool StartFileReceiver() override;
    // The Exit command.
    void OnAppExit();
    // Opens a context chosen from the recent list: refused with string 158
    // while any connection runs. Always true, so the entry stays listed.
    bool OpenDocumentFile(const std::string& path);

protected:
    void ShowErrorString(int id) override;

private:
    // SIGTERM, SIGINT, SIGHUP: on the GUI thread.
    void OnEndSignal(int signo);
    void CreatePublicFolders();
    void OnInstanceMessage(int message);

    std::unique_ptr<WorkerService> rpcServer_;
    std::unique_ptr<WorkerService> fileReceiver_;
    std::unique_ptr<nv::InstanceMarker> pipe_;           // single-instance marker
    std::unique_ptr<nv::InstanceMarker> processMarker_;  // this process's messages
    bool endSignalled_ = false;
};
