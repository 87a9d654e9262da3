/*
 * Draws a QTabBar in one of three modes. Mode 0 leaves drawing to the style. Mode 1 lets the style
 * draw, then paints each tab again through DrawItem. Mode 2 draws everything itself: the main
 * border, the unselected tabs from last to first, then the selected tab raised over them, with its
 * focus frame. CBaseTabCtrl's hooks draw nothing, and CEnTabCtrl fills them with coloured fills,
 * an optional gradient and light and dark edges. CEnTabCtrl's look flags are static and shared by
 * every instance. Its per-tab enabled flags follow tab insertions and removals, so they stay
 * indexed like the tabs.
 */
#include "generator/controls/tab_ctrl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"

namespace {

constexpr std::uint32_t kTabFill = 0x00B0FF;
constexpr std::uint32_t kDisabledFill = 0xE0E0E0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kTabExtraHeight = 3;

// Converts right and bottom edges, which lie outside the rectangle, into a width and a height.
QRect ToQRect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

void Fill(QPainter* p, int l, int t, int r, int b, std::uint32_t color) {
    // Empty or inverted rectangles are skipped.
    if (r > l && b > t) p->fillRect(ToQRect(l, t, r, b), nv::ToQColor(color));
}

}  // namespace

// ---- CBaseTabCtrl ----

CBaseTabCtrl::CBaseTabCtrl(int drawMode, QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    SetDrawMode(drawMode);
}

void CBaseTabCtrl::SetBackColor(std::int32_t color) {
    m_BackColor = color;
    update();
}

bool CBaseTabCtrl::SetDrawMode(int mode) {
    // A mode outside 0 to 2 is rejected, leaving mode and owner-draw state unchanged.
    if (mode < 0 || mode > 2) return false;
    m_DrawMode = mode;
    ownerDraw_ = mode != 0;
    update();
    return true;
}

void CBaseTabCtrl::PreSubclassWindow() {
    if (m_DrawMode == 1 || m_DrawMode == 2) ownerDraw_ = true;
}

void CBaseTabCtrl::DrawItem(const TabDrawItem&) {}
void CBaseTabCtrl::DrawMainBorder(const TabDrawItem&) {}
void CBaseTabCtrl::DrawItemBorder(const TabDrawItem&) {}
std::uint32_t CBaseTabCtrl::GetTabColor(bool) { return nv::GetSysColor(nv::SysColor::BtnFace); }
std::uint32_t CBaseTabCtrl::GetTabTextColor(bool) { return nv::GetSysColor(nv::SysColor::WindowText); }

QSize CBaseTabCtrl::tabSizeHint(int index) const {
    QSize s = QTabBar::tabSizeHint(index);
    // Each tab is 3 pixels taller than the style asks for.
    s.rheight() += kTabExtraHeight;
    return s;
}

// The tab's rectangle, shrunk by 2 pixels at the top and 1 at the bottom.
QRect CBaseTabCtrl::SystemTabRect(int index) const { return tabRect(index).adjusted(0, 2, 0, -1); }

void CBaseTabCtrl::keyPressEvent(QKeyEvent* e) {
    // The flag is set only while the base handler runs, so any tab change made by a key happens
    // with it set.
    changingByKey_ = true;
    QTabBar::keyPressEvent(e);
    changingByKey_ = false;
}

void CBaseTabCtrl::paintEvent(QPaintEvent* e) {
    if (m_DrawMode != 2) {
        QTabBar::paintEvent(e);
        if (!ownerDraw_) return;
        QPainter p(this);
        p.setFont(font());
        for (int i = 0; i < count(); ++i) {
            const QRect r = SystemTabRect(i);
            TabDrawItem item{i, i == currentIndex(), r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), &p};
            DrawItem(item);
        }
        return;
    }
    QPainter p(this);
    p.setFont(font());
    TabDrawItem main{-1, false, 0, 0, width(), height(), &p};
    // The border starts 2 pixels above the bottom of the tab row, so it overlaps the tabs' lower
    // edge.
    if (count() > 0) main.top = SystemTabRect(0).bottom() + 1 - 2;
    DrawMainBorder(main);
    if (count() == 0) return;
    const int selected = currentIndex();
    // Drawing from the last tab back to the first lets each tab cover its right neighbour's edge.
    // Drawing the selected tab last puts it on top.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == selected) continue;
        const QRect r = SystemTabRect(i);
        TabDrawItem item{i, false, r.left(), r.top(), r.left() + r.width(), r.top() + r.height() - 2, &p};
        DrawItem(item);
        DrawItemBorder(item);
    }
    if (selected >= 0) {
        const QRect r = SystemTabRect(selected);
        // The selected tab extends 2 pixels higher and 2 lower than the others.
        TabDrawItem item{selected, true, r.left(), r.top() - 2, r.left() + r.width(), r.top() + r.height() + 2, &p};
        DrawItem(item);
        DrawItemBorder(item);
        if (hasFocus()) DrawFocus(item);
    }
}

