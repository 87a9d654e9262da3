/*
 * Edits one of the three law tables (start time, data volume or inter-packet delay) in a modal
 * dialog: a list of the named laws, a kind combo, and two tab panes for the parameters and the
 * formula. All edits go to m_WorkingLaws only. Save first rewrites the law indexes of g_Context
 * through a map from old to new places, then writes the working table into the live one. A byte
 * comparison of the two tables drives the Save button and the questions asked on OK and Cancel.
 * The first show builds the panes and Finish destroys them, so each later show builds them again.
 */
#include "generator/parameters/law_editor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <cstring>

#include "generator/config/law_rules.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/group_box.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/laws/live_laws.h"
#include "generator/format/value_text.h"
#include "generator/parameters/dialog_units.h"
#include "generator/parameters/law_list.h"
#include "generator/parameters/law_names.h"
#include "generator/parameters/law_panes.h"
#include "generator/resources/resource_ids.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/colorref.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

// The top-left corner of the tab panes in dialog pixels. OnInitDialog computes it just below the
// first tab, before it constructs the panes.
QPoint g_LawPaneOrigin;

namespace {

using nv::params::DluRect;
using nv::params::DluY;

struct TableInfo {
    const char* caption;
    // TableOffers accepts a kind only when it is below this count.
    int kinds;  // law kinds offered: 0 .. kinds-1
};
constexpr TableInfo kTables[3] = {
    {"Netvolley V2 Zentrel - Starting Time of the Connections", 2},
    {"Netvolley V2 Zentrel - Data Volume to send", 4},
    {"Netvolley V2 Zentrel - Inter Packet Delay", 4},
};

const TableInfo& Table(int kind) {
    // Any kind outside 0..2 falls back to the volume table's caption and count.
    return kTables[(kind >= 0 && kind < 3) ? kind : LAW_TABLE_VOLUME];
}

constexpr const char* kListFull =
    "The law list is full. Please delete an existing law before adding a new one.";
constexpr const char* kConfirmDelete = "Do you confirm that you want to delete the law \"%1\"? ";
constexpr const char* kSaveChanges = "Would you like to save the changes? ";
constexpr const char* kCloseUnsaved =
    "Are you sure to want to close this window without saving all your changes?";

// The Save button's look while the table has unsaved changes.
constexpr nv::COLORREF kSaveFace = nv::Rgb(248, 252, 252);
constexpr nv::COLORREF kSaveText = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kTabBackColor = 0xA08000;
constexpr int kTabLook = 23;
// OK and Cancel move right when Help is hidden, by half a button's pitch
// (61 units), so that the two stand centred as the three do.
constexpr int kHelpShiftDu = 61;
// Where the drag picture sits relative to the cursor (hot spot -10, -14).
const QPoint kDragImageOffset(10, 14);

template <class W>
W* Named(W* w, const char* name, int id) {
    w->setObjectName(QString::fromLatin1(name));
    nv::SetCtrlId(w, id);
    return w;
}

QPushButton* Button(QWidget* parent, const char* text, const char* name, int id, QRect r) {
    auto* b = Named(new QPushButton(QString::fromLatin1(text), parent), name, id);
    b->setGeometry(r);
    return b;
}

// An SVG without a valid default size is drawn into a transparent 32 by 32 pixmap.
QPixmap DragPicture() {
    QSvgRenderer svg(QStringLiteral(":/laws/228.svg"));
    QPixmap pm(svg.defaultSize().isValid() ? svg.defaultSize() : QSize(32, 32));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p);
    return pm;
}

}  // namespace

CSaisieLoiSecondEd::CSaisieLoiSecondEd(QWidget* parent) : QDialog(parent) {
    // Registers the parameters_pictures resources before anything is read from them.
    Q_INIT_RESOURCE(parameters_pictures);
    setObjectName(QStringLiteral("IDD_LAW_EDITOR"));
    nv::SetCtrlId(this, IDD_LAW_EDITOR);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Netvolley V2 Zentrel - Edit Laws"));
    setModal(true);
    setFont(nv::params::DialogFont());
    const QRect full = DluRect(0, 0, 328, 425);
    setFixedSize(full.size());
    // savedMap_ starts as the identity: until the first Save, every index of the opened table is
    // still its own place.
    for (int i = 0; i < nv::kLawCount; ++i) savedMap_[i] = i;
    CreateControls();
}

CSaisieLoiSecondEd::~CSaisieLoiSecondEd() {
    EndDrag();
}

