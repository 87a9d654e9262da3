/*
 * Lets the user choose which statistics columns the sender or receiver tab shows, and in what
 * order. The three sorted "available" lists and the unsorted "shown" list together always hold
 * each column name once; Add and Remove move a name between them, and the order of the shown list
 * is the display order. While the dialog moves items itself it sets updating_, so the selection
 * handlers ignore the changes it causes. OK is enabled only for 1 to Limit() shown columns. accept
 * writes the chosen indices back into g_Context, and InstallColumnChooser registers the dialog as
 * CMyListCtrl's column chooser.
 */
#include "generator/controls/choose_columns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>

#include "common/shared/column_names.h"
#include "generator/config/context_record.h"
#include "generator/controls/control_id.h"
#include "generator/controls/dialog_parts.h"
#include "generator/controls/group_box.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "platform/log/trace.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/qtext.h"

namespace {

// COLORREF is laid out 0x00BBGGRR, so 0x800000 is navy and 0x0000FF is red.
constexpr nv::COLORREF kNavy = 0x800000;
constexpr nv::COLORREF kGreen = 0x009000;
constexpr nv::COLORREF kRed = 0x0000FF;
constexpr const char* kNoColumn = "No column has been selected.";

// Indices 0–3 go to the transmitting list, 4–7 to the receiving list and the rest to the other
// list; for example, index 9 gives group 2.
int GroupOf(int index) { return index <= 3 ? 0 : index <= 7 ? 1 : 2; }

// Returns the live g_Context array itself, so writing through it changes the configuration
// directly.
int32_t* Columns(bool sender) { return sender ? g_Context.SenderColumns : g_Context.ReceiverColumns; }

// Lists show names in this flattened form, and IndexOf uses the same conversion to map a list
// entry back to its index.
QString Flat(bool sender, int index) {
    return nv::FromCp1252(FlattenLabel(sender ? g_SenderColumnNames[index] : g_ReceiverColumnNames[index]));
}

// The description string of each column index, per side.
int DescriptionString(bool sender, int index) {
    // Both tables have 13 entries, so the index must be 0–12. The two sides share the strings for
    // indices 0–7 and for 12, and differ for 8–11.
    static constexpr int kSender[13] = {233, 234, 235, 236, 237, 238, 239, 246, 240, 241, 242, 247, 244};
    static constexpr int kReceiver[13] = {233, 234, 235, 236, 237, 238, 239, 246, 245, 240, 241, 243, 244};
    return sender ? kSender[index] : kReceiver[index];
}

// Red text, or the window's own colours again.
void MarkRed(QWidget* w, bool red) {
    // An empty palette drops any colour set earlier and returns the widget to the default colours.
    if (red)
        nv::controls::SetTextColour(w, kRed);
    else
        w->setPalette(QPalette());
}

QListWidgetItem* FindItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

// Every column goes into an available list first; LoadSelection then deletes the saved ones from
// those lists, so it must run after the fill. All four buttons start disabled until something is
// selected.
CChooseColumns::CChooseColumns(bool sender, QWidget* parent) : QDialog(parent), m_bSender(sender ? 1 : 0) {
    setObjectName("IDD_CHOOSE_COLUMNS");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildLayout();
    for (int i = 0; i < kStatisticsColumns; ++i) available_[GroupOf(i)]->addItem(Flat(sender, i));
    for (QPushButton* b : {remove_, add_, up_, down_}) b->setEnabled(false);
    LoadSelection();
    setWindowTitle(sender ? "Netvolley V2 Zentrel - Sender Statistics (Application Data Statistics) - Show Columns"
                          : "Netvolley V2 Zentrel - Receiver Statistics (Application Data Statistics) - Show Columns");
    limitNote_->setText(nv::FromCp1252(LoadStringText(sender ? 229 : 230)));
    // An empty name shows the no-column text, or the too-many text when the saved selection
    // already exceeds the limit.
    ShowColumnDescription(QString());
}

void CChooseColumns::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;

