#pragma once
// What the controls need to know about the application around them. The
// application shell sets these once its objects exist; tests set them
// directly. Everything here may be read from any thread.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nv::controls {

// CNetvolleyApp::m_bStartupFinished: false until the main dialog has created
// all its pages, then true for the rest of the run. Either stored here, or
// read through a source that the application sets (which must be safe to
// call from any thread); a source wins over the stored value.
void SetStartupFinished(bool finished);
void SetStartupFinishedSource(std::function<bool()> source);
bool StartupFinished();

// The application's main window, so that a control can tell whether it is one
// of the main dialog's own buttons.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// Re-evaluates the main Start and Stop buttons; set by the shell once the
// receiver page exists, empty (nothing runs) before.
void SetStartStopUpdater(std::function<void()> update);
void RunStartStopUpdater();

// ContextRecord::UnitaryMode as the controls see it at every painting
// (true = Unitary Mode, the default when nothing is set).
void SetUnitaryModeSource(std::function<bool()> source);
bool UnitaryMode();

// CNetvolleyApp::m_bAutoCompleteEnabled (read on the GUI thread), stored
// here or read through a source, as above.
void SetAutoCompleteEnabled(bool enabled);
void SetAutoCompleteSource(std::function<bool()> source);
bool AutoCompleteEnabled();

// Shows the user guide at a named topic ("HELP-THROUGHPUT"...): the shell's
// ShowHelpPage once help exists; until one is set, nothing is shown and -1
// comes back. 0 on success; the shower reports its own failures.
void SetHelpPageShower(std::function<int(const char* topic)> show);
int ShowHelpPage(const char* topic);

}  // namespace nv::controls
