#include "generator/shell/help/guide_layout.h"

#include "generator/shell/help/guide_breaks.h"
#include "generator/shell/help/guide_chunks.h"
#include "platform/ui/house_faces.h"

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
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <optional>

namespace nv::guide {

namespace {

// A4 at 96 dots per inch: the layout's unit is the screen pixel, so fonts
// and pictures keep their screen sizes.
constexpr int kDpi = 96;
constexpr qreal kMarginSide = 72;
constexpr qreal kMarginTop = 64;
constexpr qreal kMarginBottom = 80;
constexpr qreal kFooterBaseline = 40;  // above the bottom edge
constexpr qreal kCellPadding = 3;
// Pictures of windows: 107 dots per inch, so that every dialog up to 700
// pixels wide fits the text's width at one scale.
constexpr qreal kWindowScale = 0.9;
// A gap below the text that the paragraphs after a picture fill, and one
// large enough for a paragraph to begin in it and go on on the next page
// (parts of the text's height).
constexpr qreal kLeastGap = 0.1;
constexpr qreal kSplitGap = 0.25;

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

// The hinting every text of the guide is laid out with (house_faces.h).
const QFont::HintingPreference kGuideHinting = [] {
    QFont f;
    UseHouseRendering(f);
    return f.hintingPreference();
}();

QFont BodyFont() {
    QFont f(QString::fromLatin1(kHouseSansFace));
    f.setPointSizeF(10.5);
    UseHouseRendering(f);
    return f;
}

// Whether the line a cut word is cut at ends at a slash (a path broken
// where a path may break) rather than elsewhere inside the word.
bool EndsAtSlash(const WordCut& cut) {
    const QTextLine line = cut.block.layout()->lineAt(cut.line);
    const int last = line.textStart() + line.textLength() - 1;
    const QString text = cut.block.text();
    return last >= 0 && last < text.size() && text.at(last) == QLatin1Char('/');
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

GuideDocument::GuideDocument(const QString& markdown, const QString& picturesFolder) : folder_(picturesFolder) {
    // Lay the text out, then mend the first place of each chapter (in the
    // order of the text) where a table row would be cut by the foot of a
    // page (the table goes on on the next page from that row) or a picture
    // leaves a gap on its page (it goes below the paragraphs that fill the
    // gap, or above those that make room for it), and lay the text out
    // again: a change moves nothing before its place. Each picture moves
    // once.
    // A chapter whose last page would hold only a few lines is set a little
    // tighter (its lines and paragraphs closer, its pictures as they are),
    // and the whole text is laid out again. Each chapter begins a page, so
    // no chapter's layout moves another's: every short chapter of one
    // layout is set tight at once.
    for (;;) {
        LayOutPicturesAndTables(markdown);
        if (!error_.isEmpty()) return;
        const std::vector<int> chapters = ShortChapterEnds();
        if (chapters.empty()) break;
        tight_.insert(chapters.begin(), chapters.end());
    }
    if (!FillContentsPages()) {
        error_ = QStringLiteral("the page numbers of the contents do not settle");
        return;
    }
    CheckWordsWhole();
}

// No line of the guide as it is written ends inside an option, a command or
// a name: one that the layout could not keep whole (wider than its line)
// stops the build, named with its page. A path wider than a line (a narrow
// table cell, a font a little wider) is broken after one of its slashes,
// where a path may break: a reader still reads it, and the build goes on.
void GuideDocument::CheckWordsWhole() {
    QStringList found;
    for (const WordCut& cut : WordCuts(*doc_)) {
        if (EndsAtSlash(cut)) continue;
        const QString where = QStringLiteral("\"%1\" on page %2").arg(cut.word).arg(PageOfLine(cut.block, cut.line));
        if (!found.contains(where)) found << where;
    }
    if (found.isEmpty()) return;
    error_ = QStringLiteral("an option, a command or a name is wider than its line and cannot be kept whole (a line "
                            "would end inside it, at a hyphen or elsewhere): %1")
                 .arg(found.join(QStringLiteral(", ")));
}

void GuideDocument::LayOutPicturesAndTables(const QString& markdown) {
    // Each chapter begins a page, so a change in one moves nothing in
    // another: each round mends the first place of every chapter at once.
    std::vector<int> moves;
    std::vector<TableCut> cuts;
    std::vector<bool> moved;
    for (int round = 0; round < 200; ++round) {
        parts_.clear();
        Build(CutTables(MovePictures(markdown, moves), cuts, &parts_));
        if (!error_.isEmpty()) return;
        KeepAllTogether();
        moves.resize(pictures_.size(), 0);
        moved.resize(pictures_.size(), false);
        bool changed = false;
        for (const auto& [from, to] : ChapterSpans()) {
            int cutAt = to;
            const std::optional<TableCut> cut = FirstCutRow(from, to, &cutAt);
            std::size_t picture = pictures_.size();
            int units = 0;
            for (std::size_t i = 0; i < pictures_.size() && pictures_[i].position() < cutAt && units == 0; ++i) {
                if (moved[i] || pictures_[i].position() < from) continue;
                units = MovableUnitsBelow(i);
                if (units == 0) units = -MovableUnitsAbove(i);
                picture = i;
            }
            if (units != 0) {
                moves[picture] = units;
                moved[picture] = true;
                changed = true;
            } else if (cut && std::none_of(cuts.begin(), cuts.end(), [&cut](const TableCut& c) {
                           return c.table == cut->table && c.row == cut->row;
                       })) {
                cuts.push_back(*cut);  // a cut made once and still cut by a page foot stays as it is
                changed = true;
            }
        }
        if (!changed) break;
    }
}

// The spans of the text's chapters, each from its heading (the first from
// the beginning of the text) to the next chapter's.
std::vector<std::pair<int, int>> GuideDocument::ChapterSpans() const {
    std::vector<std::pair<int, int>> spans;
    int from = 0;
    for (const Heading& h : headings_) {
        if (h.level != 1 || h.block.position() == 0) continue;
        spans.emplace_back(from, h.block.position());
        from = h.block.position();
    }
    spans.emplace_back(from, doc_->characterCount());
    return spans;
}

// The chapters (from 0, not yet set tight) that span pages and whose last
// page holds only a few lines.
std::vector<int> GuideDocument::ShortChapterEnds() const {
    constexpr qreal kFewLines = 0.15;  // of a page's text height
    const qreal pageHeight = doc_->pageSize().height();
    const qreal textHeight = pageHeight - kMarginTop - kMarginBottom;
    std::vector<QTextBlock> chapters;
    for (const Heading& h : headings_)
        if (h.level == 1) chapters.push_back(h.block);
    std::vector<int> shortEnds;
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        if (tight_.count(int(c))) continue;
        const QTextBlock last = c + 1 < chapters.size() ? chapters[c + 1].previous() : doc_->lastBlock();
        const int page = LinePage(last, true);
        if (page == LinePage(chapters[c], false)) continue;
        const qreal bottom = BottomOf(last) - (page - 1) * pageHeight - kMarginTop;
        if (bottom < kFewLines * textHeight) shortEnds.push_back(int(c));
    }
    return shortEnds;
}

GuideDocument::~GuideDocument() = default;

qreal GuideDocument::WindowScale() { return kWindowScale; }

qreal GuideDocument::TextWidth() { return QPageSize(QPageSize::A4).sizePixels(kDpi).width() - 2 * kMarginSide; }

void GuideDocument::Build(const QString& markdown) {
    doc_ = std::make_unique<QTextDocument>();
    headings_.clear();
    pictures_.clear();
    contents_ = nullptr;
    chunks_ = SplitChunks(markdown);
    pictureChunks_.clear();
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        if (chunks_[c].size() == 1 && IsPictureLine(chunks_[c].first())) pictureChunks_.push_back(c);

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
    // A table after a new-page mark begins a page, with the headings right
    // above it; the mark's line stays empty (the layout hides an empty line
    // before a table).
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        if (b.text() != QLatin1String(kNewPageMark)) continue;
        QTextCursor mark(b);
        mark.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        mark.removeSelectedText();
        QTextBlock top = b;
        while (top.previous().isValid() && top.previous().blockFormat().headingLevel() > 0) top = top.previous();
        if (top != b) {
            QTextBlockFormat f = top.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(top).setBlockFormat(f);
        } else if (QTextTable* table = QTextCursor(b.next()).currentTable()) {
            QTextTableFormat f = table->format();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(f);
        }
    }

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
    if (pictures_.size() != pictureChunks_.size()) {
        error_ = QStringLiteral("%1 pictures stand on lines of their own, %2 were laid out")
                     .arg(pictureChunks_.size())
                     .arg(pictures_.size());
        return;
    }
    MarkPageBreaks();
    FormatTables();
    InsertContents();
    KeepWordsWhole(*doc_);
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

// The page of line n of a block.
int GuideDocument::PageOfLine(const QTextBlock& block, int n) const {
    const qreal top = doc_->documentLayout()->blockBoundingRect(block).top() + block.layout()->lineAt(n).y();
    return int(top / doc_->pageSize().height()) + 1;
}

// Where the drawing of a block begins and ends: its table's top and foot
// for a block in a table.
qreal GuideDocument::TopOf(const QTextBlock& block) const {
    const QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    if (QTextTable* table = QTextCursor(block).currentTable()) return layout->frameBoundingRect(table).top();
    return layout->blockBoundingRect(block).top() - block.blockFormat().topMargin();
}

qreal GuideDocument::BottomOf(const QTextBlock& block) const {
    const QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    if (QTextTable* table = QTextCursor(block).currentTable()) return layout->frameBoundingRect(table).bottom();
    return layout->blockBoundingRect(block).bottom() + block.blockFormat().bottomMargin();
}

bool GuideDocument::IsPictureOrCaption(const QTextBlock& block) const {
    for (const QTextBlock& p : pictures_)
        if (p == block || p.next() == block) return true;
    return false;
}

// The first and the last block of the unit of running text a block belongs
// to: a list, a code block and a table are one unit each, as each is one
// chunk of the text.
std::pair<QTextBlock, QTextBlock> GuideDocument::UnitOf(const QTextBlock& block) const {
    if (QTextTable* table = QTextCursor(block).currentTable())
        return {table->firstCursorPosition().block(), table->lastCursorPosition().block()};
    auto sameUnit = [&block](const QTextBlock& other) {
        if (!other.isValid()) return false;
        if (block.textList()) return other.textList() == block.textList();
        return block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) &&
               other.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
    };
    QTextBlock first = block, last = block;
    while (sameUnit(first.previous())) first = first.previous();
    while (sameUnit(last.next())) last = last.next();
    return {first, last};
}

// Whether the unit that begins at a block may change places with a picture
// and is the text of the chunk c.
bool GuideDocument::IsMovableUnit(const QTextBlock& first, std::size_t c) const {
    if (c >= chunks_.size() || !IsMovableChunk(chunks_[c]) || IsPictureOrCaption(first) ||
        first.blockFormat().headingLevel() > 0)
        return false;
    if (c + 1 < chunks_.size() && chunks_[c + 1].first() == QLatin1String(kNewPageMark)) return false;  // a cut table
    const QString shown = Letters(first.text()).left(24);
    return !shown.isEmpty() && ChunkLetters(chunks_[c]).startsWith(shown);
}

// The page of the text above picture i (and the headings right above it)
// when the picture does not fit there and leaves a gap worth filling, with
// the gap's height; page 0 when the picture stays with that text.
std::pair<int, qreal> GuideDocument::GapAbove(std::size_t i) const {
    const QTextBlock picture = pictures_[i];
    QTextBlock top = picture;  // the headings right above the picture go with it
    while (top.previous().isValid() && top.previous().blockFormat().headingLevel() > 0) top = top.previous();
    const QTextBlock above = top.previous();
    if (!above.isValid() || top.blockFormat().headingLevel() == 1) return {0, 0};
    const int page = LinePage(above, true);
    if (LinePage(picture, false) <= page) return {0, 0};
    const qreal pageHeight = doc_->pageSize().height();
    qreal room = page * pageHeight - kMarginBottom - BottomOf(above);
    for (QTextBlock h = top; h != picture; h = h.next()) room -= BottomOf(h) - TopOf(h);
    if (room < kLeastGap * (pageHeight - kMarginTop - kMarginBottom)) return {0, 0};
    return {page, room};
}

// How many units of running text (a paragraph, a list, a code block, a
// table) that follow picture i go above it to fill the gap it leaves on the
// page of the text before it: 0 when there is no such gap, or when what
// follows may not move (a heading, another picture) or does not fit.
int GuideDocument::MovableUnitsBelow(std::size_t i) const {
    const auto [page, gap] = GapAbove(i);
    if (page == 0) return 0;
    const qreal textHeight = doc_->pageSize().height() - kMarginTop - kMarginBottom;
    qreal room = gap;
    int units = 0;
    QTextBlock b = pictures_[i].next().next();  // after the caption
    for (std::size_t c = pictureChunks_[i] + 1; b.isValid() && IsMovableUnit(b, c); ++c) {
        const QTextBlock last = UnitOf(b).second;
        const qreal height = BottomOf(last) - TopOf(b);
        if (height > room) {
            // A paragraph or a list may begin here and go on on the next
            // page, above the picture, where the gap is still large.
            if (!QTextCursor(b).currentTable() && !b.blockFormat().hasProperty(QTextFormat::BlockCodeFence) &&
                room >= kSplitGap * textHeight)
                ++units;
            break;
        }
        room -= height;
        ++units;
        b = last.next();
    }
    return units;
}

// How many units of running text before picture i go below it so that it
// fits on the page of the text before it, when nothing after it can fill
// the gap it leaves there: 0 when the units of its page between it and the
// heading, picture or page above do not make room enough.
int GuideDocument::MovableUnitsAbove(std::size_t i) const {
    const auto [page, gap] = GapAbove(i);
    if (page == 0 || pictures_[i].previous().blockFormat().headingLevel() > 0) return 0;
    const QTextBlock picture = pictures_[i];
    const qreal need = BottomOf(picture.next()) - TopOf(picture);
    qreal room = gap;
    int units = 0;
    QTextBlock last = picture.previous();
    for (std::size_t c = pictureChunks_[i]; c > 0 && last.isValid(); --c) {
        const QTextBlock first = UnitOf(last).first;
        if (!IsMovableUnit(first, c - 1) || LinePage(first, false) != page) return 0;
        room += BottomOf(last) - TopOf(first);
        ++units;
        if (room >= need) return units;
        last = first.previous();
    }
    return 0;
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
        QTextBlock next = h.block.next();
        while (next.isValid() && next.length() <= 1 && next.next().isValid()) next = next.next();  // an empty line
        if (next.isValid() && LinePage(next, false) > LinePage(h.block, true)) breakBefore(h.block);
    }
    for (const QTextBlock& picture : pictures_) {
        const QTextBlock caption = picture.next();
        if (caption.isValid() && LinePage(caption, false) > LinePage(picture, true)) breakBefore(picture);
    }
    return added;
}

