#pragma once
// The results of a scenario's two parts: the "&Trace" commands (clear, save,
// options), saving through the file dialog or automatically into the part
// windows' files, and the periodic save of a run.
#include <functional>
#include <string>

class CResultsOptions;
class CSplitterFrame;

// Saves results of frame's scenario. Automatic (and the tool in Exec mode):
// into the files of frame's options, both parts in one file or one file per
// part; a file that cannot be written shows "impossible to create the
// results file" and gives false. Otherwise a Save As dialog proposes a name
// for both parts (oneFile) or for the sender or receiver part; cancel gives
// true, a file that cannot be written the same message and false.
bool SaveResults(CSplitterFrame& frame, bool sender, bool oneFile, bool automatic);

// The periodic save of a run (the sender part window's timer): only while the
// run goes on (not paused or waiting) and with automatic save on.
void OnAutoSaveTimer(CSplitterFrame& frame);

// The automatic save before a run starts (Run, Step by step): the results
// so far into the files of the options. With no results yet nothing is
// written: only whether the files can be written is found out, so that a
// run refused afterwards leaves no empty file behind. False (its message
// shown) when a file cannot be written: the run is refused. True when
// automatic save is off.
bool SaveResultsBeforeRun(CSplitterFrame& senderFrame);

// The last automatic save of a run, once its part threads have ended (every
// line they added is in the lists then), and again for a line that comes
// after that: into the files of the options whatever the mode (it never
// opens a file dialog); nothing when automatic save is off. False when the
// save failed (its message was shown).
bool SaveResultsAtRunEnd(CSplitterFrame& senderFrame);

// Where a file named without its folder goes (results files, statistics
// files): the scenario's folder, or for a scenario never saved the tool's
// own files folder ("Automation Tool Files"). File-system form.
std::string ScenarioFolder(const CSplitterFrame& frame);

// Clears the results list of a part window.
void ClearResultsOf(CSplitterFrame* frame);

// The "&Trace" commands on the active part window's scenario.
void OnResultsCommand(int id);

// The Results Options dialog runs through this (tests answer it); true on OK.
using ResultsOptionsRunner = std::function<bool(CResultsOptions& dialog)>;
void SetResultsOptionsRunner(ResultsOptionsRunner runner);

// Installs the "&Trace" commands and the periodic save into the tool's hooks
// (the part windows make their results view by default).
void InstallResultsHooks();