void CSaisieLoiSecondEd::CreateControls() {
    listGroup_ = Named(new CSxGroupBox(QString(), this), "IDC_LAW_LIST_GROUP", IDC_LAW_LIST_GROUP);
    listGroup_->setGeometry(DluRect(3, 7, 321, 115));
    listGroup_->PreSubclassWindow();
    defineGroup_ = Named(new CSxGroupBox(QStringLiteral("Select a law and define its parameters"), this),
                         "IDC_LAW_DEFINE_GROUP", IDC_LAW_DEFINE_GROUP);
    defineGroup_->setGeometry(DluRect(3, 124, 321, 276));
    defineGroup_->PreSubclassWindow();
    // Its title in the dialog's font, as the titles of the law panes' groups
    // below it: one size for every group title of the window.
    defineGroup_->m_CaptionFont = font();

    list_ = Named(new gxListCtrl(this), "IDC_LAW_LIST", IDC_LAW_LIST);
    list_->setAccessibleName(QStringLiteral("Laws"));
    list_->setGeometry(DluRect(8, 15, 269, 101));
    new_ = Button(this, "New Law", "IDC_LAW_NEW", IDC_LAW_NEW, DluRect(280, 14, 40, 14));
    rename_ = Button(this, "Rename", "IDC_LAW_RENAME", IDC_LAW_RENAME, DluRect(280, 37, 40, 14));
    copy_ = Button(this, "Copy", "IDC_LAW_COPY", IDC_LAW_COPY, DluRect(280, 53, 40, 14));
    delete_ = Button(this, "Delete", "IDC_LAW_DELETE", IDC_LAW_DELETE, DluRect(280, 69, 40, 14));
    save_ = Named(new CxSkinButton(QStringLiteral("Save"), this), "IDC_LAW_SAVE", IDC_LAW_SAVE);
    save_->PreSubclassWindow();
    save_->setGeometry(DluRect(280, 102, 40, 14));

    auto* typeLabel = Named(new QLabel(QStringLiteral("Select a type of law:"), this), "IDC_LAW_TYPE_LABEL",
                            IDC_LAW_TYPE_LABEL);
    typeLabel->setGeometry(DluRect(8, 138, 65, 9));
    combo_ = Named(new QComboBox(this), "IDC_LAW_TYPE", IDC_LAW_TYPE);
    combo_->setGeometry(DluRect(74, 136, 244, 12));
    combo_->setMaxVisibleItems(13);

    const QRect tabRect = DluRect(7, 153, 312, 243);
    tab_ = Named(new CEnTabCtrl(this), "IDC_LAW_TAB", IDC_LAW_TAB);
    tab_->setExpanding(false);
    tab_->setDrawBase(false);
    tabArea_ = new QWidget(this);
    tabArea_->setObjectName(QStringLiteral("IDC_LAW_TAB_AREA"));
    tabArea_->setGeometry(tabRect);
    tabArea_->lower();
    tab_->setGeometry(tabRect.x(), tabRect.y(), tabRect.width(), DluY(14));

    ok_ = Button(this, "&OK", "IDC_LAW_OK", IDC_LAW_OK, DluRect(78, 407, 50, 14));
    ok_->setAutoDefault(true);
    ok_->setDefault(true);
    cancel_ = Button(this, "C&ancel", "IDCANCEL", IDCANCEL, DluRect(139, 407, 50, 14));
    help_ = Button(this, "&Help", "IDHELP", IDHELP, DluRect(200, 407, 50, 14));
    // Lowering the two group boxes keeps the list, the buttons and the combo drawn inside them on
    // top.
    listGroup_->lower();
    defineGroup_->lower();

    connect(new_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnNewLaw);
    connect(rename_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnRenameLaw);
    connect(copy_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnCopyLaw);
    connect(delete_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnDeleteLaw);
    connect(save_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnSave);
    connect(ok_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnOkButton);
    connect(cancel_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnCancel);
    connect(help_, &QPushButton::clicked, this, &CSaisieLoiSecondEd::OnHelp);
    // settingCombo_ stops the index changes made by code, in SelectComboKind and OnCopyLaw, from
    // running OnLawKindChange, which sets the pane's defaults flag and rewrites the entry's kind.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] {
        if (!settingCombo_) OnLawKindChange();
    });
    connect(tab_, &QTabBar::currentChanged, this, [this] {
        if (settingTab_) return;
        if (m_bParametersInvalid) {
            // A tab click is refused while the parameters are invalid: the
            // typed values and their message stay, and so does the lock.
            settingTab_ = true;
            tab_->setCurrentIndex(m_nCurrentTab);
            settingTab_ = false;
            RepaintTabs();
            return;
        }
        OnTabChange();
    });
    connect(list_, &gxListCtrl::RowSelected, this, &CSaisieLoiSecondEd::OnLawSelected);
    connect(list_, &gxListCtrl::BeginDrag, this, &CSaisieLoiSecondEd::OnBeginDrag);
    connect(list_, &gxListCtrl::DragMouseMove, this, &CSaisieLoiSecondEd::OnDragMouseMove);
    connect(list_, &gxListCtrl::DragButtonUp, this, &CSaisieLoiSecondEd::OnDragButtonUp);
}

