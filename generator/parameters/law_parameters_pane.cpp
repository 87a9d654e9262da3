/*
 * Builds and runs the Law Parameters pane. CreateControls lays out the controls once, and Refresh
 * reloads them from the editor's current entry and the kind its combo shows. Each typed parameter
 * change goes through OnParameterChanged, which validates both texts and stores them into the
 * entry only when they are valid. It then redraws the calculated range, the law's row in the list
 * and the information area. settingTexts_ is set around every write the pane makes into its own
 * edits, so those writes do not loop back into the change handlers.
 */
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "generator/controls/colored_controls.h"
#include "generator/controls/control_id.h"
#include "generator/controls/xhtml_static.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/parameters/dialog_units.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_pane_texts.h"
#include "generator/parameters/law_panes.h"
#include "generator/resources/resource_ids.h"

// Only UpdateInformation writes this, at each shrink, and it is not reset when no shrink applies,
// so it holds the last shrink made.
int g_InfoShrink = 0;

namespace {

using nv::params::DluRect;
namespace lp = nv::lawpane;

// The length limit of the parameter edits and of the whole-number information edits; percentage
// edits use kPercentLimit.
constexpr int kParameterLimit = 15;
constexpr int kPercentLimit = 5;

template <class W>
W* Place(W* w, const char* name, int id, QRect r) {
    w->setObjectName(QString::fromLatin1(name));
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    return w;
}

QLabel* Static(QWidget* parent, const char* text, const char* name, int id, QRect r) {
    auto* l = Place(new QLabel(QString::fromLatin1(text), parent), name, id, r);
    // Plain text, so a label's text is never read as markup; the Html controls below do take
    // markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

CXHTMLStatic* Html(QWidget* parent, const char* text, const char* name, int id, QRect r) {
    auto* h = Place(new CXHTMLStatic(parent), name, id, r);
    h->SetWindowText(QString::fromLatin1(text));
    return h;
}

CInput* Input(QWidget* parent, const char* name, int id, QRect r) { return Place(new CInput(parent), name, id, r); }

void SetMode(CInput* edit, bool decimal, int limit) {
    edit->m_bReal = decimal ? 1 : 0;
    edit->setMaxLength(limit);
}

std::string Std(const QString& s) { return s.toStdString(); }

// The edits' labels, conditions and defaults of a kind; which parameters
// are decimal and whether there is a second come from the law rules.
struct KindSetup {
    const char* label1;
    const char* label2;
    const char* cond1;
    const char* cond2;
    const char* default1;
    const char* default2;
};

const KindSetup& SetupOf(int kind) {
    // The table is indexed directly by kind, so its rows follow the kind numbers 0 to 3;
    // SetupForKind checks that range before calling.
    static const KindSetup kSetups[4] = {
        {"Alpha:", "Beta:", "", "must be > Alpha", "1", "10"},
        {"Lambda:", "------", "must be > 0", "", "0.1", ""},
        {"a:", "Beta:", "must be > 0", "must be > 0", "10", "3.0"},
        {"Average:", "Standard Deviation:", "must be > 0", "must be > 0 and <= Average/3", "10", "1"},
    };
    return kSetups[kind];
}

}  // namespace

CSL2Parameters::CSL2Parameters(CSaisieLoiSecondEd* editor) : QWidget(editor), m_pEditor(editor) {
    setObjectName(QStringLiteral("IDD_LAW_PARAMETERS"));
    nv::SetCtrlId(this, IDD_LAW_PARAMETERS);
    // The pane stays hidden until the editor shows it. The controls must exist before OnInitDialog
    // writes into them.
    hide();
    CreateControls();
    // The message line starts hidden so that the calculated range shows.
    message_->hide();
    OnInitDialog();
}

void CSL2Parameters::CreateControls() {
    resize(DluRect(0, 0, 310, 227).size());
    frame_ = Place(new QGroupBox(QStringLiteral("Law Parameters"), this), "IDC_LAWP_GROUP", IDC_LAWP_GROUP,
                   DluRect(2, 0, 306, 225));
    label1_ = Static(this, "", "IDC_LAWP_LABEL1", IDC_LAWP_LABEL1, DluRect(6, 11, 73, 8));
    param1_ = Input(this, "IDC_LAWP_PARAM1", IDC_LAWP_PARAM1, DluRect(80, 9, 70, 12));
    cond1_ = Static(this, "", "IDC_LAWP_COND1", IDC_LAWP_COND1, DluRect(151, 12, 151, 8));
    label2_ = Static(this, "", "IDC_LAWP_LABEL2", IDC_LAWP_LABEL2, DluRect(6, 26, 73, 8));
    param2_ = Input(this, "IDC_LAWP_PARAM2", IDC_LAWP_PARAM2, DluRect(80, 24, 70, 12));
    cond2_ = Static(this, "", "IDC_LAWP_COND2", IDC_LAWP_COND2, DluRect(151, 26, 150, 8));
    rangeLabel_ = Static(this, "Calculated Range:", "IDC_LAWP_RANGE_LABEL", IDC_LAWP_RANGE_LABEL, DluRect(5, 43, 71, 8));
    range_ = Html(this, "", "IDC_LAWP_RANGE", IDC_LAWP_RANGE, DluRect(79, 43, 220, 8));
    message_ = Html(this, "", "IDC_LAWP_MESSAGE", IDC_LAWP_MESSAGE, DluRect(5, 43, 299, 19));
    // The message line covers the calculated range while it is shown.
    message_->setAutoFillBackground(true);
    infoFrame_ = Place(new QGroupBox(QStringLiteral("Information on mathematical law values generated"), this),
                       "IDC_LAWP_INFO_GROUP", IDC_LAWP_INFO_GROUP, DluRect(6, 68, 298, 136));
    info_ = Html(this, "", "IDC_LAWP_INFO", IDC_LAWP_INFO, DluRect(8, 77, 289, 42));
    // The full height, which UpdateInformation restores before each shrink.
    infoHeight_ = info_->height();
    l1Percent_ = Input(this, "IDC_LAWP_L1_PERCENT", IDC_LAWP_L1_PERCENT, DluRect(9, 104, 24, 12));
    l1Result_ = Html(this, "% of generated values are roughly sitted after the integer value:", "IDC_LAWP_L1_RESULT",
                     IDC_LAWP_L1_RESULT, DluRect(35, 106, 263, 8));
    l2Label_ = Static(this, "The probability of the integer value ", "IDC_LAWP_L2_LABEL", IDC_LAWP_L2_LABEL,
                      DluRect(8, 121, 112, 8));
    l2Value_ = Input(this, "IDC_LAWP_L2_VALUE", IDC_LAWP_L2_VALUE, DluRect(120, 119, 24, 12));
    l2Result_ = Html(this, "", "IDC_LAWP_L2_RESULT", IDC_LAWP_L2_RESULT, DluRect(145, 121, 152, 9));
    cumulHeading_ = Static(this, "For a cumulative frequency:", "IDC_LAWP_CUMUL_HEADING", IDC_LAWP_CUMUL_HEADING,
                           DluRect(8, 131, 88, 8));
    l3Start_ = Html(this, "from </b>0</b> to", "IDC_LAWP_L3_START", IDC_LAWP_L3_START, DluRect(14, 144, 30, 8));
    l3Bound_ = Input(this, "IDC_LAWP_L3_BOUND", IDC_LAWP_L3_BOUND, DluRect(44, 142, 72, 12));
    l3Middle_ = Html(this, "(integer > 0) equal to ", "IDC_LAWP_L3_MIDDLE", IDC_LAWP_L3_MIDDLE, DluRect(116, 144, 68, 9));
    l3Percent_ = Input(this, "IDC_LAWP_L3_PERCENT", IDC_LAWP_L3_PERCENT, DluRect(185, 142, 22, 12));
    l3End_ = Html(this, "% you should choose a", "IDC_LAWP_L3_END", IDC_LAWP_L3_END, DluRect(208, 144, 81, 8));
    l3Result_ = Html(this, "lambda equal to:", "IDC_LAWP_L3_RESULT", IDC_LAWP_L3_RESULT, DluRect(14, 158, 270, 9));
    l4Start_ = Static(this, "from", "IDC_LAWP_L4_START", IDC_LAWP_L4_START, DluRect(14, 177, 14, 8));
    l4Bound_ = Input(this, "IDC_LAWP_L4_BOUND", IDC_LAWP_L4_BOUND, DluRect(30, 175, 72, 12));
    l4Middle_ = Html(this, "(integer > 0) to infinity equal to", "IDC_LAWP_L4_MIDDLE", IDC_LAWP_L4_MIDDLE,
                     DluRect(102, 177, 97, 9));
    l4Percent_ = Input(this, "IDC_LAWP_L4_PERCENT", IDC_LAWP_L4_PERCENT, DluRect(201, 175, 22, 12));
    l4End_ = Html(this, "% you should choose a", "IDC_LAWP_L4_END", IDC_LAWP_L4_END, DluRect(224, 177, 76, 8));
    l4Result_ = Html(this, "lambda equal to:", "IDC_LAWP_L4_RESULT", IDC_LAWP_L4_RESULT, DluRect(14, 192, 279, 9));
    restore_ = Place(new QPushButton(QStringLiteral("Restore Defaults ..."), this), "IDC_LAWP_RESTORE_DEFAULTS",
                     IDC_LAWP_RESTORE_DEFAULTS, DluRect(122, 207, 65, 14));
    NameInformationFields();
    // After these three calls, frame_ is the bottom-most widget and infoFrame_ sits just above it,
    // so both group boxes lie behind every control drawn inside them.
    frame_->lower();
    infoFrame_->lower();
    frame_->lower();

    connect(restore_, &QPushButton::clicked, this, &CSL2Parameters::OnRestoreDefaults);
    for (CInput* e : {param1_, param2_}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            // Only typed changes count here: writes made by the pane itself set settingTexts_.
            if (!settingTexts_) OnParameterChanged(e);
        });
        // This signal is not gated by settingTexts_, so a change of refusal always revalidates the
        // parameters.
        connect(e, &CInput::separatorRefusalChanged, this, [this, e] { OnParameterChanged(e); });
    }
    for (CInput* e : {l2Value_, l3Bound_, l3Percent_, l4Bound_, l4Percent_, l1Percent_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!settingTexts_) UpdateInformation();
        });
}

