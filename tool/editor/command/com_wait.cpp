/*
 * Builds the WAIT page with three exclusive modes: a date and time (or a time of day only), a
 * period of days plus a time, or a duration. Each mode has its own group, whose fields are enabled
 * only while its radio button is checked. LoadCommand maps a record's mode onto the widgets and
 * ignores any record whose values the pickers cannot show. SaveCommand does the reverse after
 * refusing a local date and time that the clocks skip. The shared g_UseLocalTime flag decides
 * whether the page works in local time or UTC, which sets the radio text, the default "now" and
 * the note beside the time.
 */
#include "tool/editor/command/com_wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTimeEdit>

#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "platform/ui/program_locale.h"
#include "tool/editor/command/page_parts.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/resources/editor_ids.h"
#include "tool/scenario/wait_clock.h"

using nv::editor::Place;

namespace nv::editor {

// Year 1900 to 9999, and QDate::isValid rejects impossible dates. For example, Year 2023, Month 2,
// Day 29 returns false, so LoadCommand leaves the page unchanged.
bool WaitDateTimeValid(const WaitParameters& w) {
    return w.Year >= 1900 && w.Year <= 9999 && QDate::isValid(w.Year, w.Month, w.Day) && w.Hour >= 0 &&
           w.Hour <= 23 && w.Minute >= 0 && w.Minute <= 59 && w.Second >= 0 && w.Second <= 59;
}

}  // namespace nv::editor

namespace {

// Checks only the clock fields. Period and duration records use Day as a day count, or not at all,
// so no date check applies to them.
bool TimeValid(const WaitParameters& w) {
    return w.Hour >= 0 && w.Hour <= 23 && w.Minute >= 0 && w.Minute <= 59 && w.Second >= 0 && w.Second <= 59;
}

}  // namespace

