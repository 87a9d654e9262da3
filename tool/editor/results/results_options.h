#pragma once
// CResultsOptions: the automatic results save of a scenario (on or off, one
// file for both parts or one file per part, the files and the period). OK
// writes the choices into both part windows of the scenario.
#include <QDialog>

class CMyEdit;
class CParameterPage;
class CSplitterFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CResultsOptions : public QDialog {
    Q_OBJECT
public:
    // Opened on a part window: it and its other part window take the choices.
    explicit CResultsOptions(CSplitterFrame& frame, QWidget* parent = nullptr);
    ~CResultsOptions() override;

    void OnInitDialog();
    void OnOK();
    void OnEnableAutoSave();
    void OnSaveModeClicked();
    void OnPeriodChange();
    void OnBrowseResultsFile();
    void OnBrowseSenderResultsFile();
    void OnBrowseReceiverResultsFile();

    bool OneFileMode() const { return oneFile_; }

    QCheckBox* m_Enable;           // 1083
    QRadioButton* m_OneFile;       // 1008
    QLabel* m_ResultsLabel;        // 1078
    QLineEdit* m_ResultsFile;      // 1007
    QPushButton* m_BrowseResults;  // 1077
    QRadioButton* m_TwoFiles;      // 1006
    QLabel* m_SenderLabel;         // 1079
    QLineEdit* m_SenderFile;       // 1004
    QPushButton* m_BrowseSender;   // 1075
    QLabel* m_ReceiverLabel;       // 1080
    QLineEdit* m_ReceiverFile;     // 1005
    QPushButton* m_BrowseReceiver; // 1076
    QLabel* m_PeriodLabel;
    CMyEdit* m_Period;             // 1014
    QLabel* m_PeriodRange;         // its range, beside it
    QPushButton* m_Ok;
    QPushButton* m_Cancel;

private:
    void SetMode(bool oneFile);
    void EnableGroups(bool on);
    void Browse(QLineEdit* edit, const char* caption);

    CSplitterFrame& frame_;
    CParameterPage* body_;
    bool oneFile_ = true;
};
