#include "tool/automaton_app.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/shared/command_line_refusal.h"
#include "common/shared/process_table.h"
#include "common/shared/stop_texts.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/process/process_list.h"
#include "platform/settings/settings_faults.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "tool/command_line.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/results/results_saving.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/execution/gui_wait.h"
#include "tool/execution/run_commands.h"
#include "tool/resources/string_table.h"

// What a stop of other instances did.
struct StopCount {
    std::vector<uint32_t> ended;
    std::vector<uint32_t> failed;
    // Ends the process; a process that has ended meanwhile (or is ending)
    // is no failure, and one ended before is not ended again.
    void End(uint32_t pid, const char* expectedExe) {
        if (std::find(ended.begin(), ended.end(), pid) != ended.end()) return;
        const int rc = expectedExe ? KillProcessById(pid, expectedExe) : KillProcessById(pid);
        nv::ProcessInfo info;
        if (rc == -2 && nv::ReadProcessInfo(pid, info) && !info.exePath.empty())
            failed.push_back(pid);
        else
            ended.push_back(pid);
    }
};

namespace {

namespace fs = std::filesystem;

std::string MarkerOf(const char* program, uint32_t pid) {
    return nv::ProcessMarkerName(program, pid);
}

// The generator's program file as the generator wrote it ("NVV2Path"): the
// user's settings first, then the machine's.
std::string GeneratorProgramPath() {
    for (auto [root, key] : {std::pair{nv::RegRoot::CurrentUser, kSharedSettingsKey},
                             std::pair{nv::RegRoot::LocalMachine, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel"}}) {
        if (std::optional<nv::RegKey> k = nv::RegKey::Open(root, key, false))
            if (std::optional<nv::RegValue> v = k->Query("NVV2Path");
                v && v->type == nv::RegType::String && !v->text.empty()) {
                std::error_code ec;
                fs::path p = fs::weakly_canonical(fs::path(v->text), ec);
                return ec ? v->text : p.string();
            }
    }
    return {};
}

// Ends the generators of this user that run exactly the generator's program
// and answer on their own marker in this session's instance folder. Where
// the program's place was never recorded (settings that cannot be written),
// every generator of this user that answers on its own marker is ended, by
// the program it runs.
void StopGenerators(const std::string& generatorPath, StopCount& count) {
    static uint32_t ids[kProcessTableSize];
    const int n = FindProcessesByName(ids, "NetvolleyV2Zentrel");
    std::vector<std::pair<uint32_t, std::string>> found;
    for (int i = 0; i < n; ++i) {
        nv::ProcessInfo info;
        if (!nv::ReadProcessInfo(ids[i], info) || info.uid != ::getuid() || info.exePath.empty()) continue;
        const bool program =
            generatorPath.empty() ? info.imageName == "NetvolleyV2Zentrel" : info.exePath == generatorPath;
        if (program && nv::IsInstanceRunning(MarkerOf("NetvolleyV2Zentrel", ids[i])))
            found.emplace_back(ids[i], info.exePath);
    }
    if (found.empty()) {
        WriteTrace(TRACE_ERROR, "Process Netvolley V2 not found");
        return;
    }
    for (const auto& [pid, exe] : found) {
        count.End(pid, exe.c_str());
        WriteTrace(TRACE_ERROR, "ProcessNetvolley V2 killed");
    }
}

// One line on standard error when the stop ended nothing or not all; the
// exit code: 0 every instance found was ended, 1 none runs, 3 one could not
// be ended.
int ReportStop(const StopCount& count) {
    if (!count.failed.empty()) {
        std::fprintf(stderr, "Aut_NVV2 -STOP: process %s could not be ended (the system refused).\n",
                     nv::PidList(count.failed).c_str());
        return 3;
    }
    if (!count.ended.empty()) return 0;
    std::fprintf(stderr,
                 "Aut_NVV2 -STOP: no NetvolleyV2Zentrel and no other Aut_NVV2 runs for user %s; nothing was "
                 "ended.\n",
                 nv::UserText(::getuid()).c_str());
    return 1;
}

}  // namespace

namespace nv {

uint32_t SettingDword(const RegValue& v) {
    if (v.type == RegType::Dword) return v.dword;
    unsigned char b[4] = {};
    std::memcpy(b, v.text.data(), std::min<std::size_t>(4, v.text.size()));
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace nv

namespace {

constexpr const char* kToolProgram = "Aut_NVV2";

void ReportSettingsFault(const std::string& text) {
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    MyReportEvent(text.c_str());
}

// "RPCPort" as the generator reads it, so that both use the same port: a
// value that is no number, or no TCP port, keeps the default, and is told.
void ReadRpcPort(CAutomatonAppData& app, const nv::RegValue& v, const fs::path& file,
                 std::vector<std::string>& faults) {
    const int32_t fallback = app.RpcPort.load();
    if (v.type != nv::RegType::Dword) {
        faults.push_back(nv::UnreadableNumberText(kToolProgram, file, "Settings", v, fallback));
        return;
    }
    const auto port = static_cast<int32_t>(v.dword);
    if (port >= 1 && port <= 65535)
        app.RpcPort.store(port);
    else
        faults.push_back(nv::OutOfRangeText(kToolProgram, file, "Settings", v, 1, 65535, fallback));
}

}  // namespace

void LoadSettings(CAutomatonAppData& app, bool writeMissing) {
    nv::SetSettingsSaveFailureReport(
        [](const std::string& text) { ReportSettingsFault(std::string(kToolProgram) + ": " + text); });
    std::optional<nv::RegKey> key =
        nv::RegKey::Open(nv::RegRoot::CurrentUser, kSharedSettingsKey, writeMissing);
    if (!key) {
        // A file without a section that can be read says why.
        const std::optional<nv::KeyLocation> at = nv::LocateKey(nv::RegRoot::CurrentUser, kSharedSettingsKey);
        if (!at) return;
        const std::shared_ptr<const nv::IniDocument> doc = nv::ReadSettingsDocument(at->file);
        for (const std::string& text : nv::LayoutFaultTexts(kToolProgram, at->file, *doc, "Settings"))
            ReportSettingsFault(text);
        return;
    }
    // What the file says that is not read as written is told once the
    // debug file is open, so that the trace has it too.
    const fs::path file = key->location().file;
    const std::shared_ptr<const nv::IniDocument> doc = nv::ReadSettingsDocument(file);
    std::vector<std::string> faults = nv::LayoutFaultTexts(kToolProgram, file, *doc, "Settings");
    // A value of empty data counts as missing.
    auto value = [&](const char* name) {
        const nv::RegValue* v = doc->Find(key->location().section, name);
        return v && !(v->type == nv::RegType::String && v->text.empty()) ? v : nullptr;
    };
    std::string debugFile;
    if (const nv::RegValue* v = value("AutomatonDebugFileName"); v && v->type == nv::RegType::String)
        debugFile = v->text;
    const nv::RegValue* levelValue = value("AutomatonDebugLevel");
    const bool levelSeen = levelValue != nullptr;
    int32_t level = levelSeen ? static_cast<int32_t>(nv::SettingDword(*levelValue)) : g_DebugLevel.load();
    if (const nv::RegValue* v = value("UseLocalTime"))
        g_UseLocalTime.store(nv::SettingDword(*v) != 0 ? 1 : 0);
    if (const nv::RegValue* v = value("RPCPort")) ReadRpcPort(app, *v, file, faults);
    if (const nv::RegValue* v = value("UsedUnit")) g_UsedUnit.store(nv::SettingDword(*v) != 0 ? 1 : 0);
    if (!levelSeen) {
        level = 0;
        if (writeMissing) key->SetDword("AutomatonDebugLevel", 0);
    }
    g_DebugLevel.store(level);
    if (!debugFile.empty()) {
        const std::string path =
            g_ContextFilesFolder.empty() ? debugFile : (fs::path(g_ContextFilesFolder) / debugFile).string();
        int error = 0;
        if (!OpenDebugFile(path, &error) && error != 0)
            nv::ReportDebugFileFailure(kToolProgram, "AutomatonDebugFileName", path, error);
    }
    for (const std::string& text : faults) ReportSettingsFault(text);
}

void WriteAutomatonPath() {
    const std::string exe = nv::OwnExecutablePath();
    if (exe.empty()) return;
    if (std::optional<nv::RegKey> key = nv::RegKey::Open(nv::RegRoot::CurrentUser, kSharedSettingsKey, true))
        key->SetString("AutomatonPath", exe);
}

void TraceSystemVersion() {
    utsname u{};
    int major = 0, minor = 0, build = 0;
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    WriteTrace(TRACE_ERROR, "OS Major %d Minor %d Build %d-platform %d", major, minor, build, 2);
}

CAutomatonApp::CAutomatonApp() = default;

CAutomatonApp::~CAutomatonApp() {
    pipe_.reset();
    processMarker_.reset();
    frame_.reset();
}

void CAutomatonApp::ApplyCommandLine(const CommandLineOptions& o) {
    commandLineTraces_ = o.Traces;
    CommandLineMode.store(o.CommandLineMode ? 1 : 0);
    StartRun = o.StartRun;
    OpenScenario = o.OpenScenario;
    StopRequested = o.StopRequested;
    ScenarioToOpen = o.ScenarioToOpen;
    if (!o.InvalidText.empty()) {
        // The text of a refused short line, then what the tool takes.
        const std::string text = o.InvalidText + ". " + kShortLineHint + ".";
        MyReportEvent(text.c_str());
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
}

void CAutomatonApp::TraceCommandLine() {
    for (const auto& [mask, line] : commandLineTraces_) WriteTrace(mask, "%s", line.c_str());
    commandLineTraces_.clear();
}

int CAutomatonApp::InitInstance(const std::vector<std::string>& args) {
    g_DebugLevel.store(kToolStartTraceLevel);
    SetTraceEchoToDebugger(true);
    nv::SetEventSourceName("Aut_NVV2");
    nv::SetProgramTitle(QString::fromLatin1(kToolTitle));
    OsVersionCode = 8;  // every Linux counts as the newest supported system
    nv::GuiInvoker::Install();

    // An empty text (no argument, or one empty argument) is a normal start.
    if (const std::string text = JoinArguments(args); !text.empty()) {
        char cwd[4096] = {};
        const std::string folder = ::getcwd(cwd, sizeof cwd) ? cwd : "";
        ApplyCommandLine(ParseCommandLine(text, folder));
        if (!StartRun && !StopRequested && !OpenScenario) {
            // Its traces follow the user's debug level, as every other line's.
            CreatePublicFolders(false);
            LoadSettings(*this, false);
            TraceCommandLine();
            return nv::kExitBadCommandLine;
        }
    }
    if (StopRequested) {
        CreatePublicFolders(false);
        LoadSettings(*this, false);
        TraceCommandLine();
        return RunStopOfOthers();
    }

    CreatePublicFolders(true);
    LoadSettings(*this, true);
    TraceCommandLine();
    // The system's version is traced once the user's debug level is known,
    // so that level 0 traces nothing.
    TraceSystemVersion();

    auto handler = [this](nv::InstanceMessage m) { OnInstanceMessage(static_cast<int>(m)); };
    nv::InstanceMarker::ClaimResult claim;
    pipe_ = nv::InstanceMarker::Claim(kToolInstanceMarker, handler, claim);
    if (claim == nv::InstanceMarker::ClaimResult::AlreadyRunning) {
        ToolMessage(ToolText(IDS_ONLY_ONE_TOOL), nv::MessageIcon::Error);
        // In command-line mode the message went to the event log already.
        if (!CommandLineMode.load()) MyReportEvent(ToolString(IDS_ONLY_ONE_TOOL));
        return 1;
    }
    if (!pipe_) {
        LogLastError("Instance marker");
        // Where the markers cannot be had, the message says which folder
        // and what to do.
        QString text = ToolText(IDS_NO_TOOL_PROTECTION);
        if (const std::string fault = nv::InstanceFolderFault(); !fault.empty())
            text += QLatin1Char('\n') + QString::fromStdString(fault);
        ToolMessage(text, nv::MessageIcon::Error);
        return 1;
    }
    processMarker_ =
        nv::InstanceMarker::Claim(MarkerOf("Aut_NVV2", static_cast<uint32_t>(::getpid())), handler, claim);
    if (!processMarker_) LogLastError("Process marker");
    nv::RemoveStaleProcessMarkers("Aut_NVV2");

    InstallResultsHooks();
    InstallRunControl(*this);
    frame_ = std::make_unique<CMainFrame>();
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SessionEnding = 1; });
    // A signal to end closes the tool as its window's close does.
    nv::DeliverEndSignals([this](int signo) { OnEndSignal(signo); });
    frame_->show();
    WriteAutomatonPath();
    RunStateValue.store(RUN_IDLE);
    CopyBufferState = kCopyBufferNothing;
    GeneratorWindow.store(0);
    if (Hooks().FindOrStartGenerator(false, false)) Hooks().RegisterWithGenerator();
    Hooks().StartWatchdog();
    if (StartRun || OpenScenario) frame_->PostLaunchRequest();

    const int rc = QApplication::exec();
    ExitInstance();
    return rc;
}

void CAutomatonApp::ExitInstance() {
    SenderCopyBuffer.clear();
    ReceiverCopyBuffer.clear();
    Hooks().UnregisterFromGenerator();
    Hooks().StopWatchdog();
    UninstallRunControl();
    pipe_.reset();
    processMarker_.reset();
    nv::GuiInvoker::Shutdown();
    frame_.reset();
}

int CAutomatonApp::RunStopOfOthers() {
    // Markers of ended processes stand in nobody's way.
    for (const char* marker : {kGeneratorInstanceMarker, kToolInstanceMarker}) nv::RemoveStaleMarker(marker);
    for (const char* program : {"NetvolleyV2Zentrel", "Aut_NVV2"}) nv::RemoveStaleProcessMarkers(program);
    StopCount count;
    const std::string generator = GeneratorProgramPath();
    if (nv::IsInstanceRunning(kGeneratorInstanceMarker))
        StopGenerators(generator, count);
    else
        WriteTrace(TRACE_ERROR, "Stop without running instance of Netvolley V2");
    StopGenerators(generator, count);
    EndOtherTools(count);
    return ReportStop(count);
}

void CAutomatonApp::EndOtherTools(StopCount& count) {
    if (!nv::IsInstanceRunning(kToolInstanceMarker)) {
        WriteTrace(TRACE_ERROR, "Stop without running instance of Automation for Netvolley V2");
        return;
    }
    static uint32_t ids[kProcessTableSize];
    const int n = FindProcessesByName(ids, "Aut_NVV2");
    const uint32_t self = static_cast<uint32_t>(::getpid());
    std::vector<uint32_t> others;
    for (int i = 0; i < n; ++i)
        if (ids[i] != self && nv::IsSameUserAndProgram(ids[i]) &&
            nv::IsInstanceRunning(MarkerOf("Aut_NVV2", ids[i])))
            others.push_back(ids[i]);
    if (others.empty()) {
        WriteTrace(TRACE_ERROR, "Process  Automation for Netvolley V2 not found");
        return;
    }
    for (uint32_t pid : others) {
        count.End(pid, nullptr);
        WriteTrace(TRACE_ERROR, "Process Automation for Netvolley V2 killed");
    }
}

void CAutomatonApp::CreatePublicFolders(bool create) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        WriteTrace(TRACE_ERROR, "No public data folder");
        return;
    }
    const fs::path root = fs::path(base.toStdString()) / "Korvex" / "Netvolley V2";
    g_PublicDataFolder = root.string();
    g_ContextFilesFolder = (root / "Netvolley V2 Files").string();
    g_AutomationFilesFolder = (root / "Automation Tool Files").string();
    if (!create) return;
    for (const std::string& dir : {g_ContextFilesFolder, g_AutomationFilesFolder}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            WriteTrace(TRACE_ERROR, "Folder '%s' could not be created: %s", dir.c_str(),
                       ec.message().c_str());
    }
}

void CAutomatonApp::OnInstanceMessage(int message) {
    // Runs on a marker's thread: the work goes to the GUI thread, in order.
    nv::GuiInvoker::Post(
        [this, message] { nv::AfterGuiCalls([this, message] { OnInstanceRequest(message); }); });
}

void CAutomatonApp::OnEndSignal(int signo) {
    WriteTrace(TRACE_ERROR, "Signal %d (%s): closing", signo, ::strsignal(signo));
    SessionEnding = 1;  // the close asks nothing
    if (!frame_) return;
    nv::DismissModalWindows(frame_.get());
    frame_->close();
}

void CAutomatonApp::OnInstanceRequest(int message) {
    CMainFrame* frame = frame_.get();
    if (!frame) return;
    switch (static_cast<nv::InstanceMessage>(message)) {
        case nv::InstanceMessage::Stop:
            frame->OnStopRequested();
            break;
        case nv::InstanceMessage::Close:
            frame->close();
            break;
        case nv::InstanceMessage::BringToTop:
            frame->BringToTop();
            break;
    }
}
