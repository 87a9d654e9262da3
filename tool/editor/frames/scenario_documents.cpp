/*
 * Treats scenarios as documents. Each scenario is one top-level tree item plus a sender and a
 * receiver part window, which are linked through OtherPart and both point at that item. Opening
 * reads the file into a ScenarioModel before NewScenario builds the windows, then fills both
 * command views. Saving copies both views back into a model and writes it. Closing may ask to
 * save, then TakeDown removes the tree item and both windows and hands the active mark to a
 * neighbouring item. The recent-file list lives in the tool's own profile and is rewritten in full
 * on every change.
 */
#include "tool/editor/frames/scenario_documents.h"

#include <QMdiArea>
#include <QTreeWidget>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/text/user_file.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/file_failure.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/resources/string_table.h"
#include "tool/scenario/scenario_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kActiveSuffix = " (Active Scenario)";
constexpr const char* kScenarioFilter = "Netvolley V2 Automation Scenario (*.scn)";
// Set only for the span of TakeDown; ScenarioCloseInProgress reports it.
bool g_InScenarioClose = false;

CAutomatonAppData* App() { return TheAutomatonApp(); }

bool CommandLineMode() { return App() && App()->CommandLineMode.load(std::memory_order_relaxed); }

// The event-log line of a message that a box shows; in command-line mode
// the message itself went there already.
void Report(const QString& text) {
    // The text is converted to CP1252 because the event log takes narrow strings.
    if (!CommandLineMode()) MyReportEvent(nv::ToCp1252(text).c_str());
}

// The same file names the same scenario: absolute paths compared.
std::string NormalPath(const std::string& path) {
    std::error_code ec;
    // If the absolute path cannot be formed, the given path is used as it stands. lexically_normal
    // then folds "." and "..", so "a/./b/../c.scn" becomes "<cwd>/a/c.scn".
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    return p.lexically_normal().string();
}

void SetBold(QTreeWidgetItem* item, bool bold) {
    QFont f = item->font(0);
    f.setBold(bold);
    item->setFont(0, f);
}

void MarkRootActive(QTreeWidgetItem* root) {
    // The suffix is appended to whatever text is already there, so callers mark a root only once.
    root->setText(0, root->text(0) + QLatin1String(kActiveSuffix));
    SetBold(root, true);
    App()->ActiveScenarioItem = root;
}

// Sets a root's text to the scenario's name, keeping the active mark.
void SetRootName(QTreeWidgetItem* root, const std::string& name) {
    if (!root) return;
    // The existing text is tested for the active mark before it is overwritten, so renaming an
    // active scenario keeps its suffix.
    const bool active = root->text(0).contains(QStringLiteral("(Active"));
    root->setText(0, QString::fromStdString(name) + (active ? QLatin1String(kActiveSuffix) : QLatin1String("")));
}

bool TooManyScenarios() {
    // The count is checked before any window is made; at the limit a warning is shown and the
    // caller gets true.
    if (g_MainFrame->OpenScenarioCount() < kMaxOpenScenarios) return false;
    ToolMessage(ToolText(IDS_TOO_MANY_SCENARIOS), nv::MessageIcon::Warning);
    return true;
}

CSplitterFrame* MakePartFrame(bool sender, const std::string& name, QPoint at) {
    QMdiArea* mdi = g_MainFrame->MdiArea();
    auto* frame = new CSplitterFrame(sender);
    mdi->addSubWindow(frame);
    const QSize area = mdi->viewport()->size();
    // Size comes from PartWindowSize, three quarters of the viewport with a 420x300 floor. An
    // 800x600 viewport gives 600x450.
    frame->resize(PartWindowSize(area));
    frame->move(at);
    frame->ScenarioPath = name;
    frame->setWindowTitle(QString::fromStdString(name) + (sender ? " - Sender Part" : " - Receiver Part"));
    frame->show();
    // Each new part becomes the active subwindow in turn, so after NewScenario the receiver, made
    // second, is on top.
    mdi->setActiveSubWindow(frame);
    return frame;
}

// 61230 with the cause of the failed open, then the file it names.
QString OpenErrorText(int err, const std::string& path) {
    const std::string reason = nv::FileReason(err);
    char buf[1400];
    // The reason is cut to 1024 bytes inside the 1400-byte buffer, and snprintf truncates anything
    // that would still overflow.
    std::snprintf(buf, sizeof buf, ToolString(IDS_CANT_OPEN_SCENARIO), FileErrorCause(err),
                  nv::ToCp1252(QString::fromLocal8Bit(reason.c_str())).substr(0, 1024).c_str());
    return nv::FromCp1252(buf) + QStringLiteral("\nFile: \"") + QString::fromStdString(path) +
           QLatin1Char('"');
}

