#pragma once
// The pictures of the toolbar buttons.
#include <QIcon>

class QStyle;

QIcon ToolbarIcon(int commandId, const QStyle* style);
