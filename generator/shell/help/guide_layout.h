#pragma once
// The user guide laid out on A4 pages: its Markdown text with the build's
// pictures of the windows, a title and a table of contents with page
// numbers, every chapter and every help topic's section on a page of its
// own, and the page where each help topic begins, read from the layout.
// A heading stays on the page of the text that follows it, and a picture on
// the page of its caption; a chapter that would leave only a few lines on
// its last page draws its pictures a little smaller.
//
// In the text, a line "<!-- topic: NAME -->" names the help topic of the
// heading that follows it, other lines that are only a comment are notes
// for the editor and are left out; a picture "![caption](Name.png)" is taken from
// the pictures folder and scaled to the page.
#include <QString>
#include <QSizeF>
#include <QStringList>
#include <QTextBlock>
#include <memory>
#include <string>
#include <vector>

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

private:
    struct Heading;
    void Build(const QString& markdown);
    void ScalePictures();
    void MarkPageBreaks();
    void InsertContents();
    bool FillContentsPages();
    void Relayout();
    int LinePage(const QTextBlock& block, bool last) const;
    bool KeepTogether();
    void FitPicturesToGaps();
    void FitChapterEnds();
    void ScalePicture(std::size_t i, qreal factor);

    QString folder_;
    QString error_;
    std::unique_ptr<QTextDocument> doc_;
    std::vector<TopicPage> topics_;
    std::vector<Heading> headings_;
    std::vector<QTextBlock> pictures_;  // blocks that hold a picture, each followed by its caption
    std::vector<QSizeF> pictureSizes_;  // their full sizes on the page
    std::vector<qreal> pictureFactors_;  // the part of it each is drawn at
};

// Reads the topic markers of a guide text: each topic with the heading
// text that follows its marker, in order (pages left 0).
std::vector<TopicPage> ReadTopicMarkers(const QString& markdown);

}  // namespace nv::guide