// Opens and closes the file for reading; 0 or the errno of the failure (or
// the refusal of what is no plain file). The open never waits, as it would on
// a FIFO.
int ProbeReadable(const std::string& path) { return nv::CheckUserFile(path, O_RDONLY); }

bool IsAlreadyOpen(const std::string& path) {
    const std::string wanted = NormalPath(path);
    for (CSplitterFrame* f : g_MainFrame->PartFrames())
        if (f->HasPath && NormalPath(f->ScenarioPath) == wanted) return true;
    return false;
}

void TakeResultsOptions(CSplitterFrame* f, const ScenarioResultsOptions& o) {
    f->AutoSavePeriod = o.AutoSavePeriod;
    f->AutoSave = o.AutoSave;
    f->AutoSaveOneFile = o.AutoSaveOneFile;
    f->ResultsFile = o.ResultsFile;
    f->SenderResultsFile = o.SenderResultsFile;
    f->ReceiverResultsFile = o.ReceiverResultsFile;
}

ScenarioResultsOptions ResultsOptionsOf(const CSplitterFrame* f) {
    ScenarioResultsOptions o;
    o.AutoSavePeriod = f->AutoSavePeriod;
    o.AutoSave = f->AutoSave;
    o.AutoSaveOneFile = f->AutoSaveOneFile;
    o.ResultsFile = f->ResultsFile;
    o.SenderResultsFile = f->SenderResultsFile;
    o.ReceiverResultsFile = f->ReceiverResultsFile;
    return o;
}

// Either part of a scenario yields its sender window.
CSplitterFrame* SenderOf(CSplitterFrame* f) { return f->IsSenderPart ? f : f->OtherPart; }

// Takes a scenario down without any question: tree entry, records, windows.
void TakeDown(CSplitterFrame* part) {
    // The hook runs first, while the frames, the tree item and the records are all still intact.
    Hooks().ScenarioClosing(*part);
    CAutomatonAppData* app = App();
    CSplitterFrame* other = part->OtherPart;
    QTreeWidgetItem* root = part->ScenarioItem;
    QTreeWidget* tree = g_MainFrame->Tree();
    g_InScenarioClose = true;
    // The active mark moves to the next root below, or to the one above when the closed root was
    // last. Indexes are taken before the root is deleted.
    if (root && root == app->ActiveScenarioItem) {
        const int index = tree->indexOfTopLevelItem(root);
        QTreeWidgetItem* next = tree->topLevelItem(index + 1);
        if (!next && index > 0) next = tree->topLevelItem(index - 1);
        app->ActiveScenarioItem = nullptr;
        if (next) MarkRootActive(next);
    }
    // Both frames drop their tree pointer before the item is deleted, so neither keeps a dangling
    // pointer.
    for (CSplitterFrame* f : {part, other})
        if (f) f->ScenarioItem = nullptr;
    if (root) {
        // The root is deleted only if it is still a top-level item of the tree; otherwise a trace
        // line is written.
        if (tree->indexOfTopLevelItem(root) >= 0) delete root;
        else WriteTrace(TRACE_ERROR, "Can't delete tree view item");
    }
    for (CSplitterFrame* f : {other, part}) {
        if (!f) continue;
        f->View()->FreeLines();
        f->StopAutoSaveTimer();
        if (g_MainFrame->ExecPartFrame == f) g_MainFrame->ExecPartFrame = nullptr;
        g_MainFrame->MdiArea()->removeSubWindow(f);
        // Deletion is deferred, because TakeDown can run inside a frame's own closeEvent.
        f->deleteLater();
    }
    g_InScenarioClose = false;
    // With no scenario left the single pane is shown; otherwise the sender window of the new
    // active root is brought forward.
    if (g_MainFrame->OpenScenarioCount() == 0) {
        g_MainFrame->ShowSinglePane();
    } else if (CSplitterFrame* next = CMainFrame::PartOfRoot(app->ActiveScenarioItem, true)) {
        g_MainFrame->MdiArea()->setActiveSubWindow(next);
    }
}

