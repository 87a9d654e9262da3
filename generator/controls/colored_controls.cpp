/*
 * Paints and filters three kinds of control. CMyButton and CMyComboBox choose their colours at
 * paint time from the identifier attached through nv::CtrlId, so a widget with no identifier gets
 * the system colours. The mode radios also read the current mode at each paint. CInput puts its
 * numeric character rule on top of FilteredLineEdit. The base routes keys, pastes and input-method
 * text and calls back AcceptsChar, AcceptsPaste, InsertedForm and SeparatorRefusalShown. CInput
 * keeps its own red-text refusal state, which the next text change can clear.
 */
#include "generator/controls/colored_controls.h"

#include <QStandardItemModel>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/palette_util.h"
#include "generator/controls/row_ids.h"
#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"

using nv::controls::SetPaletteRole;

// ---- CMyButton ----

CMyButton::CMyButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

std::uint32_t CMyButton::TextColor() const {
    const int id = nv::CtrlId(this);
    // Any other identifier, including 0 when none was attached, gets the system button text
    // colour.
    if (id != kUnitaryModeId && id != kAutomaticModeId) return nv::GetSysColor(nv::SysColor::BtnText);
    const bool unitary = nv::controls::UnitaryMode();
    // True only for the radio of the mode in force: the unitary radio in unitary mode gives true
    // == true, and the automatic radio in unitary mode gives false == true, so false.
    const bool selectedMode = (id == kUnitaryModeId) == unitary;
    return selectedMode ? 0x003F3FB6 : 0x00404080;
}

std::uint32_t CMyButton::BackColor() const {
    const int id = nv::CtrlId(this);
    if (id == kUnitaryModeId || id == kAutomaticModeId) {
        const bool selectedMode = (id == kUnitaryModeId) == nv::controls::UnitaryMode();
        // Only the selected mode's radio gets the white background; the other radio falls through
        // to the button face.
        if (selectedMode) return 0x00FFFFFF;
    }
    return nv::GetSysColor(nv::SysColor::BtnFace);
}

void CMyButton::paintEvent(QPaintEvent* e) {
    QPalette pal = palette();
    // The text colour reaches the base painting through the palette; setPalette is called only
    // when SetPaletteRole returns true.
    if (SetPaletteRole(pal, QPalette::WindowText, nv::ToQColor(TextColor()))) setPalette(pal);
    {
        // The painter is scoped so that it ends before the base class opens its own painter on the
        // same widget, since a widget takes one active painter at a time.
        QPainter p(this);
        p.fillRect(rect(), nv::ToQColor(BackColor()));
    }
    QRadioButton::paintEvent(e);
}

// ---- CMyComboBox ----

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {}

int CMyComboBox::Row() const { return nv::controls::ComboRow(nv::CtrlId(this)); }

namespace {
// Marks the appended unlisted item; only the last item is ever checked for this role.
constexpr int kUnlistedRole = Qt::UserRole + 77;
}

void CMyComboBox::ShowUnlistedChoice(const QString& text) {
    const int last = count() - 1;
    // An earlier unlisted item is reused when its text matches and removed otherwise, so at most
    // one exists and it is always last.
    if (last >= 0 && itemData(last, kUnlistedRole).toBool()) {
        if (itemText(last) == text) {
            setCurrentIndex(last);
            return;
        }
        removeItem(last);
    }
    if (text.isEmpty()) return;
    addItem(text);
    setItemData(count() - 1, true, kUnlistedRole);
    // Disabled in a standard item model so that the popup cannot pick it, though it stays current.
    // Example: with items TCP and UDP, passing "SCTP" adds a third item at index 2 and selects it;
    // a second "SCTP" only reselects it; passing "" removes it.
    if (auto* items = qobject_cast<QStandardItemModel*>(model())) items->item(count() - 1)->setEnabled(false);
    setCurrentIndex(count() - 1);
}

std::uint32_t CMyComboBox::BackColor() const {
    const int row = Row();
    return row ? nv::controls::RowColor(row) : nv::GetSysColor(nv::SysColor::Window);
}

void CMyComboBox::showPopup() {
    if (Row()) {
        QPalette pal = view()->palette();
        // The bitwise | evaluates both calls, so Base and Text are both set before the view
        // palette is updated.
        if (SetPaletteRole(pal, QPalette::Base, nv::ToQColor(BackColor())) | SetPaletteRole(pal, QPalette::Text, Qt::black)) {
            view()->setPalette(pal);
        }
    }
    QComboBox::showPopup();
}

