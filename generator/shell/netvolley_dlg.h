#pragma once
// The generator's main window: the tab control with its four pages, the two
// statistics groups, the main Start and Stop buttons and the one-second
// timer. Enter and Escape close nothing.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QTabBar;
class QTimer;
class QWidget;

// Top-left corner, in main-dialog client coordinates, of every page.
extern int g_TabOriginX;
extern int g_TabOriginY;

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

    // The menu bar of the main window, for the menus that other parts add.
    QMenuBar* menuBar() const { return menuBar_; }
    QTabBar* tabControl() const { return tab_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }

    // The page of a tab (an empty page until a real one is set). The dialog
    // takes the page as its child and places it at the tab origin. Scenario
    // pages replace the page of tabs 1 and 2 while a scenario runs.
    void SetTabPage(int tab, QWidget* page);
    QWidget* TabPage(int tab) const;
    void SetScenarioPage(int tab, QWidget* page);
    QWidget* ScenarioPage(int tab) const;

    // Deferred page creation: one step per posted command, in order. A step
    // creates one page (hidden) for its tab, or for the tab's scenario page;
    // a step whose page cannot be made (null) stops the chain. After the last
    // step the start-up sequence runs, then start-up counts as finished. Set
    // before the event loop runs (the first step is already posted); the
    // default makes one empty page per tab.
    struct PageStep {
        int tab;
        bool scenarioPage;
        std::function<QWidget*()> create;
    };
    void SetPageSteps(std::vector<PageStep> steps);
    std::function<void()> onStartupSequence;

    // Shows the page of tab s (the tab control's selection change).
    void OnSelchangeTab(int s);
    void HideAllPages();

    // Called at every tick of the one-second timer (statistics come later).
    std::function<void()> onMainTick;
    // Asked before the dialog closes (unsaved changes); false keeps it open.
    std::function<bool()> canClose;
    // A stop requested by another instance ("-STOP").
    std::function<void()> onStopRequested;
    void OnStopRequested();
    // Ends the dialog (its system close path); the program then shuts down.
    void EndDialog(int result);
    int ticks() const { return ticks_; }

protected:
    void accept() override {}  // Enter closes nothing
    void reject() override {}  // Escape closes nothing
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void OnCreateNextPage();
    void OnTimer();
    QRect DluRect(int x, int y, int w, int h) const;
    QLabel* AddText(QWidget* parent, const char* name, const QString& text, QRect r, bool framed);

    QMenuBar* menuBar_ = nullptr;
    QTabBar* tab_ = nullptr;
    QWidget* tabFrame_ = nullptr;
    void PlacePage(QWidget* page, bool visible);
    QPointer<QWidget> pages_[kTabCount];
    QPointer<QWidget> scenarioPages_[kTabCount];
    std::vector<PageStep> steps_;
    std::size_t nextStep_ = 0;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* html_ = nullptr;
    QTimer* timer_ = nullptr;
    int ticks_ = 0;
    int baseX_ = 6;
    int baseY_ = 15;
};

// The main dialog (null before it is built and after it ends).
extern CNetvolleyDlg* g_pMainDialog;
