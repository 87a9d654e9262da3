/*
 * Runs the SELECT STATISTICS COLUMNS page. It has two lists, the available names sorted and the
 * chosen names in display order, and buttons that move one name at a time between the lists or up
 * and down the chosen list. The handlers keep at most one list with a selection and enable the
 * buttons to match it. When the chosen list holds more names than the part allows, Add disables
 * the host's OK button and the list turns red, and Remove undoes both. LoadCommand moves stored
 * column indexes into the chosen list, and SaveCommand writes them back in list order.
 */
#include "tool/editor/command/com_select_columns.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "generator/controls/control_id.h"
#include "common/shared/column_names.h"
#include "platform/ui/colorref.h"
#include "tool/editor/command/page_parts.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

using nv::editor::Place;

namespace {
constexpr nv::COLORREF kStaticColor = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kRefusedColor = nv::Rgb(255, 0, 0);
constexpr nv::COLORREF kBlack = nv::Rgb(0, 0, 0);

// Finds the host dialog's OK button by object name among the parent's direct children; it gives
// null when the page has no parent or no such button, and each caller checks for that.
QAbstractButton* HostOk(QWidget* page) {
    QWidget* host = page->parentWidget();
    return host ? host->findChild<QAbstractButton*>(QStringLiteral("IDOK"), Qt::FindDirectChildrenOnly) : nullptr;
}
}  // namespace

CComSelectColumns::CComSelectColumns(QWidget* host, uint8_t senderPart)
    : CParameterPage(host, IDD_COM_SELECT_COLUMNS, "IDD_COM_SELECT_COLUMNS", 216, 193),
      m_SenderPart(senderPart ? 1 : 0) {
    const nv::DialogUnits& du = Du();
    auto* available = Place<QGroupBox>(this, du, "IDC_AVAILABLE_GROUP", 7, 4, 90, 142, QStringLiteral("Available Columns"));
    m_Available = Place<QListWidget>(available, du, "IDC_AVAILABLE_LIST", 5, 11, 80, 126);
    // Sorting puts a removed name back in its alphabetical place; the chosen list is not sorted,
    // so its order is the display order.
    m_Available->setSortingEnabled(true);
    auto* chosen = Place<QGroupBox>(this, du, "IDC_CHOSEN_GROUP", 119, 4, 90, 142,
                                    QStringLiteral("Show these columns in this order"));
    m_Chosen = Place<QListWidget>(chosen, du, "IDC_CHOSEN_LIST", 5, 11, 80, 126);
    // No label stands before the lists, only their groups' titles: a screen
    // reader says what each list holds.
    m_Available->setAccessibleName(QStringLiteral("Columns that can be added"));
    m_Chosen->setAccessibleName(QStringLiteral("Columns shown, in this order"));
    m_Add = Place<QPushButton>(this, du, "IDC_ADD", 99, 50, 18, 14, QStringLiteral("Add"));
    m_Remove = Place<QPushButton>(this, du, "IDC_REMOVE", 99, 70, 18, 14, QStringLiteral("Remove"));
    m_MoveUp = Place<QPushButton>(this, du, "IDC_MOVE_UP", 125, 148, 40, 13, QStringLiteral("Move Up"));
    m_MoveDown = Place<QPushButton>(this, du, "IDC_MOVE_DOWN", 167, 148, 40, 13, QStringLiteral("Move Down"));
    auto* noteGroup = Place<QGroupBox>(this, du, "IDC_NOTE_GROUP", 7, 163, 202, 28, QStringLiteral("Note"));
    m_Note = Place<QLabel>(noteGroup, du, "IDC_NOTE", 6, 10, 190, 16);
    m_Note->setWordWrap(true);
    for (QWidget* w : std::initializer_list<QWidget*>{noteGroup, available, chosen, m_Note})
        nv::editor::ColorText(w, kStaticColor);
    FitTexts(chosen, noteGroup);
    // Each button stays off until a selection allows it.
    for (QPushButton* b : {m_Add, m_Remove, m_MoveUp, m_MoveDown}) b->setEnabled(false);

    nv::AttachCtrlIds(this, {{"IDC_AVAILABLE_GROUP", IDC_AVAILABLE_GROUP},
                                 {"IDC_AVAILABLE_LIST", IDC_AVAILABLE_LIST},
                                 {"IDC_ADD", IDC_ADD},
                                 {"IDC_CHOSEN_GROUP", IDC_CHOSEN_GROUP},
                                 {"IDC_CHOSEN_LIST", IDC_CHOSEN_LIST},
                                 {"IDC_REMOVE", IDC_REMOVE},
                                 {"IDC_MOVE_DOWN", IDC_MOVE_DOWN},
                                 {"IDC_MOVE_UP", IDC_MOVE_UP},
                                 {"IDC_NOTE_GROUP", IDC_NOTE_GROUP},
                                 {"IDC_NOTE", select_columns_ids::IDC_NOTE}});

    const char* const* names = m_SenderPart ? g_SenderColumnNames : g_ReceiverColumnNames;
    // Every column of the part starts as available; LoadCommand then moves the stored ones across.
    for (int i = 0; i < kStatisticsColumns; ++i) m_Available->addItem(QString::fromStdString(FlattenLabel(names[i])));
    m_Note->setText(QString::fromLatin1(ToolString(m_SenderPart ? IDS_NOTE_SENDER_COLUMNS : IDS_NOTE_RECEIVER_COLUMNS)));
    ApplyChosenColour();

    connect(m_Available, &QListWidget::itemSelectionChanged, this, &CComSelectColumns::OnAvailableSelChange);
    connect(m_Chosen, &QListWidget::itemSelectionChanged, this, &CComSelectColumns::OnChosenSelChange);
    connect(m_Add, &QPushButton::clicked, this, &CComSelectColumns::OnAdd);
    connect(m_Remove, &QPushButton::clicked, this, &CComSelectColumns::OnRemove);
    connect(m_MoveUp, &QPushButton::clicked, this, &CComSelectColumns::OnMoveUp);
    connect(m_MoveDown, &QPushButton::clicked, this, &CComSelectColumns::OnMoveDown);
}

