/*
 * Declares the stop-connection page: its All and None buttons, its sixteen connection boxes, and
 * its load, check and save overrides.
 */
#pragma once
// STOP CONNECTION(S): the connections to stop.
#include <array>

#include "tool/editor/command/parameter_page.h"

class QCheckBox;
class QPushButton;

class CComStopCnx : public CParameterPage {
    Q_OBJECT
public:
    explicit CComStopCnx(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnAllConnections();
    void OnNoConnection();

    QPushButton* m_All;                  // 4
    QPushButton* m_None;                 // 5
    // Index i holds the box labelled i + 1.
    std::array<QCheckBox*, 16> m_Boxes;  // 1895 to 1910
};
