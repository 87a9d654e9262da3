#pragma once
// SET CONNECTION(S): the receiver connections' remote address, listening
// port, protocol and working mode, with the generator fields or the data
// file that the mode asks for.
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"

class CMyEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CComSetCnx : public CParameterPage {
    Q_OBJECT
public:
    explicit CComSetCnx(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;

    void OnMeanThroughput();
    void OnDataSizeAdjustable();
    void OnDelayAdjustable();
    void OnBrowse();
    void OnWorkingModeChange();
    void OnProtocolChange();

    // The code of the selected working mode (-1 for "Current").
    int SelectedModeCode() const;

    QPushButton* m_All;                   // 4
    QPushButton* m_None;                  // 5
    nv::editor::ConnectionBoxes m_Boxes;  // 1895 to 1910
    QLineEdit* m_Address;                 // 1068
    CMyEdit* m_Port;                      // 1069
    QComboBox* m_Protocol;                // 1070
    QComboBox* m_WorkingMode;             // 1006
    // Generator group.
    QGroupBox* m_SizeGroup;               // 1027
    QLabel* m_DataSizeLabel;              // 1087
    CMyEdit* m_DataSize;                  // 1074
    QLabel* m_DelayLabel;                 // 1088
    CMyEdit* m_Delay;                     // 1076
    QFrame* m_Frame;                      // 15843
    QCheckBox* m_MeanThroughputBox;       // 1007
    QLabel* m_ThroughputLabel;            // 1085
    CMyEdit* m_MeanThroughput;            // 1766
    QRadioButton* m_SizeAdjustable;       // 1764
    QRadioButton* m_DelayAdjustable;      // 1765
    // File group.
    QGroupBox* m_FileGroup;               // 1090
    QLineEdit* m_FileName;                // 1041
    QPushButton* m_Browse;                // 1089

private:
    void ShowGenerator(bool show);
    void ShowFile(bool show);
    void FillModes(bool sctp);
};
