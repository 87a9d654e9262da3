/*
 * Builds the time bar widget: two mode buttons followed by a local clock and a UTC clock, laid out
 * in one row. Owners reach the widgets through the accessors, and the buttons have no signals
 * connected here. ShowTime is the only updater. Each call formats one system-clock moment twice,
 * once through gmtime_r and once through localtime_r. It then reads the shared g_UseLocalTime flag
 * to decide which label gets the highlight colour.
 */
#include "tool/editor/frames/my_dialog_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <ctime>

#include "platform/ui/colorref.h"
#include "tool/editor/automaton_app_data.h"

namespace {

// Colour of the clock that matches the current time reference.
constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
// Colour of the clock that is not the reference.
constexpr nv::COLORREF kGrey = nv::Rgb(100, 100, 100);

QString ClockText(const char* label, const std::tm& t) {
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the corrections; month 0 prints as 01.
    std::snprintf(buf, sizeof buf, "%s: %02d/%02d/%02d %02d:%02d:%02d", label, t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return QString::fromLatin1(buf);
}

void SetColour(QLabel* label, nv::COLORREF c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(c));
    label->setPalette(p);
}

QLabel* MakeClock(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Inside a toolbar a label would take the button text colour of its
    // parent's role; the clocks draw theirs.
    l->setForegroundRole(QPalette::WindowText);
    // Width comes from the widest local-time text plus 16 pixels of frame and padding, so a
    // ticking clock never resizes the bar.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("Local Time: 00/00/0000 00:00:00")) + 16);
    return l;
}

}  // namespace

QString UtcClockText(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm u{};
    // The reentrant POSIX forms fill a caller-owned tm instead of a shared static one.
    gmtime_r(&t, &u);
    return ClockText("UTC Time", u);
}

QString LocalClockText(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm l{};
    localtime_r(&t, &l);
    return ClockText("Local Time", l);
}

CMyDialogBar::CMyDialogBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IDD_TIME_BAR"));
    editMode_ = new QPushButton(QStringLiteral("Edit Mode"), this);
    editMode_->setObjectName(QStringLiteral("IDC_EDIT_MODE"));
    execMode_ = new QPushButton(QStringLiteral("Exec Mode"), this);
    execMode_->setObjectName(QStringLiteral("IDC_EXEC_MODE"));
    // The buttons never take keyboard focus, so clicking a mode leaves focus where it was.
    for (QPushButton* b : {editMode_, execMode_}) b->setFocusPolicy(Qt::NoFocus);
    local_ = MakeClock("IDC_LOCAL_CLOCK", this);
    utc_ = MakeClock("IDC_UTC_CLOCK", this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(editMode_);
    layout->addWidget(execMode_);
    layout->addSpacing(8);
    layout->addWidget(local_);
    layout->addWidget(utc_);
}

void CMyDialogBar::ShowTime(std::chrono::system_clock::time_point now) {
    utc_->setText(UtcClockText(now));
    local_->setText(LocalClockText(now));
    // A nonzero flag means local time is the reference. The relaxed atomic load is enough because
    // only the colour depends on it.
    const bool localRef = g_UseLocalTime.load(std::memory_order_relaxed) != 0;
    SetColour(local_, localRef ? kNavy : kGrey);
    SetColour(utc_, localRef ? kGrey : kNavy);
}