void CBaseTabCtrl::DrawFocus(const TabDrawItem& item) {
    // Inside the selected tab's edges, in its text colour, as the style
    // draws the focus.
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = ToQRect(item.left + 2, item.top + 2, item.right - 2, item.bottom - 2);
    focus.palette.setColor(QPalette::WindowText, nv::ToQColor(GetTabTextColor(true)));
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, item.painter, this);
}

// ---- CEnTabCtrl ----

int CEnTabCtrl::g_TabLookFlags = 0;

CEnTabCtrl::CEnTabCtrl(QWidget* parent) : CBaseTabCtrl(0, parent) {}

// Flags are shared by all instances. Disabling clears them all, which turns off the gradient and
// edge options.
void CEnTabCtrl::SetCustomLook(bool enable, int flags) { g_TabLookFlags = enable ? flags : 0; }

void CEnTabCtrl::PreSubclassWindow() {
    CBaseTabCtrl::PreSubclassWindow();
    // Any non-zero look flag forces owner drawing, whatever the draw mode.
    if (g_TabLookFlags != 0) ownerDraw_ = true;
}

void CEnTabCtrl::tabInserted(int index) {
    // A new tab starts enabled. The position is clamped to the list size, so an index beyond the
    // end appends.
    m_TabEnabled.insert(m_TabEnabled.begin() + std::min<std::size_t>(index, m_TabEnabled.size()), 1);
    CBaseTabCtrl::tabInserted(index);
}

void CEnTabCtrl::tabRemoved(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_TabEnabled.size()) m_TabEnabled.erase(m_TabEnabled.begin() + index);
    CBaseTabCtrl::tabRemoved(index);
}

std::uint32_t CEnTabCtrl::Lighter(std::uint32_t color, float factor) {
    // Factors below 1 are raised to 1, and each byte saturates at 255. Example: 0x00B0FF at 1.3
    // gives 0xFF, then 176 × 1.3 = 228 (0xE4), then 0, so 0x00E4FF.
    if (factor <= 1.0f) factor = 1.0f;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = static_cast<float>((color >> shift) & 0xFF) * factor;
        const int b = static_cast<int>(v);
        out |= static_cast<std::uint32_t>(b >= 255 ? 255 : b) << shift;
    }
    return out;
}

std::uint32_t CEnTabCtrl::Darker(std::uint32_t color, float factor) {
    // The factor is clamped to 0..1 and each byte truncated. Example: 0xE0E0E0 at 0.7 gives 224 ×
    // 0.7 = 156 per byte, 0x9C9C9C.
    if (factor >= 1.0f) factor = 1.0f;
    if (factor <= 0.0f) factor = 0.0f;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = static_cast<float>((color >> shift) & 0xFF) * factor;
        out |= static_cast<std::uint32_t>(static_cast<int>(v)) << shift;
    }
    return out;
}

QString CEnTabCtrl::FormatText(const QString& text, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && fm.horizontalAdvance(cut + dots) > width) cut.chop(1);
    return cut + dots;
}

std::uint32_t CEnTabCtrl::GetTabColor(bool selected) {
    // A back colour of -1 means the system button face. Otherwise the selected tab is 1.5 times
    // lighter.
    if (m_BackColor == -1) return nv::GetSysColor(nv::SysColor::BtnFace);
    const auto back = static_cast<std::uint32_t>(m_BackColor);
    return selected ? Lighter(back, 1.5f) : back;
}

