/*
 * Implements CMyListBox as a QListView over a private model that owns one ScenarioCommand per row.
 * CommandLineDelegate does all the drawing and measuring. Edits go through the model's insert,
 * take, replace and reset notifications, so the view's layout stays in step. The run marker is
 * held in atomics that SetMarker updates on the GUI thread. Command keys and the menu key go to
 * installed handlers, and other mouse and key input is wrapped in UserAction, so
 * selectionChangedByUser is emitted once per user action. Settings are read again on each paint,
 * and lines are laid out again only when they changed.
 */
#include "tool/editor/list/my_list_box.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <functional>

#include "platform/settings/settings_store.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/command_line_delegate.h"

namespace {

constexpr const char* kSharedSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";

// A function-local static shared by every list; it stays empty until SetSettingsReader installs a
// reader.
CMyListBox::SettingsReader& Reader() {
    static CMyListBox::SettingsReader reader;
    return reader;
}

}  // namespace

// The lines of a list: one record per line, owned here.
class CommandLineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent has no children.
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    // The line as drawn is what a screen reader reads of it; the delegate
    // draws everything else.
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the accessible text role gets an answer; every other role is empty because the
        // delegate draws everything.
        if (role != Qt::AccessibleTextRole || !reading_ || !Valid(index.row())) return {};
        return reading_(index.row());
    }
    void SetReading(std::function<QString(int line)> reading) { reading_ = std::move(reading); }

    int Count() const { return static_cast<int>(lines_.size()); }
    bool Valid(int line) const { return line >= 0 && line < Count(); }
    ScenarioCommand* Record(int line) const { return Valid(line) ? lines_[static_cast<std::size_t>(line)].get() : nullptr; }

    void Insert(int line, std::unique_ptr<ScenarioCommand> record) {
        // Clamps out-of-range positions to an end, for example -5 becomes 0 and Count() + 3
        // becomes Count().
        line = std::clamp(line, 0, Count());
        beginInsertRows({}, line, line);
        lines_.insert(lines_.begin() + line, std::move(record));
        endInsertRows();
    }
    // Removal is bracketed by the begin and end notifications, so the view drops the row before
    // the later indices shift.
    std::unique_ptr<ScenarioCommand> Take(int line) {
        if (!Valid(line)) return nullptr;
        beginRemoveRows({}, line, line);
        std::unique_ptr<ScenarioCommand> record = std::move(lines_[static_cast<std::size_t>(line)]);
        lines_.erase(lines_.begin() + line);
        endRemoveRows();
        return record;
    }
    std::unique_ptr<ScenarioCommand> Replace(int line, std::unique_ptr<ScenarioCommand> record) {
        // On an invalid line the given record comes back, so the caller keeps ownership. Otherwise
        // the old record is returned.
        if (!Valid(line)) return record;
        std::swap(lines_[static_cast<std::size_t>(line)], record);
        emit dataChanged(index(line), index(line));
        return record;
    }
    void Clear() {
        beginResetModel();
        lines_.clear();
        endResetModel();
    }
    // Every line's size may have changed (settings, indentation).
    void Relayout() {
        // Marking every row changed makes the view ask sizeHint again for each line.
        if (!lines_.empty()) emit dataChanged(index(0), index(Count() - 1));
    }

private:
    std::vector<std::unique_ptr<ScenarioCommand>> lines_;
    std::function<QString(int)> reading_;
};

CMyListBox::CMyListBox(QWidget* parent)
    : QListView(parent), model_(new CommandLineModel(this)), delegate_(new CommandLineDelegate(this)) {
    nv::GuiInvoker::Install();
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Uses per-pixel horizontal scrolling because line widths vary with their text.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::NoContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // Options are read now, so sizeHint already uses the settings before the first paint.
    delegate_->SetOptions(ReadSettings());
    // Builds the accessible text: each segment is simplified, empty ones are dropped, and the rest
    // are joined by single spaces. For example, "  WAIT ", "" and "10 s" become "WAIT 10 s".
    model_->SetReading([this](int line) {
        QStringList parts;
        for (const DrawnSegment& segment : delegate_->Segments(line, false))
            parts << nv::FromCp1252(segment.text).simplified();
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    });
}

CMyListBox::~CMyListBox() = default;

int CMyListBox::GetCount() const { return model_->Count(); }

ScenarioCommand* CMyListBox::Record(int line) const { return model_->Record(line); }

void CMyListBox::InsertLine(int line, std::unique_ptr<ScenarioCommand> record) { model_->Insert(line, std::move(record)); }

std::unique_ptr<ScenarioCommand> CMyListBox::TakeLine(int line) { return model_->Take(line); }

std::unique_ptr<ScenarioCommand> CMyListBox::ReplaceRecord(int line, std::unique_ptr<ScenarioCommand> record) {
    return model_->Replace(line, std::move(record));
}

int CMyListBox::DeleteLine(int line) {
    // An invalid line changes nothing and returns -1. Otherwise the taken record is destroyed and
    // the remaining count is returned, for example 4 after deleting from 5 lines.
    if (!model_->Valid(line)) return -1;
    model_->Take(line);
    return model_->Count();
}