void CMyComboBox::paintEvent(QPaintEvent* e) {
    if (!Row()) {
        QComboBox::paintEvent(e);
        return;
    }
    // The row's band behind the selection field, black text, the drop arrow.
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect r = rect();
    p.fillRect(r, nv::ToQColor(BackColor()));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect arrowArea = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    // The arrow is inset by a quarter of its area on each side: a 20x16 area gives a 10x8 arrow.
    arrow.rect = arrowArea.adjusted(arrowArea.width() / 4, arrowArea.height() / 4, -arrowArea.width() / 4,
                                    -arrowArea.height() / 4);
    arrow.palette.setColor(QPalette::ButtonText, Qt::black);
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    const QRect textArea = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setPen(isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
    if (hasFocus()) {
        // The focus around the choice, as the style draws it, in the text's black.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Clipped to one pixel inside the drawn frame, so the focus rectangle never covers the
        // border.
        focus.rect = textArea.intersected(r.adjusted(1, 1, -1, -1));
        focus.palette.setColor(QPalette::WindowText, Qt::black);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// ---- CInput ----

namespace {

std::function<void()>& InputBeepHook() {
    // One hook shared by every CInput; when it is empty, QApplication::beep is used.
    static std::function<void()> beep;
    return beep;
}

constexpr nv::COLORREF kRefusedText = 0x000000FF;  // red

}  // namespace

CInput::CInput(QWidget* parent) : FilteredLineEdit(parent) {
    // Any text change, typed or set by the owner, may end the red text.
    connect(this, &QLineEdit::textChanged, this, &CInput::ClearRefusal);
}

void CInput::SetBeep(std::function<void()> beep) { InputBeepHook() = std::move(beep); }

QString CInput::TextOutsideSelection() const {
    QString after = text();
    if (hasSelectedText()) after.remove(selectionStart(), selectedText().size());
    return after;
}

QString CInput::InsertedForm(const QString& text) const {
    // Only a real field turns commas into points; a whole-number field keeps the text as it is, so
    // the base can refuse its separator.
    if (!m_bReal) return text;
    QString point = text;
    point.replace(QLatin1Char(','), QLatin1Char('.'));
    return point;
}

void CInput::SeparatorRefusalShown(bool refused) {
    if (refused) {
        ShowRefusal();
    } else {
        ClearRefusal();
    }
}

void CInput::ShowRefusal() {
    if (InputBeepHook())
        InputBeepHook()();
    else
        QApplication::beep();
    // Beeps on every refusal but saves the palette only on the first, so shownPalette_ never
    // captures the red.
    if (refusalShown_) return;
    refusalShown_ = true;
    shownPalette_ = palette();
    QPalette pal = shownPalette_;
    // Only the active and inactive groups turn red; the disabled text colour is left alone.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::Text, nv::ToQColor(kRefusedText));
    setPalette(pal);
}

void CInput::ClearRefusal() {
    // A refused separator keeps its red until the user has seen it.
    if (!refusalShown_ || SeparatorRefused()) return;
    refusalShown_ = false;
    setPalette(shownPalette_);
}

bool CInput::OnChar(int code) const {
    if (code >= '0' && code <= '9') return true;
    switch (code) {
        // 8, 9 and 13 are the codes CharCode gives Backspace, Tab and Enter.
        case 8:
        case 9:
        case 12:
        case 13:
        case 16:
        case 17:
            return true;
        case '.':
            return m_bReal && !text().contains(QLatin1Char('.'));
        default:
            return false;
    }
}

bool CInput::AcceptsPaste(const QString& pasted) const {
    for (const QChar c : pasted) {
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.')) return false;
    }
    // At most one point in the text the paste leaves, and only in a real field.
    const QString after = TextOutsideSelection();
    // Example in a real field: with 1.5 fully selected, pasting 2.5 gives 0 + 1 points and is
    // accepted; with no selection, pasting .2 gives 2 points and is refused.
    const int points = static_cast<int>(after.count(QLatin1Char('.')) + pasted.count(QLatin1Char('.')));
    return points == 0 || (m_bReal && points == 1);
}

void CInput::keyPressEvent(QKeyEvent* e) {
    // Paste and the editing shortcuts are handled first, so Ctrl+V is filtered and never reaches
    // the character rule.
    if (HandleEditingKey(e)) return;
    // A whole-number field refuses a separator by the common rule (its note
    // stays until the user has seen it) rather than run the digits together.
    if (HandleSeparatorKey(e)) return;
    const int code = CharCode(e);
    if (code == ',' || code == '.') {
        // Either separator is the decimal point; a second one is refused.
        if (m_bReal && !TextOutsideSelection().contains(QLatin1Char('.')))
            insert(QStringLiteral("."));
        else
            ShowRefusal();
        e->accept();
        return;
    }
    // Escape is the dialog's (Cancel) before it is a character.
    if (code >= 0 && code != 27 && !OnChar(code)) {
        e->accept();
        return;
    }
    FilteredLineEdit::keyPressEvent(e);
}
