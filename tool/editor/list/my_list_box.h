#pragma once
// CMyListBox: the command lines of one scenario part. Every line holds its
// own ScenarioCommand record (the list owns them); the last line is the
// placeholder. Lines are drawn as coloured segments (CommandLineDelegate);
// during a run one line carries the executing or failed marker and a running
// WAIT shows its countdown on it.
#include <QListView>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tool/scenario/command_text.h"
#include "tool/scenario/scenario_command.h"

class CommandLineDelegate;
class CommandLineModel;

class CMyListBox : public QListView {
    Q_OBJECT
public:
    explicit CMyListBox(QWidget* parent = nullptr);
    ~CMyListBox() override;

    // Lines and their records.
    int GetCount() const;
    ScenarioCommand* Record(int line) const;  // null outside the list
    // Inserts a line before line (GetCount() appends).
    void InsertLine(int line, std::unique_ptr<ScenarioCommand> record);
    // Removes a line and hands its record back; null outside the list.
    std::unique_ptr<ScenarioCommand> TakeLine(int line);
    // Gives a line another record and hands the old one back.
    std::unique_ptr<ScenarioCommand> ReplaceRecord(int line, std::unique_ptr<ScenarioCommand> record);
    // Removes a line with its record: the number of lines left, or -1 (the
    // list's error value) outside the list, which changes nothing.
    int DeleteLine(int line);
    void RemoveAll();
    // Lays out and repaints every line (after records changed in place).
    void Redraw();
    // The plain text of a line (GetCommandText with the settings in force).
    std::string GetCommandText(int line) const;

    // Selection (extended selection; the caret is the focus line).
    std::vector<int> SelectedLines() const;  // ascending
    bool IsSelected(int line) const;
    void SetSel(int line, bool select);
    void DeselectAll();
    int CaretLine() const;  // -1 when none

    // Run markers. SetCurrentLine and SetFailedLine may be called from any
    // thread: the change is made on the GUI thread while the caller waits.
    void SetCurrentLine(int line);
    void SetFailedLine(int line);  // -1 removes the marker
    void ClearMarker();            // also deselects every line
    int MarkerLine() const { return markerLine_.load(std::memory_order_relaxed); }
    int MarkerKind() const { return markerKind_.load(std::memory_order_relaxed); }

    // The countdown of a running WAIT, written by the part thread that runs
    // it; RequestRepaint then asks for a paint (any thread).
    std::atomic<bool> WaitInProgress{false};
    std::atomic<uint64_t> WaitElapsedMs{0};
    std::atomic<uint64_t> WaitRemainingMs{0};
    void RequestRepaint();

    // The horizontal range: the widest line's right end plus three borders.
    int HorizontalExtent() const;
    // The segments of a line as they are drawn now (countdown included).
    std::vector<DrawnSegment> DrawnLine(int line) const;
    // Layout figures of line (from the left of the list's contents).
    std::vector<int> SegmentStartsOf(int line) const;
    // The rectangle of a line in the list's client (viewport) coordinates.
    QRect LineRect(int line) const;

    // The settings the descriptions depend on, read once per paint. The
    // default reads UsedUnit and UseLocalTime from the shared settings key
    // into g_UsedUnit and g_UseLocalTime.
    using SettingsReader = std::function<CommandTextOptions()>;
    static void SetSettingsReader(SettingsReader reader);
    static CommandTextOptions ReadSettings();
    // Only the unit setting, into g_UsedUnit (through the reader when one is set).
    static bool ReadUnitSetting();
    const CommandTextOptions& PaintedOptions() const;

    // A right press hands its point (client coordinates) and line (-1 when
    // none) here; the handler shows the menu and returns when it is closed.
    // The menu key and Shift+F10 do the same for the line with the caret.
    using ContextMenuHandler = std::function<void(QPoint point, int line)>;
    void SetContextMenuHandler(ContextMenuHandler handler) { contextMenu_ = std::move(handler); }
    // Tab, Shift+Tab, Ctrl+A, Del, Enter and Insert are commands of the view,
    // not moves of the list: they go here (the key, Enter as Key_Return, and
    // its modifiers).
    using CommandKeyHandler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
    void SetCommandKeyHandler(CommandKeyHandler handler) { commandKey_ = std::move(handler); }

signals:
    // A double click anywhere in the list.
    void lineDoubleClicked();
    // The user changed the selection (mouse or keys; not the program).
    void selectionChangedByUser();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void SetMarker(int line, int kind);
    // Selects the line (-1 none) as a right press does and opens the menu.
    void OpenMenuAt(QPoint point, int line);
    static bool IsCommandKey(const QKeyEvent* e);
    static bool IsMenuKey(const QKeyEvent* e);

    CommandLineModel* model_;
    CommandLineDelegate* delegate_;
    std::atomic<int32_t> markerLine_{-1};
    std::atomic<int32_t> markerKind_{0};
    ContextMenuHandler contextMenu_;
    CommandKeyHandler commandKey_;
    void UserAction(const std::function<void()>& handle);
    int userAction_ = 0;  // inside a handler of the user's mouse or keys
    bool userChangedSelection_ = false;
};
