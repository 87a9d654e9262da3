/*
 * Builds and runs the page for a command that sets either the GUI refresh time or the throughput
 * sampling period, each 1 to 60 seconds. Two radio buttons in one QButtonGroup choose the active
 * value, and OnPeriodChanged enables the chosen seconds field while greying the other. LoadCommand
 * looks at the refresh time first, so a record holding both values shows only the refresh time.
 * SaveCommand validates through CheckParameters and writes only the value whose radio is checked.
 */
#include "tool/editor/command/com_set_delay.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "generator/controls/my_edit.h"
#include "tool/editor/command/page_parts.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

namespace {

// Makes an integer-only seconds field with key filtering on and at most two typed characters; the
// 1 and 60 bounds set here are the same ones InRange enforces at save time.
CMyEdit* SecondsField(QWidget* parent, const char* name) {
    auto* f = new CMyEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->m_bFilterOn = 1;
    f->m_bKeyFilter = 1;
    f->m_bIntegerField = 1;
    f->m_fMin = 1;
    f->m_nIntMax = 60;
    f->m_bBeepAndRed = 1;
    f->setMaxLength(2);
    return f;
}

// Accepts only values from 1 to 60 inclusive, so "0" and "61" both fail.
bool InRange(const CMyEdit* f) {
    const int64_t v = CMyEdit::ParseValue(f->text());
    return v >= 1 && v <= 60;
}

}  // namespace

CComSetDelay::CComSetDelay(QWidget* host) : CParameterPage(host, IDD_COM_SET_DELAY, "IDD_COM_SET_DELAY", 216, 193) {
    auto* first = new QGroupBox(this);
    first->setGeometry(Du().Rect(7, 7, 202, 36));
    m_RefreshRadio = new QRadioButton(QStringLiteral("Refresh time for the GUI display (1 to 60 seconds)"), this);
    m_RefreshRadio->setObjectName(QStringLiteral("IDC_REFRESH_RADIO"));
    // The radio is a child of the page, not of the group box, so these page coordinates place it
    // across the group's top edge, where a group caption would sit.
    m_RefreshRadio->setGeometry(Du().Rect(10, 4, 196, 10));  // ends inside its group
    m_RefreshTime = SecondsField(first, "IDC_REFRESH_TIME");
    m_RefreshTime->setGeometry(Du().Rect(12, 16, 30, 13));

    auto* second = new QGroupBox(this);
    second->setGeometry(Du().Rect(7, 52, 202, 36));
    m_SamplingRadio = new QRadioButton(QStringLiteral("Throughput sampling period (1 to 60 seconds)"), this);
    m_SamplingRadio->setObjectName(QStringLiteral("IDC_SAMPLING_RADIO"));
    m_SamplingRadio->setGeometry(Du().Rect(10, 49, 196, 10));  // ends inside its group
    m_SamplingPeriod = SecondsField(second, "IDC_SAMPLING_PERIOD");
    m_SamplingPeriod->setGeometry(Du().Rect(12, 16, 30, 13));

    auto* note = new QGroupBox(QStringLiteral("Note:"), this);
    note->setGeometry(Du().Rect(7, 97, 202, 36));
    auto* noteText =
        new QLabel(QStringLiteral("These parameters apply to the Netvolley V2 GUI display and exported statistics."), note);
    noteText->setWordWrap(true);
    noteText->setGeometry(Du().Rect(6, 11, 190, 22));

    // One group of automatic radio buttons: exactly one is checked.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_RefreshRadio);
    radios->addButton(m_SamplingRadio);
    // Raising the radios keeps them stacked above the group boxes they overlap, which are siblings
    // on the page.
    m_RefreshRadio->raise();
    m_SamplingRadio->raise();
    m_RefreshRadio->setChecked(true);
    m_RefreshTime->EnableWindow(true);
    m_SamplingPeriod->EnableWindow(false);
    // clicked fires only on user action and not on setChecked, so LoadCommand sets the enable
    // states itself.
    connect(m_RefreshRadio, &QRadioButton::clicked, this, &CComSetDelay::OnPeriodChanged);
    connect(m_SamplingRadio, &QRadioButton::clicked, this, &CComSetDelay::OnPeriodChanged);
}

void CComSetDelay::OnPeriodChanged() {
    if (m_SamplingRadio->isChecked()) {
        m_SamplingPeriod->EnableWindow(true);
        m_RefreshTime->EnableWindow(false);
    } else if (m_RefreshRadio->isChecked()) {
        m_SamplingPeriod->EnableWindow(false);
        m_RefreshTime->EnableWindow(true);
    }
}

void CComSetDelay::LoadCommand(const ScenarioCommand& record) {
    const SetDelayParameters& p = record.Message.Parameters.SetDelay;
    // A stored value below 1 counts as unset; when neither value is at least 1, the page keeps its
    // current radio and field states.
    if (p.RefreshTime >= 1) {
        m_RefreshRadio->setChecked(true);
        m_RefreshTime->EnableWindow(true);
        nv::editor::ShowStored(m_RefreshTime, p.RefreshTime);
        m_SamplingPeriod->EnableWindow(false);
    } else if (p.SamplingPeriod >= 1) {
        m_SamplingRadio->setChecked(true);
        m_SamplingPeriod->EnableWindow(true);
        nv::editor::ShowStored(m_SamplingPeriod, p.SamplingPeriod);
        m_RefreshTime->EnableWindow(false);
    }
}

// Only the field of the checked radio is validated; the greyed field may hold any text.
bool CComSetDelay::CheckParameters() {
    if (m_RefreshRadio->isChecked() && !InRange(m_RefreshTime)) {
        Refuse(IDS_REFRESH_TIME_RANGE);
        return false;
    }
    if (m_SamplingRadio->isChecked() && !InRange(m_SamplingPeriod)) {
        Refuse(IDS_SAMPLING_PERIOD_RANGE);
        return false;
    }
    return true;
}

bool CComSetDelay::SaveCommand(ScenarioCommand& record) {
    // Validation runs again here so a direct call cannot store an out-of-range value; on failure
    // the record is left untouched.
    if (!CheckParameters()) return false;
    SetDelayParameters& p = record.Message.Parameters.SetDelay;
    // Only the chosen member of p is written, and the other member keeps its previous value.
    if (m_SamplingRadio->isChecked()) {
        p.SamplingPeriod = static_cast<int32_t>(CMyEdit::ParseValue(m_SamplingPeriod->text()));
    } else if (m_RefreshRadio->isChecked()) {
        p.RefreshTime = static_cast<int32_t>(CMyEdit::ParseValue(m_RefreshTime->text()));
    }
    return true;
}
