#pragma once
// The automation tool's application object: start-up, the "-STOP" option,
// the settings, the single-instance marker, the main window's life, shutdown.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "tool/editor/automaton_app_data.h"

class CMainFrame;
struct CommandLineOptions;
struct StopCount;
namespace nv {
class InstanceMarker;
}

// Marker names in the user's instance folder.
inline constexpr const char* kToolInstanceMarker = "AutNVV2Zentrelnamedpipe";
inline constexpr const char* kGeneratorInstanceMarker = "NVV2Zentrelnamedpipe";
// The key of the settings the tool shares with the generator.
inline constexpr const char* kSharedSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";

class CAutomatonApp : public QObject, public CAutomatonAppData {
    Q_OBJECT
public:
    CAutomatonApp();
    ~CAutomatonApp() override;

    // The whole program after the QApplication exists: command line,
    // "-STOP", folders, settings, single instance, main window, the event
    // loop and shutdown. Returns the process exit code.
    int InitInstance(const std::vector<std::string>& args);
    // Shutdown: copy buffers, generator link.
    void ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }

private:
    void ApplyCommandLine(const CommandLineOptions& options);
    // The command line's trace lines, once the settings gave the user's
    // debug level (level 0 traces none of them).
    void TraceCommandLine();
    // "-STOP": ends this user's generators and other tools; the exit code.
    int RunStopOfOthers();
    void EndOtherTools(StopCount& count);
    // SIGTERM, SIGINT, SIGHUP: on the GUI thread.
    void OnEndSignal(int signo);
    // The public folders' paths; with create, the folders are made too.
    void CreatePublicFolders(bool create);
    void OnInstanceMessage(int message);
    // GUI thread: a request of another program, once no command waits.
    void OnInstanceRequest(int message);

    std::vector<std::pair<int32_t, std::string>> commandLineTraces_;
    std::unique_ptr<nv::InstanceMarker> pipe_;
    std::unique_ptr<nv::InstanceMarker> processMarker_;
    std::unique_ptr<CMainFrame> frame_;
};

// The settings the tool reads ("AutomatonDebugLevel" is written as 0 when
// missing, with writeMissing); defaults are kept when the key cannot be
// opened.
void LoadSettings(CAutomatonAppData& app, bool writeMissing = true);
// Writes "AutomatonPath" (the running program file) into the shared key.
void WriteAutomatonPath();
// Traces "OS Major ..." at level 1 (start-up, once the settings are read).
void TraceSystemVersion();
namespace nv {
struct RegValue;
// A DWORD setting: its value, or the first four bytes of a string's data
// (little-endian, padded with zeros).
uint32_t SettingDword(const RegValue& v);
}  // namespace nv