// The first table row (in the order of the text) that would begin on one
// page and end on the next although it fits on a page, as the place where
// its table is cut (the layout repeats the heading row on every page a table
// spans, but cuts a row's cells between two lines); pos receives its place
// in the text. Only rows that begin in the span [from, to) of the text are
// looked at. None when every such row stands on one page.
std::optional<TableCut> GuideDocument::FirstCutRow(int from, int to, int* pos) const {
    const qreal textHeight = doc_->pageSize().height() - kMarginTop - kMarginBottom;
    const QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    std::size_t part = 0;
    for (QTextFrame* frame : doc_->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || frame == contents_) continue;
        if (part >= parts_.size()) return std::nullopt;
        const TablePart& tablePart = parts_[part++];
        if (table->lastPosition() < from || table->firstPosition() >= to) continue;
        const int header = table->format().headerRowCount();
        for (int r = header; r < table->rows(); ++r) {
            const int at = table->cellAt(r, 0).firstPosition();
            if (at < from || at >= to) continue;
            int first = 1 << 30, last = 0;
            qreal top = 1e12, bottom = 0;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                const QTextBlock end = cell.lastCursorPosition().block();
                for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
                    first = std::min(first, LinePage(b, false));
                    last = std::max(last, LinePage(b, true));
                    top = std::min(top, layout->blockBoundingRect(b).top());
                    bottom = std::max(bottom, layout->blockBoundingRect(b).bottom());
                    if (b == end) break;
                }
            }
            if (first == last || bottom - top > textHeight / 2) continue;
            if (r == header && tablePart.firstRow > 0) continue;  // that part begins a page already
            *pos = at;
            return TableCut{tablePart.table, tablePart.firstRow + r - header};
        }
    }
    return std::nullopt;
}