void CSL2Parameters::OnInitDialog() {
    m_strParam1.clear();
    m_strParam2.clear();
    m_bInfoShrunk = 0;
    move(g_LawPaneOrigin);
    // Set while the information edits get their starting texts, so that UpdateInformation is not
    // run for each of them.
    settingTexts_ = true;
    for (CInput* e : {l2Value_, l3Bound_, l4Bound_}) {
        // Bound and value edits take whole numbers of up to 15 characters; percentage edits are
        // decimal, with up to 5 characters.
        SetMode(e, false, kParameterLimit);
        e->setText(QStringLiteral("1"));
    }
    for (CInput* e : {l3Percent_, l4Percent_}) {
        SetMode(e, true, kPercentLimit);
        e->setText(QStringLiteral("1"));
    }
    SetMode(l1Percent_, true, kPercentLimit);
    l1Percent_->setText(QStringLiteral("0.005"));
    settingTexts_ = false;
    m_pEditor->UpdateButtons();
}

QString CSL2Parameters::ReadEdit(CInput* edit) const { return edit->text(); }

// The parameters are named by their labels, without the colon; the second
// of a law that has none by what it is (its label shows a dash line).
void CSL2Parameters::NameParameters(const char* label1, const char* label2, bool second) {
    // For example, the label "Standard Deviation:" names its edit "Standard Deviation".
    const auto name = [](const char* label) {
        return QString::fromLatin1(label).remove(QLatin1Char(':')).trimmed();
    };
    param1_->setAccessibleName(name(label1));
    param2_->setAccessibleName(second ? name(label2) : QStringLiteral("Second parameter (none for this law)"));
}

