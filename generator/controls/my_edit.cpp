#include "generator/controls/my_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>
#include <cstdint>

#include "generator/controls/control_id.h"
#include "generator/controls/gui_thread.h"
#include "generator/controls/fields/invalid_fields.h"
#include "generator/controls/palette_util.h"
#include "generator/controls/fields/refusal_reading.h"
#include "generator/controls/row_ids.h"
#include "generator/controls/syscolor.h"
#include "generator/controls/fields/value_parse.h"
#include "platform/ui/colorref.h"

namespace {

std::function<void()>& BeepHook() {
    static std::function<void()> beep;
    return beep;
}

CMyEdit::MouseForwarder& ForwardHook() {
    static CMyEdit::MouseForwarder forward;
    return forward;
}

void Beep() {
    if (BeepHook()) {
        BeepHook()();
    } else {
        QApplication::beep();
    }
}

// The nearest dialog around a widget (a window when there is no dialog).
QWidget* DialogOf(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (qobject_cast<QDialog*>(p) || p->isWindow()) return p;
    }
    return nullptr;
}

QAbstractButton* OkButtonIn(QWidget* dialog) {
    if (!dialog) return nullptr;
    if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("IDOK"))) return ok;
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (auto* ok = box->button(QDialogButtonBox::Ok)) return ok;
    }
    return nullptr;
}

// The value of a hexadecimal field: an optional minus (a stored value shows
// one), then its leading hexadecimal digits.
std::int64_t HexValue(const QString& text) {
    std::int64_t v = 0;
    const bool negative = text.startsWith(u'-');
    for (const QChar c : QStringView(text).mid(negative ? 1 : 0)) {
        const char16_t u = c.unicode();
        int d = 0;
        if (u >= '0' && u <= '9') {
            d = u - '0';
        } else if (u >= 'a' && u <= 'f') {
            d = u - 'a' + 10;
        } else if (u >= 'A' && u <= 'F') {
            d = u - 'A' + 10;
        } else {
            break;
        }
        v = std::min<std::int64_t>(v * 16 + d, INT32_MAX);
    }
    return negative ? -v : v;
}

constexpr nv::COLORREF kRed = 0x0000FF;
constexpr nv::COLORREF kNavy = 0x800000;
constexpr nv::COLORREF kGreen = 0x009000;
constexpr nv::COLORREF kBlack = 0x000000;
constexpr nv::COLORREF kWhite = 0xFFFFFF;

}  // namespace

CMyEdit::CMyEdit(QWidget* parent) : FilteredLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChange(); });
    enabledMirror_.store(isEnabled(), std::memory_order_relaxed);
    nv::controls::ReadRefusals(this);
}

CMyEdit::~CMyEdit() {
    // The dialog may be going too: only the count is dropped here.
    if (m_bCountedInvalid && countedDialog_) g_InvalidFields.Clear(countedDialog_);
}

void CMyEdit::SetBeep(std::function<void()> beep) { BeepHook() = std::move(beep); }

void CMyEdit::SetMouseForwarder(MouseForwarder forward) { ForwardHook() = std::move(forward); }

QWidget* CMyEdit::Dialog() const { return DialogOf(const_cast<CMyEdit*>(this)); }

QAbstractButton* CMyEdit::OkButton() const {
#ifdef NV_MYEDIT_TOOL_BUILD
    // The parameter page sits in the command dialog that holds the OK button.
    return OkButtonIn(DialogOf(Dialog()));
#else
    return OkButtonIn(Dialog());
#endif
}

std::int64_t CMyEdit::ParseValue(const QString& text) { return nv::controls::ParseLeadingInt64(text); }

void CMyEdit::ShowValue(std::int64_t value) {
    const QString text = QString::number(value);
    if (typedMaxLength_ < 0) typedMaxLength_ = maxLength();
    setMaxLength(std::max(typedMaxLength_, static_cast<int>(text.size())));
    setText(text);
    setCursorPosition(0);  // a value wider than the field shows its first digits
}

