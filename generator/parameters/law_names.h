#pragma once
// Names of laws made unique within a law list: "New Law", "Copy of <name>",
// and a renamed law, each followed by " (1)", " (2)" ... while another row
// holds the same text (letter case ignored). A name holds at most 39
// characters; a longer one is cut in its base, so that the number stays
// whole and the search always ends.
#include <QString>
#include <QStringList>

namespace nv::lawnames {

inline constexpr int kMaxNameLength = 39;

// The row that holds the text, letter case ignored, from row `from` on
// (the list's own search); -1 when none.
int FindName(const QStringList& rows, const QString& text, int from = 0);

// The first of base, "base (1)", "base (2)" ... that no row other than
// `ownRow` holds (a hit on ownRow ends the search: the name is free).
QString UniqueName(const QStringList& rows, const QString& base, int ownRow = -1);

QString NewLawName(const QStringList& rows);
QString CopyName(const QStringList& rows, const QString& source);

}  // namespace nv::lawnames