// The template's Add and Remove buttons and the chosen columns' group are
// narrower than their texts in the windows' font: each grows to its text,
// and what stands right of it moves right as much; the page grows with them.
void CComSelectColumns::FitTexts(QGroupBox* chosen, QGroupBox* noteGroup) {
    const QFontMetrics fm(font());
    int buttons = 0;
    // buttons is the largest extra width Add or Remove needs for its text plus 12 pixels, and
    // title is the extra width the chosen group needs for its spaced title plus 20. For example,
    // if Add needs 15 more and the title 10 more, then Add and Remove widen by 15, the chosen
    // group moves 15 right and widens by 10, and Move Up, Move Down, the note and the page all
    // move or grow by 25.
    for (QPushButton* b : {m_Add, m_Remove}) buttons = std::max(buttons, fm.horizontalAdvance(b->text()) + 12 - b->width());
    buttons = std::max(buttons, 0);
    const int title = std::max(0, fm.horizontalAdvance(QStringLiteral(" %1 ").arg(chosen->title())) + 20 - chosen->width());
    if (buttons == 0 && title == 0) return;
    for (QPushButton* b : {m_Add, m_Remove}) b->resize(b->width() + buttons, b->height());
    chosen->setGeometry(chosen->x() + buttons, chosen->y(), chosen->width() + title, chosen->height());
    m_Chosen->resize(m_Chosen->width() + title, m_Chosen->height());
    for (QPushButton* b : {m_MoveUp, m_MoveDown}) b->move(b->x() + buttons + title, b->y());
    noteGroup->resize(noteGroup->width() + buttons + title, noteGroup->height());
    m_Note->resize(m_Note->width() + buttons + title, m_Note->height());
    setFixedSize(width() + buttons + title, height());
}

