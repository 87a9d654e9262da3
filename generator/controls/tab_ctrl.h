#pragma once
// Owner-drawn tab controls. CBaseTabCtrl keeps a back colour and a draw mode
// (0 the style draws, 1 the style draws and each tab is drawn over by
// DrawItem, 2 the control paints its whole face) and splits the drawing into
// overridable steps. CEnTabCtrl is the generator's look: flat coloured tabs
// with light and dark one-pixel edges, centred text shortened with "...", an
// optional vertical gradient and a per-tab enabled look.
#include <QTabBar>
#include <cstdint>
#include <vector>

// One tab to draw: what the owner-draw request carries.
struct TabDrawItem {
    int itemID = -1;
    bool selectedState = false;  // ODS_SELECTED
    // Left, top, right, bottom; right and bottom exclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
    class QPainter* painter = nullptr;
};

class CBaseTabCtrl : public QTabBar {
    Q_OBJECT
public:
    explicit CBaseTabCtrl(int drawMode = 0, QWidget* parent = nullptr);

    // -1 = no back colour. Repaints.
    void SetBackColor(std::int32_t color);
    std::int32_t BackColor() const { return m_BackColor; }
    // A mode outside 0..2 is refused (false). Repaints.
    bool SetDrawMode(int mode);
    int DrawMode() const { return m_DrawMode; }
    // TCS_OWNERDRAWFIXED: tabs are drawn by DrawItem.
    bool OwnerDrawStyle() const { return ownerDraw_; }
    // Attaching the control: modes 1 and 2 take the owner-draw style.
    virtual void PreSubclassWindow();

    virtual void DrawItem(const TabDrawItem& item);
    virtual void DrawMainBorder(const TabDrawItem& item);
    virtual void DrawItemBorder(const TabDrawItem& item);
    virtual std::uint32_t GetTabColor(bool selected);
    virtual std::uint32_t GetTabTextColor(bool selected);
    // The focus on the selected tab (draw mode 2, while the control has it).
    void DrawFocus(const TabDrawItem& item);

    // The tab's rectangle as the drawing steps see it (tabs are laid out 3
    // pixels taller so that the selected tab can stand out above and below).
    QRect SystemTabRect(int index) const;

    // True while a key pressed on the row of tabs (Left, Right) changes the
    // tab, so that the change can leave the focus on the row.
    bool ChangingByKey() const { return changingByKey_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QSize tabSizeHint(int index) const override;

    std::int32_t m_BackColor = -1;
    int m_DrawMode = 0;
    bool ownerDraw_ = false;

private:
    bool changingByKey_ = false;
};

class CEnTabCtrl : public CBaseTabCtrl {
    Q_OBJECT
public:
    explicit CEnTabCtrl(QWidget* parent = nullptr);

    // Look flags shared by every instance.
    static int g_TabLookFlags;
    static void SetCustomLook(bool enable, int flags);

    // Enabled look of each tab, one flag per tab (1 after insertion).
    std::vector<std::uint8_t> m_TabEnabled;

    void PreSubclassWindow() override;
    void DrawItem(const TabDrawItem& item) override;
    void DrawMainBorder(const TabDrawItem& item) override;
    void DrawItemBorder(const TabDrawItem& item) override;
    std::uint32_t GetTabColor(bool selected) override;
    std::uint32_t GetTabTextColor(bool selected) override;

    static std::uint32_t Lighter(std::uint32_t color, float factor);
    static std::uint32_t Darker(std::uint32_t color, float factor);
    // The text as it fits in width pixels: cut and ending with "..." when wider.
    static QString FormatText(const QString& text, const QFontMetrics& fm, int width);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};
