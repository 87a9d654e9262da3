/*
 * Builds the REPEAT page's counter field and moves Repeat.Count between a scenario record and that
 * field, refusing a zero count.
 */
#include "tool/editor/command/com_repeat.h"

#include <QGroupBox>
#include <QLabel>

#include "generator/controls/my_edit.h"
#include "tool/editor/command/page_parts.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

CComRepeat::CComRepeat(QWidget* host) : CParameterPage(host, IDD_COM_REPEAT, "IDD_COM_REPEAT", 216, 193) {
    auto* group = new QGroupBox(QStringLiteral("You should specify the number of iteration"), this);
    group->setGeometry(Du().Rect(7, 7, 202, 40));
    auto* label = new QLabel(QStringLiteral("Counter:"), group);
    label->setGeometry(Du().Rect(10, 18, 40, 10));
    m_Counter = new CMyEdit(group);
    m_Counter->setObjectName(QStringLiteral("IDC_REPEAT_COUNTER"));
    m_Counter->setGeometry(Du().Rect(55, 16, 40, 13));
    // A new command starts at 1; LoadCommand replaces it only with a stored count above zero.
    m_Counter->setText(QStringLiteral("1"));
    m_Counter->m_bFilterOn = 1;
    m_Counter->m_bKeyFilter = 1;
    m_Counter->m_bIntegerField = 1;
    m_Counter->m_fMin = 1;
    m_Counter->m_nIntMax = 9999;
    m_Counter->m_bBeepAndRed = 1;
    // Four characters are just enough for 9999, the value set in m_nIntMax.
    m_Counter->setMaxLength(4);
}

void CComRepeat::LoadCommand(const ScenarioCommand& record) {
    const int32_t count = record.Message.Parameters.Repeat.Count;
    if (count > 0) nv::editor::ShowStored(m_Counter, count);
}

bool CComRepeat::CheckParameters() {
    // SaveCommand calls this first, so a zero count never reaches the record.
    if (CMyEdit::ParseValue(m_Counter->text()) == 0) {
        Refuse(IDS_COUNTER_NOT_POSITIVE);
        return false;
    }
    return true;
}

bool CComRepeat::SaveCommand(ScenarioCommand& record) {
    if (!CheckParameters()) return false;
    record.Message.Parameters.Repeat.Count = static_cast<int32_t>(CMyEdit::ParseValue(m_Counter->text()));
    return true;
}