void CComSelectColumns::keyPressEvent(QKeyEvent* e) {
    // This page keeps Enter for itself: it never reaches the host's OK.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    CParameterPage::keyPressEvent(e);
}

void CComSelectColumns::OnAvailableSelChange() {
    // Only one list keeps a selection. The other list is cleared with its signals blocked, so
    // OnChosenSelChange does not run and clear this list in turn.
    if (!m_Available->selectedItems().isEmpty() && !m_Chosen->selectedItems().isEmpty()) {
        const QSignalBlocker block(m_Chosen);
        m_Chosen->clearSelection();
    }
    // Remove, Move Up and Move Down act on the chosen list, so they go off once that list has no
    // selection.
    if (m_Chosen->selectedItems().isEmpty())
        for (QPushButton* b : {m_Remove, m_MoveUp, m_MoveDown}) b->setEnabled(false);
    m_Add->setEnabled(!m_Available->selectedItems().isEmpty());
}

void CComSelectColumns::OnChosenSelChange() {
    if (!m_Chosen->selectedItems().isEmpty() && !m_Available->selectedItems().isEmpty()) {
        const QSignalBlocker block(m_Available);
        m_Available->clearSelection();
        m_Add->setEnabled(false);
    }
    const QList<QListWidgetItem*> selected = m_Chosen->selectedItems();
    if (selected.isEmpty()) {
        for (QPushButton* b : {m_Remove, m_MoveUp, m_MoveDown}) b->setEnabled(false);
        return;
    }
    // Move Up is offered below the first row and Move Down above the last. For example, with three
    // names and the third selected, only Remove and Move Up are on.
    const int row = m_Chosen->row(selected.first());
    m_Remove->setEnabled(true);
    m_MoveUp->setEnabled(row > 0);
    m_MoveDown->setEnabled(row < m_Chosen->count() - 1);
}

void CComSelectColumns::OnAdd() {
    const QList<QListWidgetItem*> selected = m_Available->selectedItems();
    if (selected.isEmpty()) return;
    const QString name = selected.first()->text();
    {
        const QSignalBlocker block(m_Available);
        // Signals are blocked so the removal does not run OnAvailableSelChange before the chosen
        // list has the name; FollowSelection sets the buttons afterwards.
        delete m_Available->takeItem(m_Available->row(selected.first()));
    }
    m_Chosen->addItem(name);
    // The list highlights the next name by itself: the buttons follow it.
    FollowSelection();
    // Going past the limit disables the host's OK, as a sixth name does on the receiver page;
    // ApplyChosenColour then shows the list in red.
    if (m_Chosen->count() > Limit())
        if (QAbstractButton* ok = HostOk(this)) ok->setEnabled(false);
    ApplyChosenColour();
}

void CComSelectColumns::OnRemove() {
    const QList<QListWidgetItem*> selected = m_Chosen->selectedItems();
    if (selected.isEmpty()) return;
    m_Available->addItem(selected.first()->text());
    {
        const QSignalBlocker block(m_Chosen);
        delete m_Chosen->takeItem(m_Chosen->row(selected.first()));
    }
    FollowSelection();
    // Once the count is back at or under the limit, OK is enabled again.
    if (m_Chosen->count() <= Limit())
        if (QAbstractButton* ok = HostOk(this)) ok->setEnabled(true);
    ApplyChosenColour();
}

void CComSelectColumns::FollowSelection() {
    const QList<QListWidgetItem*> available = m_Available->selectedItems();
    const QList<QListWidgetItem*> chosen = m_Chosen->selectedItems();
    m_Add->setEnabled(!available.isEmpty());
    // row is -1 when nothing is selected in the chosen list, which turns off all three of that
    // list's buttons.
    const int row = chosen.isEmpty() ? -1 : m_Chosen->row(chosen.first());
    m_Remove->setEnabled(row >= 0);
    m_MoveUp->setEnabled(row > 0);
    m_MoveDown->setEnabled(row >= 0 && row < m_Chosen->count() - 1);
}

