/*
 * Declares the REPEAT page, whose single counter is filled by LoadCommand, checked by
 * CheckParameters and written back by SaveCommand.
 */
#pragma once
// REPEAT: the number of iterations, 1 to 9999.
#include "tool/editor/command/parameter_page.h"

class CMyEdit;

class CComRepeat : public CParameterPage {
    Q_OBJECT
public:
    explicit CComRepeat(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;

    CMyEdit* m_Counter;  // 1041
};
