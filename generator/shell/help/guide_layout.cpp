#include "generator/shell/help/guide_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>

namespace nv::guide {

namespace {

// A4 at 96 dots per inch: the layout's unit is the screen pixel, so fonts
// and pictures keep their screen sizes.
constexpr int kDpi = 96;
constexpr qreal kMarginSide = 72;
constexpr qreal kMarginTop = 64;
constexpr qreal kMarginBottom = 80;
constexpr qreal kFooterBaseline = 40;  // above the bottom edge

// The line of the text where the title and the contents go.
constexpr const char* kContentsLine = "<!-- contents -->";
constexpr const char* kContentsMark = "NV-GUIDE-CONTENTS";

const QRegularExpression& TopicMarker() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*<!--\s*topic:\s*([A-Z0-9-]+)\s*-->\s*$)"));
    return re;
}

// A line that is only a comment: a note for whoever edits the text.
const QRegularExpression& EditorNote() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*<!--.*-->\s*$)"));
    return re;
}

QString HeadingText(const QString& line) {
    QString t = line.trimmed();
    while (t.startsWith('#')) t.remove(0, 1);
    return t.trimmed();
}

QFont BodyFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(10.5);
    return f;
}

}  // namespace

struct GuideDocument::Heading {
    QTextBlock block;
    int level = 0;
    QString text;
    int topicIndex = -1;
};

std::vector<TopicPage> ReadTopicMarkers(const QString& markdown) {
    std::vector<TopicPage> topics;
    bool waiting = false;
    for (const QString& line : markdown.split('\n')) {
        const auto m = TopicMarker().match(line);
        if (m.hasMatch()) {
            topics.push_back({m.captured(1).toStdString(), {}, 0});
            waiting = true;
        } else if (waiting && line.trimmed().startsWith('#')) {
            topics.back().heading = HeadingText(line);
            waiting = false;
        }
    }
    return topics;
}

GuideDocument::GuideDocument(const QString& markdown, const QString& picturesFolder)
    : folder_(picturesFolder), doc_(std::make_unique<QTextDocument>()) {
    Build(markdown);
}

GuideDocument::~GuideDocument() = default;

void GuideDocument::Build(const QString& markdown) {
    topics_ = ReadTopicMarkers(markdown);
    QStringList kept;
    for (const QString& line : markdown.split('\n')) {
        if (line.trimmed() == QLatin1String(kContentsLine))
            kept << QString::fromLatin1(kContentsMark);
        else if (!TopicMarker().match(line).hasMatch() && !EditorNote().match(line).hasMatch())
            kept << line;
    }

    doc_->setDefaultFont(BodyFont());
    doc_->setPageSize(QSizeF(QPageSize(QPageSize::A4).sizePixels(kDpi)));
    doc_->setMarkdown(kept.join('\n'), QTextDocument::MarkdownDialectGitHub);
    QTextFrameFormat root = doc_->rootFrame()->frameFormat();
    root.setLeftMargin(kMarginSide);
    root.setRightMargin(kMarginSide);
    root.setTopMargin(kMarginTop);
    root.setBottomMargin(kMarginBottom);
    doc_->rootFrame()->setFrameFormat(root);

    std::size_t nextTopic = 0;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level == 0) continue;
        Heading h{b, level, b.text().trimmed(), -1};
        if (nextTopic < topics_.size() && topics_[nextTopic].heading == h.text) h.topicIndex = int(nextTopic++);
        headings_.push_back(h);
    }
    if (nextTopic != topics_.size()) {
        error_ = QStringLiteral("the heading of topic %1 (\"%2\") is not a heading of the text")
                     .arg(QString::fromStdString(topics_[nextTopic].topic), topics_[nextTopic].heading);
        return;
    }
    ScalePictures();
    if (!error_.isEmpty()) return;
    MarkPageBreaks();
    InsertContents();
    if (!error_.isEmpty()) return;
    FitPicturesToGaps();
    FitChapterEnds();
    if (!FillContentsPages()) error_ = QStringLiteral("the page numbers of the contents do not settle");
}

// The page of a block's first or last line: a line that does not fit is
// moved to the next page, so the block's own top may lie on the page before.
int GuideDocument::LinePage(const QTextBlock& block, bool last) const {
    const QRectF r = doc_->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    qreal y = r.top();
    if (layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineAt(last ? layout->lineCount() - 1 : 0);
        y = r.top() + line.y() + (last ? line.height() - 1 : 0);
    }
    return int(y / doc_->pageSize().height()) + 1;
}

