// The guide's text as chunks, and the two changes the layout makes to it: a
// picture moved past the running text beside it, a table cut where a page
// begins. Each keeps every line and the order of everything else.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "generator/shell/help/guide_chunks.h"

namespace {

const QString kText = QStringLiteral(
    "# Chapter\n\nFirst paragraph.\n\n![A window](W.png)\n\nSecond paragraph.\n\n- one\n- two\n\n"
    "## Section\n\nThird paragraph.\n\n| a | b |\n|---|---|\n| 1 | x |\n| 2 | y |\n| 3 | z |\n");

QStringList Firsts(const QString& text) {
    QStringList firsts;
    for (const QStringList& chunk : nv::guide::SplitChunks(text)) firsts << chunk.first();
    return firsts;
}

TEST(GuideChunks, APictureMovesPastRunningTextOnlyAndNeverPastAHeading) {
    struct Case {
        int move;
        QStringList order;
    };
    const Case cases[] = {
        {0, {"# Chapter", "First paragraph.", "![A window](W.png)", "Second paragraph.", "- one"}},
        {1, {"# Chapter", "First paragraph.", "Second paragraph.", "![A window](W.png)", "- one"}},
        {5,
         {"# Chapter", "First paragraph.", "Second paragraph.", "- one",
          "![A window](W.png)"}},  // the heading stops it
        {-1, {"# Chapter", "![A window](W.png)", "First paragraph.", "Second paragraph.", "- one"}},
        {-3, {"# Chapter", "![A window](W.png)", "First paragraph.", "Second paragraph.", "- one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        const QStringList firsts = Firsts(nv::guide::MovePictures(kText, {c.move}));
        EXPECT_EQ(firsts.mid(0, 5), c.order);
        EXPECT_EQ(firsts.size(), 8);
        EXPECT_EQ(firsts[5], QStringLiteral("## Section"));
    }
}

TEST(GuideChunks, ACutTableGoesOnUnderItsHeadingRowAfterANewPageMark) {
    std::vector<nv::guide::TablePart> parts;
    const QString cut = nv::guide::CutTables(kText, {{0, 2}}, &parts);
    const auto chunks = nv::guide::SplitChunks(cut);
    ASSERT_EQ(chunks.size(), 10u);
    EXPECT_EQ(chunks[7], (QStringList{"| a | b |", "|---|---|", "| 1 | x |", "| 2 | y |"}));
    EXPECT_EQ(chunks[8].join('\n'), QString::fromLatin1(nv::guide::kNewPageMark));
    EXPECT_EQ(chunks[9], (QStringList{"| a | b |", "|---|---|", "| 3 | z |"}));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].firstRow, 2);

    // At its first row: the whole table begins a page.
    parts.clear();
    const auto whole = nv::guide::SplitChunks(nv::guide::CutTables(kText, {{0, 0}}, &parts));
    ASSERT_EQ(whole.size(), 9u);
    EXPECT_EQ(whole[7].join('\n'), QString::fromLatin1(nv::guide::kNewPageMark));
    EXPECT_EQ(whole[8].size(), 5);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].firstRow, 0);
}

}  // namespace
