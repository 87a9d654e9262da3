#pragma once
// A field that shows a figure beside its caption (the statistics groups of
// the main dialog): a screen reader announces the caption as the field's
// name and the figure as its value and text, and hears each new figure.
// GUI thread only.
#include <QString>

class QLabel;

namespace nv {

// Names the field by its caption and makes its figure readable.
void MakeFigureField(QLabel* field, const QString& caption);
// Shows a figure; a field made readable announces a change.
void ShowFigure(QLabel* field, const QString& figure);

}  // namespace nv
