#pragma once
// What the scenario windows ask of the run control, the generator link, the
// results and the date dialogs. Those parts install their functions here at
// start-up; until they do, the defaults below hold: no generator, the run
// commands off, the results view in each part window but no results
// commands.
#include <QString>
#include <functional>
#include <optional>
#include <string>

class CSplitterFrame;
class CChildView;
class ResultsPane;
class QWidget;

struct ToolHooks {
    // --- run control --------------------------------------------------------
    // Whether a run command (Run, Go, Step by step, Stop, Rewind; Pause and Go
    // also pass the application's own rule) is enabled.
    std::function<bool(int id)> RunCommandEnabled;
    // Carries out a run command (ID_RUN, ID_GO, ID_STEP, ID_PAUSE, ID_STOP, ID_REWIND).
    std::function<void(int id)> RunCommand;
    std::function<void()> RunScenario;
    std::function<void()> StopScenario;
    std::function<void()> StepScenario;
    std::function<void(bool senderPart)> ShowPartBreak;

    // --- generator link -----------------------------------------------------
    // Whether the generator runs (starting it when start is set).
    std::function<bool(bool start, bool elevated)> FindOrStartGenerator;
    std::function<void()> RegisterWithGenerator;
    std::function<void()> UnregisterFromGenerator;
    std::function<void()> UnbindGenerator;
    std::function<void()> StartWatchdog;
    std::function<void()> StopWatchdog;
    // The "&Netvolley V2" menu: enabling and action of its three commands.
    std::function<bool(int id)> GeneratorCommandEnabled;
    std::function<void(int id)> GeneratorCommand;
    // A scenario is being closed (its part windows go away next): a run that
    // uses them ends first.
    std::function<void(CSplitterFrame& part)> ScenarioClosing;

    // --- results --------------------------------------------------------------
    // Makes the lower pane of a part window.
    std::function<ResultsPane*(CSplitterFrame& frame)> MakeResultsPane;
    // The "&Trace" menu commands (clear, save, options).
    std::function<void(int id)> ResultsCommand;
    // The part window's automatic results save.
    std::function<void(CSplitterFrame& frame)> OnAutoSaveTimer;
    // Saves results of the scenario of frame (both its parts hold the same
    // settings): one file or the part's own, through the file dialog unless
    // automatic. false when a file could not be written (its message shown).
    std::function<bool(CSplitterFrame& frame, bool senderPart, bool oneFile, bool automatic)> SaveResults;
    // The automatic save before a run starts: false when a file could not
    // be written (its message shown), which refuses the run; with no
    // results yet it writes nothing.
    std::function<bool(CSplitterFrame& senderFrame)> SaveResultsBeforeRun;
    // The automatic save of a run that has ended (its last one, and one for
    // a line that comes later): into the files of the options, whatever the
    // mode; nothing when automatic save is off.
    std::function<bool(CSplitterFrame& senderFrame)> SaveResultsAtRunEnd;

    // --- dialogs --------------------------------------------------------------
    // Time Reference Options: true on OK (the views are then redrawn by it).
    std::function<bool(QWidget* parent)> TimeReferenceOptions;
    // Shift Date and Time on the active part: true on OK.
    std::function<bool(CChildView& view)> ShiftDateTime;
};

// The process's hooks (GUI thread).
ToolHooks& Hooks();
// Back to the defaults (tests).
void ResetHooks();
// The run-control and generator-link hooks of a tool without run control:
// the run commands off, no generator, nothing to stop.
void SetIdleRunHooks(ToolHooks& h);

// File dialogs go through a chooser that tests answer.
struct FileChoice {
    bool save = false;              // save dialog (with overwrite prompt), else open
    QString caption;
    QString folder;                 // initial folder
    QString proposedName;           // save: the name proposed
    QString defaultSuffix;          // "scn", "txt"
    QString filter;                 // Qt filter text
    bool anyName = false;           // open: a name that does not exist yet is taken too
};
// The chosen path (file-system form), or nothing when cancelled.
using FileChooser = std::function<std::optional<std::string>(const FileChoice&, QWidget* parent)>;
void SetFileChooser(FileChooser chooser);  // empty: the Qt file dialogs
std::optional<std::string> ChooseFile(const FileChoice& choice, QWidget* parent);
