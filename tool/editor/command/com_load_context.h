/*
 * Declares the LOAD CONTEXT parameter page: two radios choose a new context or a context file, and
 * the path label, field and Browse button are enabled only for a file.
 */
#pragma once
// LOAD CONTEXT: a new context, or a context file.
#include "tool/editor/command/parameter_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CComLoadContext : public CParameterPage {
    Q_OBJECT
public:
    explicit CComLoadContext(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnModeChanged();
    void OnBrowse();

    QRadioButton* m_NewContext;   // 1037
    QRadioButton* m_ContextFile;  // 1038
    QLineEdit* m_Path;            // 1040
    QLabel* m_Label;              // 1039
    QPushButton* m_Browse;        // 1086

private:
    void EnablePath(bool enable);
};
