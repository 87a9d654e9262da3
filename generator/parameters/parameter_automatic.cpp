/*
 * Builds and runs the modal dialog for the automatic mode's start-time law, data-volume law and
 * data size. The constructor creates the controls, copies the three stored values from g_Context
 * into its public members and sets up the size field's filter. It then fills both law lists, so
 * each list and its description label show the stored choice. Changing a list stores its index and
 * redraws that law's description from the shared law table. Edit runs the law editor on a copy of
 * the table and refills the list afterwards. Only OnOK writes back, reading the combos and the
 * size text.
 */
#include "generator/parameters/parameter_automatic.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "generator/format/law_description.h"
#include "generator/parameters/dialog_hooks.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_lists.h"
#include "generator/resources/resource_ids.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/title_width.h"
#include "platform/ui/qtext.h"

namespace {

// Every rectangle and size here goes through this one converter, whose font the constructor also
// gives the dialog, so positions and text share one scale.
const nv::DialogUnits& Du() {
    return nv::DialogUnits::Window();
}

template <class W>
W* Place(W* w, const char* name, int id, QRect r, nv::COLORREF color = 0xFFFFFFFF) {
    w->setObjectName(QString::fromLatin1(name));
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    if (color != 0xFFFFFFFF) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, nv::ToQColor(color));
        w->setPalette(p);
    }
    return w;
}

constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kBrown = nv::Rgb(128, 64, 64);

}  // namespace

CParameterAutomatic::CParameterAutomatic(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_PARAMETER_AUTOMATIC"));
    nv::SetCtrlId(this, IDD_PARAMETER_AUTOMATIC);
    setWindowTitle(QStringLiteral("Netvolley V2 Zentrel - Traffic Generator Parameters for the Automatic Mode"));
    setFont(Du().font());
    setFixedSize(Du().Size(339, 172));
    nv::KeepTitleVisible(*this, nv::ControlsOnGrowth::Kept);
    setModal(true);
    CreateControls();
    // Copied before FillLawLists, which selects these indexes in the two lists and shows their
    // descriptions.
    m_nStartLawIndex = g_Context.AutoStartLawIndex;
    m_nVolumeLawIndex = g_Context.AutoVolumeLawIndex;
    m_nDataSize = g_Context.AutoDataSize;
    // Set after CreateControls, since that is what creates size_. The field becomes an integer
    // field of 1 to 65535 with at most five characters, and it beeps and shows red when out of
    // range.
    size_->m_bFilterOn = 1;
    size_->m_bKeyFilter = 1;
    size_->m_bIntegerField = 1;
    size_->m_fMin = 1;
    size_->m_fMax = 65535;
    size_->m_bBeepAndRed = 1;
    size_->setMaxLength(5);
    FillLawLists();
}

CParameterAutomatic::~CParameterAutomatic() = default;

