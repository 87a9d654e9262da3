#pragma once
// CxSkinButton: the coloured push button of the run controls. It paints its
// face in a settable colour (the system face when pressed, checked or
// disabled), a raised edge or the themed button background over it, and its
// caption at fixed offsets. Check-box and radio kinds keep their own checked
// state. Enabling goes through EnableWindow, which ignores requests before
// start-up has finished and leaves the main Start and Stop buttons to the
// main dialog's rules. The focus shows as a dotted frame inside the edge,
// which leaves the face and the caption as they are.
#include <QPushButton>
#include <atomic>
#include <cstdint>

class QPainter;

class CxSkinButton : public QPushButton {
    Q_OBJECT
public:
    // Button styles as the dialog templates give them (low 16 bits).
    static constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
    static constexpr std::uint32_t BS_CHECKBOX = 0x2;
    static constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
    static constexpr std::uint32_t BS_RADIOBUTTON = 0x4;
    static constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
    // BM_GETSTATE bits.
    static constexpr int BST_CHECKED = 0x1;
    static constexpr int BST_PUSHED = 0x4;
    // Control identifiers of the main dialog's Start and Stop buttons.
    static constexpr int kMainStartId = 1849;
    static constexpr int kMainStopId = 1996;

    explicit CxSkinButton(QWidget* parent = nullptr);
    CxSkinButton(const QString& caption, QWidget* parent);

    // The caption. A screen reader reads it as a name on one line, followed
    // by the row the button belongs to once one is set ("Browse, connection
    // #03"); a name the page gives the button stays.
    void setText(const QString& caption);
    void SetRow(int row);

    // Attaching to a template control: the style decides the kind.
    void PreSubclassWindow(std::uint32_t style = BS_PUSHBUTTON);

    // Return the previous colour (COLORREF); neither repaints. From another
    // thread the new colour reaches the button on its own thread, in order.
    std::uint32_t SetTextColor(std::uint32_t color);
    std::uint32_t SetFaceColor(std::uint32_t color);
    std::uint32_t TextColor() const { return m_crText; }
    std::uint32_t FaceColor() const { return m_crFace; }

    // See the class comment; from another thread the change is handed to
    // the GUI thread.
    virtual bool EnableWindow(bool bEnable);

    // BM_SETCHECK / BM_GETCHECK.
    void SetCheck(int check);
    int GetCheck() const { return m_bChecked ? 1 : 0; }
    // BM_GETSTATE.
    int GetState() const;
    // WM_SKIN_UNCHECK.
    void OnSkinUncheck();

    // The one dialog group of radio-kind buttons among the parent's
    // children (0 by default).
    void SetGroup(int group) { group_ = group; }
    int Group() const { return group_; }

    bool IsMainButton() const;
    // Vertical offset of the enabled caption (the disabled highlight copy is
    // one lower).
    int CaptionOffset() const;

    std::uint8_t m_bBusy = 0;
    std::uint8_t m_bChecked = 0;
    int m_nButtonKind = 0;
    std::uint8_t m_bMouseOver = 0;
    std::uint8_t m_bLButtonDown = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The focus: a dotted frame this many pixels inside the button's rim.
    static constexpr int kFocusInset = 3;
    void DrawFocusFrame(QPainter& p) const;
    void ToggleByUser();
    void NameForReaders();

    std::atomic<std::uint32_t> m_crText;
    std::atomic<std::uint32_t> m_crFace;
    // The colours last asked for, possibly not yet applied on the GUI thread,
    // and the order of the requests: a request applies only when no later
    // one has been applied before it.
    std::atomic<std::uint32_t> requestedText_;
    std::atomic<std::uint32_t> requestedFace_;
    std::atomic<std::uint64_t> requestSeq_{0};
    std::uint64_t appliedTextSeq_ = 0;
    std::uint64_t appliedFaceSeq_ = 0;
    std::atomic<bool> enabledMirror_{true};
    int group_ = 0;
    int row_ = -1;
    QString nameGiven_;  // the name NameForReaders set last
};
