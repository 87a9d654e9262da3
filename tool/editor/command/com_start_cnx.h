/*
 * Declares the parameter page that sets and starts sender connections. The three CParameterPage
 * overrides load a scenario record into the widgets, check them and save them back. The public On
 * methods are the entry points for the page's volume, duration, mean-throughput, adjustable-size,
 * adjustable-delay and protocol controls, and two private helpers serve them.
 */
#pragma once
// SET AND START CONNECTION(S): the sender connections' destination, protocol,
// DSCP, packet size and delay, throughput, and a volume or a duration.
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"

class CMyEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

class CComStartCnx : public CParameterPage {
    Q_OBJECT
public:
    explicit CComStartCnx(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;

    // Public handlers for control changes: each can be connected to a widget signal by pointer to
    // member.
    void OnVolume();
    void OnDuration();
    void OnMeanThroughput();
    void OnDataSizeAdjustable();
    void OnDelayAdjustable();
    void OnProtocolChange();

    // The block of connection check boxes built by the helpers in page_parts.h.
    nv::editor::ConnectionBoxes m_Boxes;  // 1895 to 1910
    QLineEdit* m_Address;                 // 1068
    QLabel* m_PortLabel;                  // 1096
    CMyEdit* m_Port;                      // 1069
    QComboBox* m_Protocol;                // 1070
    CMyEdit* m_Dscp;                      // 1004
    QGroupBox* m_SizeGroup;               // 1098
    CMyEdit* m_DataSize;                  // 1074
    QLabel* m_DelayLabel;                 // 1099
    CMyEdit* m_Delay;                     // 1076
    QCheckBox* m_MeanThroughputBox;       // 1007
    QLabel* m_ThroughputLabel;            // 1097
    CMyEdit* m_MeanThroughput;            // 1766
    QRadioButton* m_SizeAdjustable;       // 1764
    QRadioButton* m_DelayAdjustable;      // 1765
    QCheckBox* m_VolumeBox;               // 1005
    CMyEdit* m_Volume;                    // 1008
    QComboBox* m_VolumeUnit;              // 1015
    QCheckBox* m_DurationBox;             // 1006
    QTimeEdit* m_Duration;                // 1017

private:
    // Private helpers used only by the page's own methods.
    void ApplyThroughputRule();
    bool IcmpSelected() const;
};
