#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QDialog>
#include <QScreen>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextStream>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/ui/screen_fit.h"
#include "platform/ui/title_width.h"

namespace nvtest {
namespace {

// A group's title keeps this far from the top edge of the window or page
// that holds the group.
constexpr int kTitleTopGap = 2;
// Texts of a disabled input darker than the grey text by more than this
// (0..255 of lightness) are drawn as if the input were enabled.
constexpr int kGreyTolerance = 40;
// The background of a disabled input stays this close (0..255 of
// lightness) to the window's grey.
constexpr int kBackTolerance = 6;
// The smallest screen a window fits at scale 1, and what a window manager
// adds around a window (title bar, borders).
constexpr QSize kSmallScreen(1280, 800);
constexpr QSize kWindowFrame(8, 34);

class Checker {
public:
    explicit Checker(QWidget& window) : window_(window) {}

    std::vector<LayoutFinding> Run() {
        CheckWindow();
        Walk(&window_);
        CheckCaptionLines();
        CheckReadOnlyLooks();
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
            if (parent == &window_ && ViewPart(w)) continue;
            // A note shown over the window (a field's refusal) covers other
            // controls by design, as a tooltip does: only its text is judged.
            if (w->property("nvFloatingNote").toBool()) {
                CheckText(w);
                continue;
            }
            shown.push_back(w);
        }
        for (QWidget* w : shown) {
            CheckText(w);
            CheckPaintedHeadings(w);
            CheckPaintedCells(w);
            CheckDisabledText(w);
            CheckInsideParent(w);
        }
        CheckSiblings(shown);
        for (QWidget* w : shown)
            if (!Compound(w)) Walk(w);
    }

    // ---- the window ----

    // A window whose content is larger than the window scrolls it: its
    // scroll bars, and the menu bar the content passes under, frame the
    // view and are no part of the content.
    bool Scrolled() const { return nv::ContentRect(window_) != window_.rect(); }

    bool ViewPart(const QWidget* w) const {
        if (!Scrolled()) return false;
        return w->objectName().startsWith(QLatin1String("nvContentScroll")) || qobject_cast<const QMenuBar*>(w);
    }

