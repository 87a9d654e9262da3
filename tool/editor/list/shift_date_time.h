#pragma once
// CShiftDateTime: moves the first date-and-time WAIT line of a part to a new
// date and time and every later one by the same amount.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tool/scenario/scenario_command.h"

class CMyListBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace nv::editor {
// Whether a line is a WAIT until a date and time (sender or receiver part).
bool IsDateTimeWait(const ScenarioCommand& cmd);

// A shift of the date-and-time WAIT lines of a list, worked out before any
// line changes. The lines' times are read in the scenario's time reference
// (local or UTC) and moved in real time, so the real period between two
// lines stays what it was across a daylight-saving change; each is then
// written as that reference's clock shows it.
struct ShiftPlan {
    std::vector<std::pair<int, WaitParameters>> Moves;  // line, new fields
    // Why the shift cannot be made ("" when it can), and what a person
    // should know about the new times ("" when nothing).
    std::string Refusal;
    std::string Notice;
};
ShiftPlan PlanShift(CMyListBox& list, int firstLine, const WaitParameters& target, bool local);
}  // namespace nv::editor

class CShiftDateTime : public QDialog {
    Q_OBJECT
public:
    CShiftDateTime(CMyListBox* list, QWidget* parent = nullptr);

    // Offers the current date and time of the scenario's time reference,
    // finds and marks the first date-and-time WAIT line and shows it.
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
    // What the chosen date and time would give: a local time that does not
    // exist or occurs twice (Shift is greyed while the shift cannot be made).
    QLabel* m_Note;

    QString m_FirstText;
    int m_FirstLine = -1;

private:
    WaitParameters Target() const;
    void UpdateNote();

    CMyListBox* list_;
    bool local_ = false;  // the scenario's WAIT times are local times
};