// The information fields stand inside sentences: each is named by what its
// sentence asks of it.
void CSL2Parameters::NameInformationFields() {
    l1Percent_->setAccessibleName(
        QStringLiteral("Percentage of generated values roughly sitted after an integer value"));
    l2Value_->setAccessibleName(QStringLiteral("The probability of the integer value"));
    l3Bound_->setAccessibleName(QStringLiteral("Cumulative frequency from 0 to (integer > 0)"));
    l3Percent_->setAccessibleName(QStringLiteral("Cumulative frequency from 0 to the integer, equal to (%)"));
    l4Bound_->setAccessibleName(QStringLiteral("Cumulative frequency from (integer > 0) to infinity"));
    l4Percent_->setAccessibleName(QStringLiteral("Cumulative frequency from the integer to infinity, equal to (%)"));
}

void CSL2Parameters::SetupForKind(int kind) {
    cond1_->clear();
    cond2_->clear();
    // A shorter limit cuts the text shown: that is no typed change.
    settingTexts_ = true;
    SetMode(param1_, false, kParameterLimit);
    SetMode(param2_, false, kParameterLimit);
    settingTexts_ = false;
    const LawEntry* e = m_pEditor->CurrentEntry();
    // No kind selected, a kind outside the four setups, or no current entry leaves the edits
    // empty.
    if (kind < 0 || kind > 3 || e == nullptr) {
        m_strParam1.clear();
        m_strParam2.clear();
        return;
    }
    const KindSetup& k = SetupOf(kind);
    const nv::LawParameterForm& form = *nv::LawFormOf(kind);
    label1_->setText(QString::fromLatin1(k.label1));
    label2_->setText(QString::fromLatin1(k.label2));
    cond1_->setText(QString::fromLatin1(k.cond1));
    cond2_->setText(QString::fromLatin1(k.cond2));
    param1_->m_bReal = form.decimal1 ? 1 : 0;
    param2_->m_bReal = form.decimal2 ? 1 : 0;
    label1_->setEnabled(true);
    param1_->setEnabled(true);
    label2_->setEnabled(form.second);
    param2_->setEnabled(form.second);
    NameParameters(k.label1, k.label2, form.second);
    // m_bUseDefaults is set only during OnRestoreDefaults; at all other times the entry's stored A
    // and B are shown.
    if (m_bUseDefaults) {
        m_strParam1 = QString::fromLatin1(k.default1);
        m_strParam2 = QString::fromLatin1(k.default2);
    } else {
        // A stored value is shown whole: one its field cannot hold shows
        // red with the reason, and is never saved as another value.
        m_strParam1 = QString::fromStdString(nv::ShownLawParameter(e->Generator.A, !form.decimal1));
        // A law without a second parameter shows an empty second edit, while its B is left
        // unchanged in the entry.
        m_strParam2 = form.second
                          ? QString::fromStdString(nv::ShownLawParameter(e->Generator.B, !form.decimal2))
                          : QString();
    }
    if (kind == int(LAW_EXPONENTIAL) || kind == int(LAW_PARETO))
        for (CInput* i : {l3Percent_, l4Percent_, l1Percent_}) SetMode(i, true, kPercentLimit);
    const bool isDefaultLaw = m_pEditor->m_nCurrentLaw == 0;
    // Row 0 is the default law: its parameters are shown but cannot be changed or restored.
    if (isDefaultLaw) {
        param1_->setEnabled(false);
        param2_->setEnabled(false);
    }
    restore_->setEnabled(!isDefaultLaw);
}

