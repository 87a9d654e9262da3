#pragma once
// The time bar: the "Edit Mode" and "Exec Mode" buttons and the local and
// UTC clocks. The clock of the chosen time reference is drawn in navy, the
// other in grey.
#include <QWidget>
#include <chrono>

class QLabel;
class QPushButton;

class CMyDialogBar : public QWidget {
    Q_OBJECT
public:
    explicit CMyDialogBar(QWidget* parent = nullptr);

    QPushButton* EditModeButton() const { return editMode_; }
    QPushButton* ExecModeButton() const { return execMode_; }
    QLabel* LocalClock() const { return local_; }
    QLabel* UtcClock() const { return utc_; }

    // Shows the clocks for a moment of the system clock and colours them by
    // the time reference.
    void ShowTime(std::chrono::system_clock::time_point now);

private:
    QPushButton* editMode_;
    QPushButton* execMode_;
    QLabel* local_;
    QLabel* utc_;
};

// "UTC Time: 12/31/2026 23:59:58" and "Local Time: ..." of a moment.
QString UtcClockText(std::chrono::system_clock::time_point now);
QString LocalClockText(std::chrono::system_clock::time_point now);
