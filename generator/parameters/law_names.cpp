/*
 * Builds law names that no other row of the list holds. Names are compared without letter case,
 * and a numbered suffix is added until a name is free.
 */
#include "generator/parameters/law_names.h"

namespace nv::lawnames {

namespace {

// base cut so that base + suffix holds kMaxNameLength characters at most.
QString WithSuffix(const QString& base, const QString& suffix) {
    // For a short base, left() keeps the whole base; with the 4-character suffix " (1)", a base is
    // cut to 35 characters.
    return base.left(kMaxNameLength - suffix.size()) + suffix;
}

}  // namespace

int FindName(const QStringList& rows, const QString& text, int from) {
    for (int i = from < 0 ? 0 : from; i < rows.size(); ++i)
        if (rows[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString UniqueName(const QStringList& rows, const QString& base, int ownRow) {
    QString name = WithSuffix(base, QString());
    for (int n = 1;; ++n) {
        const int hit = FindName(rows, name);
        if (hit < 0 || hit == ownRow) return name;
        // With rows "New Law" and "New Law (1)", the loop tries the plain name and then " (1)",
        // and returns "New Law (2)".
        name = WithSuffix(base, QStringLiteral(" (%1)").arg(n));
    }
}

QString NewLawName(const QStringList& rows) { return UniqueName(rows, QStringLiteral("New Law")); }

QString CopyName(const QStringList& rows, const QString& source) {
    return UniqueName(rows, QStringLiteral("Copy of ") + source);
}

}  // namespace nv::lawnames
