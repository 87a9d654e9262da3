#pragma once
// A part window: one part (sender or receiver) of one open scenario, split
// into its command list above and its execution results below. Both part
// windows of a scenario point to each other and share one root item of the
// scenario list.
#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <string>

class CChildView;
class ResultsPane;
class QSplitter;
class QTreeWidgetItem;

// Run-state suffixes of a part window's title.
enum PartTitleState : int {
    kTitleRunning = 0,
    kTitleWaitingForGenerator = 1,
    kTitlePause = 2,
    kTitleFinished = 3,
    kTitleBreak = 4,
    kTitleNone = 5,
    kTitleStepByStep = 6,
    kTitlePressF11 = 7,
    kTitleRestarting = 8,
    kTitleLast = 9,
};

class CSplitterFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CSplitterFrame(bool senderPart, QWidget* parent = nullptr);
    ~CSplitterFrame() override;

    CChildView* View() const { return view_; }
    ResultsPane* Results() const { return results_; }
    QSplitter* Splitter() const { return splitter_; }

    CSplitterFrame* OtherPart = nullptr;
    QTreeWidgetItem* ScenarioItem = nullptr;
    int SplitterReady = 0;
    uint8_t IsSenderPart = 0;
    // Full path of the scenario file, or the scenario's name while it has none.
    std::string ScenarioPath;
    uint8_t Modified = 0;
    uint8_t HasPath = 0;
    // Exec-mode placement, in the MDI area's coordinates.
    QRect RunPlacement;
    uint8_t RunPlaced = 0;
    uint8_t SideBySideMoveExpected = 0;
    uint8_t StackedMoveExpected = 0;
    // Automatic results saving.
    int AutoSavePeriod = 0;
    uint8_t AutoSave = 0;
    uint8_t AutoSaveOneFile = 0;
    std::string ResultsFile;
    std::string SenderResultsFile;
    std::string ReceiverResultsFile;

    // The rows asked for last (upper: command list, lower: results), before
    // the splitter fits them into its height.
    int RequestedUpperRow() const { return upperRow_; }
    int RequestedLowerRow() const { return lowerRow_; }
    // Sets the rows (minimum 0 each) and lays the splitter out.
    void SetRows(int upper, int lower);
    // The rows of the mode: 70 % / 30 % of the window height in Edit mode,
    // halves in Exec mode.
    void LayoutRowsForMode();

    // Places the window (MDI area coordinates, right and bottom exclusive)
    // as an arrangement: the move it makes is expected.
    bool PlaceAt(const QRect& rect, bool stacked);
    // The system menu of the caption, with its close, minimise and maximise
    // boxes (off in Exec mode).
    void SetSystemMenu(bool on);

    void StartAutoSaveTimer();
    void StopAutoSaveTimer();
    QTimer& AutoSaveTimer() { return autoSaveTimer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CChildView* view_;
    ResultsPane* results_;
    QSplitter* splitter_;
    QTimer autoSaveTimer_;
    int upperRow_ = 0;
    int lowerRow_ = 0;
    bool placing_ = false;
};

// The size a part window opens with, and takes again when the windows are
// cascaded: three quarters of the workspace (the MDI area), at least
// 420 x 300.
QSize PartWindowSize(const QSize& workspace);

// Builds and applies the titles of a part window and its scenario list item
// from its path, modified flag and the run state.
void SetPartFrameTitle(CSplitterFrame* frame, int state);
// The last state applied to sender / receiver part windows (program-wide).
int LastTitleState(bool senderPart);
// The file-name part of a path, without folder and extension.
std::string ScenarioBaseName(const std::string& path);
