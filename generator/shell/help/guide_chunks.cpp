/*
 * Treats the guide's Markdown as chunks split at blank lines outside code fences. CutTables splits
 * table chunks into parts separated by new-page marks, and MovePictures swaps picture chunks with
 * neighbouring movable chunks. Letters and ChunkLetters reduce text to letters and digits, so a
 * chunk can be matched to the laid-out text. Both rewriting functions join the chunks with one
 * blank line and end with a newline, so runs of blank lines in the input become one.
 */
#include "generator/shell/help/guide_chunks.h"

#include <QRegularExpression>
#include <algorithm>

namespace nv::guide {

bool IsPictureLine(const QString& line) {
    // Only a line that is nothing but one image link matches; text beside it makes the line part
    // of a paragraph.
    static const QRegularExpression re(QStringLiteral(R"(^\s*!\[[^\]]*\]\([^)]+\)\s*$)"));
    return re.match(line).hasMatch();
}

std::vector<QStringList> SplitChunks(const QString& markdown) {
    std::vector<QStringList> chunks;
    QStringList current;
    bool inFence = false;
    for (const QString& line : markdown.split('\n')) {
        // A fence line toggles the state and stays in the chunk, so blank lines inside a code
        // block do not split it.
        if (line.trimmed().startsWith(QLatin1String("```"))) inFence = !inFence;
        if (!inFence && line.trimmed().isEmpty()) {
            if (!current.isEmpty()) chunks.push_back(current);
            current.clear();
            continue;
        }
        current << line;
    }
    // The last chunk has no blank line after it to close it.
    if (!current.isEmpty()) chunks.push_back(current);
    return chunks;
}

bool IsMovableChunk(const QStringList& chunk) {
    if (chunk.isEmpty()) return false;
    const QString first = chunk.first().trimmed();
    return !first.startsWith('#') && !first.startsWith(QLatin1String("<!--")) && !IsPictureLine(first) &&
           first != QLatin1String(kNewPageMark);
}

QString CutTables(const QString& markdown, const std::vector<TableCut>& cuts, std::vector<TablePart>* parts) {
    QStringList out;
    int table = 0;
    for (const QStringList& chunk : SplitChunks(markdown)) {
        // A table needs its heading row, the separator row and at least one body row; a shorter
        // chunk beginning with '|' is kept unchanged.
        if (!chunk.first().trimmed().startsWith('|') || chunk.size() < 3) {
            out << chunk.join('\n');
            continue;
        }
        std::vector<int> rows;  // the body rows where a new page begins
        for (const TableCut& cut : cuts)
            if (cut.table == table && cut.row < chunk.size() - 2) rows.push_back(cut.row);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        int from = 0;
        for (std::size_t i = 0; i <= rows.size(); ++i) {
            // Example: 3 body rows and a cut at 1 give rows 0..0 as the first part, then a mark
            // and rows 1..2. A cut at 0 gives an empty first part, so only a mark precedes the
            // whole table.
            const int to = i < rows.size() ? rows[i] : int(chunk.size()) - 2;
            if (i > 0) out << QString::fromLatin1(kNewPageMark);
            // Empty parts, from a cut at row 0, are left out, but the last part is always written,
            // even when it has no body rows.
            if (to > from || i == rows.size()) {
                // Each part repeats the heading and separator rows.
                out << (QStringList{chunk[0], chunk[1]} + chunk.mid(2 + from, to - from)).join('\n');
                if (parts) parts->push_back({table, from});
            }
            from = to;
        }
        // Only chunks that pass the table test are counted, so this index is the one
        // TableCut::table means.
        ++table;
    }
    return out.join(QStringLiteral("\n\n")) + '\n';
}

QString MovePictures(const QString& markdown, const std::vector<int>& moves) {
    std::vector<QStringList> chunks = SplitChunks(markdown);
    std::vector<std::size_t> pictures;
    for (std::size_t c = 0; c < chunks.size(); ++c)
        if (chunks[c].size() == 1 && IsPictureLine(chunks[c].first())) pictures.push_back(c);
    // A move changes places only with chunks that are no picture, so the
    // other pictures keep their chunks.
    for (std::size_t i = 0; i < pictures.size() && i < moves.size(); ++i) {
        std::size_t at = pictures[i];
        // Example: moves[i] = 2 turns picture, paragraph, paragraph, heading into paragraph,
        // paragraph, picture, heading; a heading or the end stops the move early.
        for (int step = 0; step < moves[i] && at + 1 < chunks.size() && IsMovableChunk(chunks[at + 1]);
             ++step, ++at)
            std::swap(chunks[at], chunks[at + 1]);
        // A negative move swaps with the chunks before it, with the same stops.
        for (int step = 0; step < -moves[i] && at > 0 && IsMovableChunk(chunks[at - 1]); ++step, --at)
            std::swap(chunks[at], chunks[at - 1]);
    }
    QStringList out;
    for (const QStringList& chunk : chunks) out << chunk.join('\n');
    return out.join(QStringLiteral("\n\n")) + '\n';
}

QString Letters(const QString& text) {
    QString out;
    for (const QChar ch : text)
        if (ch.isLetterOrNumber()) out += ch;
    return out;
}

QString ChunkLetters(const QStringList& chunk) {
    // Removes a list marker such as "-", "*", "+", "1." or "2)" and the blanks after it, on the
    // first line only.
    static const QRegularExpression marker(QStringLiteral(R"(^\s*(?:[-*+]|\d+[.)])\s+)"));
    QString first = chunk.value(0);
    // A fence line shows no text, so a code block is matched by its first code line; a chunk of
    // only a fence line gives an empty text.
    if (first.trimmed().startsWith(QLatin1String("```"))) first = chunk.value(1);
    first.remove(marker);
    return Letters(first);
}

}  // namespace nv::guide