CComWait::CComWait(QWidget* host) : CParameterPage(host, IDD_COM_WAIT, "IDD_COM_WAIT", 216, 193) {
    const nv::DialogUnits& du = Du();
    Place<QGroupBox>(this, du, "IDC_DATE_GROUP", 7, 7, 202, 72, QString());
    // Each radio button sits on the top edge of its group box and serves as the group's caption.
    // It is raised further down so that it stays in front of the frame.
    m_DateTimeRadio = Place<QRadioButton>(this, du, "IDC_DATE_TIME_RADIO", 12, 4, 120, 10,
                                          QStringLiteral("Date and Time (UTC)"));
    m_TimeOnly = Place<QCheckBox>(this, du, "IDC_TIME_ONLY", 20, 20, 180, 10, QStringLiteral("Use only time information"));
    m_DateLabel = Place<QLabel>(this, du, "IDC_DATE_LABEL", 20, 38, 30, 9, QStringLiteral("Date:"));
    m_Date = Place<QDateEdit>(this, du, "IDC_DATE", 52, 36, 150, 13);
    m_TimeLabel = Place<QLabel>(this, du, "IDC_TIME_LABEL", 20, 58, 30, 9, QStringLiteral("Time: "));
    m_Time = Place<QTimeEdit>(this, du, "IDC_TIME", 52, 56, 60, 13);
    // Placed right of the time field and word-wrapped, because the daylight-saving messages run to
    // two lines.
    m_Note = Place<QLabel>(this, du, "IDC_WAIT_NOTE", 116, 52, 90, 20);
    m_Note->setWordWrap(true);
    m_Note->setTextFormat(Qt::PlainText);

    Place<QGroupBox>(this, du, "IDC_PERIOD_GROUP", 7, 89, 202, 50, QString());
    m_PeriodRadio = Place<QRadioButton>(this, du, "IDC_PERIOD_RADIO", 12, 86, 50, 10, QStringLiteral("Period"));
    m_DaysLabel = Place<QLabel>(this, du, "IDC_DAYS_LABEL", 20, 103, 34, 9, QStringLiteral("Day(s):"));
    m_Days = new CMyEdit(this);
    m_Days->setObjectName(QStringLiteral("IDC_DAYS"));
    m_Days->setGeometry(du.Rect(56, 101, 20, 12));
    m_PeriodTimeLabel = Place<QLabel>(this, du, "IDC_PERIOD_TIME_LABEL", 20, 121, 34, 9, QStringLiteral("Duration: "));
    m_PeriodTime = Place<QTimeEdit>(this, du, "IDC_PERIOD_TIME", 56, 119, 60, 13);

    Place<QGroupBox>(this, du, "IDC_DURATION_GROUP", 7, 149, 202, 32, QString());
    m_DurationRadio = Place<QRadioButton>(this, du, "IDC_DURATION_RADIO", 12, 146, 50, 10, QStringLiteral("Duration"));
    m_Duration = Place<QTimeEdit>(this, du, "IDC_DURATION", 56, 162, 60, 13);

    nv::AttachCtrlIds(this, {{"IDC_DATE_TIME_RADIO", IDC_DATE_TIME_RADIO},
                                 {"IDC_TIME_ONLY", IDC_TIME_ONLY},
                                 {"IDC_DATE_LABEL", IDC_DATE_LABEL},
                                 {"IDC_DATE", IDC_DATE},
                                 {"IDC_TIME_LABEL", IDC_TIME_LABEL},
                                 {"IDC_TIME", IDC_TIME},
                                 {"IDC_PERIOD_RADIO", IDC_PERIOD_RADIO},
                                 {"IDC_DAYS_LABEL", IDC_DAYS_LABEL},
                                 {"IDC_DAYS", IDC_DAYS},
                                 {"IDC_PERIOD_TIME_LABEL", IDC_PERIOD_TIME_LABEL},
                                 {"IDC_PERIOD_TIME", IDC_PERIOD_TIME},
                                 {"IDC_DURATION_RADIO", IDC_DURATION_RADIO},
                                 {"IDC_DURATION", wait_ids::IDC_DURATION}});

    // The button group keeps exactly one mode checked. clicked fires only on user action, so the
    // Select methods' own setChecked calls do not re-enter OnModeChange.
    auto* radios = new QButtonGroup(this);
    for (QRadioButton* r : {m_DateTimeRadio, m_PeriodRadio, m_DurationRadio}) {
        radios->addButton(r);
        r->raise();
        connect(r, &QRadioButton::clicked, this, &CComWait::OnModeChange);
    }
    connect(m_TimeOnly, &QCheckBox::toggled, this, &CComWait::OnTimeOnly);
    // Any change to the date or time can move it into or out of a skipped or repeated hour, so the
    // note is recomputed.
    connect(m_Date, &QDateEdit::dateChanged, this, &CComWait::UpdateNote);
    connect(m_Time, &QTimeEdit::timeChanged, this, &CComWait::UpdateNote);

    // The long date in English, as every other text of the page.
    for (QDateTimeEdit* d : std::initializer_list<QDateTimeEdit*>{m_Date, m_Time, m_PeriodTime, m_Duration})
        d->setLocale(nv::ProgramLocale());
    m_Date->setDisplayFormat(nv::ProgramLocale().dateFormat(QLocale::LongFormat));
    for (QTimeEdit* t : {m_Time, m_PeriodTime, m_Duration}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The days field accepts an integer from 1 to 99 in at most two characters, and starts at 1.
    m_Days->m_bFilterOn = 1;
    m_Days->m_bKeyFilter = 1;
    m_Days->m_bIntegerField = 1;
    m_Days->m_fMin = 1;
    m_Days->m_nIntMax = 99;
    m_Days->m_bBeepAndRed = 1;
    m_Days->setMaxLength(2);
    m_Days->setText(QStringLiteral("1"));
    // The lines' times are UTC or local as the tool's time reference says:
    // the page names it and offers "now" in it.
    m_DateTimeRadio->setText(Local() ? QStringLiteral("Date and Time (Local Time)")
                                     : QStringLiteral("Date and Time (UTC Time)"));
    // "Now" is read in the same time reference that the radio text names.
    const QDateTime now = Local() ? QDateTime::currentDateTime() : QDateTime::currentDateTimeUtc();
    m_Date->setDate(now.date());
    // Milliseconds are dropped so that the saved seconds match what the HH:mm:ss field shows.
    m_Time->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_PeriodTime->setTime(QTime(0, 0, 0));
    m_Duration->setTime(QTime(0, 0, 0));
    // The page opens in date-and-time mode, and the note is computed for the default "now".
    SelectDateTime();
    UpdateNote();
}

// The flag is read on every call, so each use sees its current value.
bool CComWait::Local() const { return g_UseLocalTime.load() != 0; }

// The wall-clock values exactly as the date and time fields show them.
void CComWait::ReadDateAndTime(WaitParameters& w) const {
    const QDate d = m_Date->date();
    const QTime t = m_Time->time();
    w.Year = d.year();
    w.Month = d.month();
    w.Day = d.day();
    w.Hour = t.hour();
    w.Minute = t.minute();
    w.Second = t.second();
}

// A note appears only for a full date and time. An InstantsOf count of 0 means the clocks skip
// that wall time, and a count of 2 means it repeats. Any other count, time-only mode, period mode
// and duration mode all clear the note.
void CComWait::UpdateNote() {
    QString note;
    if (m_DateTimeRadio->isChecked() && !m_TimeOnly->isChecked()) {
        WaitParameters w{};
        w.Mode = WAIT_DATE_TIME;
        ReadDateAndTime(w);
        const nv::WallInstants at = nv::InstantsOf(w, Local());
        if (at.Count == 0) note = QStringLiteral("No such local time: the clocks skip it that night.");
        if (at.Count == 2) note = QStringLiteral("Occurs twice that night: the first one still ahead counts.");
    }
    m_Note->setText(note);
}

// Also re-enables the date field even when "time only" is checked. Callers that need the date
// greyed must disable it again afterwards.
void CComWait::EnableDateGroup(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_DateLabel, m_TimeLabel, m_Date, m_Time, m_TimeOnly})
        w->setEnabled(enable);
}

