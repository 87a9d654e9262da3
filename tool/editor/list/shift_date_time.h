#pragma once
// CShiftDateTime: moves the first date-and-time WAIT line of a part to a new
// date and time and every later one by the same amount.
#include <QDialog>
#include <QString>
#include <cstdint>

#include "tool/scenario/scenario_command.h"

class CMyListBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace nv::editor {
// Seconds since 1970-01-01 00:00:00 of a WAIT line's wall-clock date and
// time, on the proleptic Gregorian calendar with no time zone.
int64_t WallClockSeconds(const WaitParameters& w);
// The fields of a wall-clock time given as seconds since 1970.
void SetWallClock(WaitParameters& w, int64_t seconds);
// Whether a line is a WAIT until a date and time (sender or receiver part).
bool IsDateTimeWait(const ScenarioCommand& cmd);
}  // namespace nv::editor

class CShiftDateTime : public QDialog {
    Q_OBJECT
public:
    CShiftDateTime(CMyListBox* list, QWidget* parent = nullptr);

    // Finds and marks the first date-and-time WAIT line and shows it.
    void OnInitDialog();
    // Moves the lines and ends with OK; without a line to move, Cancel.
    void OnShift();
    void FindFirstDateTime();

    QGroupBox* m_Group;     // 1095
    QLabel* m_FirstLabel;   // 1092
    QLabel* m_First;        // 1091
    QDateEdit* m_Date;      // 1014
    QTimeEdit* m_Time;      // 1013
    QPushButton* m_Shift;   // 1
    QPushButton* m_Cancel;  // 2

    QString m_FirstText;
    int64_t m_FirstTime = 0;
    int m_FirstLine = -1;

private:
    CMyListBox* list_;
};