void CComSelectColumns::Move(int delta) {
    const QList<QListWidgetItem*> selected = m_Chosen->selectedItems();
    if (selected.isEmpty()) return;
    const int row = m_Chosen->row(selected.first());
    const int to = row + delta;
    // A move past either end does nothing; for example, Move Up on row 0 gives a target of -1.
    if (to < 0 || to >= m_Chosen->count()) return;
    {
        // With signals blocked, the item is taken out, put back at the target and selected there.
        // OnChosenSelChange then runs once to set the buttons for the new row.
        const QSignalBlocker block(m_Chosen);
        QListWidgetItem* item = m_Chosen->takeItem(row);
        m_Chosen->insertItem(to, item);
        m_Chosen->setCurrentItem(item);
        item->setSelected(true);
    }
    OnChosenSelChange();
}

void CComSelectColumns::OnMoveUp() { Move(-1); }
void CComSelectColumns::OnMoveDown() { Move(1); }

void CComSelectColumns::ApplyChosenColour() {
    const QAbstractButton* ok = HostOk(this);
    // With a host OK button, the colour follows its enabled state, which OnAdd and OnRemove set;
    // without one, the count is compared with Limit().
    const bool refused = ok ? !ok->isEnabled() : m_Chosen->count() > Limit();
    QPalette p = m_Chosen->palette();
    p.setColor(QPalette::Text, nv::ToQColor(refused ? kRefusedColor : kBlack));
    m_Chosen->setPalette(p);
}

int CComSelectColumns::IndexOfName(const QString& name) const {
    // A linear search by shown name that returns -1 when no column of the part has that name.
    for (int i = 0; i < kStatisticsColumns; ++i)
        if (QString::fromStdString(nv::ShownColumnName(m_SenderPart, i)) == name) return i;
    return -1;
}

void CComSelectColumns::LoadCommand(const ScenarioCommand& record) {
    const SelectColumnsParameters& p = record.Message.Parameters.SelectColumns;
    // Reads at most Limit() stored entries in order, so the chosen list keeps the stored display
    // order.
    for (int k = 0; k < Limit(); ++k) {
        const int32_t index = p.Columns[k];
        // Entries outside the table, or already shown, are skipped.
        if (index < 0 || index >= kStatisticsColumns) continue;
        const QString name = QString::fromStdString(nv::ShownColumnName(m_SenderPart, index));
        const QList<QListWidgetItem*> found = m_Available->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) continue;
        delete m_Available->takeItem(m_Available->row(found.first()));
        m_Chosen->addItem(name);
    }
    FollowSelection();
    m_SenderPart = record.Part != 0 ? 1 : 0;
}

bool CComSelectColumns::CheckParameters() {
    const int n = m_Chosen->count();
    // The count limit is tested before emptiness, and each test returns at its first refusal.
    if (m_SenderPart && n > 7) {
        Refuse(IDS_MAX_7_ITEMS);
        return false;
    }
    if (!m_SenderPart && n > 5) {
        Refuse(IDS_MAX_5_ITEMS);
        return false;
    }
    if (n == 0) {
        Refuse(IDS_SELECT_ONE_COLUMN);
        return false;
    }
    return true;
}

bool CComSelectColumns::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    SelectColumnsParameters& p = record.Message.Parameters.SelectColumns;
    // Every slot starts at -1, so slots past the chosen count stay -1. For example, with B then A
    // chosen, Columns[0] holds B's index, Columns[1] holds A's and the rest hold -1.
    for (int32_t& c : p.Columns) c = -1;
    for (int k = 0; k < m_Chosen->count() && k < kSelectableColumnCount; ++k)
        p.Columns[k] = IndexOfName(m_Chosen->item(k)->text());
    return true;
}
