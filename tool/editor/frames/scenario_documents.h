#pragma once
// Scenarios as documents: creating, opening, saving and closing them, the
// scenario list entries that stand for them, the tiling commands, the time
// reference and date shift launchers, the copy buffers' emptying, and two
// small utilities. Every function acts through the main window (g_MainFrame)
// on the active part window unless a part window is given.
#include <string>
#include <vector>

#include "tool/scenario/scenario_command.h"

class CSplitterFrame;

// At most this many scenarios are open at once.
constexpr int kMaxOpenScenarios = 20;

// New: a scenario "Scenario<n>" with its two part windows; returns the
// sender part window, null when refused.
CSplitterFrame* NewScenario();
// Open: the file dialog, then OpenScenarioPath.
void OnOpenScenario();
// Opens a scenario file; false when it was refused (nothing is opened then).
bool OpenScenarioPath(const std::string& path);
// Opens a scenario from the recent list; false when it failed (the entry is
// then removed from the list).
bool OpenDocumentFile(const std::string& path);
// Save of the active scenario; false when it was not saved.
bool SaveScenario();
// Save As of the active scenario; false when cancelled or not saved.
bool OnSaveScenarioAs();
// Close of the scenario of part (the active part window when null); false
// when the user kept it.
bool CloseScenario(CSplitterFrame* part = nullptr);
// Closes every scenario; stops at the first one kept. true when none is left.
bool CloseAllScenarios();
void OnCloseAllScenarios();
void OnTileHorizontal();
void OnTileVertical();
void OnTimeReferenceOptions();
void OnShiftDateTime();
// Redraws the command and results lists of every part (time reference changed).
void RedrawAllScenarioViews();
// Frees the records of both command lists of the active scenario.
void FreeScenarioRecords();
// Empties the copy buffer of the record's part, or both when record is null.
void ClearCopyBuffer(const ScenarioCommand* record);
// Duration text of the WAIT countdown.
std::string FormatElapsedTime(double milliseconds);
// Whether the active part's command list holds 5,000 lines already (then
// message 61239 is shown).
bool CheckLineLimit();
// True while a scenario is being taken down (the active mark stays put).
bool ScenarioCloseInProgress();

// The error cause of a file that cannot be opened: 2 not found, 3 bad path,
// 5 access denied, 1 any other reason.
int FileErrorCause(int err);

// The recent-scenario list (own profile, "Recent File List", File1..File6).
constexpr int kRecentScenarioCount = 6;
std::vector<std::string> RecentScenarios();
void AddRecentScenario(const std::string& path);
void RemoveRecentScenario(const std::string& path);
