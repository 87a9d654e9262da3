#pragma once
// The application object's members that the rest of the generator reads,
// and the other globals that start-up sets. Plain C++, so that the engine,
// the automation server and the pages can reach them; the Qt application
// object (CNetvolleyApp) derives from CNetvolleyAppData.
#include <atomic>
#include <cstdint>
#include <string>

#include "common/shared/automation_port.h"

// Application object members, named as the application object's.
class CNetvolleyAppData {
public:
    CNetvolleyAppData();
    virtual ~CNetvolleyAppData();
    CNetvolleyAppData(const CNetvolleyAppData&) = delete;
    CNetvolleyAppData& operator=(const CNetvolleyAppData&) = delete;

    uint8_t m_bSkipStartingAssistant = 0;
    uint8_t m_bAssistantSender = 1;
    uint8_t m_bAssistantOnePC = 0;
    uint8_t m_bAssistantNewContext = 0;
    uint8_t m_bAssistantFromMenu = 0;
    uint8_t m_bAutoCompleteEnabled = 0;
    char m_szAutomationToolPath[255] = {};
    uint8_t m_bAutomationToolPathFound = 0;
    int32_t m_nEnableMultipleInstance = 0;
    // The automation tool's main window: its process id (0 = none), given
    // over RPC; close and bring-to-top reach it through its instance socket.
    std::atomic<uint32_t> m_hAutomationWnd{0};
    uint8_t m_bStartedWithOptions = 0;
    uint8_t m_bAutomaticModeOption = 0;
    uint8_t m_bStartSenderOption[16] = {};
    uint8_t m_bReceiverOption = 0;
    uint8_t m_bStopOption = 0;
    uint8_t m_bUnloadOption = 0;
    uint8_t m_bContextGiven = 0;
    int32_t m_nRPCPort = nv::kDefaultRpcPort;
    std::string m_strBareContextPath;    // the command line taken as a context path
    std::string m_szCommandLineContext;  // context loaded at the end of start-up
    char m_szSenderLoadError[255] = {};
    char m_szReceiverLoadError[255] = {};
    std::atomic<uint8_t> m_bStartupFinished{0};
    // A stop request from another instance ("-STOP") came before the
    // start-up started what the command line asks for: nothing is started.
    std::atomic<uint8_t> m_bStopBeforeStartup{0};
    uint8_t m_bFromAutomation = 0;
    uint8_t m_bLoadForSender = 0;
    std::atomic<int32_t> m_bScenarioMode{0};

    // Asks the file-download listener to stop before the context changes or
    // the program ends. true: stopped or only listening; false: serving a
    // download, or it did not stop within 3,000 ms (then, unless quiet,
    // string 152 is shown). Any thread.
    bool StopFileReceiving(bool quiet);
    // Starts the file-download listener when its state is FR_IDLE (clears
    // g_bStopFileReceiver, sets FR_STARTING, starts the thread). false when
    // no thread could be started.
    virtual bool StartFileReceiver() { return false; }

protected:
    // Shows string id with the error icon (the Qt application overrides;
    // here it is only traced).
    virtual void ShowErrorString(int id);
};

// The one application object (null before it is built and after it ends).
CNetvolleyAppData* TheAppData();

// Nobody watches the program: it was started with options (from a script,
// a shortcut, or by the automation tool) or a scenario runs. Its messages
// then go to the trace and the event log instead of a box that would wait
// for a click.
bool NobodyWatches();

// File-download listener state: no thread, starting (set by the starter),
// listening, serving a download. Written by the listener and its starters.
enum FileReceiverState : int32_t { FR_IDLE = 0, FR_STARTING = 1, FR_LISTENING = 2, FR_SERVING = 3 };
extern std::atomic<int32_t> g_FileReceiverState;
// The request to the listener to end.
extern std::atomic<uint8_t> g_bStopFileReceiver;

// Folder of the program file, with a trailing '/'.
extern std::string g_ProgramFolder;
// <XDG data folder>/Korvex/Netvolley V2 and its two sub-folders.
extern std::string g_PublicDataFolder;
extern std::string g_AutomationFilesFolder;
extern std::string g_ContextFilesFolder;
// Always 8 here: the newest class of system the program knows.
extern int32_t g_WindowsVersionClass;
