/*
 * Keeps a part's command lines as owned ScenarioCommand records in lines_ and mirrors them in a
 * QListWidget, one item per record, with the placeholder record kept last. Every insert, removal
 * or marker change goes through lines_ first and then refreshes the widget through SyncList or
 * UpdateItem. The currentLine_ and failedLine_ markers are indexes into lines_ that show as bold
 * items, so insertions and removals shift them. Reports from the execution thread reach the owning
 * frame's title and results pane.
 */
#include "tool/editor/child_view.h"

#include <QListWidget>
#include <algorithm>
#include <cstring>
#include <QVBoxLayout>

#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/results_pane.h"
#include "tool/editor/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/resource_ids.h"
#include "tool/scenario/command_text.h"
#include "tool/scenario/scenario_file.h"

CChildView::CChildView(CSplitterFrame* frame, uint8_t part, QWidget* parent)
    : QWidget(parent), frame_(frame), part_(part), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("CChildView"));
    list_->setObjectName(QStringLiteral("IDC_COMMAND_LIST"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // The placeholder line exists from the start.
    lines_.push_back(std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part_, kPlaceholderTextEmpty)));
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnLineDoubleClick(); });
    SyncList();
}

CChildView::~CChildView() = default;

ScenarioCommand* CChildView::LineRecord(int index) const {
    if (index < 0 || index >= LineCount()) return nullptr;
    return lines_[static_cast<std::size_t>(index)].get();
}

// The index is clamped to CommandLineCount, so the placeholder stays last: with 3 command lines
// plus the placeholder, index 10 becomes 3 and the record goes just before the placeholder.
void CChildView::InsertLine(int index, std::unique_ptr<ScenarioCommand> record) {
    if (!record) return;
    int limit = CommandLineCount();
    if (index < 0) index = 0;
    if (index > limit) index = limit;
    lines_.insert(lines_.begin() + index, std::move(record));
    list_->insertItem(index, QString());
    // This is read before the markers shift, so that a list with no markers only fills the new
    // item instead of resyncing everything.
    const bool markers = currentLine_ >= 0 || failedLine_ >= 0;
    if (currentLine_ >= index) ++currentLine_;
    if (failedLine_ >= index) ++failedLine_;
    if (markers) SyncList();
    else UpdateItem(index);
}

std::unique_ptr<ScenarioCommand> CChildView::DetachLine(int index) {
    // The bound is CommandLineCount, so the placeholder can never be detached.
    if (index < 0 || index >= CommandLineCount()) return nullptr;
    std::unique_ptr<ScenarioCommand> record = std::move(lines_[static_cast<std::size_t>(index)]);
    lines_.erase(lines_.begin() + index);
    // takeItem hands over the widget item, so it is deleted here.
    delete list_->takeItem(index);
    const bool markers = currentLine_ >= 0 || failedLine_ >= 0;
    for (int* marker : {&currentLine_, &failedLine_}) {
        if (*marker == index) *marker = -1;
        else if (*marker > index) --*marker;
    }
    if (markers) SyncList();
    return record;
}

// The returned record is discarded, which frees it.
void CChildView::DeleteLine(int index) { DetachLine(index); }

void CChildView::ReplaceLine(int index, std::unique_ptr<ScenarioCommand> record) {
    if (!record || index < 0 || index >= LineCount()) return;
    // The assignment frees the old record, and only this item is redrawn.
    lines_[static_cast<std::size_t>(index)] = std::move(record);
    UpdateItem(index);
}

void CChildView::FreeLines() {
    // After this, lines_ holds no placeholder, so HasPlaceholder is false and SetPlaceholderText
    // does nothing until a placeholder is added again.
    lines_.clear();
    list_->clear();
    currentLine_ = failedLine_ = -1;
    SyncList();
}

void CChildView::SetPlaceholderText(std::string_view text) {
    if (!HasPlaceholder()) return;
    // The text is copied into the fixed-size Comment field of the last record.
    nv::CopyToField(lines_.back()->Comment, text);
    UpdateItem(LineCount() - 1);
}

