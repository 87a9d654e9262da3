#include "tool/editor/list/shift_date_time.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <chrono>

#include "generator/controls/control_id.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/title_width.h"
#include "tool/editor/command/com_wait.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/command/page_parts.h"
#include "tool/editor/command/parameter_page.h"
#include "tool/resources/editor_ids.h"

using nv::editor::Place;

namespace nv::editor {

int64_t WallClockSeconds(const WaitParameters& w) {
    using namespace std::chrono;
    const sys_days day =
        year{w.Year} / month{static_cast<unsigned>(w.Month)} / std::chrono::day{static_cast<unsigned>(w.Day)};
    return day.time_since_epoch().count() * int64_t{86400} + int64_t{w.Hour} * 3600 + int64_t{w.Minute} * 60 +
           w.Second;
}

void SetWallClock(WaitParameters& w, int64_t seconds) {
    using namespace std::chrono;
    const int64_t dayCount = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const int64_t inDay = seconds - dayCount * 86400;
    const year_month_day ymd{sys_days{days{dayCount}}};
    w.Year = static_cast<int32_t>(ymd.year());
    w.Month = static_cast<int32_t>(static_cast<unsigned>(ymd.month()));
    w.Day = static_cast<int32_t>(static_cast<unsigned>(ymd.day()));
    w.Hour = static_cast<int32_t>(inDay / 3600);
    w.Minute = static_cast<int32_t>(inDay / 60 % 60);
    w.Second = static_cast<int32_t>(inDay % 60);
}

bool IsDateTimeWait(const ScenarioCommand& cmd) {
    return (cmd.Message.Code == S_WAIT || cmd.Message.Code == R_WAIT) &&
           cmd.Message.Parameters.Wait.Mode == WAIT_DATE_TIME;
}

}  // namespace nv::editor

namespace {

constexpr nv::COLORREF kGroupColor = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kStaticColor = nv::Rgb(128, 64, 64);

// A line the shift may move: its date and time are ones the pickers show.
bool Movable(const ScenarioCommand* cmd) {
    return cmd && nv::editor::IsDateTimeWait(*cmd) && nv::editor::WaitDateTimeValid(cmd->Message.Parameters.Wait);
}

}  // namespace

CShiftDateTime::CShiftDateTime(CMyListBox* list, QWidget* parent) : QDialog(parent), list_(list) {
    setObjectName(QStringLiteral("IDD_SHIFT_DATE_TIME"));
    setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Shift Date and Time"));
    setFont(nv::editor::TemplateFont());
    const nv::DialogUnits du(font());
    auto* text = Place<QLabel>(this, du, "IDC_SHIFT_TEXT", 7, 7, 236, 44,
                               QStringLiteral("This function modifies the first Date/Time of the current part of the "
                                              "scenario. When a new Date/Time is specified, the other values are "
                                              "modified automatically and the period between two values is respected."));
    text->setWordWrap(true);
    m_FirstLabel = Place<QLabel>(this, du, "IDC_FIRST_LABEL", 7, 56, 142, 9,
                                 QStringLiteral("First Date/Time find in this scenario:"));
    m_First = Place<QLabel>(this, du, "IDC_FIRST_DATE_TIME", 150, 56, 96, 9);
    m_Group = Place<QGroupBox>(this, du, "IDC_CHANGE_GROUP", 7, 72, 236, 50,
                               QStringLiteral("Change this Date/Time value (UTC)"));
    Place<QLabel>(m_Group, du, "IDC_DATE_LABEL", 8, 14, 26, 9, QStringLiteral("Date:"));
    m_Date = Place<QDateEdit>(m_Group, du, "IDC_DATE", 36, 12, 150, 13);
    Place<QLabel>(m_Group, du, "IDC_TIME_LABEL", 8, 32, 26, 9, QStringLiteral("Time: "));
    m_Time = Place<QTimeEdit>(m_Group, du, "IDC_TIME", 36, 30, 60, 13);
    m_Shift = Place<QPushButton>(this, du, "IDOK", 70, 130, 50, 14, QStringLiteral("Shift"));
    m_Cancel = Place<QPushButton>(this, du, "IDCANCEL", 130, 130, 50, 14, QStringLiteral("Cancel"));
    m_Shift->setDefault(true);
    setFixedSize(du.Size(250, 151));
    nv::KeepTitleVisible(*this);

    nv::editor::ColorText(m_Group, kGroupColor);
    for (QLabel* l : {m_FirstLabel, m_First}) nv::editor::ColorText(l, kStaticColor);
    // Every other child is drawn black.
    for (QWidget* w : m_Group->findChildren<QWidget*>()) nv::editor::ColorText(w, nv::Rgb(0, 0, 0));
    nv::editor::ColorText(text, nv::Rgb(0, 0, 0));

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

    connect(m_Shift, &QPushButton::clicked, this, &CShiftDateTime::OnShift);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CShiftDateTime::OnInitDialog() {
    m_Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_Date->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_Group->setTitle(QStringLiteral("Change this Date/Time value"));
    const QDateTime now = QDateTime::currentDateTime();
    m_Date->setDate(now.date());
    m_Time->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    FindFirstDateTime();
    m_First->setText(m_FirstText);
}

void CShiftDateTime::FindFirstDateTime() {
    if (!list_) return;
    for (int line = 0; line < list_->GetCount(); ++line) {
        const ScenarioCommand* cmd = list_->Record(line);
        if (!Movable(cmd)) continue;
        const WaitParameters& w = cmd->Message.Parameters.Wait;
        list_->SetFailedLine(line);
        m_FirstLine = line;
        m_FirstTime = nv::editor::WallClockSeconds(w);
        m_FirstText = QString::asprintf("%2.2d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", w.Month, w.Day, w.Year, w.Hour, w.Minute,
                                        w.Second);
        return;
    }
}

void CShiftDateTime::OnShift() {
    ScenarioCommand* first = list_ && m_FirstLine >= 0 ? list_->Record(m_FirstLine) : nullptr;
    if (!Movable(first)) {
        reject();
        return;
    }
    // Wall-clock values throughout: no time zone enters the sums, so every
    // interval is kept whatever daylight-saving change lies between.
    WaitParameters target{};
    const QDate d = m_Date->date();
    const QTime t = m_Time->time();
    target.Year = d.year();
    target.Month = d.month();
    target.Day = d.day();
    target.Hour = t.hour();
    target.Minute = t.minute();
    target.Second = t.second();
    const int64_t shift = nv::editor::WallClockSeconds(target) - m_FirstTime;
    nv::editor::SetWallClock(first->Message.Parameters.Wait, m_FirstTime + shift);
    for (int line = m_FirstLine + 1; line < list_->GetCount(); ++line) {
        ScenarioCommand* cmd = list_->Record(line);
        if (!Movable(cmd)) continue;
        list_->SetFailedLine(line);
        WaitParameters& w = cmd->Message.Parameters.Wait;
        nv::editor::SetWallClock(w, nv::editor::WallClockSeconds(w) + shift);
    }
    accept();
}
