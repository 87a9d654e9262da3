#pragma once
// REGISTER STATISTICS (the sender page 139 and the receiver page 140): the
// export file, its maximum size, the connections and the columns.
#include <array>

#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"

class CMyEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CComRegStats : public CParameterPage {
    Q_OBJECT
public:
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnBrowse();
    // The end of a long path shows when the field is left.
    void OnKillFocusFileName();

    QLineEdit* m_FileName;                    // 1067
    QPushButton* m_Browse;                    // 1086
    CMyEdit* m_MaxSize;                       // 1919
    nv::editor::ConnectionBoxes m_Boxes;      // 1895-1910 (sender), 1046-1061 (receiver)
    std::array<QCheckBox*, 13> m_Columns{};   // 1920-1926, 1928-1931, 2000, 2001

protected:
    CComRegStats(QWidget* host, bool senderPart);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool senderPart_;
};

class CComRegStatsSender : public CComRegStats {
    Q_OBJECT
public:
    explicit CComRegStatsSender(QWidget* host) : CComRegStats(host, true) {}
};

class CComRegStatsReceiver : public CComRegStats {
    Q_OBJECT
public:
    explicit CComRegStatsReceiver(QWidget* host) : CComRegStats(host, false) {}
};