void CChildView::ResetPlaceholderText() {
    SetPlaceholderText(CommandLineCount() == 0 ? kPlaceholderTextEmpty : kPlaceholderTextLines);
}

void CChildView::TakeLinesFrom(ScenarioPartModel& part) {
    std::unique_ptr<ScenarioCommand> placeholder;
    // The placeholder is taken off so that the loaded lines land before it; a new one is made if
    // the view had none.
    if (HasPlaceholder()) {
        placeholder = std::move(lines_.back());
        lines_.pop_back();
    } else {
        placeholder = std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part_, kPlaceholderTextEmpty));
    }
    for (auto& line : part.Lines) lines_.push_back(std::move(line));
    // The moved-from null pointers are cleared so that the model holds no empty entries.
    part.Lines.clear();
    // The whole Comment field is copied byte for byte from the file's placeholder.
    std::memcpy(placeholder->Comment, part.Placeholder.Comment, sizeof placeholder->Comment);
    lines_.push_back(std::move(placeholder));
    SyncList();
}

void CChildView::CopyLinesTo(ScenarioPartModel& part) const {
    // Deep copies of the command lines only; the placeholder and the view's own records stay with
    // the view.
    part.Lines.clear();
    for (int i = 0; i < CommandLineCount(); ++i)
        part.Lines.push_back(std::make_unique<ScenarioCommand>(*lines_[static_cast<std::size_t>(i)]));
}

std::vector<int> CChildView::SelectedLines() const {
    std::vector<int> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) out.push_back(i);
    return out;
}

void CChildView::SetLineSelected(int index, bool selected) {
    if (QListWidgetItem* item = list_->item(index)) item->setSelected(selected);
}

void CChildView::ClearSelection() { list_->clearSelection(); }

int CChildView::FocusLine() const { return list_->currentRow(); }

void CChildView::SetCurrentLine(int index) {
    // An index outside the list clears the marker, and setting a current line always drops the
    // failed marker.
    currentLine_ = (index >= 0 && index < LineCount()) ? index : -1;
    failedLine_ = -1;
    Redraw();
}

void CChildView::SetFailedLine(int index) {
    failedLine_ = (index >= 0 && index < LineCount()) ? index : -1;
    Redraw();
}

void CChildView::ClearMarker() {
    currentLine_ = failedLine_ = -1;
    ClearSelection();
    Redraw();
}

void CChildView::OnPartFinished() {
    if (!frame_) return;
    SetPartFrameTitle(frame_, kTitleFinished);
    frame_->Results()->SetResultsFinished(true);
}

void CChildView::OnWaitStep() { SetPartFrameTitle(frame_, kTitlePressF11); }

void CChildView::OnPartBreak() { Hooks().ShowPartBreak(part_ == kSenderPart); }

void CChildView::Redraw() {
    SyncList();
    list_->viewport()->update();
}

void CChildView::SyncList() {
    // One item per line, texts from the records.
    while (list_->count() > LineCount()) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < LineCount()) list_->addItem(QString());
    for (int i = 0; i < LineCount(); ++i) UpdateItem(i);
}

void CChildView::UpdateItem(int i) {
    QListWidgetItem* item = list_->item(i);
    if (!item || i >= LineCount()) return;
    const ScenarioCommand& cmd = *lines_[static_cast<std::size_t>(i)];
    // Indentation is clamped to 0..64 and each level is four spaces: Indentation 3 gives 12
    // spaces.
    QString text = QString(std::min(std::max(0, cmd.Indentation), 64), QLatin1Char(' ')).repeated(4);
    if (nv::IsPlaceholder(cmd)) {
        text += nv::FromCp1252Field(cmd.Comment, sizeof cmd.Comment);
    } else {
        // The unit and time settings are read on every redraw, so a change to them shows after the
        // next Redraw.
        const CommandTextOptions options{g_UsedUnit.load() != 0, g_UseLocalTime.load() != 0};
        text += nv::FromCp1252(GetCommandText(&cmd, options));
    }
    // The text is set only when it differs, which avoids needless item updates.
    if (item->text() != text) item->setText(text);
    QFont f = item->font();
    f.setBold(i == currentLine_ || i == failedLine_);
    item->setFont(f);
}