// Draws picture i at factor of its full size.
void GuideDocument::ScalePicture(std::size_t i, qreal factor) {
    pictureFactors_[i] = factor;
    const QTextBlock& b = pictures_[i];
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.charFormat().isImageFormat()) continue;
        QTextImageFormat image = f.charFormat().toImageFormat();
        image.setWidth(std::floor(pictureSizes_[i].width() * factor));
        image.setHeight(std::floor(pictureSizes_[i].height() * factor));
        QTextCursor c(doc_.get());
        c.setPosition(f.position());
        c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
        c.setCharFormat(image);
    }
}

// A picture that would leave much of a page empty above it, because it and
// its caption are too tall for the rest of that page, is drawn smaller to
// fit there (down to 60 % of its size); else it moves on to the next page
// as it is.
void GuideDocument::FitPicturesToGaps() {
    constexpr qreal kLeastFactor = 0.6;
    const qreal pageHeight = doc_->pageSize().height();
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
        const QTextBlock picture = pictures_[i];
        const QTextBlock above = picture.previous();
        if (!above.isValid() || above.blockFormat().headingLevel() > 0) continue;
        Relayout();
        const int page = LinePage(above, true);
        if (LinePage(picture.next(), true) == page) continue;  // the picture and its caption fit
        const QAbstractTextDocumentLayout* layout = doc_->documentLayout();
        const qreal room = page * pageHeight - kMarginBottom - layout->blockBoundingRect(above).bottom();
        const qreal drawn = pictureSizes_[i].height() * pictureFactors_[i];
        // What the picture's block and the caption take besides the picture, and a little to spare.
        const qreal besides = layout->blockBoundingRect(picture).height() - drawn +
                              layout->blockBoundingRect(picture.next()).height() + 8;
        const qreal factor = pictureFactors_[i] * (room - besides) / drawn;
        if (factor < kLeastFactor || factor >= 1.0) continue;
        ScalePicture(i, factor);
    }
}

// A chapter (or help topic) whose last page would hold only a few lines draws its pictures
// a little smaller (down to 70 %), so that it ends a page earlier.
void GuideDocument::FitChapterEnds() {
    constexpr qreal kFewLines = 0.2;  // of a page's text height
    const qreal pageHeight = doc_->pageSize().height();
    const qreal textHeight = pageHeight - kMarginTop - kMarginBottom;
    std::vector<QTextBlock> chapters;
    for (const Heading& h : headings_)
        if (h.level == 1 || h.topicIndex >= 0) chapters.push_back(h.block);  // each begins a page
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        const int from = chapters[c].position();
        const QTextBlock next = c + 1 < chapters.size() ? chapters[c + 1] : QTextBlock();
        const QTextBlock last = next.isValid() ? next.previous() : doc_->lastBlock();
        const int to = next.isValid() ? next.position() : doc_->characterCount();
        std::vector<std::size_t> inside;
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            if (pictures_[i].position() >= from && pictures_[i].position() < to) inside.push_back(i);
        if (inside.empty()) continue;
        const std::vector<qreal> before = pictureFactors_;
        Relayout();
        const int lastPage = LinePage(last, true);
        if (lastPage == LinePage(chapters[c], false)) continue;
        const QRectF r = doc_->documentLayout()->blockBoundingRect(last);
        if (r.bottom() - (lastPage - 1) * pageHeight - kMarginTop > kFewLines * textHeight) continue;
        bool fits = false;
        for (int step = 1; step <= 6 && !fits; ++step) {
            for (std::size_t i : inside) ScalePicture(i, before[i] * (1.0 - 0.05 * step));
            Relayout();
            fits = LinePage(last, true) < lastPage;
        }
        if (!fits)
            for (std::size_t i : inside) ScalePicture(i, before[i]);
    }
}

// A heading whose text begins on a later page, and a picture whose caption
// is moved to the next page, start a page of their own, together with the
// headings right above them. True when a break was added (the text must be
// laid out again).
bool GuideDocument::KeepTogether() {
    bool added = false;
    auto breakBefore = [&added](QTextBlock b) {
        for (QTextBlock above = b.previous(); above.isValid() && above.blockFormat().headingLevel() > 0;
             above = above.previous())
            b = above;
        QTextBlockFormat f = b.blockFormat();
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) return;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(b).setBlockFormat(f);
        added = true;
    };
    for (const Heading& h : headings_) {
        const QTextBlock next = h.block.next();
        if (next.isValid() && LinePage(next, false) > LinePage(h.block, true)) breakBefore(h.block);
    }
    for (const QTextBlock& picture : pictures_) {
        const QTextBlock caption = picture.next();
        if (caption.isValid() && LinePage(caption, false) > LinePage(picture, true)) breakBefore(picture);
    }
    return added;
}

