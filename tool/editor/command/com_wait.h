#pragma once
// WAIT: until a date and time, until a time of day, for a period of days and
// a time, or for a duration.
#include "tool/editor/command/parameter_page.h"

class CMyEdit;
class QCheckBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;

class CComWait : public CParameterPage {
    Q_OBJECT
public:
    explicit CComWait(QWidget* host);
    void LoadCommand(const ScenarioCommand& record) override;
    bool SaveCommand(ScenarioCommand& record) override;
    void OnModeChange();
    void OnTimeOnly();

    QRadioButton* m_DateTimeRadio;  // 1020
    QCheckBox* m_TimeOnly;          // 1094
    QLabel* m_DateLabel;            // 1022
    QDateEdit* m_Date;              // 1014
    QLabel* m_TimeLabel;            // 1023
    QTimeEdit* m_Time;              // 1013
    QRadioButton* m_PeriodRadio;    // 1007
    QLabel* m_DaysLabel;            // 1024
    CMyEdit* m_Days;                // 1021
    QLabel* m_PeriodTimeLabel;      // 1025
    QTimeEdit* m_PeriodTime;        // 1011
    QRadioButton* m_DurationRadio;  // 1009
    QTimeEdit* m_Duration;          // 1012
    // A date and time that the local clocks skip or repeat says so here.
    QLabel* m_Note;

private:
    void UpdateNote();
    bool Local() const;
    void ReadDateAndTime(WaitParameters& w) const;
    void EnableDateGroup(bool enable);
    void EnablePeriodGroup(bool enable);
    void SelectDateTime();
    void SelectPeriod();
    void SelectDuration();
};

namespace nv::editor {
// Whether a WAIT record's date and time lie in the ranges its pickers can
// show: year from 1900, month 1-12, day 1-31 of a real date, hour 0-23,
// minute and second 0-59.
bool WaitDateTimeValid(const WaitParameters& w);
}  // namespace nv::editor
