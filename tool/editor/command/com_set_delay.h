#pragma once
// SET SPECIFIC PARAMETERS: either the GUI refresh time or the throughput
// sampling period, 1 to 60 seconds; one line sets one of the two.
#include "tool/editor/command/parameter_page.h"

class CMyEdit;
class QRadioButton;

class CComSetDelay : public CParameterPage {
    Q_OBJECT
public:
    explicit CComSetDelay(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnPeriodChanged();

    QRadioButton* m_RefreshRadio;   // 1005
    QRadioButton* m_SamplingRadio;  // 1006
    CMyEdit* m_RefreshTime;         // 1004
    CMyEdit* m_SamplingPeriod;      // 1007
};
