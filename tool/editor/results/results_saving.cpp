/*
 * Carries out the "&Trace" commands and the automatic results saves for a scenario's sender and
 * receiver part windows. Each save gathers both parts' lines from their results views, queued
 * lines included, and hands them to the execution layer: WriteResultsTo behind a Save As dialog
 * for manual saves, and WriteAutoSave or CheckAutoSave for automatic ones, with targets built from
 * the frame's stored file names and scenario folder. Every failure ends in one shared error box
 * that cannot stack. The tool's hooks reach these functions only after InstallResultsHooks has
 * run, and SetResultsOptionsRunner can replace the modal run of the options dialog.
 */
#include "tool/editor/results/results_saving.h"

#include <QFile>
#include <filesystem>

#include "platform/text/file_name.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/results/results_options.h"
#include "tool/editor/results/results_view.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/execution/results_save.h"
#include "tool/resources/resource_ids.h"
#include "tool/resources/string_table.h"

namespace {

// Filter of the Save As dialog: only .txt results files are offered.
constexpr const char* kResultsFilter = "Netvolley V2 Scenario results(*.txt)";

// A function-local static, built on first use; while it is empty, the options dialog runs modally
// through exec.
ResultsOptionsRunner& OptionsRunner() {
    static ResultsOptionsRunner runner;
    return runner;
}

// With no app data the tool does not count as being in Exec mode, so an automatic SaveResults
// falls back to the dialog.
bool InExecMode() {
    const CAutomatonAppData* app = TheAutomatonApp();
    return app && !app->InEditMode();
}

int CurrentRunState() {
    const CAutomatonAppData* app = TheAutomatonApp();
    // With no app data this reports RUN_IDLE, so the periodic save does nothing.
    return app ? app->RunStateValue.load() : RUN_IDLE;
}

// A relaxed load is enough: only the flag's own value is read. That value is passed to the writers
// along with the lines.
bool UseLocalTime() { return g_UseLocalTime.load(std::memory_order_relaxed) != 0; }

// A part window is either the sender or the receiver, and OtherPart gives the opposite one, so
// either window resolves both parts.
CSplitterFrame* SenderOf(CSplitterFrame& f) { return f.IsSenderPart ? &f : f.OtherPart; }
CSplitterFrame* ReceiverOf(CSplitterFrame& f) { return f.IsSenderPart ? f.OtherPart : &f; }

// A part without a results view gives no lines instead of failing. The view's Lines also returns
// lines still queued from a part thread.
std::vector<nv::ResultLine> LinesOf(CSplitterFrame* f) {
    CResultsView* view = ResultsViewOf(f);
    return view ? view->Lines() : std::vector<nv::ResultLine>{};
}

// "impossible to create the results file", then each file that failed with
// the system's reason, one a line (a blank name by its field). Shown once at
// a time: a periodic save that keeps failing does not stack boxes while one
// is open.
void ShowCantCreate(const std::vector<nv::SaveFailure>& failures) {
    static bool shown = false;
    if (shown) return;
    // Cleared only after the box returns, so any call made in the meantime returns early and its
    // failures are not shown.
    shown = true;
    QString text = ToolText(IDS_CANT_CREATE_RESULTS);
    for (const nv::SaveFailure& f : failures)
        text += QStringLiteral("\n") + QFile::decodeName(QByteArray::fromStdString(nv::SaveFailureLine(f)));
    ToolMessage(text, nv::MessageIcon::Error);
    shown = false;
}


bool SaveThroughDialog(CSplitterFrame& frame, nv::ResultsSelection which, const std::vector<nv::ResultLine>& sender,
                       const std::vector<nv::ResultLine>& receiver) {
    // The stored name that matches the selection seeds the proposed name: the combined file for
    // Both, otherwise the sender's or the receiver's file.
    const std::string& stored = which == nv::ResultsSelection::Both     ? frame.ResultsFile
                                : which == nv::ResultsSelection::Sender ? frame.SenderResultsFile
                                                                        : frame.ReceiverResultsFile;
    FileChoice choice;
    choice.save = true;
    choice.caption = QStringLiteral("Save As");
    choice.folder = QString::fromStdString(g_AutomationFilesFolder);
    // A scenario that was never saved passes an empty path, so only the stored name and the
    // selection shape the proposal.
    choice.proposedName = QString::fromStdString(nv::ProposedResultsName(
        nv::FileSystemName(stored), frame.HasPath ? frame.ScenarioPath : std::string(), which));
    choice.defaultSuffix = QStringLiteral("txt");
    choice.filter = QString::fromLatin1(kResultsFilter);
    const std::optional<std::string> path = ChooseFile(choice, &frame);
    // Cancelling the dialog counts as success, so callers do not treat it as a failed save.
    if (!path) return true;
    int error = 0;
    // error receives the writer's failure code, which is reported with the path; the SaveFailure's
    // third field stays empty.
    if (nv::WriteResultsTo(*path, which, sender, receiver, UseLocalTime(), &error)) return true;
    ShowCantCreate({nv::SaveFailure{*path, error, ""}});
    return false;
}

}  // namespace

