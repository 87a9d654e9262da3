#include "generator/shell/help/guide_breaks.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <set>

namespace nv::guide {

namespace {

// A blank: a space, a tab, a line separator.
bool IsBlank(QChar c) { return c.isSpace(); }

// An option of a command line written in the running text: "-UNLOAD",
// "-CONTEXT:file", "(--add-port=5001/udp)".
bool IsOptionWord(const QString& word) {
    static const QRegularExpression option(QStringLiteral(u"^[(\\[\"'\u201c\u2018]*--?[A-Za-z]"));
    return option.match(word).hasMatch();
}

// Whether the character at i of the block's text belongs to a code span.
bool InCodeSpan(const QTextBlock& block, int i) {
    const int at = block.position() + i;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (at >= f.position() && at < f.position() + f.length()) return f.charFormat().fontFixedPitch();
    }
    return false;
}

// The cut at the end of line l of a block, if that line ends inside a word
// of a code span (at a hyphen, at a slash or anywhere else) or at a hyphen
// inside an option word.
bool CutAtLineEnd(const QTextBlock& block, int l, WordCut* cut) {
    const QTextLine line = block.layout()->lineAt(l);
    const QString text = block.text();
    const int end = line.textStart() + line.textLength();
    if (end < 1 || end >= text.size() || IsBlank(text[end]) || IsBlank(text[end - 1])) return false;
    int from = end - 1, to = end;
    while (from > 0 && !IsBlank(text[from - 1])) --from;
    while (to < text.size() && !IsBlank(text[to])) ++to;
    const QString word = text.mid(from, to - from);
    const bool code = InCodeSpan(block, end - 1) || InCodeSpan(block, end);
    if (!code && (text[end - 1] != QLatin1Char('-') || !IsOptionWord(word))) return false;
    *cut = WordCut{block, l, from, word};
    return true;
}

void LayOut(QTextDocument& doc) {
    doc.markContentsDirty(0, doc.characterCount());
    doc.pageCount();
}

}  // namespace

std::vector<WordCut> WordCuts(const QTextDocument& doc) {
    std::vector<WordCut> cuts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (!layout) continue;
        WordCut cut;
        for (int l = 0; l + 1 < layout->lineCount(); ++l)
            if (CutAtLineEnd(b, l, &cut)) cuts.push_back(cut);
    }
    return cuts;
}

void KeepWordsWhole(QTextDocument& doc) {
    // The first movable cut of each block per round: moving a word moves the
    // lines after it, so the block's later cuts are looked for again. A
    // block's lines depend on its own text only: after the first round, only
    // the blocks that changed are laid out again.
    LayOut(doc);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> separators;
        std::set<int> blocks;
        for (const WordCut& cut : WordCuts(doc)) {
            if (blocks.count(cut.block.blockNumber())) continue;
            if (cut.from <= cut.block.layout()->lineAt(cut.line).textStart()) continue;  // begins its line
            blocks.insert(cut.block.blockNumber());
            separators.push_back(cut.block.position() + cut.from);
        }
        if (separators.empty()) return;
        for (auto it = separators.rbegin(); it != separators.rend(); ++it) {
            QTextCursor c(&doc);
            c.setPosition(*it);
            c.insertText(QString(QChar::LineSeparator));
        }
        doc.pageCount();
    }
}

}  // namespace nv::guide
