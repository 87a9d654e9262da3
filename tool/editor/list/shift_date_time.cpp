/*
 * Shows a dialog that moves the first date-and-time WAIT line of a list to a picked date and time,
 * and moves every later such line by the same real interval. PlanShift works out every new value
 * without touching the list, and returns either the moves, an optional notice, or a refusal that
 * stops the whole shift. OnInitDialog must run first: it fixes local_, fills the pickers and sets
 * m_FirstLine, which UpdateNote and OnShift both need. Each change to the pickers re-plans so that
 * the note and the Shift button stay current. OnShift plans once more and writes the lines only
 * when nothing is refused.
 */
#include "tool/editor/list/shift_date_time.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <string>

#include "generator/controls/control_id.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/program_locale.h"
#include "platform/ui/title_width.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_wait.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"
#include "tool/resources/editor_ids.h"
#include "tool/scenario/wait_clock.h"

using nv::editor::Place;

namespace nv::editor {

bool IsDateTimeWait(const ScenarioCommand& cmd) {
    return (cmd.Message.Code == S_WAIT || cmd.Message.Code == R_WAIT) &&
           cmd.Message.Parameters.Wait.Mode == WAIT_DATE_TIME;
}

}  // namespace nv::editor

namespace {

constexpr nv::COLORREF kGroupColor = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kStaticColor = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kNoteColor = nv::Rgb(192, 0, 0);

// A line the shift may move: its date and time are ones the pickers show.
bool Movable(const ScenarioCommand* cmd) {
    // A null record counts as not movable, so callers can pass list.Record results straight in.
    return cmd && nv::editor::IsDateTimeWait(*cmd) && nv::editor::WaitDateTimeValid(cmd->Message.Parameters.Wait);
}

std::string LineText(int line, const WaitParameters& w) {
    return "line " + std::to_string(line + 1) + " (" + nv::WaitDateTimeText(w) + ")";
}

}  // namespace

namespace nv::editor {

// Lines that are not movable are skipped, and they get no entry in Moves. A refusal returns at
// once, so Moves is never a part of a shift that was refused.
ShiftPlan PlanShift(CMyListBox& list, int firstLine, const WaitParameters& target, bool local) {
    ShiftPlan plan;
    const WallInstants to = InstantsOf(target, local);
    // The target is checked before the first line, so a nonexistent target is refused even when
    // the first line cannot be moved.
    if (to.Count == 0) {
        plan.Refusal = WaitDateTimeText(target) + " does not exist in local time: the clocks skip it that night.";
        return plan;
    }
    const ScenarioCommand* first = list.Record(firstLine);
    // Gives an empty plan with no refusal. The dialog avoids this case by checking m_FirstLine
    // before it plans.
    if (!Movable(first)) return plan;
    const WallInstants from = InstantsOf(first->Message.Parameters.Wait, local);
    if (from.Count == 0) {
        plan.Refusal = "The first WAIT, " + LineText(firstLine, first->Message.Parameters.Wait) +
                       ", names a local time that does not exist: correct it first.";
        return plan;
    }
    // A repeated local time is taken as its first instant, as a run takes it.
    const int64_t shift = int64_t{to.First} - from.First;
    std::string repeated;
    for (int line = firstLine; line < list.GetCount(); ++line) {
        const ScenarioCommand* cmd = list.Record(line);
        if (!Movable(cmd)) continue;
        const WaitParameters& old = cmd->Message.Parameters.Wait;
        const WallInstants at = InstantsOf(old, local);
        // A later line whose time does not exist ends the whole plan, so no line is moved.
        if (at.Count == 0) {
            plan.Refusal = "The WAIT of " + LineText(line, old) +
                           " names a local time that does not exist: correct it first.";
            return plan;
        }
        const std::time_t moved = static_cast<std::time_t>(at.First + shift);
        WaitParameters w = old;
        // The first line takes the picked fields exactly but keeps its own mode. Every other line
        // is rewritten from its moved instant as the reference clock shows it.
        if (line == firstLine) {
            w = target;
            w.Mode = old.Mode;
        } else {
            SetWaitFields(w, moved, local);
        }
        // The new fields are read back to find whether they name a repeated local time, and if so
        // which of its two instants this line reaches.
        const WallInstants now = InstantsOf(w, local);
        if (now.Count == 2 && moved == now.Second) {
            plan.Refusal = "The WAIT of line " + std::to_string(line + 1) + " would fall on the second " +
                           WaitDateTimeText(w) +
                           " of the night the clocks go back, which a WAIT line cannot name (it would end an hour "
                           "early): choose another date or time.";
            return plan;
        }
        // A repeated time that lands on its first instant is allowed, and it is only collected for
        // the notice.
        if (now.Count == 2) repeated += (repeated.empty() ? "" : ", ") + LineText(line, w);
        plan.Moves.emplace_back(line, w);
    }
    // The notice is built only when the loop finishes, which means only when nothing was refused.
    if (!repeated.empty())
        plan.Notice = "Local time repeated when the clocks go back: " + repeated +
                      " waits for the first of the two.";
    return plan;
}

}  // namespace nv::editor

