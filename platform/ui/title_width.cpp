#include "platform/ui/title_width.h"

#include "platform/ui/house_faces.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace nv {

namespace {
// Where a message box keeps the spacer that holds it to its title's width.
constexpr const char* kTitleSpacerProperty = "nvTitleSpacer";
}  // namespace

int TitleBarWidth(const QString& title) {
    // Title bars are commonly bold: measured bold, a regular title fits too.
    // The window manager's face is not known here: the wider of the windows'
    // face and the face most of them use stands for it.
    QFont own = QApplication::font();
    own.setBold(true);
    QFont bar(QString::fromLatin1(kTitleBarFace));
    bar.setPointSize(kTitleBarPointSize);
    bar.setBold(true);
    UseHouseRendering(bar);  // a window's width never follows the machine's hinting
    const int text =
        std::max(QFontMetrics(own).horizontalAdvance(title), QFontMetrics(bar).horizontalAdvance(title));
    return text + kTitleBarButtonsRoom;
}

void KeepTitleVisible(QWidget& window, ControlsOnGrowth controls) {
    const int need = TitleBarWidth(window.windowTitle());
    if (window.minimumSize() == window.maximumSize()) {
        const int grow = need - window.width();
        if (grow <= 0) return;
        window.setFixedWidth(need);
        // Controls placed by hand stay centred in the wider window.
        if (!window.layout() && controls == ControlsOnGrowth::Centred)
            for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow()) child->move(child->x() + grow / 2, child->y());
        return;
    }
    if (window.minimumWidth() < need) window.setMinimumWidth(need);
    if (window.width() < need) window.resize(need, window.height());
}

void KeepTitleVisible(QMessageBox& box) {
    // The box fixes its own size from its layout when shown: a spacer across
    // the layout's bottom makes the layout that wide. The box makes a new
    // layout when its texts or buttons change: the spacer is looked for in
    // the layout of now.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins m = grid->contentsMargins();
    const int need = TitleBarWidth(box.windowTitle()) - m.left() - m.right();
    const auto placed = box.property(kTitleSpacerProperty).value<quintptr>();
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        if (reinterpret_cast<quintptr>(item) != placed || !item->spacerItem()) continue;
        item->spacerItem()->changeSize(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->invalidate();
        return;
    }
    auto* spacer = new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    box.setProperty(kTitleSpacerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(spacer)));
}

namespace {

// Each message box and file dialog as it is shown: before its own show
// handling, where a message box fixes its size.
class TitleWatch : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            KeepTitleVisible(*box);
        else if (qobject_cast<QFileDialog*>(w))
            KeepTitleVisible(*w);
        return false;
    }
};

}  // namespace

void KeepTitlesWhole() {
    static QPointer<TitleWatch> watch;
    if (watch || !qApp) return;
    watch = new TitleWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace nv
