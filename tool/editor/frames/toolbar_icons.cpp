#include "tool/editor/frames/toolbar_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "tool/resources/resource_ids.h"

namespace {

// A small picture with a short text, for commands without a standard one.
QIcon Lettered(const QString& text, QColor colour) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(2, 4, 28, 24), 4, 4);
    QFont f = p.font();
    f.setPixelSize(text.size() > 2 ? 11 : 14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 4, 32, 24), Qt::AlignCenter, text);
    return QIcon(pm);
}

}  // namespace

QIcon ToolbarIcon(int commandId, const QStyle* style) {
    const QColor edit(0, 0, 128);
    switch (commandId) {
        case ID_FILE_NEW: return style->standardIcon(QStyle::SP_FileIcon);
        case ID_FILE_OPEN: return style->standardIcon(QStyle::SP_DialogOpenButton);
        case ID_FILE_SAVE: return style->standardIcon(QStyle::SP_DialogSaveButton);
        case ID_EDIT_CUT: return Lettered(QStringLiteral("Cut"), edit);
        case ID_EDIT_COPY: return Lettered(QStringLiteral("Cpy"), edit);
        case ID_PASTE_BEFORE: return Lettered(QStringLiteral("P\u2191"), edit);
        case ID_PASTE_AFTER: return Lettered(QStringLiteral("P\u2193"), edit);
        case ID_DELETE_LINES: return style->standardIcon(QStyle::SP_TrashIcon);
        case ID_INSERT_BEFORE: return Lettered(QStringLiteral("I\u2191"), edit);
        case ID_INSERT_AFTER: return Lettered(QStringLiteral("I\u2193"), edit);
        case ID_MODIFY_COMMAND: return Lettered(QStringLiteral("M"), edit);
        case ID_INCREASE_INDENT: return Lettered(QStringLiteral("\u2192"), edit);
        case ID_DECREASE_INDENT: return Lettered(QStringLiteral("\u2190"), edit);
        case ID_REWIND: return style->standardIcon(QStyle::SP_MediaSkipBackward);
        case ID_RUN: return style->standardIcon(QStyle::SP_MediaPlay);
        case ID_STEP: return style->standardIcon(QStyle::SP_MediaSeekForward);
        case ID_GO: return style->standardIcon(QStyle::SP_MediaSkipForward);
        case ID_PAUSE: return style->standardIcon(QStyle::SP_MediaPause);
        case ID_STOP: return style->standardIcon(QStyle::SP_MediaStop);
        default: return QIcon();
    }
}