void CParameterAutomatic::CreateControls() {
    auto* notice = Place(new QLabel(QStringLiteral("These parameters apply to all enabled connections"), this),
                         "IDC_AUTO_NOTICE", IDC_AUTO_NOTICE, Du().Rect(7, 6, 325, 12));
    notice->setAlignment(Qt::AlignCenter);
    notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(new QGroupBox(QStringLiteral("Mathematical Laws Parameters"), this), "IDC_AUTO_LAWS_GROUP",
          IDC_AUTO_LAWS_GROUP, Du().Rect(7, 22, 325, 104), kBrown);
    Place(new QGroupBox(QStringLiteral("Starting time of the Connections"), this), "IDC_AUTO_START_GROUP",
          IDC_AUTO_START_GROUP, Du().Rect(13, 32, 155, 90), kNavy);
    Place(new QGroupBox(QStringLiteral("Data Volume to send per Connection"), this), "IDC_AUTO_VOLUME_GROUP",
          IDC_AUTO_VOLUME_GROUP, Du().Rect(172, 32, 155, 90), kNavy);
    // A drop-down list is one line high; the template's 60 units are the
    // height of its open list.
    startLaws_ = Place(new QComboBox(this), "IDC_AUTO_START_LAW", IDC_AUTO_START_LAW, Du().Rect(19, 43, 94, 12));
    volumeLaws_ = Place(new QComboBox(this), "IDC_AUTO_VOLUME_LAW", IDC_AUTO_VOLUME_LAW, Du().Rect(178, 43, 94, 12));
    // No label stands before the two lists; their groups' titles say what
    // they choose.
    startLaws_->setAccessibleName(QStringLiteral("Starting time law"));
    volumeLaws_->setAccessibleName(QStringLiteral("Data volume law"));
    auto* editStart = Place(new QPushButton(QStringLiteral("Edit ..."), this), "IDC_AUTO_EDIT_START_LAWS",
                            IDC_AUTO_EDIT_START_LAWS, Du().Rect(117, 42, 46, 13));
    auto* editVolume = Place(new QPushButton(QStringLiteral("Edit ..."), this), "IDC_AUTO_EDIT_VOLUME_LAWS",
                             IDC_AUTO_EDIT_VOLUME_LAWS, Du().Rect(276, 42, 46, 13));
    startText_ = Place(new QLabel(this), "IDC_AUTO_START_LAW_TEXT", IDC_AUTO_START_LAW_TEXT,
                       Du().Rect(19, 60, 144, 58), kNavy);
    volumeText_ = Place(new QLabel(this), "IDC_AUTO_VOLUME_LAW_TEXT", IDC_AUTO_VOLUME_LAW_TEXT,
                        Du().Rect(178, 60, 144, 58), kNavy);
    for (QLabel* l : {startText_, volumeText_}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    auto* sizeLabel = Place(new QLabel(QStringLiteral("Max size with TCP: 65535 bytes Max size with UDP: 65507 bytes"),
                                       this),
                            "IDC_AUTO_SIZE_LABEL", IDC_AUTO_SIZE_LABEL, Du().Rect(7, 129, 250, 20), kNavy);
    // The two limits on two lines (the text wraps after "bytes"), the field
    // beside them.
    const QFontMetrics fm(sizeLabel->font());
    // Example: if the wider of the two lines measures 180 pixels, the label becomes 182 wide. Both
    // lines together do not fit in that width, so word wrap breaks after the first "bytes", and
    // the 2 spare pixels keep either line from wrapping on its own.
    const int lineWidth = std::max(fm.horizontalAdvance(QStringLiteral("Max size with TCP: 65535 bytes")),
                                   fm.horizontalAdvance(QStringLiteral("Max size with UDP: 65507 bytes"))) + 2;
    sizeLabel->setWordWrap(true);
    sizeLabel->resize(lineWidth, sizeLabel->height());
    size_ = Place(new CMyEdit(this), "IDC_AUTO_DATA_SIZE", IDC_AUTO_DATA_SIZE, Du().Rect(262, 132, 40, 12));
    // The field keeps its row but follows the label's real right edge plus 6 dialog units, because
    // that edge now depends on the font's measured width.
    size_->move(sizeLabel->geometry().right() + Du().X(6), size_->y());
    ok_ = Place(new QPushButton(QStringLiteral("OK"), this), "IDOK", IDOK, Du().Rect(172, 152, 50, 14));
    ok_->setDefault(true);
    auto* cancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), "IDCANCEL", IDCANCEL, Du().Rect(226, 152, 50, 14));
    auto* help =
        Place(new QPushButton(QStringLiteral("Help"), this), "IDC_AUTO_HELP", IDC_AUTO_HELP, Du().Rect(280, 152, 50, 14));
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(editStart, &QPushButton::clicked, this, [this] { OnEditStartLaws(); });
    connect(editVolume, &QPushButton::clicked, this, [this] { OnEditVolumeLaws(); });
    // Each pick stores the new index and redraws the description under that list.
    connect(startLaws_, &QComboBox::currentIndexChanged, this, [this] { OnStartLawChange(); });
    connect(volumeLaws_, &QComboBox::currentIndexChanged, this, [this] { OnVolumeLawChange(); });
}

