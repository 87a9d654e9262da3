#pragma once
// Options, commands and file names stay whole at their hyphens. The layout
// may end a line after a hyphen, which splits "-UNLOAD" into "-" and
// "UNLOAD", or "firewall-cmd" into "firewall-" and "cmd": a reader who copies
// the text gets a wrong command. So no line of the laid-out guide may end at
// a hyphen inside a code span (the text set in the fixed-pitch font) or
// inside an option word of the running text (a word that begins with "-" or
// "--" and a letter), nor at a slash inside a code span ("/etc/xdg/" and
// "Korvex/" are not a path either). Ordinary words ("multiple-instance") may
// still be cut at their hyphen, and a code span at a blank between two of its
// words.
//
// A word cut so is moved whole to the next line by a line separator before
// it: nothing is drawn for that character, so the text read back from the
// PDF holds the word exactly as it is written. A word that begins its line
// and is still cut is wider than a line and cannot be kept whole.
#include <QString>
#include <QTextBlock>
#include <vector>

class QTextDocument;

namespace nv::guide {

struct HyphenCut {
    QTextBlock block;
    int line = 0;  // the line of the block that ends at the hyphen or slash
    int from = 0;  // where the cut word begins in the block's text
    QString word;  // the whole word
};

// Where a line of a laid-out document ends at such a hyphen or slash, in the
// order of the text (the blocks of table cells among them).
std::vector<HyphenCut> HyphenCuts(const QTextDocument& doc);

// Lays the document out and moves every word cut so to the next line, again
// until no more can be moved. What stays cut is found by HyphenCuts.
void KeepHyphenatedWordsWhole(QTextDocument& doc);

}  // namespace nv::guide
