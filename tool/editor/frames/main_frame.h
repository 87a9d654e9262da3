#pragma once
// The main window of the automation tool: the MDI area with the part windows
// of every open scenario, the toolbar and the time bar, the status bar, the
// "Scenario list" bar with its tree, the menus, the switch between Edit and
// Exec mode and the close sequence of the program.
#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "tool/editor/command_enabling.h"

class CChildView;
class CMyDialogBar;
class CSplitterFrame;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The size the window opens with, centred on the screen.
    static constexpr int kOpeningWidth = 1030;
    static constexpr int kOpeningHeight = 600;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- parts ----------------------------------------------------------------
    QMdiArea* MdiArea() const { return mdi_; }
    QTreeWidget* Tree() const { return tree_; }
    QDockWidget* ScenarioListBar() const { return scenarioBar_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QToolBar* TimeBarBand() const { return timeBand_; }
    CMyDialogBar* TimeBar() const { return timeBar_; }
    QLabel* ModePane() const { return modePane_; }
    QAction* Action(int id) const;
    QMenu* MenuAt(int position) const;
    QMenu* RecentMenu() const { return recentMenu_; }

    // The active MDI child as a part window, and every part window.
    CSplitterFrame* ActivePart() const;
    std::vector<CSplitterFrame*> PartFrames() const;
    // Open scenarios: roots of the tree.
    int OpenScenarioCount() const;
    // The part window of a root's first (sender) or second (receiver) child.
    static CSplitterFrame* PartOfRoot(QTreeWidgetItem* root, bool sender);

    // --- modes ----------------------------------------------------------------
    void OnExecMode();
    void OnEditMode();
    void TileRunningPairSideBySide();
    void TileRunningPairStacked();
    void ArrangeRunningPairSideBySide(bool firstEntry);
    void RestoreEditPlacement();
    // Width and available height of the Exec-mode arrangements.
    int ArrangeWidth() const;
    int ArrangeHeight() const;

    // Moves the active-scenario mark to the scenario of the active MDI child.
    void MarkActiveScenario();
    // The status bar: the message pane alone, or the mode pane and the
    // message pane with the mode text.
    void ShowSinglePane();
    void ShowModePane(const QString& text);

    // --- clock ----------------------------------------------------------------
    void SetClock(Clock clock);
    void RefreshClocks();

    // --- commands -------------------------------------------------------------
    // Runs a command as the menus and the toolbar do.
    void RunCommand(int id);
    // The ordinary update of every command (menus, toolbar, time bar).
    void UpdateCommandUi();
    CommandFacts CurrentFacts() const;
    // What opening a popup menu does: the ordinary update, then the File and
    // Window menu overrides.
    void PrepareMenu(QMenu* menu);
    // Rebuilds the "Recent Scenarios" entries.
    void RefreshRecentMenu();

    void OnStopRequested();
    void OnLaunchRequested();
    // Posts the launch request (start-up with a scenario on the command line).
    void PostLaunchRequest();
    // Raises the window (the bring-to-top message).
    void BringToTop();

    // Layout state.
    uint8_t Horizontal = 0;
    QRect SavedActivePlacement;
    QRect SavedOtherPlacement;
    bool SavedActiveMaximized = false;
    CSplitterFrame* ExecPartFrame = nullptr;
    uint8_t Created = 0;
    int ToolbarHidden = 0;
    uint8_t ScenarioListShown = 1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateTimeBar();
    void CreateScenarioList();
    QAction* AddCommand(QMenu* menu, int id, const char* name, const char* text, const QKeySequence& key);
    void ToggleToolbar();
    void ToggleStatusBar();
    void ToggleScenarioList();
    void OnTreeClicked(QTreeWidgetItem* item);
    void ArrangeAgainForExec();
    void ArrangeIcons();
    void CascadeParts();
    void SetRowsOf(CSplitterFrame* frame, double share);

    QMdiArea* mdi_;
    QTreeWidget* tree_ = nullptr;
    QDockWidget* scenarioBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolBar* timeBand_ = nullptr;
    CMyDialogBar* timeBar_ = nullptr;
    QLabel* modePane_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::vector<QMenu*> menus_;
    std::map<int, QAction*> actions_;
    QTimer clockTimer_;
    QTimer idleTimer_;
    Clock clock_;
};

// The main window (null when none).
extern CMainFrame* g_MainFrame;
