/*
 * Paints the group box frame itself, around the whole control, as a shadow path and a highlight
 * path, and breaks the top line where the caption sits. PreSubclassWindow copies the title and
 * alignment once, and painting reads only those copies. Each paint stores the top line's row and
 * the ends of the gap, which TopLineY, GapStart and GapEnd then return. Colours are kept as
 * integers and converted with ToQColor at paint time.
 */
#include "generator/controls/group_box.h"

#include <QPainter>

#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/house_style.h"

CSxGroupBox::CSxGroupBox(QWidget* parent) : CSxGroupBox(QString(), parent) {}

CSxGroupBox::CSxGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent),
      m_crShadow(nv::GetSysColor(nv::SysColor::BtnShadow)),
      m_crHighlight(nv::GetSysColor(nv::SysColor::BtnHighlight)),
      m_crDefaultShadow(m_crShadow),
      m_crDefaultHighlight(m_crHighlight),
      m_CaptionFont(nv::WindowFont()) {
    // 9.6 points at 96 dots per inch.
    m_CaptionFont.setPixelSize(13);
    m_CaptionFont.setWeight(QFont::Normal);
}

void CSxGroupBox::PreSubclassWindow(std::uint32_t style) {
    m_strCaption = title();
    // Style bits 0x300 select the alignment. Both 0x100 and 0 mean left.
    switch (style & 0x300) {
        case 0x200: m_nAlignment = kAlignRight; break;
        case 0x300: m_nAlignment = kAlignCenter; break;
        default: m_nAlignment = kAlignLeft; break;
    }
}

void CSxGroupBox::SetBorderColors(std::uint32_t shadow, std::uint32_t highlight, bool redraw) {
    // Zero cannot be chosen as a colour, because it restores the default captured at construction.
    m_crShadow = shadow ? shadow : m_crDefaultShadow;
    m_crHighlight = highlight ? highlight : m_crDefaultHighlight;
    if (redraw) update();
}

void CSxGroupBox::SetCaptionColors(std::uint32_t text, std::uint32_t back, bool redraw) {
    m_crCaptionText = text;
    m_crCaptionBack = back;
    if (redraw) update();
}

void CSxGroupBox::SetAlignment(int alignment) {
    // Unknown values fall back to left alignment, and nothing is repainted.
    m_nAlignment = (alignment == kAlignRight || alignment == kAlignCenter) ? alignment : kAlignLeft;
}

void CSxGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The frame is the whole control (right and bottom exclusive).
    const int fl = 0, ft = 0, fr = width(), fb = height();
    const int w = 1;
    // A blank on each side makes the gap a little wider than the caption text. An empty caption
    // leaves no gap, because x1 equals x2.
    const QString t = m_strCaption.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(m_strCaption);
    const int h = QFontMetrics(font()).height();
    const QFontMetrics cfm(m_CaptionFont);
    const int cx = t.isEmpty() ? 0 : cfm.horizontalAdvance(t);
    const int cy = cfm.height();
    // The line's row comes from the widget font, not the caption font. With a 16-pixel line height
    // it lies at row 16 / 2 - 1 = 7.
    const int y = ft + h / 2 - 1;
    int x1 = 0, x2 = 0;
    if (m_nAlignment == kAlignRight) {
        // Right alignment measures back from the right edge by the margin.
        x2 = fr - m_nCaptionMargin;
        x1 = x2 - cx;
    } else if (m_nAlignment == kAlignCenter) {
        // Centring ignores the margin. A 200-pixel box with an 80-pixel caption puts the gap at
        // 60..140.
        x1 = (fr - fl - cx) / 2;
        x2 = x1 + cx;
    } else {
        x1 = fl + m_nCaptionMargin;
        x2 = x1 + cx;
    }
    // The getters therefore report only the last paint, and zero before the first one.
    lastY_ = y;
    lastX1_ = x1;
    lastX2_ = x2;

    const bool enabled = isEnabled();
    // A disabled box draws in the default colours, whatever SetBorderColors set.
    QPen shadow(nv::ToQColor(enabled ? m_crShadow : m_crDefaultShadow), 0, Qt::SolidLine, Qt::SquareCap);
    QPen light(nv::ToQColor(enabled ? m_crHighlight : m_crDefaultHighlight), 0, Qt::SolidLine, Qt::SquareCap);
    // A line drawn from a to b covers a but not b, as the lines of the frame
    // join end to start.
    auto line = [&p](int ax, int ay, int bx, int by) {
        if (ax == bx && ay == by) return;
        // The end is pulled one pixel back toward the start, so line(0, 5, 0, 10) draws rows 5 to
        // 9 and a shared corner is painted once.
        const int ex = bx + (ax < bx ? -1 : (ax > bx ? 1 : 0));
        const int ey = by + (ay < by ? -1 : (ay > by ? 1 : 0));
        p.drawLine(ax, ay, ex, ey);
    };
    // A check box or radio button standing on the top line as the group's
    // caption keeps the line off its box and text.
    p.save();
    // The regions that CaptionGaps returns for this row are clipped out, and the rest of the frame
    // is still drawn.
    if (const QRegion gaps = nv::CaptionGaps(this, y); !gaps.isEmpty()) p.setClipRegion(QRegion(rect()) - gaps);
    p.setPen(shadow);
    // The shadow runs from the gap's left end round the left, bottom and right sides back to the
    // gap's right end. The highlight then follows a second path whose top and left lie one pixel
    // further in.
    line(x1, y, fl, y);
    line(fl, y, fl, fb - w);
    line(fl, fb - w, fr - w, fb - w);
    line(fr - w, fb - w, fr - w, y);
    line(fr - w, y, x2, y);
    p.setPen(light);
    line(x1, y + w, fl + w, y + w);
    line(fl + w, y + w, fl + w, fb - 2 * w);
    line(fl + w, fb, fr, fb);
    line(fr, fb, fr, y + w);
    line(fr - 2 * w, y + w, x2, y + w);
    p.restore();

    if (t.isEmpty()) return;
    p.setFont(m_CaptionFont);
    // The caption box is centred vertically on the top line.
    const QRect box(x1, y - cy / 2, cx, cy);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    if (!enabled) {
        // Disabled text is embossed: a highlight copy one pixel down and right lies under the grey
        // text.
        p.setPen(nv::ToQColor(nv::GetSysColor(nv::SysColor::BtnHighlight)));
        p.drawText(box.translated(1, 1), flags, t);
        p.setPen(nv::ToQColor(nv::GetSysColor(nv::SysColor::GrayText)));
        p.drawText(box, flags, t);
    } else if (m_crCaptionBack != 0) {
        // With a back colour, the back copy is drawn in place and the text colour is drawn one
        // pixel down and right over it.
        p.setPen(nv::ToQColor(m_crCaptionBack));
        p.drawText(box, flags, t);
        p.setPen(nv::ToQColor(m_crCaptionText));
        p.drawText(box.translated(1, 1), flags, t);
    } else {
        p.setPen(nv::ToQColor(m_crCaptionText));
        p.drawText(box, flags, t);
    }
}
