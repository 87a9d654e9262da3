// Options, commands and names stay whole in the guide's PDF, at their
// hyphens and wherever else a line could end inside them: the guide's build
// run on small texts, read back with poppler's pdftotext as a reader who
// copies the text gets it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/generator/shell/help/shell_output.h"
#include "tests/support/temp_env.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMakeHelp = fs::path(NV_BINARY_DIR) / "tools" / "nv_make_help";

using guidetest::Quoted;
using guidetest::Shell;

// Runs the guide's build on a text: its output and exit code as text.
struct Made {
    fs::path pdf;
    std::string output;
};
Made MakeGuide(const nvtest::TempDir& temp, const QString& markdown) {
    const fs::path source = temp / "guide.md";
    nvtest::WriteFileBytes(source, markdown.toStdString());
    fs::create_directories(temp / "pictures");
    const fs::path pdf = temp / "guide.pdf";
    const std::string output = Shell(Quoted(kMakeHelp) + " " + Quoted(pdf) + " " + Quoted(temp / "machine.conf") +
                                     " " + Quoted(source) + " " + Quoted(temp / "pictures") + " 2>&1; echo \"exit $?\"");
    return {pdf, output};
}

// The words a reader copies, in code spans and in the running text, with
// how often each paragraph and each table row of the fixture holds them.
struct Word {
    const char* text;
    int inParagraph;
    int inRow;
};
constexpr Word kWords[] = {{"-STOP", 1, 0},         {"-UNLOAD", 1, 1},     {"firewall-cmd", 1, 1},
                           {"--reload", 1, 1},      {"-CONTEXT:file", 1, 0}, {"--permanent", 1, 0},
                           {"export-sender.txt", 1, 1}};
constexpr int kSteps = 60;

// Paragraphs and table rows whose words stand a little further right each
// time, so that the line ends fall on every part of them: without care,
// many would be cut after one of their hyphens, as a prose word may be.
QString Fixture() {
    QString text = QStringLiteral("<!-- contents -->\n\n# Commands\n\n");
    for (int i = 0; i < kSteps; ++i)
        text += QStringLiteral("Step %1, %2 then: `-STOP` and multiple-instance `-UNLOAD`, `sudo firewall-cmd --reload` "
                               "or -CONTEXT:file and --permanent, keep `export-sender.txt`; the multiple-instance "
                               "mode stays.\n\n")
                    .arg(i)
                    .arg(QString(i, QLatin1Char('w')));
    text += QStringLiteral("| Step | Type |\n|---|---|\n");
    for (int i = 0; i < kSteps; ++i)
        text += QStringLiteral("| %1 | then %2 `sudo firewall-cmd --reload` or -UNLOAD, `export-sender.txt` and "
                               "multiple-instance |\n")
                    .arg(i)
                    .arg(QString(i, QLatin1Char('w')));
    return text;
}

TEST(GuideHyphens, KeepsCodeSpansAndOptionsWholeAndTheCopiedTextExact) {
    const nvtest::TempDir temp;
    const Made made = MakeGuide(temp, Fixture());
    ASSERT_NE(made.output.find("exit 0"), std::string::npos) << made.output;
    for (const char* mode : {"-raw", "-layout", ""}) {
        SCOPED_TRACE(mode);
        const std::string bytes = Shell(std::string("pdftotext -enc UTF-8 ") + mode + " " + Quoted(made.pdf) + " -");
        // Plain ASCII: no joiner, separator, soft or non-breaking hyphen.
        for (const char c : bytes)
            ASSERT_TRUE(c == '\n' || c == '\f' || (c >= ' ' && c <= '~'))
                << "byte " << int(static_cast<unsigned char>(c)) << " in the text read back";
        const QStringList lines = QString::fromStdString(bytes).split('\n');
        int proseCut = 0;
        for (const Word& w : kWords) {
            int whole = 0;
            for (const QString& line : lines) whole += int(line.count(QLatin1String(w.text)));
            EXPECT_EQ(whole, (w.inParagraph + w.inRow) * kSteps) << w.text << " is cut on some line";
        }
        for (const QString& line : lines) {
            static const QRegularExpression cutWord(QStringLiteral(R"((\S*)-$)"));
            const auto m = cutWord.match(line.trimmed());
            if (!m.hasMatch()) continue;
            EXPECT_EQ(m.captured(1), QStringLiteral("multiple")) << "a line ends at \"" << line.toStdString() << "\"";
            ++proseCut;
        }
        if (QString(mode) == QLatin1String("-raw")) {
            EXPECT_GT(proseCut, 0) << "a prose word may still be cut at its hyphen; none was: the fixture moved";
        }
    }
}

