/*
 * Implements the base dialog of the assistant. It sizes itself and its controls in dialog units
 * and records each added control under its identifier, so step code can fetch it with Control.
 * Controls are placed with absolute geometry directly on the dialog. For radios without a caption,
 * NameChoice links the text beside them. Focus changes on such a radio then repaint the dialog,
 * and paintEvent draws a focus frame around the linked text.
 */
#include "generator/shell/assistant/assistant_parts.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <cmath>

#include "generator/controls/control_id.h"
#include "generator/controls/xhtml_static.h"
#include "platform/ui/title_width.h"

namespace nv::assistant {

// Only the Active and Inactive groups get the colour; the Disabled group is left to the style, so
// greyed controls keep the system grey. The three roles cover labels, text and button-type
// controls such as radios and check boxes.
void SetStaticColour(QWidget* w, COLORREF colour) {
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, nv::ToQColor(colour));
        p.setColor(g, QPalette::Text, nv::ToQColor(colour));
        p.setColor(g, QPalette::ButtonText, nv::ToQColor(colour));
    }
    w->setPalette(p);
}

UnitDialog::UnitDialog(QWidget* parent, int dialogId, const char* name, const QString& title, int cx, int cy)
    : QDialog(parent), du_(nv::DialogUnits::Window()) {
    setObjectName(name);
    nv::SetCtrlId(this, dialogId);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(du_.font());
    if (cx > 0 && cy > 0) setFixedSize(du_.Size(cx, cy));
    nv::KeepTitleVisible(*this, nv::ControlsOnGrowth::Kept);
}

// OnInitDialog runs before every open, so each showing starts from the object's stored state. open
// returns at once, and the result arrives through finished.
void UnitDialog::OpenModal() {
    OnInitDialog();
    open();
}

QWidget* UnitDialog::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Identifier 0 is neither tagged nor stored, so such a control cannot be fetched with Control; a
// repeated identifier replaces the earlier entry.
void UnitDialog::Remember(int id, QWidget* w) {
    if (id != 0) {
        nv::SetCtrlId(w, id);
        controls_[id] = w;
    }
}

QLabel* UnitDialog::AddText(int id, const char* name, const QString& text, QRect r) {
    auto* l = new QLabel(text, this);
    if (name) l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(r);
    Remember(id, l);
    return l;
}

CXHTMLStatic* UnitDialog::AddHtml(int id, const char* name, const QString& markup, QRect r) {
    auto* h = new CXHTMLStatic(this);
    h->setObjectName(name);
    h->SetWindowText(markup);
    h->setGeometry(r);
    Remember(id, h);
    return h;
}

QGroupBox* UnitDialog::AddGroup(int id, const char* name, const QString& title, QRect r) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(name);
    g->setGeometry(r);
    Remember(id, g);
    return g;
}

QRadioButton* UnitDialog::AddRadio(int id, const char* name, QRect r) {
    auto* b = new QRadioButton(this);
    b->setObjectName(name);
    b->setAutoExclusive(false);  // the handlers check one and clear the other
    b->setGeometry(r);
    Remember(id, b);
    return b;
}

void UnitDialog::NameChoice(QRadioButton* b, int textId) {
    // If textId is not a CXHTMLStatic control, the radio gets neither an accessible name nor a
    // focus frame.
    auto* text = qobject_cast<CXHTMLStatic*>(Control(textId));
    if (!text) return;
    b->setAccessibleName(text->PlainText());
    captions_[b] = text;
    b->installEventFilter(this);
}

void UnitDialog::FocusChoice(QRadioButton* taken) { taken->setFocus(Qt::OtherFocusReason); }

bool UnitDialog::eventFilter(QObject* o, QEvent* e) {
    // A focus change on any captioned radio repaints the whole dialog, so paintEvent can draw or
    // erase the frame around its text.
    if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) &&
        captions_.count(static_cast<QRadioButton*>(o)))
        update();
    return QDialog::eventFilter(o, e);
}

namespace {

// Where a caption's text stands, in its parent's coordinates: as wide and
// as high as the laid-out text (within the control).
QRect TextExtent(const QLabel& caption) {
    // Measures the caption by laying its text out in a margin-free document at the caption's
    // width. E.g. a 200-pixel label whose text needs 150 by 13 pixels gives a 150 by 13 rectangle
    // at the label's position.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(caption.font());
    doc.setHtml(caption.text());
    doc.setTextWidth(caption.width());
    const int w = std::min(caption.width(), int(std::ceil(doc.idealWidth())));
    const int h = std::min(caption.height(), int(std::ceil(doc.size().height())));
    return QRect(caption.pos(), QSize(w, h));
}

}  // namespace

// The focus of a round button without a caption: a dotted frame around the
// text beside it, a pixel or two clear of the letters.
void UnitDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    for (const auto& [button, caption] : captions_) {
        // Only a focused radio whose caption is visible gets a frame.
        if (!button->hasFocus() || !caption->isVisible()) continue;
        QStyleOptionFocusRect frame;
        frame.initFrom(button);
        frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        // The text rectangle is widened 2 pixels left and right and 1 pixel up and down.
        frame.rect = TextExtent(*static_cast<QLabel*>(caption)).adjusted(-2, -1, 2, 1);
        QPainter p(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
    }
}

QPushButton* UnitDialog::AddButton(int id, const char* name, const QString& text, QRect r) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setGeometry(r);
    Remember(id, b);
    return b;
}

}  // namespace nv::assistant