// Every picture from the pictures folder, as wide as the text at most and
// never taller than most of a page, so that no picture is cut.
void GuideDocument::ScalePictures() {
    const QSizeF page = doc_->pageSize();
    const qreal maxWidth = page.width() - 2 * kMarginSide;
    const qreal maxHeight = (page.height() - kMarginTop - kMarginBottom) * 0.8;
    std::vector<std::pair<QTextBlock, QString>> captions;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QString name = image.name();
            const QString alt = image.stringProperty(QTextFormat::ImageAltText);
            const QImage picture(QDir(folder_).filePath(QFileInfo(name).fileName()));
            if (picture.isNull()) {
                error_ = QStringLiteral("no picture %1 in %2").arg(name, folder_);
                return;
            }
            doc_->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            const qreal scale = std::min({1.0, maxWidth / picture.width(), maxHeight / picture.height()});
            image.setWidth(std::floor(picture.width() * scale));
            image.setHeight(std::floor(picture.height() * scale));
            if (!alt.isEmpty()) {
                pictureSizes_.push_back(QSizeF(image.width(), image.height()));
                pictureFactors_.push_back(1.0);
            }
            QTextCursor c(doc_.get());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
            QTextBlockFormat centred = b.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            centred.setTopMargin(6);
            centred.setBottomMargin(2);
            QTextCursor(b).setBlockFormat(centred);
            if (alt.isEmpty()) continue;
            captions.emplace_back(b, alt);
            pictures_.push_back(b);
        }
    }
    // The picture's text below it, as its caption.
    for (const auto& [block, text] : captions) {
        QTextCursor c(block);
        c.movePosition(QTextCursor::EndOfBlock);
        QTextBlockFormat f;
        f.setAlignment(Qt::AlignHCenter);
        f.setBottomMargin(10);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        italic.setFontPointSize(9.5);
        italic.setForeground(QColor(70, 70, 70));
        c.insertBlock(f, italic);
        c.insertText(text);
    }
}

// Chapters and help topics begin a page; paragraphs, headings and tables
// get room around them (a picture's line is as tall as the picture).
void GuideDocument::MarkPageBreaks() {
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.headingLevel() > 0) {
            f.setTopMargin(f.headingLevel() == 1 ? 0 : 12);
            f.setBottomMargin(6);
        } else if (f.hasProperty(QTextFormat::BlockCodeFence)) {
            // The lines of a code block stay together as written.
            const bool more = b.next().isValid() && b.next().blockFormat().hasProperty(QTextFormat::BlockCodeFence);
            f.setTopMargin(0);
            f.setBottomMargin(more ? 0 : 6);
        } else if (!b.textList()) {
            f.setBottomMargin(std::max<qreal>(f.bottomMargin(), 6));
        } else {
            f.setBottomMargin(std::max<qreal>(f.bottomMargin(), 2));
        }
        const bool picture = std::find(pictures_.begin(), pictures_.end(), b) != pictures_.end();
        if (!b.textList() && !picture) f.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
        QTextCursor(b).setBlockFormat(f);
    }
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            if (!cf.fontFixedPitch() || cf.isImageFormat()) continue;
            cf.setFontPointSize(9.5);
            QTextCursor c(doc_.get());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(cf);
        }
    for (const Heading& h : headings_) {
        if (h.level != 1 && h.topicIndex < 0) continue;
        QTextBlockFormat f = h.block.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(h.block).setBlockFormat(f);
    }
    for (QTextFrame* frame : doc_->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat t = table->format();
        t.setBorder(1);
        t.setBorderBrush(QColor(150, 150, 150));
        t.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        t.setBorderCollapse(true);
        t.setCellPadding(3);
        t.setCellSpacing(0);
        t.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        t.setBottomMargin(8);
        table->setFormat(t);
    }
}

