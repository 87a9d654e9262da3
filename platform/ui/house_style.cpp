#include "platform/ui/house_style.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFontMetrics>
#include <QWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

namespace nv {
namespace {

// Where the title starts from the frame's left (or right) side.
constexpr int kTitleIndent = 8;
// Space between the title and the line on either side of it.
constexpr int kTitleGap = 2;

class HouseStyle : public QProxyStyle {
public:
    HouseStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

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

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const override {
        const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (cc != CC_GroupBox || !g || (g->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::drawComplexControl(cc, opt, p, w);
        const QRect title = g->text.isEmpty() ? QRect() : TitleRect(*g);
        if (g->subControls & SC_GroupBoxFrame) DrawFrame(*g, title, p);
        if (!title.isNull() && (g->subControls & SC_GroupBoxLabel)) {
            // In the group's own text colour (grey when it is disabled).
            p->save();
            p->setPen(g->palette.color(QPalette::WindowText));
            p->drawText(title, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, g->text);
            p->restore();
        }
    }

private:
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
    static void DrawFrame(const QStyleOptionGroupBox& g, const QRect& title, QPainter* p) {
        const QRect r = g.rect.adjusted(0, TopLine(g), 0, 0);
        p->save();
        if (!title.isNull()) p->setClipRegion(QRegion(g.rect) - QRegion(title));
        const QColor back = g.palette.color(QPalette::Window);
        p->setPen(back.darker(140));
        p->drawRect(r.adjusted(0, 0, -2, -2));
        p->setPen(back.lighter(112));
        p->drawRect(r.adjusted(1, 1, -1, -1));
        p->restore();
    }
};

}  // namespace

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