enum class OpenFrom { Path, RecentList };

bool OpenScenarioFrom(const std::string& given, OpenFrom from) {
    if (!g_MainFrame || !App()) return false;
    // Recent-list opens skip the event-log line for probe and duplicate failures, because the
    // entry is dropped anyway. A file that is not a scenario, or a damaged block, is always
    // logged.
    const bool events = from == OpenFrom::Path;
    // An empty path is kept empty instead of becoming the current directory, and ProbeReadable
    // then refuses it.
    const std::string path = given.empty() ? given : NormalPath(given);
    if (int err = ProbeReadable(path)) {
        const QString text = OpenErrorText(err, path);
        ToolMessage(text, nv::MessageIcon::Error);
        if (events) Report(text);
        return false;
    }
    if (IsAlreadyOpen(path)) {
        const QString text = ToolTextWith(IDS_ALREADY_OPENED, path);
        ToolMessage(text, nv::MessageIcon::Warning);
        if (events) Report(text);
        return false;
    }
    if (!IsScenarioFile(path)) {
        const QString text = ToolTextWith(IDS_NOT_A_SCENARIO, path);
        ToolMessage(text, nv::MessageIcon::Error);
        Report(text);
        return false;
    }
    ScenarioModel model;
    std::string error;
    // errno is saved before the read, so a file error that leaves errno at 0 still reports the
    // cause seen earlier.
    const int before = errno;
    const ScenarioReadStatus status = ReadScenarioFile(fs::path(path), model, &error);
    if (status != ScenarioReadStatus::Ok) {
        // The file changed under us, or one of its blocks is damaged:
        // nothing is opened, and the message says which block.
        const QString text =
            status == ScenarioReadStatus::FileError
                ? OpenErrorText(errno ? errno : before, path)
                : ToolTextWith(IDS_NOT_A_SCENARIO, path) + QLatin1Char('\n') + QString::fromStdString(error);
        ToolMessage(text, nv::MessageIcon::Error);
        if (events || status != ScenarioReadStatus::FileError) Report(text);
        return false;
    }

    // OpeningFile makes NewScenario leave the root and titles unnamed; SetRootName below gives
    // them the file's name.
    App()->OpeningFile = 1;
    CSplitterFrame* sender = NewScenario();
    App()->OpeningFile = 0;
    // A refused NewScenario, at the limit for example, leaves the file unopened and the recent
    // list untouched.
    if (!sender) return false;
    CSplitterFrame* receiver = sender->OtherPart;
    const std::string name = ScenarioBaseName(path) + ".scn";
    for (CSplitterFrame* f : {sender, receiver}) {
        f->HasPath = 1;
        f->ScenarioPath = path;
        // Both parts take the sender block's results options; the receiver block's copy is not
        // read.
        TakeResultsOptions(f, model.Sender.Results);
        f->setWindowTitle(QString::fromStdString(name) + (f->IsSenderPart ? " - Sender Part" : " - Receiver Part"));
    }
    sender->View()->TakeLinesFrom(model.Sender);
    receiver->View()->TakeLinesFrom(model.Receiver);
    AddRecentScenario(path);
    SetRootName(sender->ScenarioItem, name);
    // MarkActiveScenario is called again here only for opens from a path; NewScenario has already
    // called it once.
    if (from == OpenFrom::Path) g_MainFrame->MarkActiveScenario();
    WriteTrace(TRACE_DETAIL, "Scenario opened: %s", path.c_str());
    return true;
}

}  // namespace

// The returned number fills the first field of the cannot-open message. For example, ENOTDIR,
// ENAMETOOLONG and ELOOP all count as a bad path.
int FileErrorCause(int err) {
    switch (err) {
        case ENOENT: return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return 3;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        default: return 1;
    }
}

bool ScenarioCloseInProgress() { return g_InScenarioClose; }

