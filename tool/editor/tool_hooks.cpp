/*
 * Holds the process-wide ToolHooks table and file chooser as function-local statics that are built
 * on first use. MakeDefaults fills the table: idle run and generator hooks through
 * SetIdleRunHooks, a RunScenario that only traces, a CResultsView pane for each part window,
 * results hooks that do nothing or report success, and the two date dialogs. ResetHooks rebuilds
 * these defaults over whatever was installed. ChooseFile uses an installed chooser when there is
 * one, else a Qt file dialog set up from the FileChoice.
 */
#include "tool/editor/tool_hooks.h"

#include <QFileDialog>

#include "platform/ui/house_style.h"
#include "platform/log/trace.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/edition_options.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/editor/results/results_view.h"

namespace {

ToolHooks MakeDefaults() {
    ToolHooks h;
    SetIdleRunHooks(h);
    // Set after SetIdleRunHooks, so this tracing version replaces the idle no-op.
    h.RunScenario = [] { WriteTrace(TRACE_EVENT, "Run requested: no run control in this build"); };
    // A part window shows its results list from the start, as the user
    // sees it; tests may put a pane of their own in its place.
    h.MakeResultsPane = [](CSplitterFrame& frame) -> ResultsPane* { return new CResultsView(frame); };
    h.ResultsCommand = [](int) {};
    h.OnAutoSaveTimer = [](CSplitterFrame&) {};
    // All three saves report success without writing anything.
    h.SaveResults = [](CSplitterFrame&, bool, bool, bool) { return true; };
    h.SaveResultsBeforeRun = [](CSplitterFrame&) { return true; };
    h.SaveResultsAtRunEnd = [](CSplitterFrame&) { return true; };
    // The dialog starts from g_UseLocalTime (nonzero means local) and writes 1 or 0 back through
    // its callback; the hook is true only when the dialog is accepted.
    h.TimeReferenceOptions = [](QWidget* parent) {
        // OnTimeReferenceOptions redraws the scenarios after OK.
        CEditionOptions dialog(
            g_UseLocalTime.load() != 0, [](bool local) { g_UseLocalTime.store(local ? 1 : 0); }, {}, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    h.ShiftDateTime = [](CChildView& view) {
        CShiftDateTime dialog(view.CommandList(), &view);
        // OnInitDialog is called before exec, so the dialog is initialised before it is shown.
        dialog.OnInitDialog();
        return dialog.exec() == QDialog::Accepted;
    };
    return h;
}

ToolHooks& Store() {
    // Initialised once from MakeDefaults on the first call; functions installed later stay until
    // ResetHooks assigns the defaults again.
    static ToolHooks hooks = MakeDefaults();
    return hooks;
}

FileChooser& Chooser() {
    // Starts empty, which ChooseFile takes as the Qt dialog.
    static FileChooser chooser;
    return chooser;
}

}  // namespace

// Every enabled query and FindOrStartGenerator answer false, and every other run or generator hook
// does nothing.
void SetIdleRunHooks(ToolHooks& h) {
    h.RunCommandEnabled = [](int) { return false; };
    h.RunCommand = [](int) {};
    h.RunScenario = [] {};
    h.StopScenario = [] {};
    h.StepScenario = [] {};
    h.ShowPartBreak = [](bool) {};
    h.FindOrStartGenerator = [](bool, bool) { return false; };
    h.RegisterWithGenerator = [] {};
    h.UnregisterFromGenerator = [] {};
    h.UnbindGenerator = [] {};
    h.StartWatchdog = [] {};
    h.StopWatchdog = [] {};
    h.GeneratorCommandEnabled = [](int) { return false; };
    h.GeneratorCommand = [](int) {};
    h.ScenarioClosing = [](CSplitterFrame&) {};
}

ToolHooks& Hooks() { return Store(); }

// Whole-table assignment, so every installed function is dropped, MakeResultsPane included.
void ResetHooks() { Store() = MakeDefaults(); }

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

std::optional<std::string> ChooseFile(const FileChoice& choice, QWidget* parent) {
    if (Chooser()) return Chooser()(choice, parent);
    QFileDialog dlg(parent, choice.caption, choice.folder, choice.filter);
    dlg.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Open dialogs take only existing files unless anyName is set; for example, an open with
    // anyName set accepts a name that does not exist yet.
    if (choice.anyName) dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(choice.defaultSuffix);
    dlg.setOption(QFileDialog::ReadOnly, false);
    nv::ShowFileColumnsWhole(&dlg);
    if (!choice.proposedName.isEmpty()) dlg.selectFile(choice.proposedName);
    // Cancel or an empty selection gives nullopt; otherwise the first selected path is converted
    // with toStdString.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
}
