#include "platform/ui/title_width.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

namespace nv {

int TitleBarWidth(const QString& title) {
    // Title bars are commonly bold: measured bold, a regular title fits too.
    // The window manager's face is not known here: the wider of the windows'
    // face and the face most of them use stands for it.
    QFont own = QApplication::font();
    own.setBold(true);
    QFont bar(QString::fromLatin1(kTitleBarFace));
    bar.setPointSize(kTitleBarPointSize);
    bar.setBold(true);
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
    // the layout's bottom makes the layout that wide.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins m = grid->contentsMargins();
    const int need = TitleBarWidth(box.windowTitle()) - m.left() - m.right();
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace nv
