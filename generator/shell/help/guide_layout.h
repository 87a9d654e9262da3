#pragma once
// The user guide laid out on A4 pages: its Markdown text with the build's
// pictures of the windows, a title and a table of contents with page
// numbers, every chapter on a page of its own, and the page where each help
// topic's section begins, read from the layout.
// A new page begins only where a chapter begins or where what follows does
// not fit: a heading stays on the page of the text that follows it, a
// picture on the page of its caption, and a table row on one page (the
// table's heading row is repeated on every page it spans). A picture that
// does not fit on the rest of its page lets the paragraphs after it fill
// that page and opens the next one; a chapter whose last page would hold
// only a few lines is set a little tighter. Every picture of a window is
// drawn at one scale, smaller only where the text's width or the page's
// height asks for it, and stored without loss.
//
// In the text, a line "<!-- topic: NAME -->" names the help topic of the
// heading that follows it, other lines that are only a comment are notes
// for the editor and are left out; a picture "![caption](Name.png)" is taken from
// the pictures folder.
// No option, command or name is cut at a line's end, at a hyphen or
// anywhere else (see guide_breaks.h); one wider than its line is an error,
// a path wider than a line is broken after one of its slashes.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generator/shell/help/guide_chunks.h"

class QTextDocument;

namespace nv::guide {

struct TopicPage {
    std::string topic;
    QString heading;
    int page = 0;  // from 1
};

class GuideDocument {
public:
    GuideDocument(const QString& markdown, const QString& picturesFolder);
    ~GuideDocument();

    // Empty when the text and its pictures were read; else what is wrong.
    QString error() const { return error_; }
    int PageCount() const;
    std::vector<TopicPage> TopicPages() const { return topics_; }
    bool WritePdf(const QString& path);

    // The part of its pixel size a window's picture is drawn at (a pixel of
    // the layout is one of a 96 dots per inch screen).
    static qreal WindowScale();
    // The width of the text on a page, in the layout's pixels.
    static qreal TextWidth();

private:
    struct Heading;
    void LayOutPicturesAndTables(const QString& markdown);
    std::vector<int> ShortChapterEnds() const;
    void Build(const QString& markdown);
    void ScalePictures();
    void MarkPageBreaks();
    void FormatTables();
    void InsertContents();
    bool FillContentsPages();
    void Relayout();
    bool KeepAllTogether();
    int LinePage(const QTextBlock& block, bool last) const;
    int PageOfLine(const QTextBlock& block, int n) const;
    void CheckWordsWhole();
    bool KeepTogether();
    std::optional<TableCut> FirstCutRow(int from, int to, int* pos) const;
    std::vector<std::pair<int, int>> ChapterSpans() const;
    std::pair<int, qreal> GapAbove(std::size_t picture) const;
    int MovableUnitsBelow(std::size_t picture) const;
    int MovableUnitsAbove(std::size_t picture) const;
    std::pair<QTextBlock, QTextBlock> UnitOf(const QTextBlock& block) const;
    bool IsMovableUnit(const QTextBlock& first, std::size_t chunk) const;
    bool IsPictureOrCaption(const QTextBlock& block) const;
    qreal TopOf(const QTextBlock& block) const;
    qreal BottomOf(const QTextBlock& block) const;

    QString folder_;
    QString error_;
    std::unique_ptr<QTextDocument> doc_;
    std::vector<TopicPage> topics_;
    std::vector<Heading> headings_;
    std::vector<QTextBlock> pictures_;  // blocks that hold a picture, each followed by its caption
    QTextFrame* contents_ = nullptr;    // the table of contents
    std::vector<QStringList> chunks_;         // the text laid out, in chunks
    std::vector<std::size_t> pictureChunks_;  // the chunk of each picture
    std::map<QString, QImage> images_;        // the pictures read, by file
    std::vector<TablePart> parts_;            // what each table laid out is
    std::set<int> tight_;                     // the chapters set tight
};

// Reads the topic markers of a guide text: each topic with the heading
// text that follows its marker, in order (pages left 0).
std::vector<TopicPage> ReadTopicMarkers(const QString& markdown);

}  // namespace nv::guide
