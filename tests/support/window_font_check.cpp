/*
 * Compares the font family that each visible widget of a window resolves to against that of
 * nv::WindowFont(), and reports each mismatch as a LayoutFinding carrying the pixel difference of
 * the alphabet's width. When the window itself mismatches, only the window is reported and its
 * children are not examined.
 */
#include "tests/support/window_font_check.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>

#include "platform/ui/dialog_units.h"

namespace nvtest {

namespace {

QString NameOf(const QWidget& w) {
    if (!w.objectName().isEmpty()) return w.objectName();
    return QString::fromLatin1(w.metaObject()->className());
}

// A finding when the widget's font is of another face than the window font.
bool OtherFace(const QWidget& w, LayoutFinding& out) {
    // QFontInfo gives the family actually matched, not the one requested, so a face that is not
    // installed shows up as another name.
    const QString expected = QFontInfo(nv::WindowFont()).family();
    const QString found = QFontInfo(w.font()).family();
    if (found == expected) return false;
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QFont same = nv::WindowFont();
    same.setPointSizeF(w.font().pointSizeF());
    // The expected face at the widget's own point size leaves only the face as the difference;
    // e.g. widths 400 and 380 give 20, and 380 against 400 also gives 20.
    const int delta =
        QFontMetrics(w.font()).horizontalAdvance(alphabet) - QFontMetrics(same).horizontalAdvance(alphabet);
    out = {NameOf(w), QStringLiteral("draws in %1, not in the programs' %2").arg(found, expected),
           std::abs(delta)};
    return true;
}

}  // namespace

std::vector<LayoutFinding> CheckWindowFont(QWidget& window) {
    std::vector<LayoutFinding> findings;
    LayoutFinding f;
    if (OtherFace(window, f)) {
        findings.push_back(f);
        return findings;
    }
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisibleTo(&window) && OtherFace(*w, f)) findings.push_back(f);
    return findings;
}

}  // namespace nvtest