// Keeps headings and captions with what belongs to them, laying
// the text out again after each change. True when anything moved.
bool GuideDocument::KeepAllTogether() {
    bool moved = false;
    for (int round = 0; round < 60; ++round) {
        Relayout();
        if (!KeepTogether()) break;
        moved = true;
    }
    return moved;
}

// Every picture from the pictures folder at the windows' scale, narrower
// where the text's width asks for it and never taller than most of a page,
// so that no picture is cut.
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
            const QString file = QDir(folder_).filePath(QFileInfo(name).fileName());
            if (!images_.count(file)) images_[file] = QImage(file);
            const QImage& picture = images_[file];
            if (picture.isNull()) {
                error_ = QStringLiteral("no picture %1 in %2").arg(name, folder_);
                return;
            }
            doc_->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            const qreal scale =
                std::min({kWindowScale, maxWidth / picture.width(), maxHeight / picture.height()});
            image.setWidth(std::floor(picture.width() * scale));
            image.setHeight(std::floor(picture.height() * scale));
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

// Chapters begin a page; paragraphs and headings get room around them (a
// picture's line is as tall as the picture), a little less in a chapter set
// tight.
void GuideDocument::MarkPageBreaks() {
    int chapter = -1;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.headingLevel() == 1) ++chapter;
        const bool tight = tight_.count(chapter) > 0;
        if (f.headingLevel() > 0) {
            f.setTopMargin(f.headingLevel() == 1 ? 0 : 12);
            f.setBottomMargin(6);
        } else if (f.hasProperty(QTextFormat::BlockCodeFence)) {
            // The lines of a code block stay together as written.
            const bool more = b.next().isValid() && b.next().blockFormat().hasProperty(QTextFormat::BlockCodeFence);
            f.setTopMargin(0);
            f.setBottomMargin(more ? 0 : 6);
        } else if (!b.textList()) {
            f.setBottomMargin(std::max<qreal>(f.bottomMargin(), tight ? 4 : 6));
        } else {
            f.setBottomMargin(std::max<qreal>(f.bottomMargin(), 2));
        }
        const bool picture = std::find(pictures_.begin(), pictures_.end(), b) != pictures_.end();
        if (!b.textList() && !picture) f.setLineHeight(tight ? 104 : 112, QTextBlockFormat::ProportionalHeight);
        QTextCursor(b).setBlockFormat(f);
    }
    // Code spans and code blocks come from the Markdown reader in the
    // system's fixed-pitch face and size (a code block's text without the
    // fixed-pitch mark): they are set in the house's.
    const QStringList mono{QString::fromLatin1(kHouseMonoFace)};
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        const bool codeBlock = b.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
        if (codeBlock) {
            QTextCharFormat own = b.charFormat();
            own.setFontFamilies(mono);
            own.setFontFixedPitch(true);
            own.setFontPointSize(9.5);
            own.setFontHintingPreference(kGuideHinting);
            QTextCursor(b).setBlockCharFormat(own);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            if (!(codeBlock || cf.fontFixedPitch()) || cf.isImageFormat()) continue;
            // The reader gives code the system's fixed-pitch font whole, its
            // hinting with it: the house's, as for the rest of the text.
            cf.setFontHintingPreference(kGuideHinting);
            cf.setFontFamilies(mono);
            cf.setFontFixedPitch(true);
            cf.setFontPointSize(9.5);
            QTextCursor c(doc_.get());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(cf);
        }
    }
    for (const Heading& h : headings_) {
        if (h.level != 1) continue;
        QTextBlockFormat f = h.block.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(h.block).setBlockFormat(f);
    }
}

// The text's tables: thin lines, the full width, and a shaded heading row
// that the layout repeats at the top of every page the table spans.
void GuideDocument::FormatTables() {
    for (QTextFrame* frame : doc_->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat t = table->format();
        t.setBorder(1);
        t.setBorderBrush(QColor(150, 150, 150));
        t.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        t.setBorderCollapse(true);
        t.setCellPadding(kCellPadding);
        t.setCellSpacing(0);
        t.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        t.setBottomMargin(8);
        t.setHeaderRowCount(1);
        table->setFormat(t);
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(0, c);
            QTextCharFormat f = cell.format();
            f.setBackground(QColor(232, 232, 232));
            cell.setFormat(f);
        }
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
    contents_ = table;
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
    auto* table = qobject_cast<QTextTable*>(contents_);
    if (!table) return false;
    std::vector<const Heading*> listed;
    for (const Heading& h : headings_)
        if (h.level <= 2) listed.push_back(&h);
    for (int round = 0; round < 40; ++round) {
        bool changed = KeepAllTogether();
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
    // The pictures are stored as they were taken: red text on grey keeps its
    // edges.
    p.setRenderHint(QPainter::LosslessImageRendering);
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