CSplitterFrame* NewScenario() {
    CAutomatonAppData* app = App();
    if (!g_MainFrame || !app || TooManyScenarios()) return nullptr;
    // The counter also advances for scenarios opened from files, so the next new scenario's number
    // skips those.
    ++g_ScenarioCounter;
    const std::string name = app->OpeningFile ? std::string() : "Scenario" + std::to_string(g_ScenarioCounter);
    QTreeWidget* tree = g_MainFrame->Tree();
    // Only the first root in an empty tree becomes active here; later scenarios leave the mark
    // where it is.
    const bool firstScenario = tree->topLevelItemCount() == 0;

    CSplitterFrame* sender = MakePartFrame(true, name, QPoint(0, 0));
    // The receiver is offset by 80 pixels, so both captions stay visible in the cascade.
    CSplitterFrame* receiver = MakePartFrame(false, name, QPoint(80, 80));
    sender->OtherPart = receiver;
    receiver->OtherPart = sender;

    auto* root = new QTreeWidgetItem(tree, QStringList(QString::fromStdString(name)));
    auto* senderItem = new QTreeWidgetItem(root, QStringList(QStringLiteral("Sender Part")));
    // Each child carries its frame pointer under UserRole. Sender is always child 0 and receiver
    // child 1, and SetPartFrameTitle relies on that order.
    senderItem->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(sender)));
    auto* receiverItem = new QTreeWidgetItem(root, QStringList(QStringLiteral("Receiver Part")));
    receiverItem->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(receiver)));
    root->setExpanded(true);
    if (firstScenario) MarkRootActive(root);
    sender->ScenarioItem = receiver->ScenarioItem = root;

    g_MainFrame->ShowModePane(QStringLiteral("   Edit Mode"));
    g_MainFrame->MarkActiveScenario();
    return sender;
}

void OnOpenScenario() {
    if (!g_MainFrame || TooManyScenarios()) return;
    FileChoice choice;
    choice.caption = QStringLiteral("Open");
    choice.folder = QString::fromStdString(g_AutomationFilesFolder);
    choice.defaultSuffix = QStringLiteral("scn");
    choice.filter = QString::fromLatin1(kScenarioFilter);
    // A cancelled dialog opens nothing; a chosen path goes through the same checks as a typed one.
    if (std::optional<std::string> path = ChooseFile(choice, g_MainFrame)) OpenScenarioPath(*path);
}

bool OpenScenarioPath(const std::string& path) { return OpenScenarioFrom(path, OpenFrom::Path); }

bool OpenDocumentFile(const std::string& path) {
    if (!g_MainFrame) return false;
    // Any failure, the limit of open scenarios included, drops the entry.
    if (!TooManyScenarios() && OpenScenarioFrom(path, OpenFrom::RecentList)) return true;
    RemoveRecentScenario(path);
    return false;
}

bool SaveScenario() {
    CSplitterFrame* part = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    if (!part || !part->OtherPart) return false;
    if (!part->HasPath) return OnSaveScenarioAs();
    // Saving always works from the sender and its partner, whichever part is active.
    CSplitterFrame* sender = SenderOf(part);
    CSplitterFrame* receiver = sender->OtherPart;
    ScenarioModel model;
    sender->View()->CopyLinesTo(model.Sender);
    receiver->View()->CopyLinesTo(model.Receiver);
    // The sender's results options are written into both blocks of the file.
    model.Sender.Results = model.Receiver.Results = ResultsOptionsOf(sender);
    std::string error;
    int errorNumber = 0;
    if (!WriteScenarioFile(fs::path(part->ScenarioPath), model, &error, &errorNumber)) {
        WriteTrace(TRACE_ERROR, "%s", error.c_str());
        const QString text = ToolText(IDS_CANT_CREATE_SCENARIO);
        ToolMessage(nv::WithFileAndReason(text, part->ScenarioPath, errorNumber), nv::MessageIcon::Error);
        // Both parts lose their path after a failed write, so the next Save goes through Save As.
        sender->HasPath = receiver->HasPath = 0;
        return false;
    }
    AddRecentScenario(part->ScenarioPath);
    for (CSplitterFrame* f : {sender, receiver}) {
        f->Modified = 0;
        f->HasPath = 1;
    }
    // kTitleLast keeps each part's last run-state suffix while the modified star is dropped.
    SetPartFrameTitle(sender, kTitleLast);
    SetPartFrameTitle(receiver, kTitleLast);
    SetRootName(sender->ScenarioItem, ScenarioBaseName(part->ScenarioPath) + ".scn");
    return true;
}

