// The editing commands of a part's command list, its double click and
// context menu, and the text export.
//
// The placeholder line is never cut, copied, deleted, indented or modified,
// and nothing is inserted after it, even while it is selected: a save writes
// every line but the last, so a placeholder that moved or went would cost
// the part its last command line.
#include "tool/editor/list/child_view.h"

#include <QAction>
#include <QMenu>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"
#include "platform/ui/file_failure.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/resources/resource_ids.h"
#include "tool/resources/string_table.h"
#include "tool/scenario/command_text.h"

namespace {

// Empty by default, in which case RunCommandDialog uses the dialog's own exec; tests install a
// runner to answer it.
CChildView::CommandDialogRunner& DialogRunner() {
    static CChildView::CommandDialogRunner runner;
    return runner;
}

CChildView::ContextMenuRunner& MenuRunner() {
    static CChildView::ContextMenuRunner runner;
    return runner;
}

CAutomatonAppData* App() { return TheAutomatonApp(); }

// Without an application object, the view behaves as if in Edit mode.
bool InEditMode() { return !App() || App()->InEditMode(); }

}  // namespace

void CChildView::SetCommandDialogRunner(CommandDialogRunner runner) { DialogRunner() = std::move(runner); }

void CChildView::SetContextMenuRunner(ContextMenuRunner runner) { MenuRunner() = std::move(runner); }

// Sets the frame's Modified flag and rebuilds its titles with no run-state suffix; this does
// nothing without a frame.
void CChildView::MarkModified() {
    if (!frame_) return;
    frame_->Modified = 1;
    SetPartFrameTitle(frame_, kTitleNone);
}

// LineCount includes the placeholder, so 4999 command lines plus the placeholder already reach the
// 5000 limit. The error message is shown on every refused attempt.
bool CChildView::LineLimitReached() const {
    if (LineCount() < kMaxPartLines) return false;
    ToolMessage(ToolText(IDS_LINE_LIMIT), nv::MessageIcon::Error);
    return true;
}

// --- copy, cut, paste, delete -------------------------------------------------------

void CChildView::OnCopyLines() {
    // Each part has its own buffer. Copy replaces it with deep copies of the selected command
    // lines and skips the placeholder.
    if (!App()) return;
    CopyBuffer& buffer = App()->CopyBufferOf(part_);
    buffer.clear();
    for (int line : SelectedLines())
        if (!IsPlaceholderLine(line)) buffer.push_back(std::make_unique<ScenarioCommand>(*LineRecord(line)));
    App()->CopyBufferState = kCopyBufferCopied;
}

void CChildView::OnCutLines() {
    if (!App()) return;
    CopyBuffer& buffer = App()->CopyBufferOf(part_);
    buffer.clear();
    int removed = 0;
    for (int line : SelectedLines()) {
        // SelectedLines is ascending, so each earlier removal shifts the later lines up by one.
        // For a selection of {1, 2, 5}, the lines detached are at 1, 1 and 3. A selected
        // placeholder is skipped without counting.
        if (IsPlaceholderLine(line - removed)) continue;
        buffer.push_back(DetachLine(line - removed));
        ++removed;
    }
    App()->CopyBufferState = kCopyBufferCut;
    Redraw();
    MarkModified();
}

// Pastes the buffer in its order at `at`, which is clamped to before the placeholder. The buffer
// is copied and not consumed, so the same lines can be pasted again. The line limit is checked
// before each line, so a paste can stop part-way. Returns how many lines went in.
int CChildView::InsertCopies(int at) {
    if (!App()) return 0;
    const CopyBuffer& buffer = App()->CopyBufferOf(part_);
    at = std::min(at, CommandLineCount());  // never after the placeholder
    int inserted = 0;
    for (const auto& record : buffer) {
        if (LineLimitReached()) break;
        InsertLine(at + inserted, std::make_unique<ScenarioCommand>(*record));
        ++inserted;
    }
    if (inserted > 0) MarkModified();
    return inserted;
}

void CChildView::OnPasteAfter() {
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) return;
    // Inserts after the last selected line; if that is the placeholder, InsertCopies clamps the
    // position to just before it.
    InsertCopies(selected.back() + 1);
}