void CMyListBox::Redraw() {
    model_->Relayout();
    viewport()->update();
}

void CMyListBox::RemoveAll() { model_->Clear(); }

std::string CMyListBox::GetCommandText(int line) const {
    return ::GetCommandText(Record(line), delegate_->Options());
}

std::vector<int> CMyListBox::SelectedLines() const {
    std::vector<int> lines;
    // Sorts the rows and removes duplicates, so the result is ascending with each row once.
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) lines.push_back(i.row());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

bool CMyListBox::IsSelected(int line) const {
    return model_->Valid(line) && selectionModel()->isSelected(model_->index(line));
}

void CMyListBox::SetSel(int line, bool select) {
    if (!model_->Valid(line)) return;
    selectionModel()->select(model_->index(line), select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CMyListBox::DeselectAll() { selectionModel()->clearSelection(); }

int CMyListBox::CaretLine() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void CMyListBox::SetMarker(int line, int kind) {
    // The lambda captures by value, so it can still run later on the GUI thread.
    auto apply = [this, line, kind] {
        markerKind_.store(kind, std::memory_order_relaxed);
        markerLine_.store(line, std::memory_order_relaxed);
        if (model_->Valid(line)) {
            // The caret moves without touching the selection.
            selectionModel()->setCurrentIndex(model_->index(line), QItemSelectionModel::NoUpdate);
            scrollTo(model_->index(line));
        }
        viewport()->update();
    };
    if (nv::GuiInvoker::IsGuiThread()) {
        apply();
    } else {
        // The QPointer makes a delayed call do nothing if the list has been destroyed meanwhile.
        QPointer<CMyListBox> self(this);
        nv::GuiInvoker::Call([self, apply] {
            if (self) apply();
        });
    }
}

void CMyListBox::SetCurrentLine(int line) { SetMarker(line, 1); }

// Any negative line becomes -1.
void CMyListBox::SetFailedLine(int line) { SetMarker(line < 0 ? -1 : line, 0); }

void CMyListBox::ClearMarker() {
    markerLine_.store(-1, std::memory_order_relaxed);
    DeselectAll();
    viewport()->update();
}

void CMyListBox::RequestRepaint() {
    // Posts the update as a queued call, so a part thread can ask for a paint without touching the
    // widget.
    QMetaObject::invokeMethod(viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

int CMyListBox::HorizontalExtent() const { return contentsSize().width(); }

std::vector<DrawnSegment> CMyListBox::DrawnLine(int line) const {
    const int marker = MarkerLine();
    // Uses the same highlight rule as paint, so the returned segments include a countdown exactly
    // when the drawn line shows one.
    const bool highlighted = marker < 0 ? IsSelected(line) : line == marker;
    return delegate_->Segments(line, highlighted);
}

std::vector<int> CMyListBox::SegmentStartsOf(int line) const {
    // Starts are computed from the unhighlighted segments, so a countdown never affects them.
    return delegate_->Starts(delegate_->Segments(line, false), line);
}

QRect CMyListBox::LineRect(int line) const { return visualRect(model_->index(line)); }

void CMyListBox::SetSettingsReader(SettingsReader reader) { Reader() = std::move(reader); }

namespace {

// The values the descriptions use, read as start-up reads them (the time
// reference only when asked); the trace file is left alone.
void ReadSharedFlags(bool withTimeReference) {
    const auto key = nv::RegKey::Open(nv::RegRoot::CurrentUser, kSharedSettingsKey, false);
    if (!key) return;
    for (const nv::RegValue& v : key->Values()) {
        // An empty string is skipped, so the earlier flag value stays in force.
        if (v.type == nv::RegType::String && v.text.empty()) continue;  // empty data
        // A value of another type counts by its first four bytes.
        const bool set = v.type == nv::RegType::Dword ? v.dword != 0
                                                      : v.text.substr(0, 4).find_first_not_of('\0') != std::string::npos;
        if (nv::NameEquals(v.name, "UsedUnit")) g_UsedUnit.store(set ? 1 : 0);
        if (withTimeReference && nv::NameEquals(v.name, "UseLocalTime")) g_UseLocalTime.store(set ? 1 : 0);
    }
}

}  // namespace

CommandTextOptions CMyListBox::ReadSettings() {
    // An installed reader replaces the registry read and leaves g_UsedUnit and g_UseLocalTime
    // untouched.
    if (Reader()) return Reader()();
    ReadSharedFlags(true);
    return CommandTextOptions{g_UsedUnit.load() != 0, g_UseLocalTime.load() != 0};
}

bool CMyListBox::ReadUnitSetting() {
    if (Reader()) return Reader()().UsedUnit;
    ReadSharedFlags(false);
    return g_UsedUnit.load() != 0;
}

const CommandTextOptions& CMyListBox::PaintedOptions() const { return delegate_->Options(); }

bool CMyListBox::IsCommandKey(const QKeyEvent* e) {
    // Ignores the keypad modifier, so keypad Enter and Del match their main-keyboard forms.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
        case Qt::Key_Tab: return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
        case Qt::Key_Backtab: return true;
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert: return mods == Qt::NoModifier;
        case Qt::Key_A: return mods == Qt::ControlModifier;
        default: return false;
    }
}

bool CMyListBox::IsMenuKey(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

bool CMyListBox::event(QEvent* e) {
    // Before the widget takes Tab for a focus move.
    if (e->type() == QEvent::KeyPress && IsCommandKey(static_cast<QKeyEvent*>(e))) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    // Accepted only when a command handler is installed. Without one, menu shortcuts still get the
    // key.
    if (e->type() == QEvent::ShortcutOverride && IsCommandKey(static_cast<QKeyEvent*>(e)) && commandKey_) {
        // The list runs the command itself; a menu shortcut would run it twice.
        e->accept();
        return true;
    }
    return QListView::event(e);
}

void CMyListBox::keyPressEvent(QKeyEvent* e) {
    if (IsCommandKey(e)) {
        // Shift+Tab arrives as Backtab or as Tab with Shift; Enter as Return
        // or, on the keypad, Enter.
        const bool back = e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier);
        // Example: Tab with Shift is sent as Key_Backtab, and keypad Enter as Key_Return.
        const int key = back ? Qt::Key_Backtab : e->key() == Qt::Key_Enter ? Qt::Key_Return : e->key();
        if (commandKey_) commandKey_(key, e->modifiers());
        e->accept();
        return;
    }
    if (IsMenuKey(e)) {
        // The menu of the line with the caret (the only line when there is
        // no caret yet), below its start, as a right press on it opens it.
        const int line = CaretLine() >= 0 ? CaretLine() : GetCount() == 1 ? 0 : -1;
        const QRect shown = viewport()->rect();
        const QPoint point = line >= 0 ? LineRect(line).bottomLeft() + QPoint(8, 0) : shown.topLeft();
        // Clamps the point into the viewport, so a line scrolled out of view opens its menu at the
        // nearest edge.
        OpenMenuAt(QPoint(std::clamp(point.x(), 0, shown.right()), std::clamp(point.y(), 0, shown.bottom())), line);
        e->accept();
        return;
    }
    UserAction([&] { QListView::keyPressEvent(e); });
}

void CMyListBox::mousePressEvent(QMouseEvent* e) {
    // Left and middle presses keep the default handling, tracked as a user action.
    if (e->button() != Qt::RightButton) {
        UserAction([&] { QListView::mousePressEvent(e); });
        return;
    }
    // The right button selects the line under it, opens the menu and gets no
    // default processing.
    const QPoint point = e->position().toPoint();
    const QModelIndex under = indexAt(point);
    OpenMenuAt(point, under.isValid() ? under.row() : -1);
    e->accept();
}

void CMyListBox::OpenMenuAt(QPoint point, int line) {
    const int last = GetCount() - 1;
    // A right press on an unselected line replaces the selection; on a selected line it keeps a
    // multi-line selection.
    if (line >= 0 && !IsSelected(line)) {
        DeselectAll();
        SetSel(line, true);
    }
    if (line >= 0 && line != last) SetSel(line, true);
    if (contextMenu_) contextMenu_(point, line);
    // Counts the lines again because the handler may have changed them. The last line ends up
    // deselected after the menu closes.
    if (line >= 0 && line == GetCount() - 1) SetSel(line, false);
}

void CMyListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // A left double click emits the signal and skips the view's default handling; other buttons
    // keep it.
    if (e->button() == Qt::LeftButton) {
        emit lineDoubleClicked();
        e->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(e);
}

void CMyListBox::UserAction(const std::function<void()>& handle) {
    // The notification follows the whole action, once the selection it made
    // is complete, so its receiver may change the selection again.
    ++userAction_;
    handle();
    --userAction_;
    // Emits at most once per outermost action, and only when the selection changed during it.
    if (userAction_ == 0 && userChangedSelection_) {
        userChangedSelection_ = false;
        emit selectionChangedByUser();
    }
}

void CMyListBox::mouseMoveEvent(QMouseEvent* e) {
    UserAction([&] { QListView::mouseMoveEvent(e); });
}

void CMyListBox::paintEvent(QPaintEvent* e) {
    // The settings are read again once per paint, so a unit system chosen in
    // the generator meanwhile shows now.
    const CommandTextOptions options = ReadSettings();
    // Compares both fields, so lines are laid out again only when a setting actually changed, not
    // on every paint.
    const bool changed = options.UsedUnit != delegate_->Options().UsedUnit ||
                         options.UseLocalTime != delegate_->Options().UseLocalTime;
    delegate_->SetOptions(options);
    // Relays out before the base paint, so the new sizes apply to this paint.
    if (changed) model_->Relayout();
    QListView::paintEvent(e);
}

void CMyListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // Only changes made inside UserAction are flagged; changes the program makes outside it emit
    // nothing.
    if (userAction_ > 0) userChangedSelection_ = true;
}
