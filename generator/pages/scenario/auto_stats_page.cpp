/*
 * Provides the parts shared by the two scenario-mode pages. The constructor fixes the page size
 * and derives listTop_ and band_ from dialog units. Derived constructors then call the Add steps,
 * whose row bands, stripe lists and statistics list all share that origin and band height so the
 * rows line up. InitPage must come last: it uses the busy bar, the list and the stripe lists that
 * those steps created, and starts the timer that drives OnTimer. Source() falls back to a default
 * that reads g_Context when no source is set.
 */
#include "generator/pages/scenario/auto_stats_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "generator/controls/ac_edit.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/list_reading.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/pages/scenario/auto_pages_source.h"
#include "generator/resources/resource_ids.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtext.h"

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGroupColour = 0x404080;
constexpr const char* kNoticeText =
    "The Automation Tool for Netvolley V2 is running a scenario. You can view the statistics in the different tabs "
    "only.";

// Page height in dialog units (that of the connection pages).
constexpr int kPageH = 246;

// Names the widget, gives it its control id and places it, then returns the same pointer with its
// own type.
template <typename W>
W* Named(W* w, const QString& name, int id, QRect r) {
    w->setObjectName(name);
    nv::SetCtrlId(w, id);
    w->setGeometry(r);
    return w;
}

void SetTextColour(QWidget* w, uint32_t colour) {
    QPalette pal = w->palette();
    // WindowText colours the label text and the group box title.
    pal.setColor(QPalette::WindowText, nv::ToQColor(colour));
    w->setPalette(pal);
}

QString Numbered(const char* prefix, int n) {
    char name[48];
    // "%2.2d" pads to two digits, so Numbered("Connection #", 3) gives "Connection #03". Names
    // longer than 47 characters are cut.
    std::snprintf(name, sizeof name, "%s%2.2d", prefix, n);
    return QString::fromLatin1(name);
}

}  // namespace

AutoStatsPage::AutoStatsPage(int dialogId, const char* name, QWidget* parent)
    : QDialog(parent), du_(nv::DialogUnits::Window()) {
    // Qt::Widget lets the dialog sit inside a parent as a child widget instead of opening as its
    // own window.
    setWindowFlags(Qt::Widget);
    setObjectName(QString::fromLatin1(name));
    nv::SetCtrlId(this, dialogId);
    QFont font = du_.font();
    font.setPointSize(8);
    setFont(font);
    // The width is fixed in pixels, while the height converts 246 dialog units for the current
    // font.
    resize(kPageWidth, du_.Y(kPageH));
    listTop_ = du_.Y(38);
    // Integer division drops the remainder. If du_.Y(192) were 312, band_ would be 19 and the 16
    // rows would span 304 pixels.
    band_ = du_.Y(192) / kRows;
}

const AutoPagesSource& AutoStatsPage::Source() const {
    // The default object lives for the whole program and answers from the context record.
    static const AutoPagesSource kContextOnly;
    return source_ ? *source_ : kContextOnly;
}

QLabel* AutoStatsPage::AddLabel(int id, const QString& name, const QString& text, QRect r, uint32_t colour) {
    auto* l = Named(new QLabel(text, this), name, id, r);
    // Plain-text format keeps texts such as "Listening To ..." from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    SetTextColour(l, colour);
    return l;
}

QGroupBox* AutoStatsPage::AddGroup(int id, const char* name, const QString& text, QRect r) {
    auto* g = Named(new QGroupBox(text, this), QString::fromLatin1(name), id, r);
    SetTextColour(g, kGroupColour);
    return g;
}