void CChildView::OnPasteBefore() {
    // With nothing selected, the placeholder is selected so that the paste lands at the end of the
    // part.
    if (SelectedLines().empty()) SetLineSelected(LineCount() - 1, true);
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) return;
    const int inserted = InsertCopies(selected.front());
    // The placeholder selection is cleared only when every buffered line went in. If the limit cut
    // the paste short, it stays selected.
    if (App() && inserted == static_cast<int>(App()->CopyBufferOf(part_).size()))
        SetLineSelected(LineCount() - 1, false);
}

// Uses the same shifting offset as OnCutLines, but the records are freed and no buffer is touched.
void CChildView::OnDeleteLines() {
    int removed = 0;
    for (int line : SelectedLines()) {
        if (IsPlaceholderLine(line - removed)) continue;
        DeleteLine(line - removed);
        ++removed;
    }
    Redraw();
    MarkModified();
}

// --- insert and modify ---------------------------------------------------------------

bool CChildView::RunCommandDialog(int mode, int line) {
    // The dialog is given the part, the line, the list and that line's record (which may be the
    // placeholder's) before OnInitDialog. This function only reports whether the dialog ended with
    // OK.
    CEditCommand dialog(window());
    dialog.IsSenderPart = part_ != kReceiverPart ? 1 : 0;
    dialog.Line = line;
    dialog.CommandList = list_;
    dialog.CommandRecord = LineRecord(line);
    dialog.Mode = mode;
    dialog.OnInitDialog();
    if (DialogRunner()) return DialogRunner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void CChildView::OnInsertBefore() {
    if (SelectedLines().empty()) SetLineSelected(LineCount() - 1, true);
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) return;
    const int line = selected.front();
    // The placeholder is deselected before the dialog, whether or not it was chosen automatically
    // or the limit then stops the insert.
    SetLineSelected(LineCount() - 1, false);
    if (LineLimitReached()) return;
    if (RunCommandDialog(CEditCommand::EDIT_INSERT_BEFORE, line)) MarkModified();
}

void CChildView::OnInsertAfter() {
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) return;
    if (LineLimitReached()) return;
    // After the placeholder means before it.
    if (RunCommandDialog(CEditCommand::EDIT_INSERT_AFTER, selected.back())) MarkModified();
}

// Only the last selected line is modified, and never the placeholder.
void CChildView::OnModifyCommand() {
    const std::vector<int> selected = SelectedLines();
    if (selected.empty() || IsPlaceholderLine(selected.back())) return;
    if (RunCommandDialog(CEditCommand::EDIT_MODIFY, selected.back())) MarkModified();
}

// --- indentation -------------------------------------------------------------------

void CChildView::OnIncreaseIndent() {
    for (int line : SelectedLines()) {
        if (IsPlaceholderLine(line)) continue;
        int32_t& level = LineRecord(line)->Indentation;
        // The INT32_MAX guard keeps the level from overflowing; decreasing stops at 0. Placeholder
        // lines are left alone in both directions.
        if (level < INT32_MAX) ++level;
    }
    Redraw();
    MarkModified();
}

void CChildView::OnDecreaseIndent() {
    for (int line : SelectedLines()) {
        if (IsPlaceholderLine(line)) continue;
        int32_t& level = LineRecord(line)->Indentation;
        if (level > 0) --level;
    }
    Redraw();
    MarkModified();
}

// --- mouse and keys ------------------------------------------------------------------

void CChildView::OnLineDoubleClick() {
    if (!InEditMode()) return;
    const int line = LineCount() == 1 ? 0 : FocusLine();
    if (line < 0) return;
    if (!IsPlaceholderLine(line)) {
        SetLineSelected(line, true);
        OnModifyCommand();
        return;
    }
    if (LineLimitReached()) return;
    // A double click on the placeholder opens Insert Before at it. On OK, the selection is cleared
    // from both `line` and `line + 1`, where the placeholder then sits if a line went in.
    if (RunCommandDialog(CEditCommand::EDIT_INSERT_BEFORE, line)) {
        MarkModified();
        SetLineSelected(line, false);
        SetLineSelected(line + 1, false);
    }
}