void CSL2Parameters::SetParameterTexts() {
    settingTexts_ = true;
    // A longer value read from a file is shown whole (and red), not cut to
    // another value that the editor would take for it.
    param1_->setMaxLength(std::max<int>(kParameterLimit, int(m_strParam1.size())));
    param2_->setMaxLength(std::max<int>(kParameterLimit, int(m_strParam2.size())));
    // textChanged fires here while settingTexts_ is set, so the callers validate afterwards
    // themselves.
    param1_->setText(m_strParam1);
    param2_->setText(m_strParam2);
    settingTexts_ = false;
}

bool CSL2Parameters::Validate() {
    // The edits are the source of the values: the members are read back from them before
    // validating.
    m_strParam1 = ReadEdit(param1_);
    m_strParam2 = ReadEdit(param2_);
    m_bParam1Invalid = 0;
    m_bParam2Invalid = 0;
    const lp::Validation v = lp::ValidateParameters(m_pEditor->m_nTableKind, m_pEditor->LawKindSelection(),
                                                    Std(m_strParam1), Std(m_strParam2));
    m_bParam1Invalid = v.param1Invalid ? 1 : 0;
    m_bParam2Invalid = v.param2Invalid ? 1 : 0;
    // The message is rewritten only on failure; a valid result just hides it.
    if (!v.valid()) message_->SetWindowText(QString::fromStdString(lp::MessageMarkup(v.message)));
    messageOn_ = !v.valid();
    // A separator refused in a whole-number parameter holds the law back
    // until the user has put the value right: its digits alone are not it.
    for (CInput* e : {param1_, param2_}) {
        // A refusal overrides the validation result; when both edits refuse, the second edit's
        // reason is the one shown.
        if (!e->SeparatorRefused()) continue;
        (e == param1_ ? m_bParam1Invalid : m_bParam2Invalid) = 1;
        message_->SetWindowText(QString::fromStdString(lp::MessageMarkup(Std(e->RefusalReason()))));
        messageOn_ = true;
    }
    // The message stands in place of the range: the range is hidden under
    // it, for a screen reader as for the eye.
    rangeLabel_->setVisible(!messageOn_);
    range_->setVisible(!messageOn_);
    message_->setEnabled(messageOn_);
    message_->setVisible(messageOn_);
    // The first law cannot be edited: its message shows, but nothing locks.
    m_pEditor->SetParametersInvalid(messageOn_ && m_pEditor->m_nCurrentLaw != 0);
    return !messageOn_;
}