// OnInitDialog reads m_WorkingLaws, m_nSelectedLaw, m_nTableKind and m_bFromUnitary, so these must
// be set before the dialog is shown. Finish clears initialized_, and the next show builds
// everything again.
void CSaisieLoiSecondEd::setVisible(bool visible) {
    if (visible && !initialized_) {
        initialized_ = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CSaisieLoiSecondEd::OnInitDialog() {
    // 1. The panes' origin, under the first tab.
    {
        // The tabs are rebuilt with signals blocked and settingTab_ set, so OnTabChange does not
        // run before the panes exist.
        QSignalBlocker block(tab_);
        settingTab_ = true;
        while (tab_->count() > 0) tab_->removeTab(0);
        tab_->addTab(QStringLiteral("Law Parameters"));
        tab_->addTab(QStringLiteral("Mathematical Theory"));
        settingTab_ = false;
    }
    const QRect item = tab_->tabRect(0);
    g_LawPaneOrigin = QPoint(item.left() + tab_->x() + 2, item.top() + item.height() + tab_->y() + 4);
    // 2. Fresh panes, hidden at the origin.
    m_pParametersPane = new CSL2Parameters(this);
    m_pTheoryPane = new CSL2Theory(this);
    // The tab area holds the panes at their origin, in this font too.
    for (QWidget* pane : {static_cast<QWidget*>(m_pParametersPane), static_cast<QWidget*>(m_pTheoryPane)})
        tabArea_->setGeometry(tabArea_->geometry().united(QRect(g_LawPaneOrigin, pane->size())));
    // 3. The tab control's look.
    CEnTabCtrl::SetCustomLook(true, kTabLook);
    tab_->PreSubclassWindow();
    tab_->SetBackColor(kTabBackColor);
    tab_->SetDrawMode(2);
    RepaintTabs();
    // 4. The current law: a named entry, or none. Each entry is the live
    // entry of its place so far.
    for (int i = 0; i < nv::kLawCount; ++i) origin_[i] = m_WorkingLaws[i].Name[0] != '\0' ? i : -1;
    m_nCurrentLaw = m_nSelectedLaw;
    // 5. The list.
    FillLawList();
    // A selected law that is negative or past the listed rows means no current law. Rename, Delete
    // and the combo then stay disabled.
    if (m_nCurrentLaw < 0 || m_nCurrentLaw >= list_->GetItemCount()) m_nCurrentLaw = -1;
    if (m_nCurrentLaw >= 0) {
        list_->SelectRow(m_nCurrentLaw);
        list_->EnsureVisible(m_nCurrentLaw);
    }
    // 6. Combo and caption.
    FillLawTypeCombo();
    setWindowTitle(QString::fromLatin1(Table(m_nTableKind).caption));
    // 7. No Help for the delay table.
    const int shift = m_nTableKind == LAW_TABLE_DELAY ? nv::params::DluX(kHelpShiftDu) / 2 : 0;
    ok_->setGeometry(DluRect(78, 407, 50, 14).translated(shift, 0));
    cancel_->setGeometry(DluRect(139, 407, 50, 14).translated(shift, 0));
    help_->setVisible(m_nTableKind != LAW_TABLE_DELAY);
    // 8. The current law's kind.
    if (LawEntry* e = CurrentEntry())
        SelectComboKind(e->Generator.Type);
    else
        SelectComboKind(UINT32_MAX);
    // 9. Show it.
    RefreshCurrentLaw();
    UpdateButtons();
    m_bDragging = 0;
    m_nDragSource = -1;
    m_nDropTarget = -1;
    list_->m_pEditor = this;
    list_->setFocus();
    {
        // Tab 0 is selected under settingTab_ and OnTabChange is called directly, so the
        // parameters pane appears even when the index was already 0 and currentChanged never
        // fires.
        settingTab_ = true;
        tab_->setCurrentIndex(0);
        settingTab_ = false;
    }
    OnTabChange();
}

// List row i shows working entry i. New laws are added at the end, and Delete and MoveLaw shift
// entries, so the named entries stay packed from place 0 and GetItemCount() is the first free
// place.
void CSaisieLoiSecondEd::FillLawList() {
    list_->clear();
    for (int i = 0; i < nv::kLawCount; ++i) {
        if (m_WorkingLaws[i].Name[0] == '\0') continue;
        const int row = list_->GetItemCount();
        list_->InsertRow(row, WorkingName(i), TypeText(m_WorkingLaws[i]), BuildRangeText(m_WorkingLaws[i]));
    }
}

void CSaisieLoiSecondEd::FillLawTypeCombo() {
    QSignalBlocker block(combo_);
    combo_->clear();
    for (int k = 0; k < Table(m_nTableKind).kinds; ++k)
        combo_->addItem(QString::fromLatin1(nv::LawKindName(k)));
}

void CSaisieLoiSecondEd::SelectComboKind(uint32_t kind) {
    settingCombo_ = true;
    // For example, on the start-time table (two kinds) kind 1 selects index 1, while kind 3 or
    // UINT32_MAX clears the selection to -1.
    combo_->setCurrentIndex(TableOffers(kind) ? int(kind) : -1);
    settingCombo_ = false;
}

bool CSaisieLoiSecondEd::TableOffers(uint32_t kind) const {
    // The unsigned compare also refuses a negative index cast to uint32_t, since it becomes a very
    // large value.
    return kind < uint32_t(Table(m_nTableKind).kinds);
}

int CSaisieLoiSecondEd::LawKindSelection() const {
    return combo_->currentIndex();
}

QString CSaisieLoiSecondEd::LawKindText(int index) const {
    return combo_->itemText(index);
}

LawEntry* CSaisieLoiSecondEd::CurrentEntry() {
    if (m_nCurrentLaw < 0 || m_nCurrentLaw >= nv::kLawCount) return nullptr;
    return &m_WorkingLaws[m_nCurrentLaw];
}

// Every table kind other than start time or delay uses the volume table, as Table() does.
LawEntry* CSaisieLoiSecondEd::LiveTable() const {
    switch (m_nTableKind) {
        case LAW_TABLE_START_TIME:
            return g_Context.StartTimeLaws;
        case LAW_TABLE_DELAY:
            return g_Context.DelayLaws;
        default:
            return g_Context.VolumeLaws;
    }
}

QString CSaisieLoiSecondEd::WorkingName(int row) const {
    if (row < 0 || row >= nv::kLawCount) return {};
    return nv::FromCp1252Field(m_WorkingLaws[row].Name, sizeof m_WorkingLaws[row].Name);
}

void CSaisieLoiSecondEd::RenameWorkingEntry(int row, const QString& name) {
    if (row < 0 || row >= nv::kLawCount) return;
    // The field is zeroed before the copy, so a shorter name leaves no bytes of the old one
    // behind; IsModified would count those as a change.
    std::memset(m_WorkingLaws[row].Name, 0, sizeof m_WorkingLaws[row].Name);
    nv::CopyToField(m_WorkingLaws[row].Name, nv::ToCp1252(name));
}

QString CSaisieLoiSecondEd::TypeText(const LawEntry& entry) const {
    const char* name = nv::LawKindName(entry.Generator.Type);
    return name ? QString::fromLatin1(name) : QString();
}

QString CSaisieLoiSecondEd::BuildRangeText(const LawEntry& entry) const {
    // A law read from a file with values the parameters refuse has no range.
    if (!nv::UnusableLawReason(entry.Generator, m_nTableKind).empty())
        return QStringLiteral("cannot be used");
    return QString::fromStdString(nv::LawSpanText(entry.Generator, m_nTableKind, nv::CurrentUsedUnit()));
}

void CSaisieLoiSecondEd::WriteRow(int row) {
    // Rows that the list does not hold are skipped, so a free working entry writes nothing.
    if (row < 0 || row >= nv::kLawCount || row >= list_->GetItemCount()) return;
    const LawEntry& e = m_WorkingLaws[row];
    list_->SetItemText(row, 0, WorkingName(row));
    list_->SetItemText(row, 1, TypeText(e));
    list_->SetItemText(row, 2, BuildRangeText(e));
}

void CSaisieLoiSecondEd::RebuildDescription() {
    LawEntry* e = CurrentEntry();
    // With no current law, no kind chosen, or a kind that the table does not offer, the
    // description stays as it is.
    if (e == nullptr || LawKindSelection() < 0 || !TableOffers(e->Generator.Type)) return;
    // A new text replaces the whole field, so that a shorter text leaves no
    // bytes of an older one behind (they would count as a change); the same
    // text leaves the field as it is.
    LawEntry built = *e;
    std::memset(built.Description, 0, sizeof built.Description);
    nv::BuildLawDescription(built, m_nTableKind, nv::CurrentUsedUnit());
    if (nv::FieldText(built.Description) != nv::FieldText(e->Description))
        std::memcpy(e->Description, built.Description, sizeof e->Description);
}

void CSaisieLoiSecondEd::OnLawSelected(int row) {
    // Choosing the row that is already current does nothing, so the pane is not refreshed again.
    if (row < 0 || row == m_nCurrentLaw || row >= nv::kLawCount) return;
    list_->EnsureVisible(row);
    // The combo is set to the new law's kind under settingCombo_, before m_nCurrentLaw changes, so
    // OnLawKindChange does not fire for the old law.
    SelectComboKind(m_WorkingLaws[row].Generator.Type);
    if (m_pParametersPane) m_pParametersPane->m_bUseDefaults = 0;
    m_nCurrentLaw = row;
    RefreshCurrentLaw();
    UpdateButtons();
}

// The order matters: the current tab's pane is refreshed first, then the combo's kind is written
// into the entry, and last the description is rebuilt from that entry.
void CSaisieLoiSecondEd::RefreshCurrentLaw() {
    OnTabChange();
    if (LawKindSelection() >= 0) ApplyLawKind(LawKindSelection());
    RebuildDescription();
}

void CSaisieLoiSecondEd::ApplyLawKind(int index) {
    LawEntry* e = CurrentEntry();
    if (e == nullptr) return;
    if (index >= 0 && TableOffers(uint32_t(index))) e->Generator.Type = uint32_t(index);
    // Row 0 is never renamed, deleted or moved, and its type and range texts keep what FillLawList
    // wrote.
    if (m_nCurrentLaw != 0) {
        list_->SetItemText(m_nCurrentLaw, 1, TypeText(*e));
        list_->SetItemText(m_nCurrentLaw, 2, BuildRangeText(*e));
    }
}

void CSaisieLoiSecondEd::OnLawKindChange() {
    if (CurrentEntry() == nullptr || m_pParametersPane == nullptr) return;
    // While the flag is set, the pane refresh done by OnTabChange (and by the explicit Refresh on
    // the theory tab) works on the new kind. It is cleared again before the description is
    // rebuilt.
    m_pParametersPane->m_bUseDefaults = 1;
    OnTabChange();
    // On the theory tab the kind's defaults are stored too, so that the
    // entry never holds parameters the new kind refuses.
    if (m_nCurrentTab != 0) m_pParametersPane->Refresh();
    if (LawKindSelection() >= 0) ApplyLawKind(LawKindSelection());
    m_pParametersPane->m_bUseDefaults = 0;
    RebuildDescription();
    UpdateButtons();
}

void CSaisieLoiSecondEd::RefreshLawRow(int row) {
    if (row >= 0 && row < nv::kLawCount && m_WorkingLaws[row].Name[0] != '\0') WriteRow(row);
    RepaintTabs();
    RebuildDescription();
    // The Save button follows the description too.
    UpdateButtons();
}

bool CSaisieLoiSecondEd::ListIsFull() {
    // The list is full at kLawCount rows; the user is told, and the caller stops.
    if (list_->GetItemCount() < nv::kLawCount) return false;
    nv::ShowMessage(QString::fromLatin1(kListFull), nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
    return true;
}

void CSaisieLoiSecondEd::OnNewLaw() {
    if (m_bParametersInvalid || ListIsFull()) return;
    const QString name = nv::lawnames::NewLawName(list_->Names());
    const int row = list_->GetItemCount();
    list_->InsertRow(row, name, QStringLiteral("Type"), QStringLiteral("Range"));
    list_->EnsureVisible(row);
    list_->SelectRow(row);
    // The new entry is zeroed and given origin -1, so Save gives it no live place. It is named
    // before OnLawKindChange writes the combo's kind and parameters into it.
    std::memset(&m_WorkingLaws[row], 0, sizeof m_WorkingLaws[row]);
    origin_[row] = -1;
    RenameWorkingEntry(row, name);
    list_->SetItemText(row, 0, WorkingName(row));
    list_->setFocus();
    OnLawKindChange();
    UpdateButtons();
    combo_->setFocus();
}

void CSaisieLoiSecondEd::OnCopyLaw() {
    const int source = list_->GetSelectedRow();
    if (m_bParametersInvalid || source < 0 || ListIsFull()) return;
    // The kind is read before the list selections, which can move the combo, and is put back under
    // settingCombo_ below.
    const int kind = LawKindSelection();
    list_->setFocus();
    list_->EnsureVisible(source);
    list_->SelectRow(source);
    const QString name = nv::lawnames::CopyName(list_->Names(), list_->ItemText(source, 0));
    const int row = list_->GetItemCount();
    list_->InsertRow(row, name, list_->ItemText(source, 1), list_->ItemText(source, 2));
    list_->EnsureVisible(row);
    list_->SelectRow(row);
    m_WorkingLaws[row] = m_WorkingLaws[source];
    // The copy gets origin -1 because it is new. The source keeps its own origin, so its live
    // entry still maps to the source's place.
    origin_[row] = -1;
    RenameWorkingEntry(row, name);
    list_->SetItemText(row, 0, WorkingName(row));
    list_->setFocus();
    settingCombo_ = true;
    combo_->setCurrentIndex(kind);
    settingCombo_ = false;
    RefreshCurrentLaw();
    if (m_pParametersPane) m_pParametersPane->Refresh();
    UpdateButtons();
}

void CSaisieLoiSecondEd::OnRenameLaw() {
    const int row = list_->GetSelectedRow();
    // No selection and row 0 are refused. The selected mark is cleared before the list's in-place
    // label editor opens.
    if (m_bParametersInvalid || row <= 0) return;
    list_->setFocus();
    list_->EnsureVisible(row);
    list_->ClearSelectedMark(row);
    list_->EditLabel(row);
}

void CSaisieLoiSecondEd::OnDeleteLaw() {
    const int d = list_->GetSelectedRow();
    if (m_bParametersInvalid || d <= 0) return;
    const QString text = QString::fromLatin1(kConfirmDelete).arg(list_->ItemText(d, 0));
    if (nv::ShowMessage(text, nv::MessageIcon::Question, nv::MessageButtons::YesNo, this) !=
        nv::MessageAnswer::Yes)
        return;
    const int n = list_->GetItemCount();
    list_->DeleteRow(d);
    // d is at least 1, so the selection moves to the row above, which always exists.
    list_->EnsureVisible(d - 1);
    list_->SelectRow(d - 1);
    // Deleting a middle row shifts the later entries and origins down one place. For example, with
    // n = 5 and d = 2, entries 3 and 4 move to 2 and 3, and entry 4 is cleared, typed with the
    // table kind and given origin -1.
    if (d < n - 1 && n <= nv::kLawCount) {
        std::memmove(&m_WorkingLaws[d], &m_WorkingLaws[d + 1], sizeof(LawEntry) * std::size_t(n - 1 - d));
        std::memmove(&origin_[d], &origin_[d + 1], sizeof(int32_t) * std::size_t(n - 1 - d));
        std::memset(&m_WorkingLaws[n - 1], 0, sizeof(LawEntry));
        m_WorkingLaws[n - 1].Generator.Type = uint32_t(m_nTableKind);
        origin_[n - 1] = -1;
    } else if (d < nv::kLawCount) {
        std::memset(&m_WorkingLaws[d], 0, sizeof(LawEntry));
        origin_[d] = -1;
    }
    list_->setFocus();
    RefreshCurrentLaw();
    UpdateButtons();
}

bool CSaisieLoiSecondEd::IsModified() const {
    // Every byte of the whole table is compared, free entries included. Any leftover byte makes
    // the table count as changed.
    return std::memcmp(m_WorkingLaws, LiveTable(), sizeof m_WorkingLaws) != 0;
}

void CSaisieLoiSecondEd::OnSave() {
    // The renumbering runs before the write because it reads which entries of the old live table
    // were named.
    RenumberOnSave();
    nv::WriteLiveLawTable(LiveTable(), m_WorkingLaws);
    UpdateButtons();
}

void CSaisieLoiSecondEd::RenumberOnSave() {
    // Where each law of the live table goes: its working place, or none
    // when it was deleted. An index on a free entry stays where it is.
    const LawEntry* live = LiveTable();
    int newIndex[nv::kLawCount];
    // Named live entries start at -1 (deleted) and free ones keep their own index. For example,
    // with live laws 0, 1 and 2 and law 1 deleted, the working origins are [0, 2, -1, ...]. That
    // gives newIndex [0, -1, 1, 3, ...], so law 2 moves to place 1.
    for (int i = 0; i < nv::kLawCount; ++i) newIndex[i] = live[i].Name[0] != '\0' ? -1 : i;
    for (int j = 0; j < nv::kLawCount; ++j)
        if (origin_[j] >= 0 && origin_[j] < nv::kLawCount) newIndex[origin_[j]] = j;
    // The map rewrites the law indexes held in g_Context for this table kind.
    nv::RenumberLawIndexes(g_Context, m_nTableKind, newIndex);
    // savedMap_ composes the maps of every Save, so an index of the opened table follows all the
    // moves. A deleted law becomes -1, and -1 stays -1 at later saves.
    for (int32_t& at : savedMap_)
        if (at >= 0 && at < nv::kLawCount) at = newIndex[at];
    if (m_nSelectedLaw >= 0 && m_nSelectedLaw < nv::kLawCount) m_nSelectedLaw = newIndex[m_nSelectedLaw];
    // After the write, the live table equals the working one, so each named entry is now its own
    // origin.
    for (int j = 0; j < nv::kLawCount; ++j) origin_[j] = m_WorkingLaws[j].Name[0] != '\0' ? j : -1;
}

int32_t CSaisieLoiSecondEd::SavedIndex(int32_t openedIndex) const {
    // An index outside the table, such as -1, is returned as it is.
    return openedIndex >= 0 && openedIndex < nv::kLawCount ? savedMap_[openedIndex] : openedIndex;
}

void CSaisieLoiSecondEd::UpdateButtons() {
    // A lock of invalid parameters holds until the pane releases it.
    const bool locked = m_bParametersInvalid != 0;
    // Row 0 and "no law" (-1) are not editable: Rename, Delete and the combo stay disabled for
    // them.
    const bool editable = m_nCurrentLaw > 0;
    new_->setEnabled(!locked);
    rename_->setEnabled(!locked && editable);
    delete_->setEnabled(!locked && editable);
    combo_->setEnabled(editable);
    // Save is enabled, in its highlighted colours, only while nothing is locked and the working
    // table differs from the live one.
    if (!locked && IsModified()) {
        save_->SetFaceColor(kSaveFace);
        save_->SetTextColor(kSaveText);
        save_->EnableWindow(true);
        save_->update();
    } else {
        save_->EnableWindow(false);
    }
}

void CSaisieLoiSecondEd::SetParametersInvalid(bool invalid) {
    const bool on = !invalid;
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(listGroup_),
                       static_cast<QWidget*>(copy_), static_cast<QWidget*>(ok_)})
        w->setEnabled(on);
    // The first two tab-enable flags follow the lock; the tab control reads them when it paints,
    // and RepaintTabs below triggers that.
    for (std::size_t t = 0; t < 2 && t < tab_->m_TabEnabled.size(); ++t) tab_->m_TabEnabled[t] = on ? 1 : 0;
    m_bParametersInvalid = invalid ? 1 : 0;
    // Locking disables every list command. Unlocking lets UpdateButtons work out again which
    // commands apply.
    if (invalid) {
        save_->EnableWindow(false);
        for (QPushButton* b : {rename_, new_, delete_}) b->setEnabled(false);
    } else {
        UpdateButtons();
    }
    RepaintTabs();
}

void CSaisieLoiSecondEd::RepaintTabs() {
    tab_->update();
    if (m_pParametersPane && m_pParametersPane->isVisible()) m_pParametersPane->update();
    if (m_pTheoryPane && m_pTheoryPane->isVisible()) m_pTheoryPane->update();
}

void CSaisieLoiSecondEd::OnTabChange() {
    // Before OnInitDialog builds the panes, a tab change does nothing.
    if (m_pParametersPane == nullptr || m_pTheoryPane == nullptr) return;
    // While the parameters are invalid, the previous tab is selected again and the parameters pane
    // is refreshed, so the typed values stay on screen.
    if (m_bParametersInvalid) {
        settingTab_ = true;
        tab_->setCurrentIndex(m_nCurrentTab);
        settingTab_ = false;
        m_pParametersPane->Refresh();
        RepaintTabs();
        return;
    }
    const int t = tab_->currentIndex();
    if (t != 0 && t != 1) return;
    // Both panes are hidden, the chosen one is refreshed and repainted, and only then shown.
    // m_nCurrentTab is recorded last, and a refused change returns to it.
    m_pParametersPane->hide();
    m_pTheoryPane->hide();
    if (t == 0)
        m_pParametersPane->Refresh();
    else
        m_pTheoryPane->ShowFormula();
    RepaintTabs();
    if (t == 0)
        m_pParametersPane->show();
    else
        m_pTheoryPane->show();
    m_nCurrentTab = t;
}

void CSaisieLoiSecondEd::OnBeginDrag(int row) {
    // Row 0, a locked dialog and a drag already under way all refuse a new drag. Any older picture
    // is deleted before the new one is made.
    if (m_bParametersInvalid || row <= 0 || m_bDragging) return;
    m_nDragSource = row;
    delete m_pDragImage;
    // The picture is a frameless tool-tip window that passes input through, so it floats at the
    // cursor without taking the mouse.
    m_pDragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    m_pDragImage->setObjectName(QStringLiteral("IDB_LAW_DRAG"));
    m_pDragImage->setAttribute(Qt::WA_TranslucentBackground);
    m_pDragImage->setPixmap(DragPicture());
    m_pDragImage->adjustSize();
    m_pDragImage->move(QCursor::pos() + kDragImageOffset);
    m_pDragImage->show();
    m_bDragging = 1;
    m_nDropTarget = -1;
}

void CSaisieLoiSecondEd::OnDragMouseMove(const QPoint& globalPos) {
    if (!m_bDragging) return;
    if (m_pDragImage) m_pDragImage->move(globalPos + kDragImageOffset);
    QWidget* vp = list_->viewport();
    // Over the list, only rows from 1 on are drop targets, and they show the highlight and the
    // picture. Over row 0 or empty space the picture stays hidden. Outside the list, the forbidden
    // cursor shows.
    if (list_->rect().contains(list_->mapFromGlobal(globalPos))) {
        vp->setCursor(Qt::ArrowCursor);
        const int row = list_->RowAt(vp->mapFromGlobal(globalPos));
        m_nDropTarget = row;
        if (m_pDragImage) m_pDragImage->hide();
        if (row > 0) {
            list_->SetDropHighlight(row);
            if (m_pDragImage) m_pDragImage->show();
        } else {
            list_->SetDropHighlight(-1);
        }
    } else {
        vp->setCursor(Qt::ForbiddenCursor);
        list_->SetDropHighlight(-1);
        if (m_pDragImage) m_pDragImage->show();
    }
}

void CSaisieLoiSecondEd::OnDragButtonUp(const QPoint& globalPos) {
    if (!m_bDragging) return;
    // The drag is ended first, so the picture, the cursor and the highlight go away even when the
    // drop is refused. The target is then read at the release point.
    EndDrag();
    const bool overList = list_->rect().contains(list_->mapFromGlobal(globalPos));
    if (overList) m_nDropTarget = list_->RowAt(list_->viewport()->mapFromGlobal(globalPos));
    if (overList && m_nDropTarget > 0) MoveLaw();
}

void CSaisieLoiSecondEd::EndDrag() {
    m_bDragging = 0;
    if (list_) {
        list_->viewport()->unsetCursor();
        list_->SetDropHighlight(-1);
    }
    delete m_pDragImage;
    m_pDragImage = nullptr;
}

void CSaisieLoiSecondEd::MoveLaw() {
    const int s = m_nDragSource;
    int t = m_nDropTarget;
    const int count = list_->GetItemCount();
    // Row 0, either end missing, or a row past the list cancels the move.
    if (s <= 0 || s >= count || t <= 0 || t >= count) return;
    const QString name = list_->ItemText(s, 0), type = list_->ItemText(s, 1), range = list_->ItemText(s, 2);
    list_->DeleteRow(s);
    // The row is inserted above the target row. For example, dragging row 2 onto row 5 deletes row
    // 2, so row 5 becomes row 4, and the moved law lands at 4, just above the old row 5.
    if (s < t) t -= 1;
    list_->InsertRow(t, name, type, range);
    const LawEntry moved = m_WorkingLaws[s];
    const int32_t movedOrigin = origin_[s];
    // The entries after s shift down one place, then those from t on shift up one. The last entry,
    // duplicated by the first shift, is dropped by the second. Origins move with their entries.
    std::memmove(&m_WorkingLaws[s], &m_WorkingLaws[s + 1],
                 sizeof(LawEntry) * std::size_t(nv::kLawCount - 1 - s));
    std::memmove(&origin_[s], &origin_[s + 1], sizeof(int32_t) * std::size_t(nv::kLawCount - 1 - s));
    std::memmove(&m_WorkingLaws[t + 1], &m_WorkingLaws[t],
                 sizeof(LawEntry) * std::size_t(nv::kLawCount - 1 - t));
    std::memmove(&origin_[t + 1], &origin_[t], sizeof(int32_t) * std::size_t(nv::kLawCount - 1 - t));
    m_WorkingLaws[t] = moved;
    origin_[t] = movedOrigin;
    list_->SelectRow(s);
    list_->SelectRow(t);
    list_->viewport()->update();
    UpdateButtons();
}

void CSaisieLoiSecondEd::OnOkButton() {
    // When nothing changed, m_nSelectedLaw keeps the value it was opened with.
    if (IsModified()) {
        const auto answer = nv::ShowMessage(QString::fromLatin1(kSaveChanges), nv::MessageIcon::Question,
                                            nv::MessageButtons::YesNo, this);
        if (answer == nv::MessageAnswer::Yes) {
            OnSave();
            // After a Save, the selected list row becomes the chosen law; refusing the save
            // chooses none (-1).
            m_nSelectedLaw = list_->GetSelectedRow();
        } else {
            m_nSelectedLaw = -1;
        }
    }
    Finish(IDOK);
}

void CSaisieLoiSecondEd::OnCancel() {
    // Cancel asks only when there are unsaved changes, and any answer but Yes keeps the dialog
    // open.
    if (IsModified() && nv::ShowMessage(QString::fromLatin1(kCloseUnsaved), nv::MessageIcon::Question,
                                        nv::MessageButtons::YesNo, this) != nv::MessageAnswer::Yes)
        return;
    Finish(IDCANCEL);
}

void CSaisieLoiSecondEd::OnHelp() {
    // The start-time table has its own topic, and the volume table picks the unitary or the
    // automatic topic by m_bFromUnitary. The delay table's Help button is hidden.
    const char* topic = m_nTableKind == LAW_TABLE_START_TIME ? "HELP-EDIT-LAWS-AUTOMATIC-STARTING"
                        : m_bFromUnitary                     ? "HELP-EDIT-LAWS-UNITARY-VOLUME"
                                                             : "HELP-EDIT-LAWS-AUTOMATIC-VOLUME";
    nv::controls::ShowHelpPage(topic);
}

void CSaisieLoiSecondEd::DestroyPanes() {
    for (QWidget* pane : {static_cast<QWidget*>(m_pParametersPane), static_cast<QWidget*>(m_pTheoryPane)}) {
        if (pane == nullptr) continue;
        pane->hide();
        // Each pane is detached and deleted from the event loop, and initialized_ is cleared, so
        // the next show builds fresh panes.
        pane->setParent(nullptr);
        pane->deleteLater();
    }
    m_pParametersPane = nullptr;
    m_pTheoryPane = nullptr;
    initialized_ = false;
}

void CSaisieLoiSecondEd::Finish(int result) {
    // The drag picture is deleted, the panes are destroyed and the lock is released before the
    // dialog ends, so a later run starts unlocked.
    EndDrag();
    DestroyPanes();
    m_bParametersInvalid = 0;
    QDialog::done(result);
}

// QDialog's reject route, used by Esc, goes through the same confirmation as the Cancel button.
void CSaisieLoiSecondEd::reject() {
    OnCancel();
}
// QDialog's accept route goes through the same save question as the OK button.
void CSaisieLoiSecondEd::accept() {
    OnOkButton();
}

void CSaisieLoiSecondEd::closeEvent(QCloseEvent* event) {
    // Closing the window is refused and handled as OK, so unsaved changes are offered for saving
    // and Finish ends the dialog.
    event->ignore();
    OnOkButton();
}