void CChildView::OnSelectionChanged() {
    // While a scenario runs, the selection is left alone. Otherwise the placeholder is dropped
    // from any selection that includes other lines; when it is the only line, it may stay
    // selected.
    if (App() && !App()->IsIdle()) return;
    if (HasPlaceholder() && LineCount() > 1 && list_->IsSelected(LineCount() - 1))
        SetLineSelected(LineCount() - 1, false);
}

// Unknown ids do nothing.
void CChildView::RunEditCommand(int id) {
    switch (id) {
        case ID_EDIT_CUT: OnCutLines(); break;
        case ID_EDIT_COPY: OnCopyLines(); break;
        case ID_PASTE_BEFORE: OnPasteBefore(); break;
        case ID_PASTE_AFTER: OnPasteAfter(); break;
        case ID_DELETE_LINES: OnDeleteLines(); break;
        case ID_INSERT_BEFORE: OnInsertBefore(); break;
        case ID_INSERT_AFTER: OnInsertAfter(); break;
        case ID_MODIFY_COMMAND: OnModifyCommand(); break;
        case ID_INCREASE_INDENT: OnIncreaseIndent(); break;
        case ID_DECREASE_INDENT: OnDecreaseIndent(); break;
        case ID_SHIFT_DATE_TIME: OnShiftDateTime(); break;
        default: break;
    }
}

void CChildView::OnCommandKey(int key, Qt::KeyboardModifiers) {
    // Enter opens the line as a double click does: the placeholder's Insert
    // Command Line, a command line's parameters. Insert on the placeholder
    // does the same, on a command line it is Insert Before.
    const int focus = LineCount() == 1 ? 0 : FocusLine();
    // Modifiers are ignored, so Shift+Return also acts as a double click.
    if (key == Qt::Key_Return || (key == Qt::Key_Insert && IsPlaceholderLine(focus))) {
        OnLineDoubleClick();
        return;
    }
    int id = 0;
    switch (key) {
        case Qt::Key_Tab: id = ID_INCREASE_INDENT; break;
        case Qt::Key_Backtab: id = ID_DECREASE_INDENT; break;
        case Qt::Key_A: id = ID_PASTE_AFTER; break;
        case Qt::Key_Delete: id = ID_DELETE_LINES; break;
        case Qt::Key_Insert: id = ID_INSERT_BEFORE; break;
        default: return;
    }
    // Through the menu command, so its enabling holds.
    if (g_MainFrame) {
        // UpdateCommandUi refreshes the enabling first, so a key whose menu command is disabled
        // does nothing. The direct call below is used only when there is no main frame or action,
        // and only in Edit mode.
        if (QAction* a = g_MainFrame->Action(id)) {
            g_MainFrame->UpdateCommandUi();
            if (a->isEnabled()) a->trigger();
            return;
        }
    }
    if (InEditMode()) RunEditCommand(id);
}

// Only command lines are checked, never the placeholder.
bool CChildView::HasDateTimeWait() const {
    for (int i = 0; i < CommandLineCount(); ++i)
        if (const ScenarioCommand* c = LineRecord(i); c && nv::editor::IsDateTimeWait(*c)) return true;
    return false;
}

