#pragma once
// The generator's main window (dialog 102): the tab control with its four
// tabs, the page chain that creates the pages one per event-loop turn, the
// start-up sequence after the last page, the one-second timer, the two
// statistics groups, menu 128, the main Start and Stop buttons, scenario
// mode and the ways the window closes. Enter and Escape close nothing;
// Ctrl+Tab and Ctrl+PageDown (Ctrl+Shift+Tab, Ctrl+PageUp) change tabs as a
// click on the next (previous) tab does.
//
// The dialog reaches its pages through MainPageLinks (main_page_links.h);
// the commands and dialogs that other parts of the program own are hooks
// (std::function members and SetCommandHandler) that those parts set:
// - each page: SetPageFactory for its slot and its operations in
//   MainPageLinks (ShellPages); the two connection pages also give their
//   ConnectionEditCommands for the Edit menu;
// - the stack and auto-complete settings (32776, 32786), file downloading
//   (32779), help, forewarnings, the assistant (32800) and the automation
//   tool items: SetCommandHandler (the general parameters dialog, 32777, and
//   its after-steps are the dialog's own);
// - the Getting Started offer at start-up: offerGettingStarted;
// - the automation server: OnEnterScenarioMode and OnLeaveScenarioMode,
//   posted through nv::GuiInvoker.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "generator/shell/main_page_links.h"

class CEnTabCtrl;
class CxSkinButton;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTabBar;
class QTimer;
class QWidget;

// Top-left corner, in main-dialog client coordinates, of every page.
extern int g_TabOriginX;
extern int g_TabOriginY;
// Tick counts (milliseconds, 32 bits) of the last page refresh and of the
// last graph step; 0 = not armed yet.
extern uint32_t g_LastRefreshTick;
extern uint32_t g_LastGraphTick;
// The desktop session is ending: the close paths ask nothing and stop nothing.
extern std::atomic<bool> g_SessionEnding;

class CNetvolleyDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNetvolleyDlg(QWidget* parent = nullptr);
    ~CNetvolleyDlg() override;

    static constexpr int kTabCount = 4;
    static const char* const kTabTexts[kTabCount];

    int m_nCurTab = 0;
    uint8_t m_bSenderGroupEnabled = 0;
    uint8_t m_bReceiverGroupEnabled = 0;
    QString m_CnxStatusText[16];

    QMenuBar* menuBar() const { return menuBar_; }
    CEnTabCtrl* tabControl() const { return tab_; }
    CxSkinButton* startButton() const { return start_; }
    CxSkinButton* stopButton() const { return stop_; }
    // A control of the dialog by identifier (nullptr for an unknown one).
    QWidget* Control(int id) const;

    // --- Page chain -------------------------------------------------------
    // The page of a slot: its factory is called when the chain reaches the
    // slot (a null result stops the chain there). Set before the event loop
    // runs. A slot without a factory holds an empty hidden placeholder, and
    // Page() is null for it.
    using PageFactory = std::function<QWidget*()>;
    void SetPageFactory(PageSlot slot, PageFactory create);
    // The file-download notice window, made in the receiver page's step.
    void SetNoticeFactory(PageFactory create);
    // The pages' operations (nullptr: none, every operation does nothing).
    void SetPageLinks(MainPageLinks* links);
    MainPageLinks& Links() const;
    QWidget* Page(PageSlot slot) const;        // the real page, or nullptr
    QWidget* SlotWidget(PageSlot slot) const;  // the page or its placeholder
    QWidget* NoticeWindow() const { return notice_.data(); }
    // The page a tab shows now (scenario pages included).
    QWidget* TabWidget(int tab, bool scenario) const;

    // --- Start-up ---------------------------------------------------------
    // The context part of the start-up sequence (the record counts as saved,
    // File New, the context of the command line or the last session).
    std::function<void()> contextStartup;
    // Whether the start-up sequence has loaded the first context.
    bool ContextStartupRan() const { return contextStartupRan_; }
    // The Getting Started offer, queued once start-up has finished when no
    // connection start was asked for (the assistant sets it).
    std::function<void()> offerGettingStarted;

    // The pages after a context load or File New: the rows of the parts
    // named, the receiver's Start button, the sender statistics and the graph.
    void ReloadPagesFromContext(bool senderRows, bool receiverRows);
    void TellCommandLineRefusal(int i);

    // Shows the page of tab s (the tab control's selection change).
    void OnSelchangeTab(int s);
    // Whether a click on tab s leaves the tab shown before (tab 0 in
    // scenario mode).
    bool TabRefused(int s) const;
    // Shows the tab step places on (1 the next, -1 the previous, going round),
    // passing over the tabs a click would not show: Ctrl+Tab, Ctrl+PageDown,
    // Ctrl+Shift+Tab and Ctrl+PageUp.
    void StepTab(int step);
    void HideAllPages();

    // --- Timer and statistics groups ----------------------------------------
    // The millisecond clock of the timer (32-bit tick count); tests set it.
    void SetTickSource(std::function<uint32_t()> clock);
    void OnTimer();
    void RefreshStatsGroups();
    // The groups again once the events now waiting have run (one refresh for
    // many requests): a page that refreshes its rows asks for it, so that
    // the totals and the rows are read at the same moment.
    void RequestStatsGroupsRefresh();
    // Any thread: from another thread the change reaches the GUI thread
    // through the invoker, in the order of the calls.
    void EnableSenderStatsGroup(bool enable);
    void EnableReceiverStatsGroup(bool enable);
    // The busy flag (the Start button's m_bBusy).
    void SetBusy(bool busy);
    bool IsBusy() const;
    // "Ask the main Start button to enable itself": after start-up this
    // re-evaluates both main buttons.
    void RequestMainButtons();
    // Decides both main buttons by their rules (GUI thread), once the
    // receiver page exists. The dialog installs it as the controls'
    // start-stop updater; a request from another thread runs it on the GUI
    // thread.
    void UpdateStartStopButtons();

    // --- Menus (main_menu.cpp) ----------------------------------------------
    // The File menu (position 0), filled by the File commands.
    QMenu* fileMenu() const { return fileMenu_; }
    // A command item of menu 128 by identifier (nullptr for an unknown one).
    QAction* MenuCommand(int id) const;
    // What a command of menu 128 does, for the commands that other parts of
    // the program own (settings dialogs, download, help, tool commands).
    void SetCommandHandler(int id, std::function<void()> handler);
    void UpdateMainMenu(QMenu* popup, bool editFlag, bool receiverTab, bool tabChange);
    // The Edit menu on the sender and receiver tabs follows every start and
    // stop at once (the start-stop updater calls it with the main buttons):
    // greyed while the part that the tab shows runs, once start-up is over.
    void UpdateEditMenuState();

    // --- Commands, buttons, scenario mode (netvolley_dlg_commands.cpp) ------
    void OnCopyIPAddressToAll();
    void OnIncreaseAllPorts();
    void OnDecreaseAllPorts();
    void OnIncreaseUDPPorts();
    void OnDecreaseUDPPorts();
    void OnIncreaseTCPPorts();
    void OnDecreaseTCPPorts();
    void OnIncreaseSCTPPorts();
    void OnDecreaseSCTPPorts();
    void OnSelectSCTPForAll();
    void OnSelectUDPForAll();
    void OnSelectTCPForAll();
    void OnStartSenderAndReceiver();
    void OnStopSenderAndReceiver();
    void OnGeneralParameters();
    void OnFileDownloading();
    void OnAbout();
    // A stop asked by another instance ("-STOP").
    void OnStopRequested();
    // Posted by the automation server through the GUI invoker.
    void OnEnterScenarioMode();
    void OnLeaveScenarioMode(int stopped);
    // The instance Close message (the automation tool or another instance).
    void OnClose();
    // The close box and the program's own end (Exit, OnAppExit): the
    // download check, the questions, the stop, the save prompt, the end.
    // false when the dialog stays open.
    bool OnSysCommandClose();
    // SIGTERM, SIGINT or SIGHUP: the close of the close box with the session
    // ending (no question), after the boxes over the window are dismissed
    // and everything that runs is stopped.
    void CloseOnEndSignal();

    // Hooks of the close paths.
    // The save prompt; false keeps the dialog open.
    std::function<bool()> canClose;
    // The application's OnAppExit (ends through OnSysCommandClose).
    std::function<void()> appExit;
    // The window title after a scenario mode change.
    std::function<void()> updateWindowTitle;
    // Stops the engine's threads and joins them, bounded, before the pages go
    // (the default stops and joins every send and receive thread).
    std::function<void()> joinWorkers;

    // Destroys the pages (after joinWorkers), in order; the destructor calls it.
    void DestroyPages();

