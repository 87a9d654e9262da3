#include "platform/ui/house_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QTreeView>
#include <QFontMetrics>
#include <QWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/house_palette.h"

namespace nv {
namespace {

// Where the title starts from the frame's left (or right) side.
constexpr int kTitleIndent = 8;
// Space between the title and the line on either side of it.
constexpr int kTitleGap = 2;

class HouseStyle : public QProxyStyle {
public:
    HouseStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QPalette standardPalette() const override { return HousePalette(); }

    // What a desktop theme would change in the windows' arrangement and
    // behaviour stays as on a machine without one: the buttons of a button
    // box in the order the templates have them and without pictures, a
    // double click to open an item, tool buttons as pictures alone.
    int styleHint(StyleHint sh, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
        switch (sh) {
            case SH_DialogButtonLayout: return QDialogButtonBox::WinLayout;
            case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
            case SH_ItemView_ActivateItemOnSingleClick: return 0;
            case SH_ToolButtonStyle: return Qt::ToolButtonIconOnly;
            case SH_LineEdit_PasswordCharacter: return 0x25CF;
            default: return QProxyStyle::styleHint(sh, opt, w, ret);
        }
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc, const QWidget* w) const override {
        const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (cc != CC_GroupBox || !g || (g->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect r = g->rect;
        const int line = TopLine(*g);
        switch (sc) {
            case SC_GroupBoxFrame: return QRect(r.left(), r.top() + line, r.width(), r.height() - line);
            case SC_GroupBoxLabel: return TitleRect(*g);
            case SC_GroupBoxContents: return r.adjusted(2, g->fontMetrics.height() + 1, -2, -2);
            default: return QProxyStyle::subControlRect(cc, opt, sc, w);
        }
    }

    // A field that cannot be typed in is drawn on the window's grey, as the
    // platform draws a read-only field, whatever colour it asks for. The
    // focus is a dotted frame.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe == PE_FrameFocusRect) return DrawFocusFrame(*opt, p);
        const auto* e = qobject_cast<const QLineEdit*>(w);
        if (pe != PE_PanelLineEdit || !e || !e->isReadOnly()) return QProxyStyle::drawPrimitive(pe, opt, p, w);
        QStyleOptionFrame grey;
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt)) grey = *frame;
        else grey.QStyleOption::operator=(*opt);
        grey.palette.setBrush(QPalette::Base, grey.palette.brush(QPalette::Window));
        QProxyStyle::drawPrimitive(pe, &grey, p, w);
    }

