#pragma once
// Thin controls that only colour or filter: the two mode radios of the
// sender parameters page, the banded combo boxes of the connection rows, and
// the numeric input of the law parameters pane.
#include <QComboBox>
#include <QPalette>
#include <QRadioButton>
#include <cstdint>
#include <functional>

#include "generator/controls/fields/filtered_line_edit.h"

// The "Unitary Mode" (1700) and "Automatic Mode" (1701) radios: the selected
// mode in red on white, the other in a dark red on the button face. The mode
// is read at every painting.
class CMyButton : public QRadioButton {
    Q_OBJECT
public:
    static constexpr int kUnitaryModeId = 1700;
    static constexpr int kAutomaticModeId = 1701;

    explicit CMyButton(const QString& text = QString(), QWidget* parent = nullptr);

    // The colours the control is drawn with now (COLORREF).
    std::uint32_t TextColor() const;
    std::uint32_t BackColor() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A drop-down list in the band colour of its connection row (light for odd
// rows, dark for even rows), found by its control identifier; other combo
// boxes keep the window colour. A row's list shows the focus as the style's
// dotted frame around its choice.
class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr);

    // 1-16, or 0 when the identifier is not one of a connection row.
    int Row() const;
    std::uint32_t BackColor() const;
    // A value the list offers no choice for (a row's SCTP): shown, and read
    // by a screen reader, as one more item that cannot be chosen, selected.
    // An empty text takes that item away (the selection is then the
    // caller's).
    void ShowUnlistedChoice(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showPopup() override;
};

// A numeric edit that lets through digits and a few control characters; with
// m_bReal, one decimal point ".". A comma, typed or pasted, is the decimal
// point written as many countries write it: it is taken as "." where the
// point may go. In a whole-number field a separator is refused by the rule
// every whole-number field follows (FilteredLineEdit). A second point and a
// refused paste are never dropped quietly: the field beeps and shows its
// text red until the text next changes. Pasted text goes through the same
// rule.
class CInput : public nv::controls::FilteredLineEdit {
    Q_OBJECT
public:
    explicit CInput(QWidget* parent = nullptr);

    std::uint8_t m_bReal = 0;

    // The typed-character rule (WM_CHAR and WM_SYSCHAR alike).
    bool OnChar(int code) const;
    // The refused separator or paste is shown (red text).
    bool RefusalShown() const { return refusalShown_; }
    // The simple beep; tests replace it.
    static void SetBeep(std::function<void()> beep);

protected:
    bool FilterActive() const override { return true; }
    bool AcceptsChar(int code) const override { return OnChar(code); }
    bool AcceptsPaste(const QString& pasted) const override;
    QString InsertedForm(const QString& text) const override;
    void PasteRefused() override { ShowRefusal(); }
    bool WholeNumbersOnly() const override { return !m_bReal; }
    void SeparatorRefusalShown(bool refused) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The text as it would be once the selection is typed over.
    QString TextOutsideSelection() const;
    void ShowRefusal();
    void ClearRefusal();

    bool refusalShown_ = false;
    QPalette shownPalette_;  // the palette before the red
};
