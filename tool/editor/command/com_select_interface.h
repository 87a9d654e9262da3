#pragma once
// SELECT INTERFACE FOR CONNECTION(S): the IP version and the local address
// of the chosen connections.
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CComSelectInterface : public CParameterPage {
    Q_OBJECT
public:
    explicit CComSelectInterface(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnIpVersion();

    QPushButton* m_All;                   // 4
    QPushButton* m_None;                  // 5
    nv::editor::ConnectionBoxes m_Boxes;  // 1895 to 1910
    QRadioButton* m_IPv4;                 // 1042
    QRadioButton* m_IPv6;                 // 1043
    QLineEdit* m_LocalAddress;            // 1044
};