std::string ScenarioFolder(const CSplitterFrame& frame) {
    // Example: a scenario at C:/S/a.scn gives C:/S, while an unsaved scenario gives
    // g_AutomationFilesFolder.
    if (frame.HasPath) return std::filesystem::path(frame.ScenarioPath).parent_path().string();
    return g_AutomationFilesFolder;
}

namespace {

nv::AutoSaveTarget OptionFiles(const CSplitterFrame& frame, bool oneFile) {
    nv::AutoSaveTarget target;
    target.OneFile = oneFile;
    // All three stored names are copied whatever oneFile says; Folder is where names given without
    // a folder are resolved.
    target.ResultsFile = frame.ResultsFile;
    target.SenderResultsFile = frame.SenderResultsFile;
    target.ReceiverResultsFile = frame.ReceiverResultsFile;
    target.Folder = ScenarioFolder(frame);
    return target;
}

// The automatic save into the files of frame's options.
bool SaveIntoOptionFiles(CSplitterFrame& frame, bool oneFile) {
    std::vector<nv::SaveFailure> failures;
    // Both parts' lines are passed whichever part frame is, so a save from the receiver window
    // writes the same files.
    if (nv::WriteAutoSave(OptionFiles(frame, oneFile), LinesOf(SenderOf(frame)), LinesOf(ReceiverOf(frame)),
                          UseLocalTime(), &failures))
        return true;
    ShowCantCreate(failures);
    return false;
}

}  // namespace

bool SaveResults(CSplitterFrame& frame, bool sender, bool oneFile, bool automatic) {
    // A manual call, or an automatic one outside Exec mode, goes through the Save As dialog
    // instead.
    if (automatic && InExecMode()) return SaveIntoOptionFiles(frame, oneFile);
    const std::vector<nv::ResultLine> senderLines = LinesOf(SenderOf(frame));
    const std::vector<nv::ResultLine> receiverLines = LinesOf(ReceiverOf(frame));
    // oneFile outranks sender: SaveResults(f, true, true, false) proposes one file for both parts,
    // not the sender's alone.
    const nv::ResultsSelection which = oneFile ? nv::ResultsSelection::Both
                                       : sender ? nv::ResultsSelection::Sender
                                                : nv::ResultsSelection::Receiver;
    return SaveThroughDialog(frame, which, senderLines, receiverLines);
}

void OnAutoSaveTimer(CSplitterFrame& frame) {
    const int state = CurrentRunState();
    // Paused, waiting and idle states skip the tick. In Exec mode the save goes to
    // SaveIntoOptionFiles, where the sender flag plays no part.
    if ((state != RUN_RUNNING && state != RUN_STEP_BY_STEP) || !frame.AutoSave) return;
    SaveResults(frame, true, frame.AutoSaveOneFile != 0, true);
}

