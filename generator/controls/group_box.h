#pragma once
// CSxGroupBox: a group box painted with an etched two-line frame in settable
// colours, a gap in the top line for the caption, and the caption in its own
// font and colours with a chosen alignment. The caption is taken when the box
// is attached (PreSubclassWindow); a later change of the title is not drawn.
#include <QFont>
#include <QGroupBox>
#include <cstdint>

class CSxGroupBox : public QGroupBox {
    Q_OBJECT
    // The caption's font, for whoever measures the caption.
    Q_PROPERTY(QFont captionFont MEMBER m_CaptionFont)
public:
    static constexpr int kAlignLeft = 0x100;
    static constexpr int kAlignRight = 0x200;
    static constexpr int kAlignCenter = 0x300;

    explicit CSxGroupBox(QWidget* parent = nullptr);
    CSxGroupBox(const QString& title, QWidget* parent);

    // Attaching: caption from the title, alignment from the style bits 0x300.
    void PreSubclassWindow(std::uint32_t style = 0);

    // A colour of 0 stands for the default taken at construction.
    void SetBorderColors(std::uint32_t shadow, std::uint32_t highlight, bool redraw);
    // back 0 = no shadow copy of the caption.
    void SetCaptionColors(std::uint32_t text, std::uint32_t back, bool redraw);
    // 0x100, 0x200 or 0x300; anything else is left alignment.
    void SetAlignment(int alignment);

    // Geometry of the last painting: the top line's row and the caption gap.
    int TopLineY() const { return lastY_; }
    int GapStart() const { return lastX1_; }
    int GapEnd() const { return lastX2_; }

    std::uint32_t m_crShadow;
    std::uint32_t m_crHighlight;
    std::uint32_t m_crDefaultShadow;
    std::uint32_t m_crDefaultHighlight;
    std::uint32_t m_crCaptionText = 0;
    std::uint32_t m_crCaptionBack = 0;
    QFont m_CaptionFont;
    QString m_strCaption;
    int m_nAlignment = kAlignLeft;
    int m_nCaptionMargin = 8;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int lastY_ = 0, lastX1_ = 0, lastX2_ = 0;
};