protected:
    void accept() override {}  // Enter closes nothing
    void reject() override {}  // Escape closes nothing
    void closeEvent(QCloseEvent* event) override;

private:
    bool statsGroupsRefreshPending_ = false;
    // Construction steps.
    void InstallStartStopUpdater();
    void BuildControls();
    void BuildStatsGroup(bool sender);
    void BuildMenu();
    void AddTabKeys();
    void OnInitDialog();

    // Page chain.
    void PostCreateNextPage();
    void OnCreateNextPage();
    bool CreateSlot(int slot);
    void FitTabArea(QSize page);
    QSize TabAreaSize() const;
    void RunStartupSequence();
    void StartConnectionsOfOptions(bool senderWanted, bool receiverWanted);

    // Statistics groups.
    void ApplySenderGroup(bool enable);
    void ApplyReceiverGroup(bool enable);
    void ColourGroupControls();

    // Menus.
    void RelabelEdit(bool receiverLayout);
    bool EditEnabledOnTab(bool receiverTab) const;
    void SetCommandStates(QMenu* popup, bool idle);
    void RunCommand(int id);

    QRect DluRect(int x, int y, int w, int h) const;
    QLabel* AddText(QWidget* parent, int id, const char* name, const QString& text, QRect r, bool framed);
    static void ForgetAccessibleItem(QAction* item);
    void NameValuesByTheirLabels(bool sender);
    bool IsSenderIdle() const;
    bool Receiving() const;
    bool SomethingRuns() const;
    void ForwardEdit(void (ConnectionEditCommands::*op)());
    void EndDialog(int result);

    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    CEnTabCtrl* tab_ = nullptr;
    QWidget* tabFrame_ = nullptr;
    CxSkinButton* start_ = nullptr;
    CxSkinButton* stop_ = nullptr;
    QLabel* html_ = nullptr;
    QTimer* timer_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> commands_;
    std::map<int, std::function<void()>> handlers_;

    PageFactory factories_[kPageSlotCount];
    PageFactory noticeFactory_;
    QPointer<QWidget> slots_[kPageSlotCount];
    bool real_[kPageSlotCount] = {};
    QPointer<QWidget> notice_;
    int nextSlot_ = 0;
    bool contextStartupRan_ = false;
    MainPageLinks* links_ = nullptr;
    std::function<uint32_t()> clock_;
};

// The main dialog (null before it is built and after it ends).
extern CNetvolleyDlg* g_pMainDialog;