// The title and the table of contents (chapters and their sections) on the
// first pages; the page numbers are filled in once the text is laid out.
void GuideDocument::InsertContents() {
    QTextBlock mark;
    for (QTextBlock b = doc_->begin(); b.isValid() && !mark.isValid(); b = b.next())
        if (b.text().trimmed() == QLatin1String(kContentsMark)) mark = b;
    if (!mark.isValid()) {
        error_ = QStringLiteral("the text has no line %1").arg(QLatin1String(kContentsLine));
        return;
    }
    QTextCursor c(mark);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QTextBlockFormat plain;
    plain.setAlignment(Qt::AlignLeft);
    QTextCharFormat title;
    title.setFontPointSize(26);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat subtitle;
    subtitle.setFontPointSize(15);
    QTextCharFormat body;
    body.setFontPointSize(10.5);
    QTextCharFormat contents;
    contents.setFontPointSize(16);
    contents.setFontWeight(QFont::Bold);

    c.setBlockFormat(plain);
    c.setCharFormat(title);
    c.insertText(QStringLiteral("Netvolley V2 Zentrel"));
    QTextBlockFormat spaced = plain;
    spaced.setBottomMargin(18);
    c.insertBlock(spaced, subtitle);
    c.insertText(QStringLiteral("User Guide of the traffic generator and its automation tool"));
    c.insertBlock(spaced, contents);
    c.insertText(QStringLiteral("Contents"));

    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellPadding(1);
    tf.setCellSpacing(0);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                  QTextLength(QTextLength::PercentageLength, 10)});
    std::vector<const Heading*> listed;
    for (const Heading& h : headings_)
        if (h.level <= 2) listed.push_back(&h);
    QTextTable* table = c.insertTable(int(listed.size()), 2, tf);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Heading& h = *listed[i];
        QTextCharFormat entry = body;
        if (h.level == 1) entry.setFontWeight(QFont::Bold);
        QTextCursor cell = table->cellAt(int(i), 0).firstCursorPosition();
        QTextBlockFormat indent = plain;
        indent.setLeftMargin(h.level == 1 ? 0 : 18);
        indent.setTopMargin(h.level == 1 ? 5 : 0);
        cell.setBlockFormat(indent);
        cell.insertText(h.text, entry);
        QTextCursor number = table->cellAt(int(i), 1).firstCursorPosition();
        QTextBlockFormat right = indent;
        right.setLeftMargin(0);
        right.setAlignment(Qt::AlignRight);
        number.setBlockFormat(right);
        number.insertText(QStringLiteral("00"), entry);
    }
}

// Lays the whole text out again: a partial relayout after an edit can leave
// blocks behind it unlaid.
void GuideDocument::Relayout() {
    doc_->markContentsDirty(0, doc_->characterCount());
    doc_->pageCount();
}

// Writes the page of each listed heading into the contents until the pages
// no longer move (a number's width can move a line), keeping headings and
// captions with what belongs to them on each round.
bool GuideDocument::FillContentsPages() {
    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc_->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame))) break;
    if (!table) return false;
    std::vector<const Heading*> listed;
    for (const Heading& h : headings_)
        if (h.level <= 2) listed.push_back(&h);
    for (int round = 0; round < 40; ++round) {
        Relayout();
        bool changed = KeepTogether();
        if (changed) Relayout();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const QString page = QString::number(LinePage(listed[i]->block, false));
            QTextTableCell cell = table->cellAt(int(i), 1);
            QTextCursor cur = cell.firstCursorPosition();
            cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            if (cur.selectedText() == page) continue;
            const QTextCharFormat f = cur.charFormat();
            cur.insertText(page, f);
            changed = true;
        }
        if (!changed) {
            for (const Heading& h : headings_)
                if (h.topicIndex >= 0) topics_[std::size_t(h.topicIndex)].page = LinePage(h.block, false);
            return true;
        }
    }
    return false;
}

int GuideDocument::PageCount() const { return doc_->pageCount(); }

bool GuideDocument::WritePdf(const QString& path) {
    QPdfWriter pdf(path);
    pdf.setResolution(kDpi);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setTitle(QStringLiteral("Netvolley V2 Zentrel - User Guide"));
    pdf.setCreator(QStringLiteral("Netvolley V2 Zentrel"));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    Relayout();
    const QSizeF page = doc_->pageSize();
    const int pages = doc_->pageCount();
    QFont footer = BodyFont();
    footer.setPointSizeF(8.5);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) pdf.newPage();
        p.save();
        p.translate(0, -i * page.height());
        doc_->drawContents(&p, QRectF(0, i * page.height(), page.width(), page.height()));
        p.restore();
        p.setFont(footer);
        p.setPen(QColor(90, 90, 90));
        const QRectF line(kMarginSide, page.height() - kFooterBaseline - 14, page.width() - 2 * kMarginSide, 16);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Netvolley V2 Zentrel - User Guide"));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
    }
    return p.end();
}

}  // namespace nv::guide