    auto* availableGroup = nv::controls::ColouredGroup("IDC_GROUP_AVAILABLE", "Available columns", kNavy, false, this);
    auto* availableBox = new QVBoxLayout(availableGroup);
    const char* groupLabels[3][2] = {{"IDC_TRANSMITTING_LABEL", "Transmitting Statistics"},
                                     {"IDC_RECEIVING_LABEL", "Receiving Statistics"},
                                     {"IDC_OTHER_LABEL", "Other Statistics"}};
    const char* listNames[3] = {"IDC_AVAILABLE_TRANSMITTING", "IDC_AVAILABLE_RECEIVING", "IDC_AVAILABLE_OTHER"};
    for (int g = 0; g < 3; ++g) {
        auto* label = new QLabel(groupLabels[g][1], availableGroup);
        label->setObjectName(groupLabels[g][0]);
        nv::controls::SetTextColour(label, kNavy);
        auto* list = new QListWidget(availableGroup);
        list->setObjectName(listNames[g]);
        // Sorting keeps each available list in order wherever Remove adds a name back. The shown
        // list is left unsorted because its order is the column order.
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Room for five rows of text plus 8 pixels.
        list->setFixedHeight(list->fontMetrics().height() * 5 + 8);
        // The lambda captures the list, so the handler knows which of the three lists changed.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { OnAvailableSelChange(list); });
        available_[g] = list;
        availableBox->addWidget(label);
        availableBox->addWidget(list);
    }
    row->addWidget(availableGroup, 3);

    auto* buttonGroup = nv::controls::ColouredGroup("IDC_GROUP_ADD_REMOVE", "Add or Remove the selected column", kNavy, false, this);
    // At least as wide as its caption, with the caption's margin either side.
    buttonGroup->setMinimumWidth(QFontMetrics(buttonGroup->m_CaptionFont).horizontalAdvance(QStringLiteral(" %1 ").arg(buttonGroup->title())) +
                                 2 * buttonGroup->m_nCaptionMargin);
    auto* buttonBox = new QVBoxLayout(buttonGroup);
    add_ = new QPushButton("Add >>", buttonGroup);
    add_->setObjectName("IDC_ADD");
    remove_ = new QPushButton("<< Remove", buttonGroup);
    remove_->setObjectName("IDC_REMOVE");
    up_ = new QPushButton("Move Up", buttonGroup);
    up_->setObjectName("IDC_MOVE_UP");
    down_ = new QPushButton("Move Down", buttonGroup);
    down_->setObjectName("IDC_MOVE_DOWN");
    buttonBox->addStretch();
    for (QPushButton* b : {add_, remove_, up_, down_}) buttonBox->addWidget(b);
    buttonBox->addStretch();
    row->addWidget(buttonGroup, 2);
    connect(add_, &QPushButton::clicked, this, &CChooseColumns::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &CChooseColumns::OnRemove);
    connect(up_, &QPushButton::clicked, this, &CChooseColumns::OnMoveUp);
    connect(down_, &QPushButton::clicked, this, &CChooseColumns::OnMoveDown);

    auto* shownGroup = nv::controls::ColouredGroup("IDC_GROUP_SHOWN", "Show these columns in this order", kNavy, false, this);
    auto* shownBox = new QVBoxLayout(shownGroup);
    shown_ = new QListWidget(shownGroup);
    shown_->setObjectName("IDC_SHOWN_COLUMNS");
    shown_->setAccessibleName(QStringLiteral("Shown columns"));  // no label in its group
    shown_->setSelectionMode(QAbstractItemView::SingleSelection);
    shownBox->addWidget(shown_);
    row->addWidget(shownGroup, 3);
    connect(shown_, &QListWidget::itemSelectionChanged, this, [this] {
        // Selection changes caused by the dialog's own moves and deletions are ignored here.
        if (!updating_) OnShownSelChange();
    });
    outer->addLayout(row);

