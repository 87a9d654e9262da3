#pragma once
// The upper pane of a part window: the part's command lines. Its command
// list (CMyListBox) owns one ScenarioCommand record per line; the placeholder
// line always ends the list. The view carries out the editing commands, the
// double click, the context menu, the text export and the messages of the
// part's execution thread.
#include <QWidget>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tool/scenario/scenario_command.h"

class CEditCommand;
class CMyListBox;
class CSplitterFrame;
class QMenu;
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
    int LineCount() const;
    int CommandLineCount() const { return LineCount() - (HasPlaceholder() ? 1 : 0); }
    bool HasPlaceholder() const;
    bool IsPlaceholderLine(int index) const { return HasPlaceholder() && index == LineCount() - 1; }
    // The record of a line, null outside the list.
    ScenarioCommand* LineRecord(int index) const;
    // Whether a line waits until a date and time: Shift Date/Time is offered
    // only then (and only while no scenario runs).
    bool HasDateTimeWait() const;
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
    // The executing line (-1 none) and the failed line (-1 none); one marker
    // at a time. Both setters may be called from a part thread.
    void SetCurrentLine(int index);
    int CurrentLine() const;
    void SetFailedLine(int index);
    int FailedLine() const;
    // Drops the marker and the selection.
    void ClearMarker();

    // The part's execution thread has ended; one step granted.
    std::atomic<uint8_t> PartFinished{0};
    std::atomic<uint8_t> StepPermit{0};

    // Redraws the lines from their records.
    void Redraw();
    CMyListBox* CommandList() const { return list_; }

    // --- messages of the part's execution thread (posted, any thread) ----------
    void PostPartFinished();
    void PostWaitStep();
    void PostPartBreak();
    void OnPartFinished();
    void OnWaitStep();
    void OnPartBreak();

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
    // The Edit menu at a point of the list (client coordinates) over a line
    // (-1 none), in Edit mode only.
    void OnContextMenu(QPoint point, int line);
    // Marks the part modified and refreshes its titles.
    void MarkModified();

    // The Edit Command dialog runs through this (tests answer it); true on OK.
    using CommandDialogRunner = std::function<bool(CEditCommand& dialog)>;
    static void SetCommandDialogRunner(CommandDialogRunner runner);
    // The context menu pops up through this (tests read and trigger it).
    using ContextMenuRunner = std::function<void(QMenu& menu, QPoint globalPoint)>;
    static void SetContextMenuRunner(ContextMenuRunner runner);

private:
    bool LineLimitReached() const;
    bool RunCommandDialog(int mode, int line);
    void OnSelectionChanged();
    void OnCommandKey(int key, Qt::KeyboardModifiers modifiers);
    void RunEditCommand(int id);
    int InsertCopies(int at);

    CSplitterFrame* frame_;
    uint8_t part_;
    CMyListBox* list_;
};

// The part window's lines as the text export writes them: a header naming
// the scenario and the part, then one line per command line with a tab per
// indentation level, CR LF ends, Windows-1252 bytes.
std::string ScenarioText(const CSplitterFrame& frame);
// Writes ScenarioText into a file (created or truncated); 0, or the errno
// value (or refusal, platform/text/user_file.h) of why it could not.
int WriteScenarioText(const std::string& path, const CSplitterFrame& frame);