void CChildView::OnContextMenu(QPoint point, int line) {
    if (!InEditMode() || !g_MainFrame) return;
    QMenu* edit = g_MainFrame->findChild<QMenu*>(QStringLiteral("EditMenu"));
    if (!edit) return;
    const bool onPlaceholder = line >= 0 && IsPlaceholderLine(line);
    const bool bufferHasLines = App() && !App()->CopyBufferOf(part_).empty();
    QMenu menu(this);
    // Rebuilds the Edit menu entry by entry (text, object name, separators). Each item is wired to
    // RunEditCommand with the entry's data id, not to the main frame's action, so the enabling
    // below is this menu's own.
    for (QAction* entry : edit->actions()) {
        if (entry->isSeparator()) {
            menu.addSeparator();
            continue;
        }
        const int id = entry->data().toInt();
        QAction* item = menu.addAction(entry->text());
        item->setObjectName(entry->objectName());
        const bool paste = id == ID_PASTE_BEFORE || id == ID_PASTE_AFTER;
        bool enabled = paste ? bufferHasLines : true;
        // The shift dialog needs a dated WAIT in this part, and no run.
        if (id == ID_SHIFT_DATE_TIME) enabled = App() && App()->IsIdle() && HasDateTimeWait();
        // On the placeholder, only Insert Before, and Paste Before with a non-empty buffer, are
        // offered. A line of -1 never counts as the placeholder.
        if (onPlaceholder) enabled = id == ID_INSERT_BEFORE || (id == ID_PASTE_BEFORE && bufferHasLines);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [this, id] { RunEditCommand(id); });
    }
    // The point comes in the list viewport's coordinates; the menu lives on the stack and exec
    // blocks until it closes.
    const QPoint global = list_->viewport()->mapToGlobal(point);
    if (MenuRunner()) {
        MenuRunner()(menu, global);
    } else {
        menu.exec(global);
    }
}

// --- text export --------------------------------------------------------------------------

std::string ScenarioText(const CSplitterFrame& frame) {
    // For a sender part with base name "alpha", the header is "Scenario File: alpha.scn - Sender
    // Part" followed by two CR LF pairs. Without a view, only the header is returned.
    std::string text = "Scenario File: ";
    text += nv::ToCp1252(QString::fromStdString(ScenarioBaseName(frame.ScenarioPath)));
    text += ".scn";
    text += frame.IsSenderPart ? " - Sender Part\r\n\r\n" : " - Receiver Part\r\n\r\n";
    const CChildView* view = frame.View();
    if (!view) return text;
    for (int i = 0; i < view->CommandLineCount(); ++i) {
        const ScenarioCommand* record = view->LineRecord(i);
        // One tab per shown indentation level, then the list's text for the command line. The
        // placeholder is never written.
        text.append(static_cast<std::size_t>(nv::ShownIndentation(record->Indentation)), '\t');
        text += view->CommandList()->GetCommandText(i);
        text += "\r\n";
    }
    return text;
}

// 0, or the errno value (or refusal) of why the text could not be written.
int WriteScenarioText(const std::string& path, const CSplitterFrame& frame) {
    // O_TRUNC empties an existing file first; an open failure returns its error before any text is
    // built.
    const nv::OpenedFile file = nv::OpenUserFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.ok()) return file.error;
    const std::string text = ScenarioText(frame);
    int err = 0;
    // Loops over partial writes and retries EINTR. A write that returns 0 counts as EIO so that
    // the loop cannot spin forever.
    for (std::size_t done = 0; done < text.size() && err == 0;) {
        const ssize_t n = ::write(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    // A close failure is reported only when the writes succeeded, so the first error wins.
    if (::close(file.fd) != 0 && err == 0) err = errno;
    return err;
}

void CChildView::OnExportText() {
    FileChoice choice;
    choice.save = true;
    choice.defaultSuffix = QStringLiteral("txt");
    choice.filter = QStringLiteral("Text File (*.txt)");
    choice.folder = QString::fromStdString(g_AutomationFilesFolder);
    // A cancelled file choice ends the export without a message.
    const std::optional<std::string> path = ChooseFile(choice, window());
    if (!path) return;
    // The active part window is written.
    const CSplitterFrame* part = g_MainFrame && g_MainFrame->ActivePart() ? g_MainFrame->ActivePart() : frame_;
    // Neither an active part window nor this view's frame is available, so there is nothing to
    // write.
    if (!part) {
        ToolMessage(ToolText(IDS_CANT_CREATE_TEXT), nv::MessageIcon::Error);
        return;
    }
    // The failure message names the chosen path and the reason for the error value.
    if (const int err = WriteScenarioText(*path, *part); err != 0)
        ToolMessage(nv::WithFileAndReason(ToolText(IDS_CANT_CREATE_TEXT), *path, err), nv::MessageIcon::Error);
}