// Builds a fixed layout in dialog units, so its size follows the template font set just before.
CShiftDateTime::CShiftDateTime(CMyListBox* list, QWidget* parent) : QDialog(parent), list_(list) {
    setObjectName(QStringLiteral("IDD_SHIFT_DATE_TIME"));
    setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Shift Date and Time"));
    setFont(nv::editor::TemplateFont());
    const nv::DialogUnits du(font());
    auto* text = Place<QLabel>(this, du, "IDC_SHIFT_TEXT", 7, 7, 266, 44,
                               QStringLiteral("This function modifies the first Date/Time of the current part of the "
                                              "scenario. When a new Date/Time is specified, the other values are "
                                              "modified automatically and the period between two values is respected."));
    text->setWordWrap(true);
    m_FirstLabel = Place<QLabel>(this, du, "IDC_FIRST_LABEL", 7, 56, 142, 9,
                                 QStringLiteral("First Date/Time find in this scenario:"));
    m_First = Place<QLabel>(this, du, "IDC_FIRST_DATE_TIME", 150, 56, 126, 9);
    m_Group = Place<QGroupBox>(this, du, "IDC_CHANGE_GROUP", 7, 72, 266, 50,
                               QStringLiteral("Change this Date/Time value (UTC)"));
    Place<QLabel>(m_Group, du, "IDC_DATE_LABEL", 8, 14, 26, 9, QStringLiteral("Date:"));
    m_Date = Place<QDateEdit>(m_Group, du, "IDC_DATE", 36, 12, 150, 13);
    Place<QLabel>(m_Group, du, "IDC_TIME_LABEL", 8, 32, 26, 9, QStringLiteral("Time: "));
    m_Time = Place<QTimeEdit>(m_Group, du, "IDC_TIME", 36, 30, 60, 13);
    m_Note = Place<QLabel>(this, du, "IDC_SHIFT_NOTE", 7, 126, 266, 27);
    m_Note->setWordWrap(true);
    m_Note->setTextFormat(Qt::PlainText);
    m_Shift = Place<QPushButton>(this, du, "IDOK", 85, 158, 50, 14, QStringLiteral("Shift"));
    m_Cancel = Place<QPushButton>(this, du, "IDCANCEL", 145, 158, 50, 14, QStringLiteral("Cancel"));
    m_Shift->setDefault(true);
    setFixedSize(du.Size(280, 179));
    nv::KeepTitleVisible(*this);

    nv::editor::ColorText(m_Group, kGroupColor);
    for (QLabel* l : {m_FirstLabel, m_First}) nv::editor::ColorText(l, kStaticColor);
    // Every other child is drawn black.
    for (QWidget* w : m_Group->findChildren<QWidget*>()) nv::editor::ColorText(w, nv::Rgb(0, 0, 0));
    nv::editor::ColorText(text, nv::Rgb(0, 0, 0));
    nv::editor::ColorText(m_Note, kNoteColor);

    nv::SetCtrlId(this, IDD_SHIFT_DATE_TIME);
    nv::AttachCtrlIds(this, {{"IDC_FIRST_LABEL", IDC_FIRST_LABEL},
                                 {"IDC_FIRST_DATE_TIME", IDC_FIRST_DATE_TIME},
                                 {"IDC_CHANGE_GROUP", IDC_CHANGE_GROUP},
                                 {"IDC_DATE_LABEL", IDC_DATE_LABEL},
                                 {"IDC_DATE", IDC_DATE},
                                 {"IDC_TIME_LABEL", IDC_TIME_LABEL},
                                 {"IDC_TIME", IDC_TIME},
                                 {"IDOK", IDOK},
                                 {"IDCANCEL", IDCANCEL}});

    // Every change to the date or the time re-runs UpdateNote, so the Shift button is greyed as
    // soon as the picked value would be refused.
    connect(m_Shift, &QPushButton::clicked, this, &CShiftDateTime::OnShift);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_Date, &QDateEdit::dateChanged, this, &CShiftDateTime::UpdateNote);
    connect(m_Time, &QTimeEdit::timeChanged, this, &CShiftDateTime::UpdateNote);
}