    description_ = new QLabel(this);
    description_->setObjectName("IDC_COLUMN_DESCRIPTION");
    description_->setWordWrap(true);
    description_->setMinimumHeight(description_->fontMetrics().height() * 4);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description_->setTextFormat(Qt::PlainText);
    outer->addWidget(description_);

    auto* noteGroup = nv::controls::ColouredGroup("IDC_GROUP_NOTE", "Note", kGreen, true, this);
    auto* noteBox = new QVBoxLayout(noteGroup);
    limitNote_ = new QLabel(noteGroup);
    limitNote_->setObjectName("IDC_LIMIT_NOTE");
    noteBox->addWidget(limitNote_);
    outer->addWidget(noteGroup);

    QPushButton* cancel = nullptr;
    outer->addLayout(nv::controls::OkCancelRow(this, &ok_, &cancel));
    connect(ok_, &QPushButton::clicked, this, &CChooseColumns::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    nv::SetCtrlId(this, IDD);
    nv::AttachCtrlIds(
        this, {{"IDC_AVAILABLE_TRANSMITTING", IDC_AVAILABLE_TRANSMITTING},
               {"IDC_AVAILABLE_RECEIVING", IDC_AVAILABLE_RECEIVING},
               {"IDC_AVAILABLE_OTHER", IDC_AVAILABLE_OTHER},
               {"IDC_SHOWN_COLUMNS", IDC_SHOWN_COLUMNS},
               {"IDC_ADD", IDC_ADD},
               {"IDC_REMOVE", IDC_REMOVE},
               {"IDC_MOVE_UP", IDC_MOVE_UP},
               {"IDC_MOVE_DOWN", IDC_MOVE_DOWN},
               {"IDC_COLUMN_DESCRIPTION", IDC_COLUMN_DESCRIPTION},
               {"IDC_LIMIT_NOTE", IDC_LIMIT_NOTE},
               {"IDC_TRANSMITTING_LABEL", IDC_TRANSMITTING_LABEL},
               {"IDC_RECEIVING_LABEL", IDC_RECEIVING_LABEL},
               {"IDC_OTHER_LABEL", IDC_OTHER_LABEL},
               {"IDC_GROUP_AVAILABLE", IDC_GROUP_AVAILABLE},
               {"IDC_GROUP_SHOWN", IDC_GROUP_SHOWN},
               {"IDC_GROUP_ADD_REMOVE", IDC_GROUP_ADD_REMOVE},
               {"IDC_GROUP_NOTE", IDC_GROUP_NOTE},
               {"IDOK", IDOK},
               {"IDCANCEL", IDCANCEL}});
    nv::FitToWidth(this, 800);
}

// Returns null for any group outside 0–2.
QListWidget* CChooseColumns::Available(int group) const { return group >= 0 && group < 3 ? available_[group] : nullptr; }

// A linear search over all columns that returns the first index whose flattened name matches, or
// -1 when none matches.
int CChooseColumns::IndexOf(const QString& flattenedName) const {
    for (int i = 0; i < kStatisticsColumns; ++i)
        if (Flat(m_bSender != 0, i) == flattenedName) return i;
    return -1;
}

// OK needs between 1 and Limit() columns. For example, with a limit of 8 and 9 shown, OK turns
// grey, the shown list turns red and the note turns red.
void CChooseColumns::SetOk() {
    const int n = shown_->count();
    const bool ok = n >= 1 && n <= Limit();
    ok_->setEnabled(ok);
    nv::controls::SetTextColour(shown_, ok ? 0x000000 : kRed);
    // The limit's note in red while the list holds more than it allows.
    MarkRed(limitNote_, n > Limit());
}

// Only the first Limit() slots are read, and -1 marks an empty slot. An out-of-range or repeated
// index is traced and skipped, so each column appears at most once. Each loaded name is deleted
// from whichever available list holds it.
void CChooseColumns::LoadSelection() {
    const int32_t* columns = Columns(m_bSender != 0);
    bool used[kStatisticsColumns] = {};
    for (int s = 0; s < Limit(); ++s) {
        const int32_t k = columns[s];
        if (k == -1) continue;
        if (k < 0 || k >= kStatisticsColumns || used[k]) {
            WriteTrace(TRACE_ERROR, "NetVo:Column entry %d (%d) skipped", s, k);
            continue;
        }
        used[k] = true;
        const QString name = Flat(m_bSender != 0, k);
        shown_->addItem(name);
        for (QListWidget* list : available_)
            if (QListWidgetItem* item = FindItem(list, name)) delete item;
    }
    SetOk();
}

// Empty when the count is within the limit. For example, with a limit of 8 and 10 chosen: "Up to 8
// columns can be shown: 10 are chosen. Remove 2 columns to enable OK."
QString CChooseColumns::TooManyText() const {
    const int n = shown_->count();
    if (n <= Limit()) return QString();
    const int extra = n - Limit();
    return QStringLiteral("Up to %1 columns can be shown: %2 are chosen. Remove %3 to enable OK.")
        .arg(Limit())
        .arg(n)
        .arg(extra == 1 ? QStringLiteral("1 column") : QStringLiteral("%1 columns").arg(extra));
}

void CChooseColumns::ShowColumnDescription(const QString& name) {
    if (name.isEmpty()) {
        // With more columns than the tab shows, the reason OK is grey stands
        // where the description goes, in red, until enough are removed.
        const QString tooMany = TooManyText();
        MarkRed(description_, !tooMany.isEmpty());
        description_->setText(tooMany.isEmpty() ? QString(kNoColumn) : tooMany);
        return;
    }
    MarkRed(description_, false);
    const int k = IndexOf(name);
    // An unknown name leaves the description blank.
    description_->setText(k < 0 ? QString() : nv::FromCp1252(LoadStringText(DescriptionString(m_bSender != 0, k))));
}

// Signals are blocked so that clearing a list does not re-enter OnAvailableSelChange; except keeps
// the list that the user just clicked.
void CChooseColumns::ClearAvailableSelections(QListWidget* except) {
    for (QListWidget* list : available_)
        if (list != except) {
            QSignalBlocker block(list);
            list->clearSelection();
            list->setCurrentItem(nullptr);
        }
}

// A selection in one available list clears the shown list and the other two available lists, so at
// most one entry is selected in the whole dialog.
void CChooseColumns::OnAvailableSelChange(QListWidget* list) {
    if (updating_) return;
    updating_ = true;
    // Clearing shown_ emits its selection signal; updating_ stops OnShownSelChange from then
    // clearing this list's selection as well.
    if (!shown_->selectedItems().isEmpty()) {
        shown_->clearSelection();
        for (QPushButton* b : {remove_, up_, down_}) b->setEnabled(false);
    }
    ClearAvailableSelections(list);
    updating_ = false;
    const auto selected = list->selectedItems();
    if (!selected.isEmpty()) {
        add_->setEnabled(true);
        ShowColumnDescription(selected.first()->text());
    } else {
        add_->setEnabled(false);
        ShowColumnDescription(QString());
    }
}

// Add is turned off because a shown entry cannot be added. Move Up is disabled on the first row
// and Move Down on the last. For example, with 3 rows and row 2 selected, only Remove and Move Up
// are enabled.
void CChooseColumns::OnShownSelChange() {
    updating_ = true;
    ClearAvailableSelections(nullptr);
    updating_ = false;
    add_->setEnabled(false);
    const auto selected = shown_->selectedItems();
    if (selected.isEmpty()) {
        for (QPushButton* b : {up_, down_, remove_}) b->setEnabled(false);
        ShowColumnDescription(QString());
        return;
    }
    const int p = shown_->row(selected.first());
    const int n = shown_->count();
    remove_->setEnabled(true);
    up_->setEnabled(p != 0);
    down_->setEnabled(p != n - 1);
    ShowColumnDescription(selected.first()->text());
}

// Moves the selected entry from whichever available list has one to the end of the shown list. The
// limit is not checked here, so the list may exceed Limit(), and SetOk then greys OK. The new item
// is not selected, so OnShownSelChange disables Remove and the move buttons.
void CChooseColumns::OnAdd() {
    for (QListWidget* list : available_) {
        const auto selected = list->selectedItems();
        if (selected.isEmpty()) continue;
        const QString name = selected.first()->text();
        updating_ = true;
        // updating_ holds off the selection handlers that deleting or adding an item may trigger.
        delete selected.first();
        shown_->addItem(name);
        updating_ = false;
        break;
    }
    SetOk();
    add_->setEnabled(false);
    ShowColumnDescription(QString());
    OnShownSelChange();
}

// Returns the selected shown entry to the available list of its group, where sorting places it. A
// name that IndexOf cannot map is removed from the shown list and not added anywhere.
void CChooseColumns::OnRemove() {
    const auto selected = shown_->selectedItems();
    if (!selected.isEmpty()) {
        const QString name = selected.first()->text();
        const int k = IndexOf(name);
        updating_ = true;
        delete selected.first();
        if (k >= 0) available_[GroupOf(k)]->addItem(name);
        shown_->clearSelection();
        updating_ = false;
    }
    SetOk();
    remove_->setEnabled(false);
    ShowColumnDescription(QString());
    OnShownSelChange();
}

// The item is taken out and inserted one row higher, then selected again so that it stays
// selected. OnShownSelChange then sets the buttons for its new row.
void CChooseColumns::OnMoveUp() {
    const auto selected = shown_->selectedItems();
    if (selected.isEmpty()) return;
    const int p = shown_->row(selected.first());
    if (p > 0) {
        updating_ = true;
        QListWidgetItem* item = shown_->takeItem(p);
        shown_->insertItem(p - 1, item);
        shown_->setCurrentItem(item);
        item->setSelected(true);
        updating_ = false;
    }
    OnShownSelChange();
}

void CChooseColumns::OnMoveDown() {
    const auto selected = shown_->selectedItems();
    if (selected.isEmpty()) return;
    const int p = shown_->row(selected.first());
    // The last row cannot move down; the buttons are refreshed in either case.
    if (p < shown_->count() - 1) {
        updating_ = true;
        QListWidgetItem* item = shown_->takeItem(p);
        shown_->insertItem(p + 1, item);
        shown_->setCurrentItem(item);
        item->setSelected(true);
        updating_ = false;
    }
    OnShownSelChange();
}

// The count is checked again here as well as by OK's state. All Limit() slots are set to -1 before
// the shown order is written, so 3 shown columns fill slots 0–2 and leave every later slot at -1.
void CChooseColumns::accept() {
    const int n = shown_->count();
    if (n < 1 || n > Limit()) return;  // OK is grey then; nothing is written
    int32_t* columns = Columns(m_bSender != 0);
    for (int s = 0; s < Limit(); ++s) columns[s] = -1;
    for (int s = 0; s < n; ++s) columns[s] = IndexOf(shown_->item(s)->text());
    QDialog::accept();
}

// Registers a factory that creates the dialog over the active window, deletes it when it closes,
// and shows it with open(), which returns at once. On OK, the column titles for that side are
// rewritten.
void InstallColumnChooser() {
    CMyListCtrl::SetColumnChooser([](bool sender) {
        auto* dialog = new CChooseColumns(sender, QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::accepted, [sender] {
            CMyListCtrl::WriteColumnTitles(sender);
            // Scans every widget in the application and repaints each CMyListCtrl, not only the
            // ones for this side.
            for (QWidget* w : QApplication::allWidgets())
                if (auto* list = qobject_cast<CMyListCtrl*>(w)) list->update();
        });
        dialog->open();
        return false;  // the headings are rewritten once the dialog ends with OK
    });
}
