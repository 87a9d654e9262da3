/*
 * Implements a push button drawn by hand, with its own face and caption colours, that can also act
 * as a check box or radio button. The colours and the enabled state can be requested from any
 * thread. The request is queued to the owner thread and ordered by sequence numbers, while atomic
 * copies answer the caller at once. m_nButtonKind, set from style bits, decides whether a click or
 * Space toggles m_bChecked. Checking a radio-kind button queues an uncheck to its siblings in the
 * same group. The name read by screen readers follows the caption and the row.
 */
#include "generator/controls/skin_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gui_thread.h"
#include "generator/controls/list_reading.h"
#include "generator/controls/syscolor.h"
#include "generator/controls/theme_binding.h"
#include "platform/ui/colorref.h"

CxSkinButton::CxSkinButton(QWidget* parent) : CxSkinButton(QString(), parent) {}

// Both requested copies start equal to the system colours, so the first SetTextColor or
// SetFaceColor returns the system colour.
CxSkinButton::CxSkinButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent),
      m_crText(nv::GetSysColor(nv::SysColor::BtnText)),
      m_crFace(nv::GetSysColor(nv::SysColor::BtnFace)),
      requestedText_(m_crText.load()),
      requestedFace_(m_crFace.load()) {
    // The mirror lets EnableWindow answer callers on other threads without touching the widget.
    enabledMirror_.store(isEnabled(), std::memory_order_relaxed);
    NameForReaders();
}

void CxSkinButton::setText(const QString& caption) {
    QPushButton::setText(caption);
    NameForReaders();
}

void CxSkinButton::SetRow(int row) {
    row_ = row;
    NameForReaders();
}

void CxSkinButton::NameForReaders() {
    // The name is recomputed only while it is still the one this method set last, so a name set
    // elsewhere is kept.
    if (accessibleName() != nameGiven_) return;
    const QString caption = text();
    QString name = row_ >= 0 ? nv::RowFieldName(caption, row_) : nv::OneLineName(caption);
    // An empty name leaves the reader to read the caption itself.
    if (name == caption) name.clear();  // read as it stands
    if (name != accessibleName()) setAccessibleName(name);
    nameGiven_ = name;
}

void CxSkinButton::PreSubclassWindow(std::uint32_t style) {
    // Only the low 16 bits count. Kind 2 flips on each toggle and kind 4 only checks. Example:
    // style 3 gives kind 2, style 9 gives kind 4 ((9 & 3) is 1 and (9 & 2) is 0), and style 1
    // gives kind 0.
    style &= 0xFFFF;
    if ((style & 3) == 3 || (style & 2) != 0) {
        m_nButtonKind = 2;
    } else if ((style & 9) == 9 || (style & 4) != 0) {
        m_nButtonKind = 4;
    } else {
        m_nButtonKind = 0;
    }
}

std::uint32_t CxSkinButton::SetTextColor(std::uint32_t color) {
    // The previously requested colour is returned at once, but the stored colour changes only when
    // the queued call runs. The sequence number, shared by both colours, makes an older request
    // that arrives after a newer one a no-op. Example: if text request 6 is applied before request
    // 5, request 5 is dropped.
    const std::uint32_t previous = requestedText_.exchange(color);
    const std::uint64_t seq = ++requestSeq_;
    nv::controls::RunOnOwnerThread(this, [this, color, seq] {
        if (seq < appliedTextSeq_) return;
        appliedTextSeq_ = seq;
        m_crText.store(color);
    });
    return previous;
}

std::uint32_t CxSkinButton::SetFaceColor(std::uint32_t color) {
    const std::uint32_t previous = requestedFace_.exchange(color);
    const std::uint64_t seq = ++requestSeq_;
    nv::controls::RunOnOwnerThread(this, [this, color, seq] {
        if (seq < appliedFaceSeq_) return;
        appliedFaceSeq_ = seq;
        m_crFace.store(color);
    });
    return previous;
}

bool CxSkinButton::IsMainButton() const {
    // A start or stop identifier counts only on a button in the main window.
    const int id = nv::CtrlId(this);
    if (id != kMainStartId && id != kMainStopId) return false;
    QWidget* main = nv::controls::MainWindow();
    return main && window() == main;
}

bool CxSkinButton::EnableWindow(bool bEnable) {
    // Before startup finishes, nothing changes and the call reports true.
    if (!nv::controls::StartupFinished()) return true;
    if (nv::controls::OnOwnerThread(this)) {
        if (IsMainButton()) {
            // The main buttons' state is left to the start/stop updater, whatever bEnable asks.
            nv::controls::RunStartStopUpdater();
            return true;
        }
        const bool wasDisabled = !isEnabled();
        setEnabled(bEnable);
        // Returns whether the button was disabled before the call.
        return wasDisabled;
    }
    // From another thread: decided and done on the GUI thread, in order.
    const bool wasDisabled = !enabledMirror_.load(std::memory_order_relaxed);
    // Queued calls run in the order they were posted, so several calls from one thread take effect
    // in call order.
    QMetaObject::invokeMethod(
        this,
        [this, bEnable] {
            if (IsMainButton()) {
                nv::controls::RunStartStopUpdater();
            } else {
                setEnabled(bEnable);
            }
        },
        Qt::QueuedConnection);
    return wasDisabled;
}

void CxSkinButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) enabledMirror_.store(isEnabled(), std::memory_order_relaxed);
    QPushButton::changeEvent(e);
}

void CxSkinButton::SetCheck(int check) {
    // A plain button (kind 0) never shows as checked.
    m_bChecked = (check != 0 && m_nButtonKind != 0) ? 1 : 0;
    // Siblings are unchecked through the queue, so they change after this call returns.
    if (m_nButtonKind == 4 && m_bChecked && parentWidget()) {
        for (QObject* child : parentWidget()->children()) {
            auto* other = qobject_cast<CxSkinButton*>(child);
            if (!other || other == this || other->group_ != group_) continue;
            QMetaObject::invokeMethod(other, &CxSkinButton::OnSkinUncheck, Qt::QueuedConnection);
        }
    }
    update();
}

void CxSkinButton::OnSkinUncheck() {
    if (m_bChecked) {
        m_bChecked = 0;
        update();
    }
}

// Combines the pressed and checked bits handed to the theme drawing.
int CxSkinButton::GetState() const { return (isDown() ? BST_PUSHED : 0) | (m_bChecked ? BST_CHECKED : 0); }

void CxSkinButton::ToggleByUser() {
    if (m_nButtonKind == 2) {
        SetCheck(!m_bChecked);
    } else if (m_nButtonKind == 4) {
        SetCheck(1);
    }
}

void CxSkinButton::mousePressEvent(QMouseEvent* e) {
    // A press drops the hover highlight. m_bLButtonDown, set after the base handler, keeps
    // enterEvent from restoring it while the button is held.
    if (e->button() == Qt::LeftButton) m_bMouseOver = 0;
    QPushButton::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) m_bLButtonDown = 1;
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // A release outside the button does not toggle.
        if (m_nButtonKind != 0 && rect().contains(e->position().toPoint())) ToggleByUser();
        m_bLButtonDown = 0;
        update();
    }
    QPushButton::mouseReleaseEvent(e);
}

void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click acts as a second press.
    mousePressEvent(e);
}

void CxSkinButton::keyPressEvent(QKeyEvent* e) {
    // Auto-repeat is ignored, so holding Space toggles once.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && m_nButtonKind != 0) ToggleByUser();
    QPushButton::keyPressEvent(e);
}

void CxSkinButton::enterEvent(QEnterEvent* e) {
    if (!m_bLButtonDown && !m_bMouseOver) {
        m_bMouseOver = 1;
        update();
    }
    QPushButton::enterEvent(e);
}

void CxSkinButton::leaveEvent(QEvent* e) {
    if (m_bMouseOver) {
        m_bMouseOver = 0;
        update();
    }
    QPushButton::leaveEvent(e);
}

int CxSkinButton::CaptionOffset() const {
    QString oneLine = text();
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The caption is measured as one line. Example: on a main button 80 pixels wide, a 60-pixel
    // caption is drawn 10 pixels down; other captions are drawn 3 pixels down.
    const bool narrow = fontMetrics().horizontalAdvance(oneLine) < width();
    return (narrow && IsMainButton()) ? 10 : 3;
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool disabled = !isEnabled();
    const bool pressed = isDown();
    const nv::COLORREF face =
        (disabled || pressed || m_bChecked) ? nv::GetSysColor(nv::SysColor::BtnFace) : m_crFace.load();
    p.fillRect(r, nv::ToQColor(face));

    if (g_ThemeBinding.IsAppThemed()) {
        HTHEME theme = g_ThemeBinding.OpenThemeData(this, L"BUTTON");
        g_ThemeBinding.DrawThemeBackground(theme, &p, 1, GetState(), r, nullptr);
        g_ThemeBinding.CloseThemeData(theme);
    } else {
        qDrawWinButton(&p, r, palette(), false, nullptr);
    }

    p.setFont(font());
    const int offset = CaptionOffset();
    QRect t(r.left() + 2, r.top(), r.width() - 4, r.height());
    const int flags = Qt::AlignHCenter | Qt::AlignTop;
    if (!disabled) {
        p.setPen(nv::ToQColor(m_crText.load()));
        p.drawText(t.translated(0, offset), flags, text());
    } else {
        // The highlight copy lies one pixel right of and below the grey copy drawn over it, which
        // gives the embossed disabled look.
        t.translate(0, offset + 1);
        p.setPen(nv::ToQColor(nv::GetSysColor(nv::SysColor::BtnHighlight)));
        p.drawText(t, flags, text());
        t.translate(-1, -1);
        p.setPen(nv::ToQColor(nv::GetSysColor(nv::SysColor::GrayText)));
        p.drawText(t, flags, text());
    }
    if (hasFocus()) DrawFocusFrame(p);
}

void CxSkinButton::DrawFocusFrame(QPainter& p) const {
    // Inside the edge, in the caption's colour, over the face as it is: the
    // face and the caption stay as they are drawn without the focus.
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
    frame.palette.setColor(QPalette::WindowText, nv::ToQColor(m_crText.load()));
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
}