void CMyEdit::ShowHexValue(std::int64_t value) {
    const QString digits = QString::number(value < 0 ? -value : value, 16).toUpper();
    const QString text = (value < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, u'0');
    if (typedMaxLength_ < 0) typedMaxLength_ = maxLength();
    setMaxLength(std::max(typedMaxLength_, static_cast<int>(text.size())));
    setText(text);
    setCursorPosition(0);
}

bool CMyEdit::FilterActive() const { return m_bFilterOn && m_bKeyFilter && (m_bIntegerField || m_bHexField); }

bool CMyEdit::AcceptsChar(int code) const {
    if (code == 8 || code == 12) return true;
    const bool digit = code >= '0' && code <= '9';
    if (m_bIntegerField && !digit) return false;
    if (m_bHexField && !digit && !((code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F'))) return false;
    return true;
}

void CMyEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RefusalSeen();
        if (m_bIntegerField) {
            CheckRange(0);
        } else if (m_bHexField) {
            PadHexText();
            if (HexRangeSet()) CheckRange(0);
        }
        if (!m_bShownInvalid) {
            if (QWidget* d = Dialog()) d->setFocus(Qt::OtherFocusReason);
        }
        // Not consumed: the dialog still sees Enter.
        e->ignore();
        return;
    }
    if (HandleEditingKey(e) || HandleSeparatorKey(e)) return;
    if (m_bFilterOn && key == Qt::Key_Insert) {
        e->accept();
        return;
    }
    if (m_bFilterOn && m_bKeyFilter) {
        const int code = CharCode(e);
        if (code >= 0 && code != 8 && code != 12 && code != 27 && code != 9 && !AcceptsChar(code)) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void CMyEdit::focusOutEvent(QFocusEvent* e) {
    // Losing the window's activation leaves the field the focus of its window.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        OnKillFocus(QApplication::focusWidget());
    }
    FilteredLineEdit::focusOutEvent(e);
}

void CMyEdit::OnKillFocus(QWidget* newFocus) {
    if (newFocus == this) return;
    if (m_bHexField) PadHexText();
    // A refused paste or separator leaves the text as it was, empty too.
    if (text().isEmpty() && !m_bNavyText && m_fMin != -1 && m_fMax != -1 && !SeparatorRefused())
        setText(QStringLiteral("0"));
    if (m_bIntegerField) CheckRange(0);
    if (m_bHexField) {
        PadHexText();
        if (HexRangeSet()) CheckRange(0);
    }
}

bool CMyEdit::HexRangeSet() const { return m_bHexField && m_fMin != -1 && (m_fMax != -1 || m_nIntMax != -1); }

void CMyEdit::PadHexText() {
    if (text().isEmpty() && !SeparatorRefused()) setText(QStringLiteral("00"));
}

void CMyEdit::CheckRange(int) { Judge(isEnabled(), JudgeSource::User); }

void CMyEdit::Judge(bool enabledNow, JudgeSource source) {
    if (judging_) return;
    // A field being typed in is judged when it is left or on Enter, never
    // because its owner enabled it meanwhile.
    if (source != JudgeSource::User && QApplication::focusWidget() == this) return;
    judging_ = true;
    const bool minSet = m_fMin != -1;
    const bool limitSet = m_fMax != -1 || m_nIntMax != -1;
    const bool judged = minSet && limitSet;
    bool refused = false;
#ifdef NV_MYEDIT_TOOL_BUILD
    const bool empty = text().isEmpty();
    if (judged && !empty) {
#else
    if (judged && text().isEmpty() && !SeparatorRefused())
        setText(QString::number(static_cast<long long>(m_fMin)));
    if (judged) {
#endif
        const double v = static_cast<double>(m_bHexField ? HexValue(text()) : ParseValue(text()));
        refused = v < m_fMin || (m_fMax != -1 && v > m_fMax) || (m_nIntMax != -1 && v > m_nIntMax);
    }
    // A refused separator stands until the user has seen it.
    refused = refused || SeparatorRefused();
    if (refused && enabledNow) {
        if (m_bBeepAndRed || SeparatorRefused()) {
            m_bShownInvalid = 1;
            if (source == JudgeSource::User) Beep();
        }
        CountRefusal();
    } else {
        m_bShownInvalid = 0;
        Uncount();
#ifdef NV_MYEDIT_TOOL_BUILD
        if (judged && !empty && (m_bIntegerField || m_bHexField) && source != JudgeSource::Implicit)
            EnableOkWhenNoneInvalid();
#endif
    }
    update();
#ifndef NV_MYEDIT_TOOL_BUILD
    if (source != JudgeSource::Implicit) EnableOkWhenNoneInvalid();
#endif
    judging_ = false;
}

QString CMyEdit::RangeRefusal() const {
    const bool hex = m_bHexField != 0;
    const auto figure = [hex](double v) {
        const auto n = static_cast<long long>(v);
        if (hex) return QStringLiteral("0x") + QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
        return QLocale(QLocale::English).toString(n);
    };
    double high = m_fMax;
    if (m_nIntMax != -1 && (high == -1 || m_nIntMax < high)) high = m_nIntMax;
    if (m_fMin == -1 || high == -1) return QStringLiteral("Value refused");
    const double low = m_fToldMin > m_fMin ? m_fToldMin : m_fMin;
    return QStringLiteral("Value refused: from %1 to %2").arg(figure(low), figure(high));
}

void CMyEdit::Uncount() {
    if (m_bCountedInvalid) {
        ClearInvalid();
        m_bCountedInvalid = 0;
    }
}

void CMyEdit::EnableOkWhenNoneInvalid() {
    QAbstractButton* ok = OkButton();
    if (ok && !g_InvalidFields.AnyInvalid(Dialog())) ok->setEnabled(true);
}

void CMyEdit::MarkInvalid() {
    QWidget* dialog = Dialog();
    g_InvalidFields.Mark(dialog);
    countedDialog_ = dialog;
    m_bCountedInvalid = 1;
    if (QAbstractButton* ok = OkButton()) ok->setEnabled(false);
}

void CMyEdit::ClearInvalid() {
    QWidget* dialog = countedDialog_ ? countedDialog_ : Dialog();
    if (g_InvalidFields.Count(dialog) == 0) return;
    g_InvalidFields.Clear(dialog);
    countedDialog_ = nullptr;
    if (!g_InvalidFields.AnyInvalid(dialog)) {
        if (QAbstractButton* ok = OkButton()) ok->setEnabled(true);
    }
}

bool CMyEdit::EnableWindow(bool enable) {
    const bool wasDisabled = !enabledMirror_.load(std::memory_order_relaxed);
    nv::controls::RunOnOwnerThread(this, [this, enable] {
        inEnableWindow_ = true;
        setEnabled(enable);
        inEnableWindow_ = false;
        Judge(isEnabled(), JudgeSource::Explicit);
    });
    return wasDisabled;
}

void CMyEdit::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        enabledMirror_.store(isEnabled(), std::memory_order_relaxed);
        if (!inEnableWindow_) Judge(isEnabled(), JudgeSource::Implicit);
    } else if (e->type() == QEvent::ReadOnlyChange) {
        // A change of the field's style re-judges it.
        Judge(isEnabled(), JudgeSource::Explicit);
    }
    QLineEdit::changeEvent(e);
}

// The field counts among the refused ones (OK greys), once.
void CMyEdit::CountRefusal() {
    if (!m_bCountedInvalid) {
        MarkInvalid();
    } else if (QAbstractButton* ok = OkButton()) {
        ok->setEnabled(false);
    }
}

void CMyEdit::SeparatorRefusalShown(bool refused) {
    if (refused) {
        Beep();
        m_bShownInvalid = 1;
        CountRefusal();
    } else {
        m_bShownInvalid = 0;
        Uncount();  // OK comes back when no other field is refused
    }
    update();
}

void CMyEdit::OnTextChange() {
    if (m_bShownInvalid && !SeparatorRefused()) {
        m_bShownInvalid = 0;
        update();
    }
}

bool CMyEdit::ForwardMouse(QMouseEvent* e) {
#ifdef NV_MYEDIT_TOOL_BUILD
    (void)e;
    return false;
#else
    const int page = m_bForwardToSenderPage ? 0 : (m_bForwardToReceiverPage ? 1 : -1);
    if (page < 0 || !ForwardHook()) return false;
    ForwardHook()(page, *e);
    return true;
#endif
}

void CMyEdit::mouseMoveEvent(QMouseEvent* e) {
    if (m_bArrowCursor) setCursor(Qt::ArrowCursor);
    if (ForwardMouse(e)) return;
    FilteredLineEdit::mouseMoveEvent(e);
}

void CMyEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && !m_bContextMenu) {
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        if (m_bArrowCursor) setCursor(Qt::ArrowCursor);
        if (m_bIgnoreClick) {
            e->accept();
            return;
        }
        if (ForwardMouse(e)) return;
    }
    FilteredLineEdit::mousePressEvent(e);
}

void CMyEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_bArrowCursor) setCursor(Qt::ArrowCursor);
    FilteredLineEdit::mouseReleaseEvent(e);
}

std::uint32_t CMyEdit::TextColor() const {
#ifdef NV_MYEDIT_TOOL_BUILD
    if (m_bShownInvalid || SeparatorRefused()) return kRed;
    return m_bNavyText ? kNavy : kBlack;
#else
    const QWidget* dialog = Dialog();
    if (nv::controls::MyEditRow(nv::CtrlId(dialog), nv::CtrlId(this)) != 0) {
        if (m_bShownInvalid || SeparatorRefused()) return kRed;
        return m_bNavyText ? kNavy : kBlack;
    }
    if (m_bShownInvalid || m_bRedText || SeparatorRefused()) return kRed;
    if (m_bWhiteText) return kWhite;
    if (m_bGreenText) return kGreen;
    if (m_bBlackText) return kBlack;
    if (m_bNavyText) return kNavy;
    return kBlack;
#endif
}

// A field that cannot be typed in is drawn on the window's grey, as the
// platform draws a read-only field, so that it never looks editable (in a
// connection row too, where the fields that take typing have the row's
// colour).
std::uint32_t CMyEdit::BackColor() const {
#ifdef NV_MYEDIT_TOOL_BUILD
    if (isReadOnly()) return nv::GetSysColor(nv::SysColor::BtnFace);
    return nv::GetSysColor(nv::SysColor::Window);
#else
    if (isReadOnly()) return nv::GetSysColor(nv::SysColor::BtnFace);
    const int row = nv::controls::MyEditRow(nv::CtrlId(Dialog()), nv::CtrlId(this));
    if (row != 0) return nv::controls::RowColor(row);
    if (isEnabled() && !m_bGreyBackground) return kWhite;
    return nv::GetSysColor(nv::SysColor::BtnFace);
#endif
}

void CMyEdit::ApplyColors() { nv::controls::SetEditColors(this, TextColor(), BackColor()); }

// Where the line edit draws its text: its contents less the text margins
// and the edit's own margin of 2 pixels across and 1 up and down.
QRect CMyEdit::TextRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    return contents.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
}

bool CMyEdit::TextCutShort() const {
    return (m_bIntegerField || m_bHexField) && echoMode() == QLineEdit::Normal &&
           fontMetrics().horizontalAdvance(text()) > TextRect().width();
}

void CMyEdit::paintEvent(QPaintEvent* e) {
    ApplyColors();
    if (hasFocus() || !TextCutShort()) {
        FilteredLineEdit::paintEvent(e);
        return;
    }
    // Shown from its start with the mark that more follows, never as a
    // shorter number that the field would take.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = TextRect();
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

bool CMyEdit::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && TextCutShort()) {
        const QString own = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                           own.isEmpty() ? text() : text() + '\n' + own, this);
        return true;
    }
    return FilteredLineEdit::event(e);
}