void CComWait::EnablePeriodGroup(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_DaysLabel, m_PeriodTimeLabel, m_PeriodTime}) w->setEnabled(enable);
    // The days field is a CMyEdit and is switched through its own EnableWindow.
    m_Days->EnableWindow(enable);
}

void CComWait::SelectDateTime() {
    m_DateTimeRadio->setChecked(true);
    EnableDateGroup(true);
    EnablePeriodGroup(false);
    m_Duration->setEnabled(false);
}

void CComWait::SelectPeriod() {
    m_PeriodRadio->setChecked(true);
    EnableDateGroup(false);
    EnablePeriodGroup(true);
    m_Duration->setEnabled(false);
}

void CComWait::SelectDuration() {
    m_DurationRadio->setChecked(true);
    EnableDateGroup(false);
    EnablePeriodGroup(false);
    m_Duration->setEnabled(true);
}

// Dispatches on whichever radio is now checked, then refreshes the note, since the note applies
// only in date-and-time mode.
void CComWait::OnModeChange() {
    if (m_DateTimeRadio->isChecked()) SelectDateTime();
    else if (m_PeriodRadio->isChecked()) SelectPeriod();
    else if (m_DurationRadio->isChecked()) SelectDuration();
    UpdateNote();
}

// With only the time of day used, the date picker is greyed, and the note clears because it needs
// a full date.
void CComWait::OnTimeOnly() {
    m_Date->setEnabled(!m_TimeOnly->isChecked());
    UpdateNote();
}

void CComWait::LoadCommand(const ScenarioCommand& record) {
    const WaitParameters& w = record.Message.Parameters.Wait;
    switch (w.Mode) {
        case WAIT_DATE_TIME:
            // A date the pickers cannot show leaves the page as set up.
            if (!nv::editor::WaitDateTimeValid(w)) return;
            SelectDateTime();
            m_Date->setDate(QDate(w.Year, w.Month, w.Day));
            m_Time->setTime(QTime(w.Hour, w.Minute, w.Second));
            UpdateNote();
            return;
        case WAIT_TIME_OF_DAY:
            if (!TimeValid(w)) return;
            SelectDateTime();
            // SelectDateTime has just re-enabled the date field, so it is greyed again here. The
            // explicit setEnabled covers the case where the box was already checked and toggled
            // does not fire.
            m_TimeOnly->setChecked(true);
            m_Date->setEnabled(false);
            m_Time->setTime(QTime(w.Hour, w.Minute, w.Second));
            // Only the time was stored, so the date field shows today in the page's time
            // reference.
            m_Date->setDate(Local() ? QDate::currentDate() : QDateTime::currentDateTimeUtc().date());
            UpdateNote();
            return;
        case WAIT_PERIOD:
            if (!TimeValid(w)) return;
            nv::editor::ShowStored(m_Days, w.Day);
            SelectPeriod();
            m_PeriodTime->setTime(QTime(w.Hour, w.Minute, w.Second));
            return;
        case WAIT_DURATION:
            if (!TimeValid(w)) return;
            SelectDuration();
            m_Duration->setTime(QTime(w.Hour, w.Minute, w.Second));
            return;
        // An unknown mode leaves the page as the constructor set it up.
        default:
            return;
    }
}

bool CComWait::SaveCommand(ScenarioCommand& record) {
    // A local date and time the clocks skip names no moment to wait for:
    // the page stays open with its note.
    UpdateNote();
    if (m_DateTimeRadio->isChecked() && !m_TimeOnly->isChecked()) {
        const QDate d = m_Date->date();
        const QTime t = m_Time->time();
        // False keeps the dialog open: OnOK returns before accepting when SaveCommand fails.
        if (nv::InstantsOf(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), Local()).Count == 0) {
            QApplication::beep();
            return false;
        }
    }
    WaitParameters& w = record.Message.Parameters.Wait;
    // Every value field is zeroed first, so the fields a mode does not use are stored as 0. For
    // example, Year and Day are 0 in duration mode.
    w.Month = w.Year = w.Day = w.Hour = w.Minute = w.Second = 0;
    if (m_DateTimeRadio->isChecked()) {
        // The wall-clock values exactly as shown: the line's time reference
        // decides when it runs.
        w.Mode = m_TimeOnly->isChecked() ? WAIT_TIME_OF_DAY : WAIT_DATE_TIME;
        ReadDateAndTime(w);
    } else if (m_PeriodRadio->isChecked()) {
        w.Mode = WAIT_PERIOD;
        // The days text is parsed as a number; "7" stores Day = 7.
        w.Day = static_cast<int32_t>(CMyEdit::ParseValue(m_Days->text()));
        const QTime t = m_PeriodTime->time();
        w.Hour = t.hour();
        w.Minute = t.minute();
        w.Second = t.second();
    } else if (m_DurationRadio->isChecked()) {
        w.Mode = WAIT_DURATION;
        const QTime t = m_Duration->time();
        w.Hour = t.hour();
        w.Minute = t.minute();
        w.Second = t.second();
    }
    return true;
}
