#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextStream>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace nvtest {
namespace {

// A group's title keeps this far from the top edge of the window or page
// that holds the group.
constexpr int kTitleTopGap = 2;
// Texts of a disabled input darker than the grey text by more than this
// (0..255 of lightness) are drawn as if the input were enabled.
constexpr int kGreyTolerance = 40;

class Checker {
public:
    explicit Checker(QWidget& window) : window_(window) {}

    std::vector<LayoutFinding> Run() {
        Walk(&window_);
        return std::move(findings_);
    }

private:
    void Add(const QWidget* w, const QString& problem, int pixels) {
        if (pixels <= 0) return;
        findings_.push_back({Name(w), problem, pixels});
    }

    static QString Name(const QWidget* w) {
        QString n = w->objectName();
        if (n.isEmpty()) {
            n = QString::fromLatin1(w->metaObject()->className());
            QString text;
            if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
            if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
            if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
            if (!text.isEmpty()) n += QStringLiteral(" \"%1\"").arg(text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        const QVariant id = w->property("nvCtrlId");
        if (id.isValid() && id.toInt() != 0) n += QStringLiteral(" (%1)").arg(id.toInt());
        return n;
    }

    // Parts that Qt builds inside a compound control (a combo box's list, a
    // scroll area's bars) belong to that control: they are not checked
    // on their own.
    static bool Compound(const QWidget* w) {
        return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
               qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w);
    }

    void Walk(QWidget* parent) {
        std::vector<QWidget*> shown;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(&window_)) continue;
            if (w->objectName().startsWith(QLatin1String("qt_"))) {
                CheckDisabledText(w);
                continue;
            }
            shown.push_back(w);
        }
        for (QWidget* w : shown) {
            CheckText(w);
            CheckDisabledText(w);
            CheckInsideParent(w);
        }
        CheckSiblings(shown);
        for (QWidget* w : shown)
            if (!Compound(w)) Walk(w);
    }

    // ---- texts ----

    static QString Plain(QString text) {
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return text;
    }

    static int TextWidth(const QFontMetrics& fm, const QString& text) {
        int widest = 0;
        for (const QString& line : Plain(text).split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        return widest;
    }

    void CheckText(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return CheckLabel(l);
        if (auto* g = qobject_cast<QGroupBox*>(w)) return CheckGroupTitle(g);
        if (auto* c = qobject_cast<QCheckBox*>(w)) return CheckIndicatorButton(c, QStyle::SE_CheckBoxContents);
        if (auto* r = qobject_cast<QRadioButton*>(w)) return CheckIndicatorButton(r, QStyle::SE_RadioButtonContents);
        if (auto* b = qobject_cast<QPushButton*>(w)) return CheckPushButton(b);
        if (auto* c = qobject_cast<QComboBox*>(w)) return CheckCombo(c);
        if (auto* t = qobject_cast<QTabBar*>(w)) return CheckTabs(t);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return CheckReadOnlyField(e);
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) return CheckItems(v);
    }