bool OnSaveScenarioAs() {
    CSplitterFrame* part = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    if (!part || !part->OtherPart) return false;
    // An unsaved scenario proposes its tree name without the active suffix: "Scenario3 (Active
    // Scenario)" proposes "Scenario3.scn".
    if (part->ScenarioPath.empty() && part->ScenarioItem) {
        QString text = part->ScenarioItem->text(0);
        const int at = text.indexOf(QLatin1String(kActiveSuffix));
        if (at >= 0) text = text.left(at);
        part->ScenarioPath = text.toStdString() + ".scn";
    }
    FileChoice choice;
    choice.save = true;
    choice.caption = QStringLiteral("Save As");
    choice.folder = QString::fromStdString(g_AutomationFilesFolder);
    choice.proposedName = QString::fromStdString(part->ScenarioPath);
    choice.defaultSuffix = QStringLiteral("scn");
    choice.filter = QString::fromLatin1(kScenarioFilter);
    std::optional<std::string> chosen = ChooseFile(choice, g_MainFrame);
    if (!chosen) return false;
    const std::string path = NormalPath(*chosen);
    // Both parts get the path and HasPath before SaveScenario runs; otherwise SaveScenario would
    // turn straight back into Save As.
    for (CSplitterFrame* f : {part, part->OtherPart}) {
        f->HasPath = 1;
        f->ScenarioPath = path;
    }
    return SaveScenario();
}

bool CloseScenario(CSplitterFrame* part) {
    CAutomatonAppData* app = App();
    if (!g_MainFrame || !app) return false;
    if (!part) part = g_MainFrame->ActivePart();
    if (!part || !part->OtherPart) return false;
    // SaveScenario acts on the active part, so the part being closed is activated first.
    if (g_MainFrame->ActivePart() != part) g_MainFrame->MdiArea()->setActiveSubWindow(part);
    if (part->Modified || part->OtherPart->Modified) {
        const std::string name = ScenarioBaseName(part->ScenarioPath) + ".scn";
        if (CommandLineMode()) {
            // In command-line mode the scenario is closed even when the save fails.
            SaveScenario();
        } else if (app->SessionEnding) {
            // The session ends or the tool was told to end: nothing is asked,
            // and the changes are not saved.
        } else {
            switch (ToolMessage(ToolTextWith(IDS_SAVE_CHANGES, name), nv::MessageIcon::Question,
                                nv::MessageButtons::YesNoCancel)) {
                case nv::MessageAnswer::Yes:
                    // A scenario that could not be saved stays open.
                    if (!SaveScenario()) return false;
                    break;
                case nv::MessageAnswer::No: break;
                default: return false;
            }
        }
    }
    TakeDown(part);
    return true;
}

bool CloseAllScenarios() {
    if (!g_MainFrame) return true;
    QTreeWidget* tree = g_MainFrame->Tree();
    // The tree is disabled so its selection cannot change the active part while scenarios are
    // being closed.
    tree->setEnabled(false);
    while (g_MainFrame->OpenScenarioCount() > 0) {
        CSplitterFrame* part = g_MainFrame->ActivePart();
        // When no part is active, the sender of the first root is closed next.
        if (!part) part = CMainFrame::PartOfRoot(tree->topLevelItem(0), true);
        // A null part or a kept scenario ends the loop, and the return value then reports
        // scenarios still open.
        if (!part || !CloseScenario(part)) break;
    }
    tree->setEnabled(true);
    return g_MainFrame->OpenScenarioCount() == 0;
}

void OnCloseAllScenarios() { CloseAllScenarios(); }

void OnTileHorizontal() {
    if (!g_MainFrame) return;
    // In Edit mode every part window is tiled; in Exec mode only the running pair is, stacked or
    // side by side.
    if (App()->InEditMode()) g_MainFrame->MdiArea()->tileSubWindows();
    else g_MainFrame->TileRunningPairStacked();
}

void OnTileVertical() {
    if (!g_MainFrame) return;
    if (App()->InEditMode()) g_MainFrame->MdiArea()->tileSubWindows();
    else g_MainFrame->TileRunningPairSideBySide();
}

void OnTimeReferenceOptions() {
    // Views are redrawn only when the hook reports a change; the clocks are refreshed either way,
    // because the reference colours may have moved.
    if (Hooks().TimeReferenceOptions(g_MainFrame)) RedrawAllScenarioViews();
    if (g_MainFrame) g_MainFrame->RefreshClocks();
}

void OnShiftDateTime() {
    CSplitterFrame* part = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    // The dialog relies on a dated WAIT to move, and on no run reading the lines.
    if (!part || !part->View()->HasDateTimeWait() || !App() || !App()->IsIdle()) return;
    if (Hooks().ShiftDateTime(*part->View())) {
        part->Modified = 1;
        SetPartFrameTitle(part, kTitleNone);
    }
    // After the dialog, whether or not anything moved, the failed-line mark is cleared and the
    // view is redrawn.
    part->View()->SetFailedLine(-1);
    part->View()->Redraw();
}

