#pragma once
// The guide's Markdown text as chunks (the runs of lines between blank
// lines: a paragraph, a list, a table, a heading, a picture, a code block),
// and the one change the layout makes to their order: a picture that does
// not fit on the rest of its page moves down past the paragraphs that follow
// it, so that they fill that page and the picture opens the next one; or, when
// nothing after it may move, up past the paragraphs before it, so that it
// fits on that page and they follow it.
#include <QString>
#include <QStringList>
#include <vector>

namespace nv::guide {

// A picture line: "![caption](Name.png)" alone on its line.
bool IsPictureLine(const QString& line);

// The chunks of a text, in order; blank lines are left out.
std::vector<QStringList> SplitChunks(const QString& markdown);

// Whether a chunk may change places with a picture: a paragraph, a list, a
// table or a code block (not a heading, a picture or a note for the editor).
bool IsMovableChunk(const QStringList& chunk);

// The text with picture i (in the order of the text) moved down past the
// moves[i] chunks that follow it, or up past the -moves[i] chunks before it
// (fewer where a chunk that may not move comes first). Pictures without an
// entry stay.
QString MovePictures(const QString& markdown, const std::vector<int>& moves);

// A line the layout puts before a table that begins a new page.
inline constexpr const char* kNewPageMark = "NV-GUIDE-NEW-PAGE";

// Where a table is cut: before its body row `row` (from 0) a new page
// begins, under a copy of its heading row (before the table itself for row 0).
struct TableCut {
    int table = 0;  // the table's place among the tables of the text, from 0
    int row = 0;
    bool operator<(const TableCut& o) const { return table != o.table ? table < o.table : row < o.row; }
};
// What a table of the cut text is: which table of the text, from which body row.
struct TablePart {
    int table = 0;
    int firstRow = 0;
};
// The text with its tables cut; parts receives the tables of the new text.
QString CutTables(const QString& markdown, const std::vector<TableCut>& cuts, std::vector<TablePart>* parts);

// The letters and digits a chunk shows, without its Markdown marks and the
// marker of its first list item: to match a chunk to the text laid out.
QString ChunkLetters(const QStringList& chunk);
QString Letters(const QString& text);

}  // namespace nv::guide
