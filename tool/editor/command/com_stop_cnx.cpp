/*
 * Builds the STOP CONNECTION(S) page: sixteen numbered check boxes in two rows of eight, plus All
 * and None buttons that set every box at once. LoadCommand ticks the boxes whose flag in the
 * record is 1. CheckParameters refuses a page with no box ticked. SaveCommand runs that check
 * first, then writes each box back as flag 1 or 0, so a record is never saved with every
 * connection off.
 */
#include "tool/editor/command/com_stop_cnx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "tool/resources/editor_ids.h"
#include "tool/resources/string_table.h"

CComStopCnx::CComStopCnx(QWidget* host) : CParameterPage(host, IDD_COM_STOP_CNX, "IDD_COM_STOP_CNX", 216, 193) {
    auto* outer = new QGroupBox(QStringLiteral("Connections to stop"), this);
    outer->setObjectName(QStringLiteral("IDC_STOP_GROUP"));
    outer->setGeometry(Du().Rect(7, 7, 202, 92));
    m_All = new QPushButton(QStringLiteral("All"), outer);
    m_All->setObjectName(QStringLiteral("IDC_ALL"));
    m_All->setGeometry(Du().Rect(40, 14, 50, 14));
    m_None = new QPushButton(QStringLiteral("None"), outer);
    m_None->setObjectName(QStringLiteral("IDC_NONE"));
    m_None->setGeometry(Du().Rect(110, 14, 50, 14));
    auto* subset = new QGroupBox(QStringLiteral("Connections Subset"), outer);
    subset->setObjectName(QStringLiteral("IDC_SUBSET_GROUP"));
    subset->setGeometry(Du().Rect(4, 34, 194, 50));
    // Box i is labelled i + 1 and maps to ConnectionFlags[i] in both LoadCommand and SaveCommand.
    for (int i = 0; i < 16; ++i) {
        auto* box = new QCheckBox(QString::number(i + 1), subset);
        box->setObjectName(QStringLiteral("IDC_CNX_CHECK%1").arg(i + 1));
        // Column is i % 8 and row is i / 8. For example, i = 9 gives column 1 and row 1, so the
        // box sits at x = 5 + 23 = 28 and y = 14 + 16 = 30 in dialog units.
        box->setGeometry(Du().Rect(5 + (i % 8) * 23, 14 + (i / 8) * 16, 23, 10));
        m_Boxes[static_cast<std::size_t>(i)] = box;
    }
    connect(m_All, &QPushButton::clicked, this, &CComStopCnx::OnAllConnections);
    connect(m_None, &QPushButton::clicked, this, &CComStopCnx::OnNoConnection);
}

void CComStopCnx::OnAllConnections() {
    for (QCheckBox* b : m_Boxes) b->setChecked(true);
}

void CComStopCnx::OnNoConnection() {
    for (QCheckBox* b : m_Boxes) b->setChecked(false);
}

void CComStopCnx::LoadCommand(const ScenarioCommand& record) {
    // LoadCommand only ticks boxes and never clears them, so it relies on the boxes starting
    // unchecked. Any flag value other than 1 leaves its box as it is.
    for (int i = 0; i < 16; ++i)
        if (record.Message.Parameters.StopCnx.ConnectionFlags[i] == 1) m_Boxes[static_cast<std::size_t>(i)]->setChecked(true);
}

bool CComStopCnx::CheckParameters() {
    for (QCheckBox* b : m_Boxes)
        if (b->isChecked()) return true;
    // Refuse is given the string id that asks for at least one connection, and the page is
    // reported invalid.
    Refuse(IDS_SELECT_ONE_CONNECTION);
    return false;
}

bool CComStopCnx::SaveCommand(ScenarioCommand& record) {
    // The check runs again here, so a caller that skips CheckParameters still cannot store an
    // all-zero set of flags.
    if (!CheckParameters()) return false;
    for (int i = 0; i < 16; ++i)
        record.Message.Parameters.StopCnx.ConnectionFlags[i] = m_Boxes[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0;
    return true;
}