std::uint32_t CEnTabCtrl::GetTabTextColor(bool selected) { return selected ? kBlack : kWhite; }

void CEnTabCtrl::DrawMainBorder(const TabDrawItem&) {}

void CEnTabCtrl::DrawItem(const TabDrawItem& item) {
    QPainter* p = item.painter;
    const int index = item.itemID;
    const bool selected = index == currentIndex();
    int l = item.left, t = item.top, r = item.right, b = item.bottom;
    // The selected tab's fill ends 1 pixel higher; the others' fill extends 2 pixels lower.
    b += selected ? -1 : 2;

    std::uint32_t fill = 0;
    std::uint32_t textColor = 0;
    // A tab without an enabled flag is drawn as enabled.
    const bool enabledLook = index < 0 || static_cast<std::size_t>(index) >= m_TabEnabled.size() || m_TabEnabled[index] != 0;
    if (!enabledLook) {
        fill = kDisabledFill;
        textColor = kBlack;
    } else if (index <= 3) {
        fill = selected ? Lighter(kTabFill, 1.3f) : kTabFill;
        textColor = GetTabTextColor(selected);
    } else {
        fill = GetTabColor(selected);
        textColor = kWhite;
    }

    if (g_TabLookFlags & 0x8) {
        std::uint32_t end = 0;
        if (selected) {
            end = nv::GetSysColor(nv::SysColor::BtnFace);
        } else {
            // Flag 0x2 makes an unselected tab's gradient end at 0.7 of the back colour instead of
            // the system face.
            const std::uint32_t base = ((g_TabLookFlags & 0x2) && m_BackColor != -1) ? static_cast<std::uint32_t>(m_BackColor)
                                                                                      : nv::GetSysColor(nv::SysColor::BtnFace);
            end = Darker(base, 0.7f);
        }
        const int h = b - t;
        for (int y = 0; y < h; y += 2) {
            std::uint32_t c = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int s = static_cast<int>((fill >> shift) & 0xFF);
                const int e = static_cast<int>((end >> shift) & 0xFF);
                // Each channel steps linearly from the fill to the end colour in 2-pixel bands.
                // Example: h 20, start 255, end 128, y 10 gives 255 + (10 × -127) / 20 = 255 - 63
                // = 192.
                c |= static_cast<std::uint32_t>(s + y * (e - s) / h) << shift;
            }
            Fill(p, l, t + y, r, std::min(t + y + 2, b), c);
        }
    } else {
        Fill(p, l, t, r, b, fill);
    }

    l += 3;
    // Text is inset 3 pixels, and the selected tab's text sits one pixel lower.
    t += 3 + (selected ? 1 : 0);
    const QString text = tabText(index).left(99);
    const QIcon icon = tabIcon(index);
    if (!icon.isNull()) {
        icon.paint(p, QRect(l, t, 16, 16));
        // An icon takes 16 pixels plus a 3-pixel gap before the text.
        l += 19;
    }
    r -= 3;
    const QString shown = FormatText(text, p->fontMetrics(), r - l);
    p->setPen(nv::ToQColor(textColor));
    p->drawText(ToQRect(l, t, r, b), Qt::AlignHCenter | Qt::AlignTop, shown);
}

void CEnTabCtrl::DrawItemBorder(const TabDrawItem& item) {
    QPainter* p = item.painter;
    const bool selected = item.itemID == currentIndex();
    int l = item.left, t = item.top, r = item.right, b = item.bottom;
    const std::uint32_t c = GetTabColor(selected);
    const std::uint32_t light = Lighter(c, 1.5f);
    const std::uint32_t dark = Darker(c, 0.75f);
    // The selected tab, or any tab when flag 0x10 is set, gets light left and top edges and a dark
    // right edge. Other tabs get dark lines just left of their left edge and inside their right
    // edge.
    if (selected || (g_TabLookFlags & 0x10)) {
        b += selected ? -1 : 1;
        Fill(p, l, t, l + 1, b, light);
        Fill(p, l, t, r, t + 1, light);
        Fill(p, r - 1, t, r, b, dark);
    } else {
        Fill(p, l - 1, t, l, b, dark);
        Fill(p, r - 1, t, r, b, dark);
    }
}