void RedrawAllScenarioViews() {
    if (!g_MainFrame) return;
    for (CSplitterFrame* f : g_MainFrame->PartFrames()) {
        f->View()->Redraw();
        f->Results()->RedrawResults();
    }
}

void FreeScenarioRecords() {
    CSplitterFrame* part = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    if (!part) return;
    part->View()->FreeLines();
    if (part->OtherPart) part->OtherPart->View()->FreeLines();
}

void ClearCopyBuffer(const ScenarioCommand* record) {
    CAutomatonAppData* app = App();
    if (!app) return;
    if (record) {
        // Any part other than the receiver uses the sender buffer.
        app->CopyBufferOf(record->Part == kReceiverPart ? kReceiverPart : kSenderPart).clear();
        return;
    }
    app->SenderCopyBuffer.clear();
    app->ReceiverCopyBuffer.clear();
}

std::string FormatElapsedTime(double t) {
    char buf[32];
    // Below one second the value is whole milliseconds. Otherwise 65,000 ms gives "1 mn 05 s" and
    // 3,725,000 ms gives "1 h 02 mn".
    if (t < 1000.0) {
        std::snprintf(buf, sizeof buf, "%1.0f ms", t);
        return buf;
    }
    const long long s = static_cast<long long>(t / 1000.0);
    const long long m = s / 60;
    const long long h = m / 60;
    // Hours up to 24 are shown, so 24 h 59 mn still prints; 25 hours or more gives ">24 h".
    if (s < 60) std::snprintf(buf, sizeof buf, "%lld s", s);
    else if (m < 60) std::snprintf(buf, sizeof buf, "%lld mn %02lld s", m, s % 60);
    else if (h <= 24) std::snprintf(buf, sizeof buf, "%lld h %02lld mn", h, m - 60 * h);
    else return ">24 h";
    return buf;
}

bool CheckLineLimit() {
    CSplitterFrame* part = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    if (!part) return false;
    // The limit applies only while the command pane is active; elsewhere nothing is refused.
    if (!g_MainFrame->CurrentFacts().commandPaneActive || part->View()->LineCount() < kMaxPartLines) return false;
    ToolMessage(ToolText(IDS_LINE_LIMIT), nv::MessageIcon::Error);
    return true;
}

// --- recent scenarios --------------------------------------------------------------

namespace {

// The tool's own profile store, under the name taken from the string table.
nv::Profile OwnProfile() { return nv::Profile("Korvex", ToolString(IDS_APP_PROFILE_NAME)); }
constexpr const char* kRecentSection = "Recent File List";

void WriteRecent(const std::vector<std::string>& entries) {
    nv::Profile profile = OwnProfile();
    // All six keys are written every time, so the slots past the list's end are blanked.
    for (int i = 0; i < kRecentScenarioCount; ++i) {
        const std::string key = "File" + std::to_string(i + 1);
        profile.WriteString(kRecentSection, key, i < static_cast<int>(entries.size()) ? entries[i] : std::string());
    }
    // The menu is rebuilt from the stored list after each write.
    if (g_MainFrame) g_MainFrame->RefreshRecentMenu();
}

}  // namespace

std::vector<std::string> RecentScenarios() {
    std::vector<std::string> out;
    nv::Profile profile = OwnProfile();
    for (int i = 1; i <= kRecentScenarioCount; ++i) {
        std::string path = profile.GetString(kRecentSection, "File" + std::to_string(i), "");
        // Blank slots are skipped, so the returned list has no holes.
        if (!path.empty()) out.push_back(path);
    }
    return out;
}

void AddRecentScenario(const std::string& path) {
    std::vector<std::string> entries = RecentScenarios();
    // An equal string already in the list is removed first, then the path goes to the front. A
    // seventh entry is dropped from the end.
    std::erase(entries, path);
    entries.insert(entries.begin(), path);
    if (entries.size() > kRecentScenarioCount) entries.resize(kRecentScenarioCount);
    WriteRecent(entries);
}

void RemoveRecentScenario(const std::string& path) {
    std::vector<std::string> entries = RecentScenarios();
    std::erase(entries, path);
    WriteRecent(entries);
}