void CSL2Parameters::StoreParameters(int kind) {
    LawEntry* e = m_pEditor->CurrentEntry();
    // The kind must be an item of the type combo; any other value leaves the entry untouched.
    if (e == nullptr || kind < 0 || kind >= m_pEditor->lawTypeCombo()->count()) return;
    e->Generator.Type = uint32_t(kind);
    // Each text is stored as the leading number that ReadNumber finds in it.
    e->Generator.A = lp::ReadNumber(Std(m_strParam1));
    // An Exponential law has no second parameter, so its B is left as it was.
    if (kind != int(LAW_EXPONENTIAL)) e->Generator.B = lp::ReadNumber(Std(m_strParam2));
}

void CSL2Parameters::ShowCalculatedRange() {
    const LawEntry* e = m_pEditor->CurrentEntry();
    // The range is read from the stored generator, not from the edits.
    range_->SetWindowText(e ? QString::fromStdString(lp::RangeMarkup(e->Generator, m_pEditor->m_nTableKind))
                            : QString());
}

void CSL2Parameters::Refresh() {
    const int kind = m_pEditor->LawKindSelection();
    // The pane is usable only when there is a current entry and a kind is selected.
    const bool usable = m_pEditor->CurrentEntry() != nullptr && kind >= 0;
    setEnabled(usable);
    SetupForKind(kind);
    // The kind is set up first so the edits get its limits, modes and texts before Validate reads
    // them back.
    SetParameterTexts();
    // An unusable pane shows no message, unlocks the editor and empties the range.
    if (!usable) {
        messageOn_ = false;
        message_->setEnabled(false);
        message_->hide();
        rangeLabel_->show();
        range_->SetWindowText(QString());
        m_pEditor->SetParametersInvalid(false);
        UpdateInformation();
        return;
    }
    // Only a valid text reaches the entry.
    if (Validate()) {
        StoreParameters(kind);
        m_pEditor->UpdateButtons();
    }
    ShowCalculatedRange();
    // Runs the change path once as if parameter 1 had been typed, which also redraws the law's row
    // in the list.
    OnParameterChanged(param1_);
    UpdateInformation();
}

void CSL2Parameters::OnParameterChanged(CInput* edit) {
    const int kind = m_pEditor->LawKindSelection();
    if (m_pEditor->CurrentEntry() == nullptr) return;
    // A disabled edit, as on row 0 or for a missing second parameter, is neither validated nor
    // stored, but the row and the information area are still redrawn.
    if (edit->isEnabled() && Validate()) {
        StoreParameters(kind);
        m_pEditor->UpdateButtons();
    }
    // The range is redrawn only while both parameters are valid.
    if (!m_bParam1Invalid && !m_bParam2Invalid && edit->isEnabled()) ShowCalculatedRange();
    m_pEditor->RefreshLawRow(m_pEditor->m_nCurrentLaw);
    edit->update();
    UpdateInformation();
}

void CSL2Parameters::OnRestoreDefaults() {
    const int kind = m_pEditor->LawKindSelection();
    if (m_pEditor->CurrentEntry() == nullptr || kind < 0) return;
    // Makes SetupForKind load the kind's defaults instead of the stored values; the flag is
    // cleared at the end so later refreshes read the entry again.
    m_bUseDefaults = 1;
    SetupForKind(kind);
    // The defaults are stored before the texts are written, because SetParameterTexts runs under
    // settingTexts_ and the change handler would not store them.
    StoreParameters(kind);
    SetParameterTexts();
    // Validated here by hand, for the same reason.
    Validate();
    ShowCalculatedRange();
    UpdateInformation();
    m_pEditor->RefreshLawRow(m_pEditor->m_nCurrentLaw);
    m_bUseDefaults = 0;
}