void CShiftDateTime::OnInitDialog() {
    // The time reference is read once here, and it holds for the life of the dialog.
    local_ = g_UseLocalTime.load() != 0;
    const QString reference = local_ ? QStringLiteral("Local Time") : QStringLiteral("UTC Time");
    // The long date in English, as every other text of the dialog.
    m_Date->setLocale(nv::ProgramLocale());
    m_Time->setLocale(nv::ProgramLocale());
    m_Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_Date->setDisplayFormat(nv::ProgramLocale().dateFormat(QLocale::LongFormat));
    m_Group->setTitle(QStringLiteral("Change this Date/Time value (%1)").arg(reference));
    // "Now" as the lines read it: the scenario's WAIT times are UTC or local.
    const QDateTime now = local_ ? QDateTime::currentDateTime() : QDateTime::currentDateTimeUtc();
    // These setters fire dateChanged and timeChanged. m_FirstLine is still -1 on the first call,
    // so UpdateNote returns early, which is why it is called again at the end of this method.
    m_Date->setDate(now.date());
    // The milliseconds are dropped because WAIT fields hold whole seconds.
    m_Time->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    FindFirstDateTime();
    // Left blank when no movable line exists.
    m_First->setText(m_FirstText.isEmpty() ? QString() : m_FirstText + QStringLiteral(" (%1)").arg(reference));
    UpdateNote();
}

// Picks the first movable line from the top and marks it with SetFailedLine. When there is none,
// m_FirstLine stays -1, and the Shift button then ends the dialog as Cancel.
void CShiftDateTime::FindFirstDateTime() {
    if (!list_) return;
    for (int line = 0; line < list_->GetCount(); ++line) {
        const ScenarioCommand* cmd = list_->Record(line);
        if (!Movable(cmd)) continue;
        list_->SetFailedLine(line);
        m_FirstLine = line;
        m_FirstText = QString::fromStdString(nv::WaitDateTimeText(cmd->Message.Parameters.Wait));
        return;
    }
}

// Only the mode and the six date and time fields are set. Every other field of the WaitParameters
// is zero.
WaitParameters CShiftDateTime::Target() const {
    WaitParameters target{};
    target.Mode = WAIT_DATE_TIME;
    const QDate d = m_Date->date();
    const QTime t = m_Time->time();
    target.Year = d.year();
    target.Month = d.month();
    target.Day = d.day();
    target.Hour = t.hour();
    target.Minute = t.minute();
    target.Second = t.second();
    return target;
}

// A refusal takes the place of the notice. The Shift button is enabled exactly when nothing is
// refused, including when the plan is empty.
void CShiftDateTime::UpdateNote() {
    if (!list_ || m_FirstLine < 0) return;
    const nv::editor::ShiftPlan plan = nv::editor::PlanShift(*list_, m_FirstLine, Target(), local_);
    m_Note->setText(QString::fromStdString(plan.Refusal.empty() ? plan.Notice : plan.Refusal));
    m_Shift->setEnabled(plan.Refusal.empty());
}

// Without a movable first line there is nothing to shift, and the dialog ends as Cancel.
void CShiftDateTime::OnShift() {
    ScenarioCommand* first = list_ && m_FirstLine >= 0 ? list_->Record(m_FirstLine) : nullptr;
    if (!Movable(first)) {
        reject();
        return;
    }
    // Plans again from the current list and pickers instead of reusing the note's plan. If the
    // plan is now refused, the note is refreshed and the dialog stays open.
    const nv::editor::ShiftPlan plan = nv::editor::PlanShift(*list_, m_FirstLine, Target(), local_);
    if (!plan.Refusal.empty()) {
        UpdateNote();
        return;
    }
    for (const auto& [line, w] : plan.Moves) {
        // The first line was already marked by FindFirstDateTime. Writing happens only after the
        // whole plan has passed, so a refusal leaves every line as it was.
        if (line != m_FirstLine) list_->SetFailedLine(line);
        list_->Record(line)->Message.Parameters.Wait = w;
    }
    accept();
}