    // A dialog's title fits its title bar, in the bold face window managers
    // use; a window with its frame fits the small screen.
    void CheckWindow() {
        if (!window_.isWindow()) return;
        if (qobject_cast<QDialog*>(&window_) && !window_.windowTitle().isEmpty()) {
            const int need = nv::TitleBarWidth(window_.windowTitle());
            Add(&window_, QStringLiteral("narrower than its title \"%1\" needs").arg(window_.windowTitle()), need - window_.width());
        }
        Add(&window_, QStringLiteral("wider than a %1 px screen").arg(kSmallScreen.width()),
            window_.width() + kWindowFrame.width() - kSmallScreen.width());
        Add(&window_, QStringLiteral("taller than a %1 px screen").arg(kSmallScreen.height()),
            window_.height() + kWindowFrame.height() - kSmallScreen.height());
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
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            CheckItems(v);
            CheckColumns(v);
        }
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
        for (const QModelIndex& i : RowsInSight(v)) {
            const QString text = i.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.isValid() ? f.value<QFont>() : v->font());
            int left = v->visualRect(i).x();
            if (!i.data(Qt::DecorationRole).isNull()) left += v->iconSize().isValid() ? v->iconSize().width() + 4 : 20;
            const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
            const int need = left + 2 * margin + TextWidth(fm, text);
            Add(v, QStringLiteral("item \"%1\" wider than the list").arg(text.left(40)), need - avail);
        }
    }

    // ---- lists with several columns ----

    // The header of a view with columns, or null.
    static QHeaderView* ColumnHeader(QAbstractItemView* v) {
        if (auto* t = qobject_cast<QTreeView*>(v)) return t->header();
        if (auto* t = qobject_cast<QTableView*>(v)) return t->horizontalHeader();
        return nullptr;
    }

    // The width the heading of column c needs in its section: its text,
    // the header's margins and the sort arrow where it shows.
    static int HeadingNeed(QHeaderView* h, int c) {
        const QString text = h->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) return 0;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        int need = TextWidth(QFontMetrics(h->font()), text) + 2 * margin;
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == c)
            need += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
        return need;
    }

    // The cells of the view's rows that are in sight, column by column.
    static std::vector<QModelIndex> RowsInSight(QAbstractItemView* v) {
        std::vector<QModelIndex> rows;
        QAbstractItemModel* m = v->model();
        auto* tree = qobject_cast<QTreeView*>(v);
        std::vector<QModelIndex> pending{v->rootIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < m->rowCount(parent); ++row) {
                const QModelIndex i = m->index(row, 0, parent);
                if (tree && tree->isExpanded(i)) pending.push_back(i);
                const QRect r = v->visualRect(i);
                if (r.isValid() && r.intersects(v->viewport()->rect())) rows.push_back(i);
            }
        }
        return rows;
    }

    // Every heading and cell text fits its column, unless the columns
    // already share out all the list's width: a text may be cut only when
    // no column has room to spare and no width is left free.
    void CheckColumns(QAbstractItemView* v) {
        QHeaderView* h = ColumnHeader(v);
        QAbstractItemModel* m = v->model();
        if (!h || !m || m->columnCount(v->rootIndex()) < 2) return;
        struct Column {
            int width = 0, need = 0;
            QString widest;
        };
        std::vector<Column> columns(static_cast<size_t>(m->columnCount(v->rootIndex())));
        const std::vector<QModelIndex> rows = RowsInSight(v);
        for (int c = 0; c < int(columns.size()); ++c) {
            Column& col = columns[static_cast<size_t>(c)];
            if (h->isSectionHidden(c)) continue;
            col.width = h->sectionSize(c);
            if (!h->isHidden()) {
                col.need = HeadingNeed(h, c);
                col.widest = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            }
            for (const QModelIndex& first : rows) {
                const QModelIndex i = first.sibling(first.row(), c);
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QStyleOptionViewItem opt;
                opt.initFrom(v);
                opt.font = v->font();
                opt.features |= QStyleOptionViewItem::HasDisplay;
                const int indent = col.width - v->visualRect(i).width();
                const int need = v->itemDelegateForIndex(i)->sizeHint(opt, i).width() + std::max(indent, 0);
                if (need > col.need) {
                    col.need = need;
                    col.widest = text;
                }
            }
        }
        int free = v->viewport()->width();
        for (const Column& col : columns) free -= std::min(col.width, col.need);
        if (free <= 0) return;
        for (int c = 0; c < int(columns.size()); ++c) {
            const Column& col = columns[static_cast<size_t>(c)];
            if (h->isSectionHidden(c) || col.need <= col.width) continue;
            Add(v, QStringLiteral("column %1 cuts \"%2\" while the list has width to spare").arg(c).arg(col.widest.left(40)),
                std::min(col.need - col.width, free));
        }
    }

    // ---- painted lists ----

    // A list that paints its own columns (no header view) and tells a
    // screen reader its cells: a table whose rows hold one cell per column,
    // named "<column>, connection #NN".
    struct PaintedColumn {
        QString title;
        QRect cell;  // in the list's coordinates
    };

    static std::vector<PaintedColumn> ReadColumns(QWidget* list, QAccessibleInterface* table) {
        std::vector<PaintedColumn> columns;
        QAccessibleInterface* row = table->childCount() > 0 ? table->child(0) : nullptr;
        if (!row || row->role() != QAccessible::Row) return columns;
        static const QRegularExpression rowPart(QStringLiteral(", connection #\\d+$"));
        for (int c = 0; c < row->childCount(); ++c) {
            QAccessibleInterface* cell = row->child(c);
            if (!cell) continue;
            const QRect r = cell->rect();
            columns.push_back({cell->text(QAccessible::Name).remove(rowPart), QRect(list->mapFromGlobal(r.topLeft()), r.size())});
        }
        return columns;
    }

    // The widget as it paints itself, one pixel per pixel of its own
    // coordinates whatever the screen's scale factor.
    static QImage LogicalPicture(QWidget* w) {
        QImage picture(w->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        w->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return picture;
    }

    // The separator lines as drawn: a column of pixels that stands out from
    // both its neighbours over the whole height of a row band, in most of
    // the bands that draw lines at all (a row showing one text over its
    // whole width draws none).
    static std::vector<int> DrawnSeparators(QWidget* list, QAccessibleInterface* table) {
        const QImage picture = LogicalPicture(list);
        std::map<int, int> bandsWithLine;
        int bandsWithLines = 0;
        for (int r = 0; r < table->childCount(); ++r) {
            QAccessibleInterface* row = table->child(r);
            if (!row) continue;
            const QRect band = QRect(list->mapFromGlobal(row->rect().topLeft()), row->rect().size()).intersected(picture.rect());
            bool any = false;
            for (int x = 1; x + 1 < picture.width() && !band.isEmpty(); ++x) {
                bool line = true;
                for (int y = band.top(); y <= band.bottom() && line; ++y) {
                    const QRgb c = picture.pixel(x, y);
                    line = c != picture.pixel(x - 1, y) && c != picture.pixel(x + 1, y);
                }
                if (line) {
                    ++bandsWithLine[x];
                    any = true;
                }
            }
            bandsWithLines += any ? 1 : 0;
        }
        std::vector<int> lines;
        for (const auto& [x, n] : bandsWithLine)
            if (2 * n >= bandsWithLines) lines.push_back(x);
        return lines;
    }

    // The heading labels of a list: labels beside it in its parent, just
    // above it, whose text is a column's title.
    static constexpr int kHeadingReach = 40;

    // A heading's title as its column's cells are named: on one line.
    static QString HeadingTitle(const QLabel* l) {
        QString title = l->text().startsWith(QLatin1Char('\n')) ? l->text().mid(1) : l->text();
        return title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }

    static std::vector<QLabel*> HeadingsOver(QWidget* list, const std::vector<PaintedColumn>& columns) {
        std::vector<QLabel*> headings;
        const QRect area = list->geometry();
        for (QObject* o : list->parentWidget()->children()) {
            auto* l = qobject_cast<QLabel*>(o);
            if (!l || !l->isVisibleTo(list->window()) || l->text().isEmpty()) continue;
            const QRect r = l->geometry();
            if (r.bottom() > area.top() + 2 || r.bottom() < area.top() - kHeadingReach) continue;
            if (r.right() < area.left() || r.left() > area.right()) continue;
            for (const PaintedColumn& c : columns)
                if (c.title == HeadingTitle(l)) headings.push_back(l);
        }
        return headings;
    }

    // Where the heading's text is centred, in the list's coordinates.
    static int HeadingCentre(QLabel* l, QWidget* list) {
        const QRect inner = l->contentsRect();
        int centre = inner.center().x();
        if (!(l->alignment() & Qt::AlignHCenter)) {
            const int w = std::min(TextWidth(QFontMetrics(l->font()), l->text()), inner.width());
            centre = l->alignment() & Qt::AlignRight ? inner.right() - w / 2 : inner.left() + w / 2;
        }
        return centre + l->x() - list->x();
    }

    // A heading stands over its own column as the list paints it: its text
    // centred on the column between the lines drawn either side (a heading
    // pushed a quarter of the column aside, over a column that also takes
    // in an empty slot, reads as a column without heading), and no column
    // holds two headings.
    static constexpr int kOffCentreShare = 8;  // of the column's width

    void CheckPaintedHeadings(QWidget* list) {
        if (qobject_cast<QAbstractItemView*>(list) || !list->parentWidget()) return;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        if (!table || table->role() != QAccessible::Table) return;
        const std::vector<PaintedColumn> columns = ReadColumns(list, table);
        if (columns.size() < 2) return;
        const std::vector<QLabel*> headings = HeadingsOver(list, columns);
        if (headings.empty()) return;
        std::vector<int> edges{-1};
        for (int x : DrawnSeparators(list, table)) edges.push_back(x);
        edges.push_back(list->width());
        // The painted column [left, right] that holds x.
        const auto paintedAt = [&](int x) {
            size_t i = 1;
            while (i + 1 < edges.size() && edges[i] <= x) ++i;
            return std::pair{edges[i - 1] + 1, edges[i] - 1};
        };
        std::map<std::pair<int, int>, QString> held;
        for (QLabel* h : headings) {
            const auto own = std::find_if(columns.begin(), columns.end(), [&](const PaintedColumn& c) { return c.title == HeadingTitle(h); });
            const auto [left, right] = paintedAt(own->cell.center().x());
            const int centre = HeadingCentre(h, list);
            const QString where = QStringLiteral("its column as painted (x %1 to %2)").arg(left).arg(right);
            if (centre < left || centre > right) {
                Add(h, QStringLiteral("heading stands beside %1").arg(where), std::max(left - centre, centre - right));
                continue;
            }
            const int off = std::abs(2 * centre - (left + right)) / 2;
            Add(h, QStringLiteral("heading stands off the middle of %1").arg(where), off - (right - left + 1) / kOffCentreShare);
            QString& other = held[{left, right}];
            if (!other.isEmpty())
                Add(h, QStringLiteral("heading shares %1 with the heading \"%2\"").arg(where, other), right - left + 1);
            other = h->text();
        }
    }

    // A cell's text keeps this many free pixels between its ink and the
    // column line on either side of it.
    static constexpr int kCellLineGap = 2;

    // Pixels that differ from the background by more than antialiasing's
    // faintest edge.
    static bool Ink(QRgb c, QRgb back) {
        return std::abs(qRed(c) - qRed(back)) + std::abs(qGreen(c) - qGreen(back)) + std::abs(qBlue(c) - qBlue(back)) > 24;
    }

    // The cells of a painted list, row by row, as drawn: beside each column
    // line drawn in the row's band, the texts of the cells on its either
    // side leave kCellLineGap free pixels ("11872 p|" touches its line).
    void CheckPaintedCells(QWidget* list) {
        if (qobject_cast<QAbstractItemView*>(list) || !list->parentWidget()) return;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        if (!table || table->role() != QAccessible::Table || table->childCount() == 0) return;
        const std::vector<int> lines = DrawnSeparators(list, table);
        if (lines.empty()) return;
        const QImage picture = LogicalPicture(list);
        const auto isLine = [&](int x) { return std::find(lines.begin(), lines.end(), x) != lines.end(); };
        std::map<int, int> worst;  // line -> pixels missing, over every row
        for (int r = 0; r < table->childCount(); ++r) {
            QAccessibleInterface* row = table->child(r);
            if (!row) continue;
            const QRect band = QRect(list->mapFromGlobal(row->rect().topLeft()), row->rect().size()).intersected(picture.rect());
            if (band.isEmpty()) continue;
            std::map<QRgb, int> counts;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x) ++counts[picture.pixel(x, y)];
            const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            const auto inkIn = [&](int x) {
                if (x < 0 || x >= picture.width() || isLine(x)) return false;
                for (int y = band.top(); y <= band.bottom(); ++y)
                    if (Ink(picture.pixel(x, y), back)) return true;
                return false;
            };
            for (int x : lines) {
                // A row that shows one text over its whole width draws no line.
                bool drawn = true;
                for (int y = band.top(); y <= band.bottom() && drawn; ++y) drawn = Ink(picture.pixel(x, y), back);
                if (!drawn) continue;
                for (int side : {-1, 1}) {
                    int free = 0;
                    while (free < kCellLineGap && !inkIn(x + side * (free + 1))) ++free;
                    worst[x] = std::max(worst[x], kCellLineGap - free);
                }
            }
        }
        for (const auto& [x, missing] : worst)
            Add(list, QStringLiteral("cell text stands against the column line at x %1").arg(x), missing);
    }

    // ---- colours ----

    static int Lightness(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

    // A disabled input looks disabled whatever its program asks: the
    // window's grey behind it, and its text, if any, grey.
    void CheckDisabledText(QWidget* w) {
        auto* e = qobject_cast<QLineEdit*>(w);
        if (!e || e->isEnabled()) return;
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
        const int window = Lightness(QApplication::palette().color(QPalette::Disabled, QPalette::Window).rgb());
        Add(e, QStringLiteral("disabled but its background is drawn as if enabled (lightness %1, window %2)").arg(Lightness(back)).arg(window),
            std::abs(Lightness(back) - window) - kBackTolerance);
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return;
        int strongest = Lightness(back);
        for (const auto& [c, n] : counts)
            if (std::abs(Lightness(c) - Lightness(back)) > std::abs(strongest - Lightness(back))) strongest = Lightness(c);
        const int grey = Lightness(QApplication::palette().color(QPalette::Disabled, QPalette::Text).rgb());
        Add(e, QStringLiteral("disabled but its text is drawn dark (lightness %1, grey text %2)").arg(strongest).arg(grey),
            grey - kGreyTolerance - strongest);
    }

    // ---- frames ----

    // A frame a control can stand in: a group box (measured on its own
    // painting, so that the lines and the title are where they are drawn)
    // or a framed panel.
    static bool IsFrame(const QWidget* w) {
        if (qobject_cast<const QGroupBox*>(w)) return true;
        auto* f = qobject_cast<const QFrame*>(w);
        if (!f || qobject_cast<const QAbstractScrollArea*>(w) || f->frameWidth() <= 0) return false;
        const QFrame::Shape s = f->frameShape();
        return s == QFrame::Box || s == QFrame::Panel || s == QFrame::StyledPanel || s == QFrame::WinPanel;
    }

    // The free inside of a frame, in its own coordinates: the columns
    // between its side lines, the rows above its bottom line, and for
    // each column the first free row below what is drawn above the middle
    // (the top line, or the title where it stands).
    struct FrameInside {
        int left = 0, right = 0, bottom = 0;
        std::vector<int> top;  // per column
        int Top(int from, int to) const {
            int t = 0;
            for (int x = std::max(from, 0); x <= std::min<int>(to, int(top.size()) - 1); ++x) t = std::max(t, top[x]);
            return t;
        }
    };

    static FrameInside PanelInside(const QFrame* f) {
        const QRect c = f->contentsRect();
        FrameInside in;
        in.left = c.left();
        in.right = c.right();
        in.bottom = c.bottom();
        in.top.assign(static_cast<size_t>(f->width()), c.top());
        return in;
    }

    // A letter of a title leaves a few free columns between its strokes; a
    // control that close to the title stands beside it all the same.
    static constexpr int kTitleReach = 6;

    static FrameInside GroupInside(QGroupBox* g) {
        // The group alone on a clear picture: what it draws is its frame
        // and its title (over its own background, if it fills one, which
        // is then the most common colour).
        QImage picture(g->size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        g->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        std::map<QRgb, int> counts;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) ++counts[picture.pixel(x, y)];
        const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const auto drawn = [&](int x, int y) {
            const QRgb c = picture.pixel(x, y);
            if (qAlpha(back) == 0) return qAlpha(c) > 40;
            return std::abs(qRed(c) - qRed(back)) + std::abs(qGreen(c) - qGreen(back)) + std::abs(qBlue(c) - qBlue(back)) > 12;
        };
        const int w = g->width(), h = g->height();
        const int cx = w / 2, cy = h / 2 + FrameTop(g) / 2;
        FrameInside in;
        in.left = 0;
        for (int x = cx; x >= 0; --x)
            if (drawn(x, cy)) { in.left = x + 1; break; }
        in.right = w - 1;
        for (int x = cx; x < w; ++x)
            if (drawn(x, cy)) { in.right = x - 1; break; }
        in.bottom = h - 1;
        for (int y = cy; y < h; ++y)
            if (drawn(cx, y)) { in.bottom = y - 1; break; }
        // Between the side lines only: a side line is drawn at every row.
        std::vector<int> above(static_cast<size_t>(w), 0);
        for (int x = in.left; x <= in.right; ++x)
            for (int y = cy; y >= 0; --y)
                if (drawn(x, y)) { above[static_cast<size_t>(x)] = y + 1; break; }
        in.top.assign(static_cast<size_t>(w), 0);
        for (int x = 0; x < w; ++x)
            for (int d = -kTitleReach; d <= kTitleReach; ++d)
                if (x + d >= in.left && x + d <= in.right) in.top[static_cast<size_t>(x)] = std::max(in.top[static_cast<size_t>(x)], above[static_cast<size_t>(x + d)]);
        return in;
    }

    const FrameInside& Inside(QWidget* frame) {
        auto it = insides_.find(frame);
        if (it == insides_.end()) {
            auto* g = qobject_cast<QGroupBox*>(frame);
            it = insides_.emplace(frame, g ? GroupInside(g) : PanelInside(static_cast<QFrame*>(frame))).first;
        }
        return it->second;
    }

    // A page or other plain holder of controls (a widget with controls of
    // its own that is neither a frame nor a compound control) draws nothing
    // of its own: it may fill a frame's inside up to the lines.
    static bool Holder(const QWidget* w) {
        if (IsFrame(w) || Compound(w) || qobject_cast<const QAbstractButton*>(w)) return false;
        if (w->metaObject() == &QWidget::staticMetaObject || (w->inherits("QDialog") && !w->isWindow())) return true;
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && !c->objectName().startsWith(QLatin1String("qt_")))
                return true;
        return false;
    }

    // A check box or radio button standing on the top line of a group
    // without a title is that group's caption.
    static bool Caption(QWidget* frame, const QWidget* control, const QRect& local) {
        auto* g = qobject_cast<const QGroupBox*>(frame);
        return g && g->title().isEmpty() && qobject_cast<const QAbstractButton*>(control) && local.top() <= FrameTop(g) &&
               local.bottom() >= FrameTop(g);
    }

    // How far a control at local (frame coordinates) stands on, across or
    // against a line or the title of the frame: it keeps one free pixel
    // from each.
    int OnFrame(QWidget* frame, const QWidget* control, const QRect& local) {
        const FrameInside& in = Inside(frame);
        const int gap = Holder(control) ? 0 : 1;
        const int sides = std::max({in.left + gap - local.left(), local.right() - (in.right - gap),
                                    local.bottom() - (in.bottom - gap)});
        if (Caption(frame, control, local)) return sides;
        return std::max(sides, in.Top(local.left(), local.right()) + gap - local.top());
    }

    static int Beyond(const QRect& r, const QRect& inner) {
        return std::max({inner.left() - r.left(), inner.top() - r.top(), r.right() - inner.right(), r.bottom() - inner.bottom()});
    }

    static QString FrameKind(const QWidget* w) { return qobject_cast<const QGroupBox*>(w) ? QStringLiteral("group") : QStringLiteral("frame"); }

    void AddOnFrame(QWidget* control, QWidget* frame, const QRect& local) {
        Add(control, QStringLiteral("crosses or touches the frame of %1 %2").arg(FrameKind(frame), Name(frame)), OnFrame(frame, control, local));
    }

    void CheckInsideParent(QWidget* w) {
        QWidget* p = w->parentWidget();
        if (!p) return;
        const QRect r = w->geometry();
        if (IsFrame(p))
            AddOnFrame(w, p, r);
        else
            Add(w, QStringLiteral("lies outside its parent %1").arg(Name(p)), Beyond(r, p == &window_ ? nv::ContentRect(window_) : p->rect()));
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
                    QWidget* outer = ra.contains(rb) ? a : b;
                    if (IsFrame(outer)) {
                        QWidget* inner = outer == a ? b : a;
                        AddOnFrame(inner, outer, inner->geometry().translated(-outer->pos()));
                    }
                    continue;
                }
                const bool fa = IsFrame(a), fb = IsFrame(b);
                if (fa || fb) {
                    // A control mostly inside a frame that pokes out of it.
                    QWidget* frame = fa ? a : b;
                    QWidget* other = frame == a ? b : a;
                    const QRect ro = other->geometry();
                    if (2 * both.width() * both.height() >= ro.width() * ro.height() && !(fa && fb))
                        AddOnFrame(other, frame, ro.translated(-frame->pos()));
                    else
                        Add(other, QStringLiteral("overlaps %1 %2").arg(FrameKind(frame), Name(frame)), std::min(both.width(), both.height()));
                    continue;
                }
                Add(b, QStringLiteral("overlaps %1 (%2 x %3 px)").arg(Name(a)).arg(both.width()).arg(both.height()),
                    std::min(both.width(), both.height()));
            }
        }
    }

    // ---- captions on a group's line ----

    // The window as the screen shows it, taken once: one pixel per pixel of
    // the screen, its scale factor times the window's own pixels.
    const QImage& WindowPicture() {
        if (picture_.isNull()) picture_ = window_.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return picture_;
    }

    // The widget alone on a clear picture of the window's size, without its
    // children, drawn where and at the scale the window draws it (at 150 %
    // a widget's edge can fall inside a screen pixel: drawn in place, its
    // lines land on the window picture's pixels).
    QImage InPlace(QWidget* w) {
        const QImage& shot = WindowPicture();
        QImage picture(shot.size(), QImage::Format_ARGB32);
        picture.setDevicePixelRatio(shot.devicePixelRatio());
        picture.fill(Qt::transparent);
        w->render(&picture, w->mapTo(&window_, QPoint(0, 0)), QRegion(), QWidget::RenderFlags());
        return picture;
    }

    static bool SameColour(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 12;
    }

    // The stretch of the group's top line, in the group's coordinates, that
    // a caption covers: from its box to the end of its text.
    static std::pair<int, int> CaptionCover(QAbstractButton* b, const QRect& local) {
        QStyleOptionButton opt = ButtonOption(b);
        const bool radio = qobject_cast<QRadioButton*>(b);
        const QRect box = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
        const QRect contents =
            b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
        int end = box.right();
        if (!b->text().isEmpty()) end = contents.left() + TextWidth(QFontMetrics(b->font()), b->text()) - 1;
        return {local.left() + box.left(), local.left() + std::min(end, local.width() - 1)};
    }

    // A check box or radio button standing on the top line of a group
    // without a title is the group's caption: the line is cleared behind
    // its box and its text, as behind a title. Found in the window's
    // picture: a column of that stretch where the group draws its line, the
    // caption draws nothing and the window shows the line's colour.
    void CheckCaptionLines() {
        for (QGroupBox* g : window_.findChildren<QGroupBox*>()) {
            if (!g->isVisibleTo(&window_) || !g->title().isEmpty()) continue;
            std::vector<std::pair<QAbstractButton*, QRect>> captions;
            for (QObject* o : g->children())
                if (auto* b = qobject_cast<QAbstractButton*>(o)) captions.push_back({b, b->geometry()});
            if (QWidget* holder = g->parentWidget())
                for (QObject* o : holder->children())
                    if (auto* b = qobject_cast<QAbstractButton*>(o)) captions.push_back({b, b->geometry().translated(-g->pos())});
            for (const auto& [b, local] : captions) {
                if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) continue;
                if (!b->isVisibleTo(&window_) || !Caption(g, b, local)) continue;
                CheckCaptionLine(g, b, local);
            }
        }
    }

    // Counted in the screen's pixels, where the line shows, and told in the
    // window's own pixels.
    void CheckCaptionLine(QGroupBox* g, QAbstractButton* b, const QRect& local) {
        const QImage& shot = WindowPicture();
        const qreal scale = shot.devicePixelRatio();
        const QImage group = InPlace(g);
        const QImage own = InPlace(b);
        const QPoint origin = g->mapTo(&window_, QPoint(0, 0));
        const auto onScreen = [scale](int logical) { return int(std::floor(logical * scale)); };
        const auto [from, to] = CaptionCover(b, local);
        const int line = FrameTop(g);
        const int left = onScreen(origin.x() + std::max(from, 0));
        const int right = onScreen(origin.x() + std::min(to, g->width() - 1) + 1);
        const int top = onScreen(origin.y() + std::max(line, 0));
        const int bottom = onScreen(origin.y() + std::min(line + 2, g->height()));
        int through = 0;
        for (int x = left; x < right; ++x) {
            bool shows = false;
            for (int y = top; y < bottom; ++y) {
                if (!shot.rect().contains(x, y)) continue;
                const QRgb drawn = group.pixel(x, y);
                if (qAlpha(drawn) < 128) continue;         // no line drawn here
                if (qAlpha(own.pixel(x, y)) > 0) continue;  // the caption's own drawing
                if (SameColour(shot.pixel(x, y), drawn)) shows = true;
            }
            through += shows ? 1 : 0;
        }
        Add(b, QStringLiteral("stands as the caption of group %1 but the frame line runs through it").arg(Name(g)),
            int(std::ceil(through / scale)));
    }

    // ---- read-only fields ----

    // A field that shows a value which cannot be typed over looks so, as the
    // platform draws it: the window's grey behind it, not the white of a
    // field that takes typing.
    void CheckReadOnlyLooks() {
        for (QLineEdit* e : window_.findChildren<QLineEdit*>()) {
            if (!e->isVisibleTo(&window_) || !e->isEnabled() || !e->isReadOnly()) continue;
            // The text part of a combo box or spin box belongs to it.
            if (e->parentWidget() && Compound(e->parentWidget())) continue;
            const QImage picture = e->grab().toImage();
            const QRect r = picture.rect().adjusted(3, 3, -3, -3);
            if (r.isEmpty()) continue;
            std::map<QRgb, int> counts;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
            const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            const int window = Lightness(QApplication::palette().color(QPalette::Active, QPalette::Window).rgb());
            Add(e, QStringLiteral("read-only but drawn as a field to type in (lightness %1, window %2)").arg(Lightness(back)).arg(window),
                std::abs(Lightness(back) - window) - kBackTolerance);
        }
    }
    QWidget& window_;
    std::vector<LayoutFinding> findings_;
    std::map<QWidget*, FrameInside> insides_;
    QImage picture_;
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