bool SaveResultsBeforeRun(CSplitterFrame& senderFrame) {
    if (!senderFrame.AutoSave) return true;
    const bool oneFile = senderFrame.AutoSaveOneFile != 0;
    // Outside Exec mode an automatic save takes the dialog branch of SaveResults.
    if (!InExecMode()) return SaveResults(senderFrame, true, oneFile, true);
    // A line in either part is a result worth keeping, so both parts are written now.
    if (!LinesOf(SenderOf(senderFrame)).empty() || !LinesOf(ReceiverOf(senderFrame)).empty())
        return SaveIntoOptionFiles(senderFrame, oneFile);
    // No results yet: the run may still be refused (the generator busy), and
    // would then leave empty files, or empty an earlier run's. Only whether
    // the files can be written is found out now.
    std::vector<nv::SaveFailure> failures;
    // The same targets WriteAutoSave would get are probed, and failures come back in the same form
    // for the shared message.
    if (nv::CheckAutoSave(OptionFiles(senderFrame, oneFile), &failures)) return true;
    ShowCantCreate(failures);
    return false;
}

bool SaveResultsAtRunEnd(CSplitterFrame& senderFrame) {
    // True with automatic save off, so the caller has nothing to report.
    if (!senderFrame.AutoSave) return true;
    // The run is over: the tool may be back in Edit mode by now.
    return SaveIntoOptionFiles(senderFrame, senderFrame.AutoSaveOneFile != 0);
}

void ClearResultsOf(CSplitterFrame* frame) {
    // A part window without a results view is skipped.
    if (CResultsView* view = ResultsViewOf(frame)) view->ClearResults();
}

// Passing an empty function restores the modal exec of the dialog.
void SetResultsOptionsRunner(ResultsOptionsRunner runner) { OptionsRunner() = std::move(runner); }

void OnResultsCommand(int id) {
    CSplitterFrame* active = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    // With no main window or no active part window, the command does nothing.
    if (!active) return;
    switch (id) {
        // Both parts are emptied here; the single-part cases below empty only the matching part,
        // whichever window is active.
        case ID_CLEAR_SCENARIO_RESULTS:
            ClearResultsOf(SenderOf(*active));
            ClearResultsOf(ReceiverOf(*active));
            break;
        case ID_CLEAR_SENDER_RESULTS: ClearResultsOf(SenderOf(*active)); break;
        case ID_CLEAR_RECEIVER_RESULTS: ClearResultsOf(ReceiverOf(*active)); break;
        // Manual commands pass automatic as false, so they always open the Save As dialog. Here
        // oneFile is true, so the sender flag is ignored.
        case ID_SAVE_SCENARIO_RESULTS: SaveResults(*active, false, true, false); break;
        case ID_SAVE_RECEIVER_RESULTS: SaveResults(*active, false, false, false); break;
        case ID_SAVE_SENDER_RESULTS: SaveResults(*active, true, false, false); break;
        case ID_RESULTS_OPTIONS: {
            // Built on the stack: the runner must be done with the dialog before this case ends,
            // and the runner's bool result is not used here.
            CResultsOptions dialog(*active, g_MainFrame);
            if (OptionsRunner())
                OptionsRunner()(dialog);
            else
                dialog.exec();
            break;
        }
        default: break;
    }
}

void InstallResultsHooks() {
    ToolHooks& h = Hooks();
    // Each hook is a lambda that forwards to the function of the same name in this file.
    h.ResultsCommand = [](int id) { OnResultsCommand(id); };
    h.OnAutoSaveTimer = [](CSplitterFrame& frame) { OnAutoSaveTimer(frame); };
    h.SaveResults = [](CSplitterFrame& frame, bool sender, bool oneFile, bool automatic) {
        return SaveResults(frame, sender, oneFile, automatic);
    };
    h.SaveResultsBeforeRun = [](CSplitterFrame& senderFrame) { return SaveResultsBeforeRun(senderFrame); };
    h.SaveResultsAtRunEnd = [](CSplitterFrame& senderFrame) { return SaveResultsAtRunEnd(senderFrame); };
}
