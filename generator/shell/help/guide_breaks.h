#pragma once
// Options, commands and names stay whole. The layout may end a line after a
// hyphen, which splits "-UNLOAD" into "-" and "UNLOAD", or "firewall-cmd"
// into "firewall-" and "cmd", and it cuts a word wider than the room it has
// (a narrow table cell) anywhere, without a mark, which splits
// "net.ipv4.ip_unprivileged_port_start" into "net.ipv4.ip_unprivileged_p"
// and "ort_start": a reader who copies the text gets a wrong name. So no
// line of the laid-out guide may end inside a word of a code span (the text
// set in the fixed-pitch font), wherever the line ends in it, nor at a
// hyphen inside an option word of the running text (a word that begins with
// "-" or "--" and a letter). Ordinary words ("multiple-instance") may still
// be cut at their hyphen, and a code span at a blank between two of its
// words.
//
// A word cut so is moved whole to the next line by a line separator before
// it: nothing is drawn for that character, so the text read back from the
// PDF holds the word exactly as it is written. A word that begins its line
// and is still cut is wider than a line and cannot be kept whole; only a
// path may then stay broken after one of its slashes ("/etc/xdg/" and
// "Korvex/" are not a path either, so a slash is a cut like any other).
#include <QString>
#include <QTextBlock>
#include <vector>

class QTextDocument;

namespace nv::guide {

struct WordCut {
    QTextBlock block;
    int line = 0;  // the line of the block that ends inside the word
    int from = 0;  // where the cut word begins in the block's text
    QString word;  // the whole word
};

// Where a line of a laid-out document ends inside such a word, in the order
// of the text (the blocks of table cells among them).
std::vector<WordCut> WordCuts(const QTextDocument& doc);

// Lays the document out and moves every word cut so to the next line, again
// until no more can be moved. What stays cut is found by WordCuts.
void KeepWordsWhole(QTextDocument& doc);

}  // namespace nv::guide
