/*
 * Declares the LAUNCH EXTERNAL APPLICATION parameter page: a single command-line field with a
 * Browse button, loaded from and saved to a ScenarioCommand record.
 */
#pragma once
// LAUNCH EXTERNAL APPLICATION: the command line to run.
#include "tool/editor/command/parameter_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CComIPExtra : public CParameterPage {
    Q_OBJECT
public:
    explicit CComIPExtra(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnBrowse();

    QLineEdit* m_CommandLine;  // 1040
    QLabel* m_Label;           // 1039
    QPushButton* m_Browse;     // 1086
};