    void CheckLabel(QLabel* l) {
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (l->text().isEmpty() || rich) return;
        const QRect inner = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics fm(l->font());
        const bool wrap = l->wordWrap();
        const QRect need = fm.boundingRect(QRect(0, 0, wrap ? inner.width() : 100000, 100000),
                                           int(l->alignment() & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask) |
                                               (wrap ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic,
                                           l->text());
        int indent = l->indent();
        if (indent < 0 && l->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
        Add(l, QStringLiteral("text wider than the label"), need.width() + std::max(indent, 0) - inner.width());
        Add(l, QStringLiteral("text taller than the label"), need.height() - inner.height());
    }

    void CheckGroupTitle(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        const QRect title = TitleRect(g);
        Add(g, QStringLiteral("title wider than the group"), title.right() + 2 - g->width());
        // Against the top edge of a dialog or window (a page sits inside
        // its dialog's frame).
        auto* holder = g->parentWidget();
        if (holder && holder->isWindow() && holder->windowType() != Qt::Widget)
            Add(g, QStringLiteral("title touches the top edge"), kTitleTopGap - (g->y() + title.top()));
    }

    // The group's title as drawn: a group with its own caption font draws
    // it over the frame's top line with one space either side; any other
    // as its style does.
    static QFont TitleFont(const QGroupBox* g) {
        const QVariant f = g->property("captionFont");
        return f.isValid() ? f.value<QFont>() : g->font();
    }

    static QStyleOptionGroupBox GroupOption(const QGroupBox* g) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | (g->title().isEmpty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        return opt;
    }

    static bool OwnCaption(const QGroupBox* g) { return g->property("captionFont").isValid(); }

    static QRect TitleRect(const QGroupBox* g) {
        if (!OwnCaption(g)) {
            const QStyleOptionGroupBox opt = GroupOption(g);
            return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        }
        const QFontMetrics fm(TitleFont(g));
        const int w = fm.horizontalAdvance(QStringLiteral(" %1 ").arg(Plain(g->title())));
        const int x = g->alignment() & Qt::AlignHCenter ? (g->width() - w) / 2 : 8;
        // The frame's top line runs through the middle of the title.
        const int line = QFontMetrics(g->font()).height() / 2 - 1;
        return QRect(x, line - fm.height() / 2, w, fm.height());
    }

    // The top line of the group's frame.
    static int FrameTop(const QGroupBox* g) {
        if (OwnCaption(g)) return QFontMetrics(g->font()).height() / 2 - 1;
        const QStyleOptionGroupBox opt = GroupOption(g);
        return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g).top();
    }

    // The style option a button is drawn with: its state, text and icon.
    static QStyleOptionButton ButtonOption(QAbstractButton* b) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        return opt;
    }

