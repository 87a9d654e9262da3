#pragma once
// CMyEdit: the single-line number field of the pages and dialogs. It filters
// typed characters, checks its value against limits on Enter and when left,
// beeps and turns red on a refused value, and keeps its dialog's OK button
// grey while any field of that dialog holds a refused value. Owners set the
// public flags and limits directly after creating it.
//
// The same source builds the automation tool's variant (NV_MYEDIT_TOOL_BUILD),
// which differs in where the OK button is, in the range check and in colours.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "generator/controls/fields/filtered_line_edit.h"

class QAbstractButton;

class CMyEdit : public nv::controls::FilteredLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);
    ~CMyEdit() override;

    int m_bFilterOn = 0;
    int m_bKeyFilter = 0;
    int m_bIntegerField = 0;
    int m_bCountedInvalid = 0;
    float m_fMin = -1;
    // The least value the owner's rules take, where it is above m_fMin (a
    // lower one is put right when the field is left): what a refusal's
    // description tells. -1: m_fMin.
    float m_fToldMin = -1;
    float m_fMax = -1;
    std::int32_t m_nIntMax = -1;
    std::uint8_t m_bBeepAndRed = 0;
    std::uint8_t m_bShownInvalid = 0;
    std::uint8_t m_bArrowCursor = 0;
    std::uint8_t m_bGreyBackground = 0;
    std::uint8_t m_bForwardToSenderPage = 0;
    std::uint8_t m_bForwardToReceiverPage = 0;
    std::uint8_t m_bNavyText = 0;
    std::uint8_t m_bIgnoreClick = 0;
    std::uint8_t m_bRedText = 0;
    std::uint8_t m_bGreenText = 0;
    std::uint8_t m_bHexField = 0;
    std::uint8_t m_bBlackText = 0;
    std::uint8_t m_bContextMenu = 0;
    // A page header under the mouse: white text instead of navy.
    std::uint8_t m_bWhiteText = 0;

    // Judges the value and marks or clears the field. The enabling that
    // counts is the field's own; the flag is kept for callers that pass one.
    void CheckRange(int enableFlag = 0);
    void MarkInvalid();
    void ClearInvalid();
    // The leave-field check; does nothing while newFocus is the field itself.
    void OnKillFocus(QWidget* newFocus);
    // An empty hexadecimal field becomes "00".
    void PadHexText();
    // A hexadecimal field with a minimum and a maximum is judged as the
    // number fields are (its value read in hexadecimal); one without is not.
    bool HexRangeSet() const;
    // Shows a stored value whole, even one longer than what may be typed
    // (a value the field refuses stays visible as it is, never cut short).
    void ShowValue(std::int64_t value);
    // The same in hexadecimal digits, two at least ("0A", "1869F", "-1").
    void ShowHexValue(std::int64_t value);
    // A number field whose text is wider than the field (a stored value it
    // refuses): while it has not the focus it shows the text's start ended
    // by an ellipsis, and its tooltip gives the text whole.
    bool TextCutShort() const;
    // Re-judges with the new enabling, then enables or disables the field;
    // returns the previous disabled state. From another thread the call is
    // handed to the GUI thread.
    virtual bool EnableWindow(bool enable);

    // The dialog whose refused fields this field counts in.
    QWidget* Dialog() const;
    // The OK button that the refused fields keep grey, null when none.
    QAbstractButton* OkButton() const;
    // The value as judged: leading decimal digits as a 64-bit number,
    // saturated beyond its limits; no digits give 0.
    static std::int64_t ParseValue(const QString& text);

    // Colours the field is drawn with now (COLORREF).
    std::uint32_t TextColor() const;
    std::uint32_t BackColor() const;

    // The simple beep; tests replace it.
    static void SetBeep(std::function<void()> beep);
    // Where mouse moves and presses of forwarding fields go (page 0 the
    // sender parameters page, 1 the receiver page).
    using MouseForwarder = std::function<void(int page, const QMouseEvent& e)>;
    static void SetMouseForwarder(MouseForwarder forward);

protected:
    bool FilterActive() const override;
    bool AcceptsChar(int code) const override;
    bool ContextMenuAllowed() const override { return m_bContextMenu != 0; }
    bool WholeNumbersOnly() const override { return m_bIntegerField || m_bHexField; }
    bool ShownRefused() const override { return m_bShownInvalid != 0; }
    // The range the field takes ("Value refused: from 1 to 65,507").
    QString RangeRefusal() const override;
    void SeparatorRefusalShown(bool refused) override;

    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRect TextRect() const;
    // Who asks for a judgement: the user (Enter, leaving the field, owners'
    // direct calls: may beep), an explicit enabling or style change, or an
    // enabling that Qt passed down (for instance from a disabled group),
    // which changes the count but does not otherwise touch the OK button.
    enum class JudgeSource { User, Explicit, Implicit };
    void Judge(bool enabledNow, JudgeSource source);
    void Uncount();
    void CountRefusal();
    void EnableOkWhenNoneInvalid();
    void OnTextChange();
    void ApplyColors();
    bool ForwardMouse(QMouseEvent* e);

    QWidget* countedDialog_ = nullptr;  // the dialog the field is counted in
    std::atomic<bool> enabledMirror_{true};
    bool judging_ = false;
    bool inEnableWindow_ = false;
    // The length that may be typed, before ShowValue widened it; -1 = not yet.
    int typedMaxLength_ = -1;
};
