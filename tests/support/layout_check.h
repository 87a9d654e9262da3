#pragma once
// The window layout check: with each widget's own font, every text fits its
// control, every control lies inside its parent and its group's frame,
// siblings do not overlap unless one holds the other, group titles keep off
// the window's top edge, a disabled input draws its text grey, and the
// headings of a list that paints its own columns stand over their columns
// as the list draws them.
#include <QString>
#include <QWidget>
#include <vector>

namespace nvtest {

struct LayoutFinding {
    QString control;  // object name (or class and text) of the control
    QString problem;  // what is wrong
    int pixels = 0;   // by how much
};

// Checks the visible widgets of window.
std::vector<LayoutFinding> CheckLayout(QWidget& window);

// "<state>: <control>: <problem> by <n> px"
QString FormatFinding(const QString& state, const LayoutFinding& f);

// Writes the findings of one photographed state beside its picture
// (<name>.layout.txt, empty when nothing was found).
void WriteLayoutFindings(const QString& pngPath, const QString& state, const std::vector<LayoutFinding>& findings);

}  // namespace nvtest