// A word of a code span wider than its line cannot be kept whole: the build
// stops and names it with its page, whether the layout would cut it at a
// hyphen (a command in a paragraph) or anywhere, without a mark (a name
// without hyphens in a narrow table cell), rather than write a guide whose
// copied text splits it.
TEST(GuideHyphens, RefusesANameWiderThanItsLineNamingItAndItsPage) {
    const QString command = QStringLiteral(
        "--an-option-far-too-long-for-one-line-of-the-guide-however-the-layout-sets-it-on-the-page-of-this-test");
    const QString name = QStringLiteral("net.ipv4.ip_unprivileged_port_start");
    const QString cells = QStringLiteral("a cell of a few words that the table lays out beside the others");
    const struct {
        QString word;
        QString text;
    } cases[] = {
        {command, QStringLiteral("Type `%1` and go on.\n").arg(command)},
        {name, QStringLiteral("| one | two | three | four |\n|---|---|---|---|\n| %1 | lower `%2` as you need | %1 | %1 |\n")
                   .arg(cells, name)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const nvtest::TempDir temp;
        const Made made = MakeGuide(temp, QStringLiteral("<!-- contents -->\n\n# Commands\n\n") + c.text);
        EXPECT_EQ(made.output.find("exit 0"), std::string::npos) << made.output;
        EXPECT_NE(made.output.find("\"" + c.word.toStdString() + "\" on page 2"), std::string::npos) << made.output;
        EXPECT_NE(made.output.find("wider than its line"), std::string::npos) << made.output;
        EXPECT_FALSE(fs::exists(made.pdf));
    }
}

// A path wider than a line (as a font a little wider makes one in a narrow
// table cell) never stops the build: it is broken after one of its slashes,
// and only there.
TEST(GuideHyphens, BreaksAPathWiderThanALineAfterASlash) {
    const nvtest::TempDir temp;
    QString path = QStringLiteral("~/.config");
    for (int i = 0; i < 14; ++i) path += QStringLiteral("/KorvexFolder%1").arg(i);
    path += QStringLiteral("/NetvolleyV2Zentrel.conf");
    const Made made =
        MakeGuide(temp, QStringLiteral("<!-- contents -->\n\n# Files\n\nThe settings: `%1` and so on.\n").arg(path));
    ASSERT_NE(made.output.find("exit 0"), std::string::npos) << made.output;
    const QString text = QString::fromStdString(Shell("pdftotext -enc UTF-8 -raw " + Quoted(made.pdf) + " -"));
    const qsizetype at = text.indexOf(QStringLiteral("~/.config"));
    ASSERT_GE(at, 0) << text.toStdString();
    const QString shown = text.mid(at, path.size() + 4);
    EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')).left(path.size()), path) << shown.toStdString();
    EXPECT_TRUE(shown.left(path.size()).contains(QLatin1Char('\n'))) << "the path was not wider than a line";
    for (qsizetype i = shown.indexOf(QLatin1Char('\n')); i > 0 && i < path.size(); i = shown.indexOf(QLatin1Char('\n'), i + 1))
        EXPECT_EQ(shown.at(i - 1), QLatin1Char('/')) << "broken elsewhere than after a slash: " << shown.toStdString();
}

}  // namespace