void CParameterAutomatic::FillLawLists() {
    nv::params::FillLawCombo(startLaws_, g_Context.StartTimeLaws, LAW_TABLE_START_TIME);
    // Each description is drawn right after its selection, so ShowDescription reads the index just
    // selected.
    nv::params::SelectLaw(startLaws_, m_nStartLawIndex);
    ShowDescription(true);
    nv::params::FillLawCombo(volumeLaws_, g_Context.VolumeLaws, LAW_TABLE_VOLUME);
    nv::params::SelectLaw(volumeLaws_, m_nVolumeLawIndex);
    ShowDescription(false);
    size_->ShowValue(m_nDataSize);
    size_->CheckRange();  // a stored size no packet can have shows red, OK grey
}

void CParameterAutomatic::ShowDescription(bool start) {
    QComboBox* combo = start ? startLaws_ : volumeLaws_;
    QLabel* label = start ? startText_ : volumeText_;
    const int i = combo->currentIndex();
    // -1 means an empty list or no selection; the label is cleared instead of indexing the table.
    if (i < 0) {
        label->clear();
        return;
    }
    LawEntry& e = start ? g_Context.StartTimeLaws[i] : g_Context.VolumeLaws[i];
    // The combo's row is used as the index into the shared law table. The entry's description is
    // refreshed in place and then read from its fixed-size Description field as CP1252 text.
    nv::RefreshLawDescription(e, start ? LAW_TABLE_START_TIME : LAW_TABLE_VOLUME);
    label->setText(nv::FromCp1252Field(e.Description, sizeof e.Description));
}

void CParameterAutomatic::OnStartLawChange() {
    m_nStartLawIndex = startLaws_->currentIndex();
    ShowDescription(true);
}

void CParameterAutomatic::OnVolumeLawChange() {
    m_nVolumeLawIndex = volumeLaws_->currentIndex();
    ShowDescription(false);
}

void CParameterAutomatic::OnEditStartLaws() { EditLaws(true); }
void CParameterAutomatic::OnEditVolumeLaws() { EditLaws(false); }

// Runs the law editor for one list on a copy of the shared table. Afterwards the list is rebuilt
// from the shared table, whatever the editor did to it.
void CParameterAutomatic::EditLaws(bool start) {
    QComboBox* combo = start ? startLaws_ : volumeLaws_;
    LawEntry* live = start ? g_Context.StartTimeLaws : g_Context.VolumeLaws;
    const int kind = start ? LAW_TABLE_START_TIME : LAW_TABLE_VOLUME;
    int index = combo->currentIndex();
    int result = IDCANCEL;
    int32_t chosen = -1;
    {
        // The editor is scoped to this block, so it is destroyed before the list is refilled.
        CSaisieLoiSecondEd editor(this);
        editor.m_nSelectedLaw = index;
        editor.m_nTableKind = kind;
        // The editor's whole working array is filled from the live table, sized by the editor's
        // array.
        std::memcpy(editor.m_WorkingLaws, live, sizeof editor.m_WorkingLaws);
        editor.m_bFromUnitary = 0;
        result = nv::params::RunLawEditor(editor);
        chosen = editor.m_nSelectedLaw;
        // A save moved the live choices with their laws: this dialog's too.
        index = editor.SavedIndex(index);
    }
    // A law chosen on OK wins. On Cancel, or when the editor chose none (-1), the remapped
    // previous index stays. Example: index 2, moved to 3 by a save, then Cancel: 3 is selected.
    if (result == IDOK && chosen != -1) index = chosen;
    nv::params::FillLawCombo(combo, live, kind);
    (start ? m_nStartLawIndex : m_nVolumeLawIndex) = nv::params::SelectLaw(combo, index);
    ShowDescription(start);
}

void CParameterAutomatic::OnOK() {
    // Enter reaches here through accept() even while the button is grey, so the enabled state is
    // tested again.
    if (!ok_->isEnabled()) return;
    // The size is parsed from the field's text, not taken from m_nDataSize, which is only seeded
    // at construction.
    g_Context.AutoDataSize = static_cast<int32_t>(CMyEdit::ParseValue(size_->text()));
    g_Context.AutoStartLawIndex = startLaws_->currentIndex();
    g_Context.AutoVolumeLawIndex = volumeLaws_->currentIndex();
    done(IDOK);
}

void CParameterAutomatic::OnCancel() { done(IDCANCEL); }

void CParameterAutomatic::OnHelp() { nv::controls::ShowHelpPage("HELP-AUTOMATICPARAM"); }