    void CheckIndicatorButton(QAbstractButton* b, QStyle::SubElement contents) {
        if (b->text().isEmpty()) return;
        const QStyleOptionButton opt = ButtonOption(b);
        const QRect r = b->style()->subElementRect(contents, &opt, b);
        const QFontMetrics fm(b->font());
        if (b->property("wordWrap").toBool()) {
            // A box whose text wraps beside it, from the top down.
            const int right = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b).right() + 5;
            const QRect need = fm.boundingRect(QRect(0, 0, b->width() - right, 100000), Qt::TextWordWrap, b->text());
            Add(b, QStringLiteral("text taller than the control"), need.height() - b->height());
            return;
        }
        int need = TextWidth(fm, b->text());
        if (!b->icon().isNull()) need += b->iconSize().width() + 4;
        Add(b, QStringLiteral("text wider than its place beside the box"), need - r.width());
        Add(b, QStringLiteral("text taller than the control"), fm.height() - b->height());
    }

    void CheckPushButton(QPushButton* b) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt = ButtonOption(b);
        if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QFontMetrics fm(b->font());
        int need = TextWidth(fm, b->text());
        if (!b->icon().isNull()) need += b->iconSize().width() + 4;
        Add(b, QStringLiteral("text wider than the button"), need - r.width());
        Add(b, QStringLiteral("text taller than the button"), fm.height() - r.height());
    }

    static QStyleOptionComboBox ComboOption(QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.currentText = c->currentText();
        opt.frame = c->hasFrame();
        opt.subControls = QStyle::SC_All;
        return opt;
    }

    void CheckCombo(QComboBox* c) {
        const QStyleOptionComboBox opt = ComboOption(c);
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const QFontMetrics fm(c->font());
        if (!c->currentText().isEmpty())
            Add(c, QStringLiteral("current text wider than the box"), fm.horizontalAdvance(c->currentText()) + 4 - field.width());
        Add(c, QStringLiteral("text taller than the box"), fm.height() - field.height());
        // A drop-down box is one line high: what a template gives it beyond
        // that is the height of its list.
        const int oneLine = c->sizeHint().height();
        Add(c, QStringLiteral("box taller than one line"), c->height() - oneLine - 4);
    }

    void CheckTabs(QTabBar* t) {
        // The generator's owner-drawn tabs shorten their texts with "..."
        // by design.
        if (t->inherits("CEnTabCtrl") || t->elideMode() != Qt::ElideNone) return;
        const QFontMetrics fm(t->font());
        for (int i = 0; i < t->count(); ++i) {
            const int need = TextWidth(fm, t->tabText(i)) + 2 * t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t) / 2;
            Add(t, QStringLiteral("tab %1's text wider than the tab").arg(i), need - t->tabRect(i).width());
        }
    }

    void CheckReadOnlyField(QLineEdit* e) {
        if (!e->isReadOnly() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        const QMargins m = e->textMargins();
        // The line edit keeps two pixels of margin on each side of its text.
        const int avail = r.width() - m.left() - m.right() - 4;
        Add(e, QStringLiteral("value wider than the field"), QFontMetrics(e->font()).horizontalAdvance(e->text()) - avail);
    }

    // Items of a tree or list whose only column is the widget's width.
    void CheckItems(QAbstractItemView* v) {
        QAbstractItemModel* m = v->model();
        if (!m || m->columnCount(v->rootIndex()) != 1) return;
        auto* tree = qobject_cast<QTreeView*>(v);
        if (!tree && !qobject_cast<QListView*>(v)) return;
        if (auto* list = qobject_cast<QListView*>(v); list && list->viewMode() != QListView::ListMode) return;
        const int avail = v->viewport()->width();
        std::vector<QModelIndex> pending{v->rootIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < m->rowCount(parent); ++row) {
                const QModelIndex i = m->index(row, 0, parent);
                if (tree && tree->isExpanded(i)) pending.push_back(i);
                const QRect r = v->visualRect(i);
                if (!r.isValid() || !r.intersects(v->viewport()->rect())) continue;
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const QVariant f = i.data(Qt::FontRole);
                const QFontMetrics fm(f.isValid() ? f.value<QFont>() : v->font());
                int left = r.x();
                if (!i.data(Qt::DecorationRole).isNull()) left += v->iconSize().isValid() ? v->iconSize().width() + 4 : 20;
                const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
                const int need = left + 2 * margin + TextWidth(fm, text);
                Add(v, QStringLiteral("item \"%1\" wider than the list").arg(text.left(40)), need - avail);
            }
        }
    }

    // ---- colours ----

    static int Lightness(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

    void CheckDisabledText(QWidget* w) {
        auto* e = qobject_cast<QLineEdit*>(w);
        if (!e || e->isEnabled() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return;
        // The field alone, as it draws itself.
        const QImage picture = e->grab().toImage();
        const QRect r = picture.rect().adjusted(3, 3, -3, -3);
        if (r.isEmpty()) return;
        // The background is the field's most common colour; the text is
        // what stands farthest from it.
        std::map<QRgb, int> counts;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
        const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        int strongest = Lightness(back);
        for (const auto& [c, n] : counts)
            if (std::abs(Lightness(c) - Lightness(back)) > std::abs(strongest - Lightness(back))) strongest = Lightness(c);
        const int grey = Lightness(QApplication::palette().color(QPalette::Disabled, QPalette::Text).rgb());
        Add(e, QStringLiteral("disabled but its text is drawn dark (lightness %1, grey text %2)").arg(strongest).arg(grey),
            grey - kGreyTolerance - strongest);
    }

    // ---- frames ----

    // Where a child of w may lie: a group's inside below its title and
    // within its frame, or the whole of any other widget.
    static QRect Inside(const QWidget* w, const QRect& childRect) {
        auto* g = qobject_cast<const QGroupBox*>(w);
        if (!g) return w->rect();
        const QRect title = g->title().isEmpty() ? QRect() : TitleRect(g);
        // Below the title where the child stands under it, below the
        // frame's top line elsewhere.
        int top = FrameTop(g) + 1;
        if (OwnCaption(g) && !title.isNull() && childRect.left() < title.right() && childRect.right() > title.left())
            top = std::max(top, title.bottom() + 1);
        // Within the frame's lines.
        return QRect(QPoint(1, top), QPoint(g->width() - 2, g->height() - 2));
    }

    static int Beyond(const QRect& r, const QRect& inner) {
        return std::max({inner.left() - r.left(), inner.top() - r.top(), r.right() - inner.right(), r.bottom() - inner.bottom()});
    }

    // How far the control at local (group coordinates) pokes out of the
    // group's inside. A check box or radio button standing on the top line
    // of a group without a title is that group's caption.
    static int OutOfGroup(const QGroupBox* g, const QWidget* control, const QRect& local) {
        const QRect inner = Inside(g, local);
        if (g->title().isEmpty() && qobject_cast<const QAbstractButton*>(control) && local.top() <= FrameTop(g) &&
            local.bottom() >= FrameTop(g)) {
            return std::max({inner.left() - local.left(), local.right() - inner.right(), local.bottom() - inner.bottom()});
        }
        return Beyond(local, inner);
    }

    void CheckInsideParent(QWidget* w) {
        QWidget* p = w->parentWidget();
        if (!p) return;
        const QRect r = w->geometry();
        if (auto* g = qobject_cast<QGroupBox*>(p))
            Add(w, QStringLiteral("crosses the frame of its group %1").arg(Name(p)), OutOfGroup(g, w, r));
        else
            Add(w, QStringLiteral("lies outside its parent %1").arg(Name(p)), Beyond(r, p->rect()));
    }

    void CheckSiblings(const std::vector<QWidget*>& shown) {
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                QWidget* a = shown[i];
                QWidget* b = shown[j];
                const QRect ra = a->geometry(), rb = b->geometry();
                const QRect both = ra.intersected(rb);
                if (both.isEmpty()) continue;
                // A template nests controls by putting one inside the other
                // (a group or frame around its controls).
                if (ra.contains(rb) || rb.contains(ra)) {
                    if (auto* g = qobject_cast<QGroupBox*>(ra.contains(rb) ? a : b)) {
                        QWidget* inner = g == a ? b : a;
                        const QRect local = inner->geometry().translated(-g->pos());
                        Add(inner, QStringLiteral("crosses the frame of group %1").arg(Name(g)), OutOfGroup(g, inner, local));
                    }
                    continue;
                }
                auto* ga = qobject_cast<QGroupBox*>(a);
                auto* gb = qobject_cast<QGroupBox*>(b);
                if (ga || gb) {
                    // A control mostly inside a group that pokes out of it.
                    QGroupBox* g = ga ? ga : gb;
                    QWidget* other = g == a ? b : a;
                    const QRect ro = other->geometry();
                    if (2 * both.width() * both.height() >= ro.width() * ro.height() && !(ga && gb)) {
                        const QRect local = ro.translated(-g->pos());
                        Add(other, QStringLiteral("crosses the frame of group %1").arg(Name(g)), OutOfGroup(g, other, local));
                    } else {
                        Add(other, QStringLiteral("overlaps group %1").arg(Name(g)), std::min(both.width(), both.height()));
                    }
                    continue;
                }
                Add(b, QStringLiteral("overlaps %1 (%2 x %3 px)").arg(Name(a)).arg(both.width()).arg(both.height()),
                    std::min(both.width(), both.height()));
            }
        }
    }

    QWidget& window_;
    std::vector<LayoutFinding> findings_;
};

}  // namespace

std::vector<LayoutFinding> CheckLayout(QWidget& window) {
    return Checker(window).Run();
}

QString FormatFinding(const QString& state, const LayoutFinding& f) {
    return QStringLiteral("%1: %2: %3 by %4 px").arg(state, f.control, f.problem).arg(f.pixels);
}

void WriteLayoutFindings(const QString& pngPath, const QString& state, const std::vector<LayoutFinding>& findings) {
    QFile out(QFileInfo(pngPath).path() + QLatin1Char('/') + QFileInfo(pngPath).completeBaseName() +
              QStringLiteral(".layout.txt"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream s(&out);
    for (const LayoutFinding& f : findings) s << FormatFinding(state, f) << '\n';
}

}  // namespace nvtest