    // A push button shows the focus inside its frame (Fusion shows it only
    // as the frame it also gives the default button).
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        if (ce == CE_RadioButton && DrawUncaptionedRadio(opt, p, w)) return;
        QProxyStyle::drawControl(ce, opt, p, w);
        if (ce != CE_PushButton || !(opt->state & State_HasFocus)) return;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*opt);
        focus.rect = subElementRect(SE_PushButtonFocusRect, opt, w);
        DrawFocusFrame(focus, p);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const override {
        // A combo box or spin box shows the focus wherever it has it: Fusion
        // frames it only once the keyboard moved the focus in its window, so
        // a window opening with the focus on one showed none.
        if (const auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
            c && cc == CC_ComboBox && (c->state & State_HasFocus) && !(c->state & State_KeyboardFocusChange)) {
            QStyleOptionComboBox shown(*c);
            shown.state |= State_KeyboardFocusChange;
            return QProxyStyle::drawComplexControl(cc, &shown, p, w);
        }
        if (const auto* s = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
            s && cc == CC_SpinBox && (s->state & State_HasFocus) && !(s->state & State_KeyboardFocusChange)) {
            QStyleOptionSpinBox shown(*s);
            shown.state |= State_KeyboardFocusChange;
            return QProxyStyle::drawComplexControl(cc, &shown, p, w);
        }
        const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (cc != CC_GroupBox || !g || (g->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::drawComplexControl(cc, opt, p, w);
        const QRect title = g->text.isEmpty() ? QRect() : TitleRect(*g);
        if (g->subControls & SC_GroupBoxFrame) DrawFrame(*g, title, p, w);
        if (!title.isNull() && (g->subControls & SC_GroupBoxLabel)) {
            // In the group's own text colour (grey when it is disabled).
            p->save();
            p->setPen(g->palette.color(QPalette::WindowText));
            p->drawText(title, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, g->text);
            p->restore();
        }
    }

private:
    // A round button without a caption is its circle alone, with the focus
    // as the circle shows it: no dotted square over it (which would hide
    // the chosen one's dot, or make it look like a check box). Its window
    // frames the text that stands beside it instead.
    bool DrawUncaptionedRadio(const QStyleOption* opt, QPainter* p, const QWidget* w) const {
        const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt);
        if (!b || !b->text.isEmpty() || !b->icon.isNull()) return false;
        QStyleOptionButton circle = *b;
        circle.rect = subElementRect(SE_RadioButtonIndicator, b, w);
        proxy()->drawPrimitive(PE_IndicatorRadioButton, &circle, p, w);
        return true;
    }

    // The focus as the platform the windows were drawn for shows it, and
    // wherever the control has it (not only once the keyboard moved it): a
    // frame of alternate dots in the control's text colour, drawn inside
    // the rectangle given.
    static void DrawFocusFrame(const QStyleOption& opt, QPainter* p) {
        const QRect r = opt.rect;
        if (r.width() < 2 || r.height() < 2) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setBrush(Qt::NoBrush);
        QPen dots(opt.palette.color(QPalette::WindowText), 0);
        dots.setDashPattern({1.0, 1.0});
        p->setPen(dots);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->restore();
    }

    // The frame's top line: through the middle of a line of text, whether
    // the group has a title or not.
    static int TopLine(const QStyleOptionGroupBox& g) { return g.fontMetrics.height() / 2 - 1; }

    static QRect TitleRect(const QStyleOptionGroupBox& g) {
        const int width = g.fontMetrics.horizontalAdvance(QString(g.text).remove(QLatin1Char('&'))) + 2 * kTitleGap;
        const QRect r = g.rect;
        int x = r.left() + kTitleIndent;
        if (g.textAlignment & Qt::AlignHCenter) x = r.left() + (r.width() - width) / 2;
        if (g.textAlignment & Qt::AlignRight) x = r.right() - kTitleIndent - width;
        return QRect(x, r.top(), width, g.fontMetrics.height());
    }

    // An etched frame: a dark line with a light one inside, broken under
    // the title.
    static void DrawFrame(const QStyleOptionGroupBox& g, const QRect& title, QPainter* p, const QWidget* w) {
        const QRect r = g.rect.adjusted(0, TopLine(g), 0, 0);
        p->save();
        QRegion clear = CaptionGaps(w, TopLine(g));
        if (!title.isNull()) clear += title;
        if (!clear.isEmpty()) p->setClipRegion(QRegion(g.rect) - clear);
        const QColor back = g.palette.color(QPalette::Window);
        p->setPen(back.darker(140));
        p->drawRect(r.adjusted(0, 0, -2, -2));
        p->setPen(back.lighter(112));
        p->drawRect(r.adjusted(1, 1, -1, -1));
        p->restore();
    }
};

// The stretch of a group's top line that a caption button covers, in the
// group's coordinates: from its box to the end of its text, with the gap a
// title keeps on either side, down to the line's second row.
QRect CaptionStretch(const QAbstractButton* b, const QRect& local, int line) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.rect = QRect(QPoint(), local.size());
    opt.text = b->text();
    const bool radio = qobject_cast<const QRadioButton*>(b);
    const QStyle* style = b->style();
    const QRect box = style->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
    const QRect contents = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
    int end = box.right();
    if (!b->text().isEmpty())
        end = contents.left() + b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) - 1;
    const int left = local.left() + box.left() - kTitleGap;
    const int right = local.left() + std::min(end, local.width() - 1) + kTitleGap;
    return QRect(QPoint(left, 0), QPoint(right, std::max(local.bottom(), line + 1)));
}

}  // namespace

QRegion CaptionGaps(const QWidget* group, int line) {
    QRegion gaps;
    if (!group) return gaps;
    // Its own buttons, and those beside it in its parent (a template puts
    // the caption after the group, not inside it).
    std::vector<std::pair<const QAbstractButton*, QPoint>> near;
    for (QObject* o : group->children())
        if (auto* b = qobject_cast<const QAbstractButton*>(o)) near.push_back({b, QPoint()});
    if (const QWidget* holder = group->parentWidget())
        for (QObject* o : holder->children())
            if (auto* b = qobject_cast<const QAbstractButton*>(o)) near.push_back({b, group->pos()});
    for (const auto& [b, offset] : near) {
        if (!qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b)) continue;
        if (b->isHidden()) continue;
        const QRect local = b->geometry().translated(-offset);
        if (local.top() > line || local.bottom() < line || local.right() < 0 || local.left() >= group->width()) continue;
        gaps += CaptionStretch(b, local, line);
    }
    return gaps;
}

void UseHouseStyle() { QApplication::setStyle(new HouseStyle); }

void ShowFileColumnsWhole(QFileDialog* dialog) {
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

}  // namespace nv