CMyEdit* AutoStatsPage::AddField(int id, const QString& name, QRect r) {
    auto* e = Named(new CMyEdit(this), name, id, r);
    e->setReadOnly(true);
    // A field that only shows: navy text, the arrow cursor, clicks and the
    // context menu ignored.
    e->m_bNavyText = 1;
    e->m_bArrowCursor = 1;
    e->m_bIgnoreClick = 1;
    e->m_bContextMenu = 0;
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

void AutoStatsPage::NameRowFields(std::initializer_list<std::pair<QWidget*, const char*>> fields, int r) {
    for (const auto& [field, column] : fields) field->setAccessibleName(nv::RowFieldName(QString::fromLatin1(column), r));
}

CMyListCtrl2* AutoStatsPage::AddStripes(int id, const char* name, QRect r) {
    // The y and height of r are ignored: every stripe list starts at listTop_ and spans 16 bands
    // plus 2 pixels.
    auto* l = Named(new CMyListCtrl2(this), QString::fromLatin1(name), id, QRect(r.x(), listTop_, r.width(), band_ * kRows + 2));
    l->m_bAddressMode = false;
    l->m_bSeparatorMode = false;
    // The first stripe list goes to slot 0 and each later one overwrites slot 1. On the receiver
    // page, slot 1 therefore ends up holding the mode stripes, not the separator list.
    companions_[companions_[0] ? 1 : 0] = l;
    return l;
}

void AutoStatsPage::AddNotice(int id, int busyId) {
    // Only IDC_AS_NOTICE selects the sender names. Any other id names the notice and the busy bar
    // as the receiver's.
    const bool sender = id == IDC_AS_NOTICE;
    notice_ = AddLabel(id, sender ? "IDC_AS_NOTICE" : "IDC_AR_NOTICE", QString::fromLatin1(kNoticeText),
                       QRect(6, du_.Y(2), kPageWidth - 180, du_.Y(10)), kRed);
    busy_ = Named(new CGradientProgressCtrl(this), sender ? "IDC_AS_BUSY_BAR" : "IDC_AR_BUSY_BAR", busyId,
                  QRect(kPageWidth - 160, du_.Y(4), 150, du_.Y(7)));
}

void AutoStatsPage::AddRowLabels(int firstId, const char* prefix) {
    for (int r = 0; r < kRows; ++r) {
        const QRect b = Band(r, kLabelX, kLabelW);
        labels_[static_cast<std::size_t>(r)] =
            AddLabel(firstId + r, Numbered(prefix, r + 1), Numbered("Connection #", r + 1), b, 0x800000);
        labels_[static_cast<std::size_t>(r)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void AutoStatsPage::AddStatsList(bool sender, int listId, int firstHeadingId, const char* headingPrefix, QRect r) {
    const int slotCount = sender ? 7 : 5;
    // The list width is rounded down to whole slots. A 300-pixel sender area gives 42-pixel slots
    // and a 296-pixel list.
    const int slot = r.width() / slotCount;
    const QRect area(r.x(), listTop_, slot * slotCount + 2, band_ * kRows + 2);
    list_ = Named(new CMyListCtrl(this), sender ? "IDC_AS_STATS_LIST" : "IDC_AR_STATS_LIST", listId, area);
    list_->m_bSender = sender;
    list_->setAccessibleName(QStringLiteral("Statistics (based on application data)"));
    static const char* const kSenderTitles[7] = {"Throughput", "Data sent", "Data received", "Volume to send",
                                                 "Remaining volume", "Seq. numb. errors", "RTT"};
    static const char* const kReceiverTitles[5] = {"Throughput", "Data received", "Data sent", "Seq. numb. errors",
                                                   "Data not echoed"};
    std::vector<QLabel*> headings;
    for (int s = 0; s < slotCount; ++s) {
        const QString title = QString::fromLatin1(sender ? kSenderTitles[s] : kReceiverTitles[s]);
        QLabel* h = AddLabel(firstHeadingId + s, Numbered(headingPrefix, s + 1), title,
                             QRect(area.x() + slot * s, du_.Y(22), slot, listTop_ - du_.Y(22) - 1), 0x800000);
        h->setAlignment(Qt::AlignCenter);
        h->setWordWrap(true);
        headings.push_back(h);
    }
    CMyListCtrl::RegisterColumnHeadings(sender, headings);
}

// Row r starts 2 pixels below its band's top and is one pixel shorter than the band. With band_
// 19, row 2 sits at listTop_ + 40 with a height of 18.
QRect AutoStatsPage::Band(int r, int x, int w) const { return QRect(x, listTop_ + band_ * r + 2, w, band_ - 1); }

void AutoStatsPage::InitPage(int timerId) {
    // Each row label starts with an empty tooltip; SetRowTip sets the real one later.
    for (QLabel* l : labels_) nv::SetPlainToolTip(l, QString());
    timer_ = new QTimer(this);
    timer_->setObjectName(timerId == TIMER_AUTO_SENDER_BUSY ? "TIMER_AUTO_SENDER_BUSY" : "TIMER_AUTO_RECEIVER_BUSY");
    timer_->setInterval(TIMER_AUTO_BUSY_MS);
    // OnTimer is virtual, so the sender page's override also runs on each tick.
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_->start();
    busy_->SetRange(0, 100);
    busy_->SetPos(0);
    list_->UpdateColumns();
    // A slot that no AddStripes call filled stays null and is skipped.
    for (CMyListCtrl2* c : companions_)
        if (c) c->UpdateRows();
}

// The bar steps through 101 positions, 0 to 100, then wraps to 0.
void AutoStatsPage::OnTimer() { busy_->SetPos(busy_->GetPos() == 100 ? 0 : busy_->GetPos() + 1); }

void AutoStatsPage::ShowText(CMyEdit* field, const QString& text) {
    // Setting the text only when it differs leaves unchanged fields untouched on repeated fills.
    if (field->text() != text) field->setText(text);
}

void AutoStatsPage::SetRowTip(int r, const char* description) {
    // strnlen stops at 500 bytes, so a description without a terminator in that range is cut there
    // before the Cp1252 conversion.
    const QString text = description ? nv::FromCp1252(std::string_view(description, strnlen(description, 500)))
                                     : QString();
    nv::SetPlainToolTip(labels_[static_cast<std::size_t>(r)], text);
}