void CSL2Parameters::ShowInformationLines(bool line1, bool line2, bool lines34) {
    for (QWidget* w : {static_cast<QWidget*>(l1Percent_), static_cast<QWidget*>(l1Result_)}) w->setVisible(line1);
    for (QWidget* w : {static_cast<QWidget*>(l2Label_), static_cast<QWidget*>(l2Value_),
                       static_cast<QWidget*>(l2Result_)})
        w->setVisible(line2);
    for (QWidget* w : {static_cast<QWidget*>(cumulHeading_), static_cast<QWidget*>(l3Start_),
                       static_cast<QWidget*>(l3Bound_), static_cast<QWidget*>(l3Middle_),
                       static_cast<QWidget*>(l3Percent_), static_cast<QWidget*>(l3End_),
                       static_cast<QWidget*>(l3Result_), static_cast<QWidget*>(l4Start_),
                       static_cast<QWidget*>(l4Bound_), static_cast<QWidget*>(l4Middle_),
                       static_cast<QWidget*>(l4Percent_), static_cast<QWidget*>(l4End_),
                       static_cast<QWidget*>(l4Result_)})
        w->setVisible(lines34);
}

void CSL2Parameters::UpdateInformation() {
    // The text returns to full height first, so each shrink starts from infoHeight_ and shrinks
    // never add up.
    if (m_bInfoShrunk) {
        info_->resize(info_->width(), infoHeight_);
        m_bInfoShrunk = 0;
    }
    const LawEntry* e = m_pEditor->CurrentEntry();
    const int kind = m_pEditor->LawKindSelection();
    // While a validation message shows, the information area is hidden, since the invalid texts
    // were not stored.
    if (messageOn_ || e == nullptr || kind < 0) {
        infoFrame_->setEnabled(false);
        info_->hide();
        ShowInformationLines(false, false, false);
        return;
    }
    const LawGenerator& law = e->Generator;
    // Validate may have hidden the range; a valid state shows it again.
    range_->show();
    infoFrame_->setEnabled(true);
    infoFrame_->show();
    info_->show();
    info_->SetWindowText(QString::fromStdString(lp::InformationText(law)));
    auto shrink = [this](int by) {
        g_InfoShrink = by;
        info_->resize(info_->width(), infoHeight_ - by);
        m_bInfoShrunk = 1;
    };
    // Line2Result checks a Pareto value against the first parameter as typed.
    const std::string first = Std(param1_->text());
    switch (law.Type) {
        case LAW_GAUSS:
            // With infoHeight_ at 90, Gauss loses 30 pixels, while Exponential and Pareto lose
            // 2*(90/4) = 44.
            shrink(infoHeight_ / 3);
            ShowInformationLines(false, true, false);
            l2Result_->SetWindowText(QString::fromStdString(lp::Line2Result(law, Std(l2Value_->text()), first)));
            break;
        case LAW_EXPONENTIAL:
        case LAW_PARETO: {
            shrink(2 * (infoHeight_ / 4));
            ShowInformationLines(true, true, true);
            const lp::CumulativeTexts fixed = lp::CumulativeLineTexts(law.Type);
            l3Start_->SetWindowText(QString::fromLatin1(fixed.line3Start));
            l3Middle_->SetWindowText(QString::fromLatin1(fixed.line3Middle));
            l4Middle_->SetWindowText(QString::fromLatin1(fixed.line4Middle));
            l1Result_->SetWindowText(QString::fromStdString(lp::Line1Result(law, Std(l1Percent_->text()))));
            l2Result_->SetWindowText(QString::fromStdString(lp::Line2Result(law, Std(l2Value_->text()), first)));
            l3Result_->SetWindowText(
                QString::fromStdString(lp::Line3Result(law, Std(l3Bound_->text()), Std(l3Percent_->text()))));
            l4Result_->SetWindowText(
                QString::fromStdString(lp::Line4Result(law, Std(l4Bound_->text()), Std(l4Percent_->text()))));
            break;
        }
        default:
            // Uniform and any other kind show only the information text, at full height.
            ShowInformationLines(false, false, false);
            break;
    }
    update();
}
