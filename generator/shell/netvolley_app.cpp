#include "generator/shell/netvolley_app.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/shared/process_table.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/controls/app_state.h"
#include "generator/download/part_files.h"
#include "generator/resources/string_table.h"
#include "generator/settings/command_line.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/help/help_page.h"
#include "generator/shell/instance_commands.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/process/process_list.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

nv::Profile ProductProfile() { return nv::Profile("Korvex", "NetvolleyV2Zentrel"); }

void ShowString(int id, nv::MessageIcon icon) { nv::ShowMessage(nv::FromCp1252(LoadStringText(id)), icon); }

}  // namespace

std::string ProcessMarkerName(uint32_t pid) { return nv::ProcessMarkerName("NetvolleyV2Zentrel", pid); }

CNetvolleyApp::CNetvolleyApp() = default;

CNetvolleyApp::~CNetvolleyApp() {
    // Nothing may outlive the object it calls back into.
    pipe_.reset();
    processMarker_.reset();
    if (rpcServer_) rpcServer_->Stop();
    if (fileReceiver_) fileReceiver_->Stop();
}

void CNetvolleyApp::ShowErrorString(int id) { ShowString(id, nv::MessageIcon::Error); }

int CNetvolleyApp::InitInstance(const std::vector<std::string>& args) {
    WriteTrace(TRACE_ERROR, "Enter into InitInstance");
    utsname u{};
    int major = 0, minor = 0, build = 0;
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    WriteTrace(TRACE_ERROR, "Version %d minor %d Build %d-Platform %d", major, minor, build, 2);
    g_WindowsVersionClass = 8;  // every Linux counts as the newest class
    WriteTrace(TRACE_ERROR, "InitCommonControls");
    WriteTrace(TRACE_ERROR, "CWinApp::InitInstance");
    WriteTrace(TRACE_ERROR, "AfxEnableControlContainer");
    nv::GuiInvoker::Install();
    nv::SetProgramTitle("Netvolley V2 Zentrel");

    if (!args.empty()) ParseCommandLine(*this, args);
    if (m_bStopOption || m_bUnloadOption) return ::RunStopOrUnload(m_bUnloadOption != 0);
    // A signal to end closes the program as its window's close does.
    nv::DeliverEndSignals([this](int signo) { OnEndSignal(signo); });

    GeneratorAppSettings settings;
    std::string exe = nv::OwnExecutablePath();
    LoadGeneratorSettings(settings, exe);
    m_nEnableMultipleInstance = settings.EnableMultipleInstance;
    m_nRPCPort = settings.RPCPort;
    std::memcpy(m_szAutomationToolPath, settings.AutomationToolPath, sizeof m_szAutomationToolPath);
    m_bAutomationToolPathFound = settings.AutomationToolPathFound;

    auto handler = [this](nv::InstanceMessage m) { OnInstanceMessage(static_cast<int>(m)); };
    if (!m_nEnableMultipleInstance) {
        nv::InstanceMarker::ClaimResult r;
        pipe_ = nv::InstanceMarker::Claim(kSingleInstanceMarker, handler, r);
        if (r == nv::InstanceMarker::ClaimResult::AlreadyRunning) {
            const char* text = LoadStringText(IDS_ONLY_ONE_INSTANCE);
            if (!m_bStartedWithOptions) ShowString(IDS_ONLY_ONE_INSTANCE, nv::MessageIcon::Error);
            MyReportEvent(text);
            return 1;
        }
        if (!pipe_) {
            LogLastError("Instance marker");
            // Where the markers cannot be had, the message says which folder
            // and what to do.
            std::string text = LoadStringText(IDS_NO_INSTANCE_PROTECTION);
            if (const std::string fault = nv::InstanceFolderFault(); !fault.empty()) text += "\n" + fault;
            if (!m_bStartedWithOptions) nv::ShowMessage(nv::FromCp1252(text.c_str()), nv::MessageIcon::Error);
            MyReportEvent(text.c_str());
            return 1;
        }
    }
    nv::Profile profile = ProductProfile();
    m_bSkipStartingAssistant = profile.GetInt("Settings", "StartingMode", 0) != 0 ? 1 : 0;
    if (m_szCommandLineContext.empty()) m_szCommandLineContext = profile.GetString("LastSession", "Context", "");

    std::filesystem::path exePath(exe);
    g_ProgramFolder = exePath.has_parent_path() ? exePath.parent_path().string() + "/" : std::string("./");
    CreatePublicFolders();

    {
        // Every instance answers on a socket of its own (stop, close, bring to
        // top), once its folders exist.
        nv::InstanceMarker::ClaimResult r;
        processMarker_ = nv::InstanceMarker::Claim(ProcessMarkerName(static_cast<uint32_t>(::getpid())), handler, r);
        if (!processMarker_) LogLastError("Process marker");
        // Markers that ended instances left behind go.
        nv::RemoveStaleProcessMarkers("NetvolleyV2Zentrel");
        // So do part files of downloads that a crash or a kill cut.
        nv::ft::RemoveStalePartFiles();
    }

    if (!m_nEnableMultipleInstance) {
        if (!rpcServer_ && makeRpcServer) rpcServer_ = makeRpcServer(m_nRPCPort);
        if (!rpcServer_) {
            WriteTrace(TRACE_ERROR, "No automation server in this build");
        } else if (!rpcServer_->Start()) {
            WriteTrace(TRACE_ERROR, "The automation server could not be started");
        }
    } else {
        ShowString(IDS_MULTIPLE_INSTANCE_NOTICE, nv::MessageIcon::Information);
    }

    SetContextDefaults();
    nv::MarkContextSaved();  // nothing is unsaved before the first edit
    nv::SetContextPath("");

    int exitCode = 0;
    {
        CNetvolleyDlg dlg;
        // The desktop session ends: the close paths ask nothing.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, &dlg, [] { g_SessionEnding.store(true); });
        nv::controls::SetMainWindow(&dlg);
        if (onMainDialogCreated) onMainDialogCreated(dlg);
        StartFileReceiver();
        // A signal that came before the window runs ends it before it starts.
        if (!endSignalled_) dlg.exec();

        // Shutdown, in order.
        pipe_.reset();
        processMarker_.reset();
        nv::GuiInvoker::Shutdown();  // workers waiting on the GUI are released
        // A close that comes before the start-up context was loaded keeps the
        // last session as it was.
        if (dlg.ContextStartupRan() && !profile.WriteString("LastSession", "Context", nv::ContextPath()))
            WriteTrace(TRACE_ERROR, "The last context path could not be written");
        if (g_UserGuideOpened.load()) {
            const int r = CloseHelpDocument(g_ProgramFolder, kUserGuideFile);
            WriteTrace(TRACE_ERROR, "NetVo:Closing '%s' ret %d", kUserGuideFile, r);
        }
        if (rpcServer_) rpcServer_->Stop();
        g_bStopFileReceiver.store(1);
        if (fileReceiver_) fileReceiver_->Stop();
        nv::controls::SetMainWindow(nullptr);
    }
    WriteTrace(TRACE_ERROR, "Exit from InitInstance");
    return exitCode;
}

