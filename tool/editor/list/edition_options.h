#pragma once
// CEditionOptions: "Time Reference Options ...": the tool works with UTC or
// with local date and time. OK stores the choice as "UseLocalTime" in the
// shared settings key and redraws the open scenarios.
#include <QDialog>
#include <functional>

class QRadioButton;

class CEditionOptions : public QDialog {
    Q_OBJECT
public:
    // useLocalTime: the choice in force; apply sets it in the program.
    CEditionOptions(bool useLocalTime, std::function<void(bool)> apply, std::function<void()> redrawAll,
                    QWidget* parent = nullptr);

    void OnOK();

    QRadioButton* m_Utc;    // 1005
    QRadioButton* m_Local;  // 1006

private:
    std::function<void(bool)> apply_;
    std::function<void()> redrawAll_;
};
