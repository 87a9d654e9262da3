/*
 * Builds recurring pieces of settings dialogs as free functions. Each creates its widgets with the
 * given parent, so Qt ownership passes to that parent, and returns them for the caller to place.
 */
#include "generator/controls/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "generator/controls/group_box.h"
#include "platform/ui/colorref.h"

namespace nv::controls {

CSxGroupBox* ColouredGroup(const char* name, const char* title, std::uint32_t colour, bool centred, QWidget* parent) {
    auto* g = new CSxGroupBox(title, parent);
    g->setObjectName(name);
    g->PreSubclassWindow();
    // The one colour goes to the caption and to both frame colours.
    g->SetCaptionColors(colour, 0, false);
    g->SetBorderColors(colour, colour, false);
    if (centred) g->SetAlignment(CSxGroupBox::kAlignCenter);
    return g;
}

QLabel* WrappedText(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

void SetTextColour(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(colour));
    p.setColor(QPalette::ButtonText, nv::ToQColor(colour));
    // A disabled input keeps the grey text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, nv::ToQColor(colour));
    w->setPalette(p);
}

QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton** ok, QPushButton** cancel) {
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and pushes both buttons to the right edge.
    row->addStretch();
    *ok = new QPushButton("OK", parent);
    (*ok)->setObjectName("IDOK");
    (*ok)->setDefault(true);
    *cancel = new QPushButton("Cancel", parent);
    (*cancel)->setObjectName("IDCANCEL");
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

}  // namespace nv::controls