void CNetvolleyApp::OnEndSignal(int signo) {
    WriteTrace(TRACE_ERROR, "Signal %d (%s): closing", signo, ::strsignal(signo));
    // Before the start-up has started the command line's connections, they
    // never start.
    if (!m_bStartupFinished.load(std::memory_order_acquire))
        m_bStopBeforeStartup.store(1, std::memory_order_release);
    endSignalled_ = true;
    g_SessionEnding.store(true);
    if (CNetvolleyDlg* dlg = g_pMainDialog)
        dlg->CloseOnEndSignal();
    else
        nv::DismissModalWindows(nullptr);  // a box of the start-up
}

void CNetvolleyApp::CreatePublicFolders() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        WriteTrace(TRACE_ERROR, "No public data folder");
        return;
    }
    std::filesystem::path root = std::filesystem::path(base.toStdString()) / "Korvex" / "Netvolley V2";
    g_PublicDataFolder = root.string();
    g_AutomationFilesFolder = (root / "Automation Tool Files").string();
    g_ContextFilesFolder = (root / "Netvolley V2 Files").string();
    for (const std::string& dir : {g_AutomationFilesFolder, g_ContextFilesFolder}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) WriteTrace(TRACE_ERROR, "Folder '%s' could not be created: %s", dir.c_str(), ec.message().c_str());
    }
}

bool CNetvolleyApp::StartFileReceiver() {
    if (g_FileReceiverState.load() != FR_IDLE) return true;
    g_bStopFileReceiver.store(0);
    g_FileReceiverState.store(FR_STARTING);
    if (!fileReceiver_ || !fileReceiver_->Start()) {
        // Never left "starting" when no thread runs.
        g_FileReceiverState.store(FR_IDLE);
        WriteTrace(TRACE_ERROR, "NetVo:File receiving thread could not be started");
        return false;
    }
    return true;
}

void CNetvolleyApp::OnAppExit() {
    if (StopFileReceiving(false)) {
        if (g_pMainDialog) g_pMainDialog->close();
    } else {
        ShowString(IDS_DOWNLOAD_IN_PROGRESS_EXIT, nv::MessageIcon::Error);
    }
}

bool CNetvolleyApp::OpenDocumentFile(const std::string& path) {
    bool busy = false;
    for (int i = 0; i < kStatCnxCount; ++i)
        busy = busy || g_RuntimeStatistics.Cnx[i].Running.load(std::memory_order_relaxed) ||
               g_RuntimeStatistics.RxCnx[i].Active.load(std::memory_order_relaxed);
    if (busy)
        nv::ShowMessage(nv::FromCp1252(LoadStringText(IDS_STOP_BEFORE_OPEN)), nv::MessageIcon::Warning,
                        nv::MessageButtons::Ok, g_pMainDialog);
    else
        LoadContextFile(path.c_str(), true, false, false);
    return true;
}

void CNetvolleyApp::OnInstanceMessage(int message) {
    // A stop that comes before the start-up has started the command line's
    // connections (the main dialog may not even exist yet) stops them too.
    if (static_cast<nv::InstanceMessage>(message) == nv::InstanceMessage::Stop &&
        !m_bStartupFinished.load(std::memory_order_acquire))
        m_bStopBeforeStartup.store(1, std::memory_order_release);
    // Runs on a marker's thread: the work goes to the GUI thread.
    nv::GuiInvoker::Post([message] {
        CNetvolleyDlg* dlg = g_pMainDialog;
        if (!dlg) return;
        switch (static_cast<nv::InstanceMessage>(message)) {
            case nv::InstanceMessage::Stop: dlg->OnStopRequested(); break;
            case nv::InstanceMessage::Close: dlg->OnClose(); break;
            case nv::InstanceMessage::BringToTop:
                dlg->showNormal();
                dlg->raise();
                dlg->activateWindow();
                break;
        }
    });
}
