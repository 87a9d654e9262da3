#pragma once
// The upper pane of a part window: the part's command lines. The view owns
// one ScenarioCommand record per line; the placeholder line always ends the
// list. The list widget shows the lines; selection and the execution markers
// are the view's state.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tool/scenario/scenario_command.h"

class CSplitterFrame;
class QListWidget;
struct ScenarioPartModel;

// A part holds at most this many lines, the placeholder included.
constexpr int kMaxPartLines = 5000;

class CChildView : public QWidget {
    Q_OBJECT
public:
    CChildView(CSplitterFrame* frame, uint8_t part, QWidget* parent = nullptr);
    ~CChildView() override;

    CSplitterFrame* Frame() const { return frame_; }
    // kSenderPart or kReceiverPart.
    uint8_t PartKind() const { return part_; }

    // --- lines (the placeholder is the last one) ------------------------------
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int CommandLineCount() const { return LineCount() - (HasPlaceholder() ? 1 : 0); }
    bool HasPlaceholder() const { return !lines_.empty() && nv::IsPlaceholder(*lines_.back()); }
    bool IsPlaceholderLine(int index) const { return HasPlaceholder() && index == LineCount() - 1; }
    // The record of a line, null outside the list.
    ScenarioCommand* LineRecord(int index) const;
    // Inserts a line at index (0..LineCount(); the placeholder stays last
    // when index is past it).
    void InsertLine(int index, std::unique_ptr<ScenarioCommand> record);
    // Removes a command line and hands its record over; null for the
    // placeholder or an index outside the list.
    std::unique_ptr<ScenarioCommand> DetachLine(int index);
    // Removes a command line and frees its record.
    void DeleteLine(int index);
    // Replaces the record of a line (Modify); the old record is freed.
    void ReplaceLine(int index, std::unique_ptr<ScenarioCommand> record);
    // Frees every record, the placeholder included (the scenario closes).
    void FreeLines();
    // The placeholder's comment.
    void SetPlaceholderText(std::string_view text);
    // The placeholder comment that fits the lines: the short text when the
    // list holds only the placeholder, else the long one.
    void ResetPlaceholderText();

    // Takes the command lines of a scenario read from a file (the
    // placeholder takes the part's placeholder text); copies the command
    // lines into a model to be written.
    void TakeLinesFrom(ScenarioPartModel& part);
    void CopyLinesTo(ScenarioPartModel& part) const;

    // --- selection ------------------------------------------------------------
    std::vector<int> SelectedLines() const;  // ascending
    void SetLineSelected(int index, bool selected);
    void ClearSelection();
    int FocusLine() const;

    // --- execution markers ----------------------------------------------------
    // The executing line (-1 none) and the failed line (-1 none).
    void SetCurrentLine(int index);
    int CurrentLine() const { return currentLine_; }
    void SetFailedLine(int index);
    int FailedLine() const { return failedLine_; }
    // Drops both markers and the selection.
    void ClearMarker();

    // The part's execution thread has ended; one step granted.
    std::atomic<uint8_t> PartFinished{0};
    std::atomic<uint8_t> StepPermit{0};

    // What the part's execution thread reports (run on the GUI thread): the
    // part ended normally, it waits for a step, it ended on an error.
    void OnPartFinished();
    void OnWaitStep();
    void OnPartBreak();

    // Redraws the lines from their records.
    void Redraw();
    QListWidget* CommandList() const { return list_; }

    // --- command editing (the Edit menu, double click, context menu, export)
    void OnCutLines();
    void OnCopyLines();
    void OnPasteBefore();
    void OnPasteAfter();
    void OnDeleteLines();
    void OnInsertBefore();
    void OnInsertAfter();
    void OnModifyCommand();
    void OnIncreaseIndent();
    void OnDecreaseIndent();
    void OnExportText();
    void OnLineDoubleClick();
    // Marks the part modified and refreshes its titles.
    void MarkModified();

private:
    void SyncList();
    void UpdateItem(int index);

    CSplitterFrame* frame_;
    uint8_t part_;
    std::vector<std::unique_ptr<ScenarioCommand>> lines_;
    int currentLine_ = -1;
    int failedLine_ = -1;
    QListWidget* list_;
};
