/*
 * Implements the upper pane of a part window: a widget that wraps a CMyListBox, which owns one
 * ScenarioCommand record per line and keeps a placeholder record as the last line. The line
 * operations clamp or reject indices so that inserts land before the placeholder and only command
 * lines can be detached. TakeLinesFrom and CopyLinesTo move lines between the list and a file
 * model. The single execution marker is read back as the current line or the failed line according
 * to its kind. The part thread's messages are posted to the GUI thread and dropped if the view is
 * gone by the time they run.
 */
#include "tool/editor/list/child_view.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "platform/text/fixed_text.h"
#include "platform/ui/gui_invoker.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/resource_ids.h"
#include "tool/scenario/scenario_file.h"

// Lays the list out to fill the view, seeds it with the placeholder, then routes the list's double
// clicks, user selection changes, context-menu requests and command keys to the handlers in
// child_view_editing.cpp.
CChildView::CChildView(CSplitterFrame* frame, uint8_t part, QWidget* parent)
    : QWidget(parent), frame_(frame), part_(part), list_(new CMyListBox(this)) {
    setObjectName(QStringLiteral("CChildView"));
    list_->setObjectName(QStringLiteral("IDC_COMMAND_LIST"));
    list_->setAccessibleName(QStringLiteral("Command lines"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // The placeholder line exists from the start.
    list_->InsertLine(0, std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part_, kPlaceholderTextEmpty)));
    connect(list_, &CMyListBox::lineDoubleClicked, this, [this] { OnLineDoubleClick(); });
    connect(list_, &CMyListBox::selectionChangedByUser, this, [this] { OnSelectionChanged(); });
    list_->SetContextMenuHandler([this](QPoint point, int line) { OnContextMenu(point, line); });
    list_->SetCommandKeyHandler([this](int key, Qt::KeyboardModifiers m) { OnCommandKey(key, m); });
}

CChildView::~CChildView() = default;

int CChildView::LineCount() const { return list_->GetCount(); }

// On an empty list (after FreeLines) the index is -1, Record gives null, and the answer is false.
bool CChildView::HasPlaceholder() const {
    const ScenarioCommand* last = list_->Record(list_->GetCount() - 1);
    return last && nv::IsPlaceholder(*last);
}

ScenarioCommand* CChildView::LineRecord(int index) const { return list_->Record(index); }

void CChildView::InsertLine(int index, std::unique_ptr<ScenarioCommand> record) {
    if (!record) return;
    // The index is clamped to CommandLineCount so that nothing lands after the placeholder. With 3
    // command lines plus the placeholder, index 4 becomes 3, and the placeholder moves to 4. A
    // null record is ignored.
    list_->InsertLine(std::clamp(index, 0, CommandLineCount()), std::move(record));
}

std::unique_ptr<ScenarioCommand> CChildView::DetachLine(int index) {
    // The upper bound excludes the placeholder, so it can never be detached here.
    if (index < 0 || index >= CommandLineCount()) return nullptr;
    return list_->TakeLine(index);
}

// Dropping the returned unique_ptr frees the record; an invalid index does nothing.
void CChildView::DeleteLine(int index) { DetachLine(index); }

void CChildView::ReplaceLine(int index, std::unique_ptr<ScenarioCommand> record) {
    // Unlike DetachLine, the bound is LineCount, so this also accepts the placeholder's index.
    if (!record || index < 0 || index >= LineCount()) return;
    list_->ReplaceRecord(index, std::move(record));
}

void CChildView::FreeLines() { list_->RemoveAll(); }

void CChildView::SetPlaceholderText(std::string_view text) {
    if (!HasPlaceholder()) return;
    nv::CopyToField(list_->Record(LineCount() - 1)->Comment, text);
    Redraw();
}

void CChildView::ResetPlaceholderText() {
    // The short text when no command line exists, otherwise the long one; nothing happens without
    // a placeholder.
    SetPlaceholderText(CommandLineCount() == 0 ? kPlaceholderTextEmpty : kPlaceholderTextLines);
}

void CChildView::TakeLinesFrom(ScenarioPartModel& part) {
    // The current placeholder is taken off the end (or a fresh one is made) so that the model's
    // lines can be appended before it is put back as the last line.
    std::unique_ptr<ScenarioCommand> placeholder =
        HasPlaceholder() ? list_->TakeLine(LineCount() - 1)
                         : std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part_, kPlaceholderTextEmpty));
    for (auto& line : part.Lines) list_->InsertLine(list_->GetCount(), std::move(line));
    // The model's unique_ptrs have been moved from; clearing them leaves no null entries behind.
    part.Lines.clear();
    // Copies the whole fixed-size Comment field of the model's placeholder into the list's
    // placeholder.
    std::memcpy(placeholder->Comment, part.Placeholder.Comment, sizeof placeholder->Comment);
    list_->InsertLine(list_->GetCount(), std::move(placeholder));
}

// Deep copies of the command lines only, so the placeholder never reaches the file model; the
// model's earlier lines are discarded first.
void CChildView::CopyLinesTo(ScenarioPartModel& part) const {
    part.Lines.clear();
    for (int i = 0; i < CommandLineCount(); ++i) part.Lines.push_back(std::make_unique<ScenarioCommand>(*LineRecord(i)));
}

std::vector<int> CChildView::SelectedLines() const { return list_->SelectedLines(); }

void CChildView::SetLineSelected(int index, bool selected) { list_->SetSel(index, selected); }

void CChildView::ClearSelection() { list_->DeselectAll(); }

int CChildView::FocusLine() const { return list_->CaretLine(); }

void CChildView::SetCurrentLine(int index) { list_->SetCurrentLine(index); }

// Marker kind 1 is the executing line and kind 0 the failed line, so only one of CurrentLine and
// FailedLine is ever non-negative.
int CChildView::CurrentLine() const { return list_->MarkerKind() == 1 ? list_->MarkerLine() : -1; }

void CChildView::SetFailedLine(int index) { list_->SetFailedLine(index); }

int CChildView::FailedLine() const { return list_->MarkerKind() == 0 ? list_->MarkerLine() : -1; }

void CChildView::ClearMarker() { list_->ClearMarker(); }

void CChildView::Redraw() { list_->Redraw(); }

// --- messages of the part's execution thread ---------------------------------------

namespace {

// The QPointer is checked when the task runs on the GUI thread, so a view destroyed after the post
// just skips its handler.
void PostToView(CChildView* view, void (CChildView::*handler)()) {
    QPointer<CChildView> target(view);
    nv::GuiInvoker::Post([target, handler] {
        if (target) (target->*handler)();
    });
}

}  // namespace

void CChildView::PostPartFinished() { PostToView(this, &CChildView::OnPartFinished); }
void CChildView::PostWaitStep() { PostToView(this, &CChildView::OnWaitStep); }
void CChildView::PostPartBreak() { PostToView(this, &CChildView::OnPartBreak); }

// Sets the part window's title to Finished and marks its results pane finished.
void CChildView::OnPartFinished() {
    if (!frame_) return;
    SetPartFrameTitle(frame_, kTitleFinished);
    if (frame_->Results()) frame_->Results()->SetResultsFinished(true);
}

void CChildView::OnWaitStep() {
    if (frame_) SetPartFrameTitle(frame_, kTitlePressF11);
}

// Any part that is not the receiver is reported as the sender (true).
void CChildView::OnPartBreak() {
    if (Hooks().ShowPartBreak) Hooks().ShowPartBreak(part_ != kReceiverPart);
}
