// The user guide as the build writes it, read back with the distribution's
// PDF tools (poppler): its contents, its length, its pictures, and the page
// of every help topic in the machine settings, which must be the page where
// that topic's section begins. Also writes pictures of its first pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/shell/assistant/assistant_texts.h"
#include "generator/shell/help/guide_layout.h"
#include "platform/ui/house_faces.h"
#include "tests/generator/shell/help/shell_output.h"
#include "tests/support/temp_env.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = NV_BINARY_DIR;
const fs::path kGuide = kBuild / "bin" / "NetvolleyV2_Zentrel_UserGuide.pdf";
const fs::path kSettings = kBuild / "etc-xdg" / "Korvex" / "NetvolleyV2Zentrel.conf";
const fs::path kSource = fs::path(NV_SOURCE_DIR) / "generator" / "shell" / "help" / "UserGuide.md";
const fs::path kPictures = kBuild / "guide-pictures";

// The help topics every window of the program asks for.
const std::array<const char*, 12> kTopics = {"HELP-MENU",
                                             "HELP-EXPORTSTATS-SENDER",
                                             "HELP-EXPORTSTATS-RECEIVER",
                                             "HELP-THROUGHPUT",
                                             "HELP-PARAMCNX-SENDER",
                                             "HELP-PARAMCNX-RECEIVER",
                                             "HELP-UNITARYPARAM",
                                             "HELP-AUTOMATICPARAM",
                                             "HELP-EDIT-LAWS-AUTOMATIC-STARTING",
                                             "HELP-EDIT-LAWS-UNITARY-VOLUME",
                                             "HELP-EDIT-LAWS-AUTOMATIC-VOLUME",
                                             "HELP-FILEDOWNLOADING"};

using guidetest::Quoted;
using guidetest::Shell;

// The text of a page (from 1), read once for the whole guide: pdftotext
// ends every page with a form feed.
QString PageText(int page) {
    static const QStringList pages =
        QString::fromUtf8(Shell("pdftotext -enc UTF-8 " + Quoted(kGuide) + " - 2>/dev/null")).split('\f');
    return page >= 1 && page <= pages.size() ? pages[page - 1] : QString();
}

int PageCount() {
    return QString::fromUtf8(Shell("pdfinfo " + Quoted(kGuide) + " 2>/dev/null"))
        .section(QStringLiteral("Pages:"), 1)
        .section('\n', 0, 0)
        .trimmed()
        .toInt();
}

// The topic pages written into the machine settings file ("NAME=dword:hex").
std::map<std::string, int> SettingsPages() {
    std::map<std::string, int> pages;
    const QString text = QString::fromUtf8(nvtest::ReadFileBytes(kSettings));
    static const QRegularExpression line(QStringLiteral(R"(^(HELP-[A-Z0-9-]+)=dword:([0-9a-fA-F]{8})\s*$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        pages[m.captured(1).toStdString()] = m.captured(2).toInt(nullptr, 16);
    }
    return pages;
}

QString Source() {
    return QString::fromUtf8(nvtest::ReadFileBytes(kSource));
}

class BuiltGuide : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"pdftotext", "pdfimages", "pdftoppm", "pdfinfo", "pdffonts"})
            if (Shell(std::string("command -v ") + tool).empty())
                GTEST_FAIL() << tool << " is missing (poppler-utils): scripts/install-deps installs it";
        ASSERT_TRUE(fs::exists(kGuide)) << kGuide;
        ASSERT_TRUE(fs::exists(kSettings)) << kSettings;
    }
};

// The help opens the guide at a topic's page: the page where its section
// begins (a chapter begins a page of its own, a section may begin lower on
// a page).
TEST_F(BuiltGuide, EveryTopicPageHoldsTheBeginningOfThatTopicsSection) {
    const auto pages = SettingsPages();
    const auto markers = nv::guide::ReadTopicMarkers(Source());
    std::set<std::string> marked;
    for (const auto& m : markers) marked.insert(m.topic);
    for (const char* topic : kTopics) {
        SCOPED_TRACE(topic);
        EXPECT_TRUE(marked.count(topic)) << "no section of the guide is marked for this topic";
        EXPECT_TRUE(pages.count(topic)) << "the machine settings give no page";
    }
    const QString source = Source();
    const int pageCount = PageCount();
    for (const auto& m : markers) {
        SCOPED_TRACE(m.topic);
        const auto it = pages.find(m.topic);
        if (it == pages.end()) continue;
        ASSERT_GE(it->second, 2);
        ASSERT_LE(it->second, pageCount);
        const QStringList lines = PageText(it->second).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QString heading = m.heading.simplified();
        const bool chapter = source.contains(QStringLiteral("\n# ") + m.heading + '\n');
        if (chapter) {
            EXPECT_EQ(lines.first().simplified(), heading) << "page " << it->second;
        }
        bool found = false;
        for (const QString& line : lines) found = found || line.simplified() == heading;
        EXPECT_TRUE(found) << "page " << it->second << " does not hold the heading \""
                           << heading.toStdString() << "\"";
        // The section begins there and not earlier: its heading is no line of the page before.
        for (const QString& before : PageText(it->second - 1).split('\n', Qt::SkipEmptyParts))
            EXPECT_NE(before.simplified(), heading) << "page " << it->second - 1;
    }
}

TEST_F(BuiltGuide, HasContentsWithPagesEnoughTextAndAPictureOfEveryWindow) {
    const QString first = PageText(1);
    EXPECT_TRUE(first.contains(QStringLiteral("Contents")));
    // Every chapter is listed with the page where it begins.
    static const QRegularExpression chapter(QStringLiteral(R"(^# (.+)$)"),
                                            QRegularExpression::MultilineOption);
    const QString layoutText =
        QString::fromUtf8(Shell("pdftotext -layout -f 1 -l 3 " + Quoted(kGuide) + " - 2>/dev/null"));
    int chapters = 0;
    for (auto it = chapter.globalMatch(Source()); it.hasNext(); ++chapters) {
        const QString title = it.next().captured(1).trimmed();
        const QRegularExpression entry(
            QStringLiteral("^\\s*") + QRegularExpression::escape(title) + QStringLiteral(R"(\s+(\d+)\s*$)"),
            QRegularExpression::MultilineOption);
        const auto m = entry.match(layoutText);
        ASSERT_TRUE(m.hasMatch()) << title.toStdString();
        const QStringList lines = PageText(m.captured(1).toInt()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().simplified(), title) << "contents say page " << m.captured(1).toStdString();
    }
    EXPECT_GE(chapters, 15);

    const QString all = QString::fromUtf8(Shell("pdftotext -enc UTF-8 " + Quoted(kGuide) + " - 2>/dev/null"));
    EXPECT_GE(all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size(), 8000);

    // Every picture the build took is in the guide, and the PDF holds them.
    std::set<QString> shown;
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+\.png)\))"));
    for (auto it = picture.globalMatch(Source()); it.hasNext();) shown.insert(it.next().captured(1));
    int taken = 0;
    for (const auto& e : fs::directory_iterator(kPictures)) {
        if (e.path().extension() != ".png") continue;
        ++taken;
        EXPECT_TRUE(shown.count(QString::fromStdString(e.path().filename().string())))
            << e.path().filename() << " is not shown in the guide";
    }
    EXPECT_GE(taken, 25);
    const QStringList images = QString::fromUtf8(Shell("pdfimages -list " + Quoted(kGuide) + " 2>/dev/null"))
                                   .split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(images.size() - 2, int(shown.size()));  // two header lines
}

// The lines of a page as a reader sees them, without the page's footer.
QStringList BodyLines(int page) {
    QStringList lines;
    for (const QString& line : PageText(page).split('\n', Qt::SkipEmptyParts)) {
        const QString l = line.simplified();
        static const QRegularExpression pageNumber(QStringLiteral(R"(^\d+ / \d+$)"));
        if (l.isEmpty() || l == QLatin1String("Netvolley V2 Zentrel - User Guide") ||
            pageNumber.match(l).hasMatch())
            continue;
        lines << l;
    }
    return lines;
}

// The page of each picture the PDF draws, in the order they are drawn.
std::vector<int> PicturePages() {
    std::vector<int> pages;
    const QStringList rows = QString::fromUtf8(Shell("pdfimages -list " + Quoted(kGuide) + " 2>/dev/null"))
                                 .split('\n', Qt::SkipEmptyParts);
    for (const QString& row : rows.mid(2)) pages.push_back(row.simplified().section(' ', 0, 0).toInt());
    return pages;
}

// A heading stays with the text that follows it and a caption with its
// picture: no page of the guide ends with a heading, and each caption is on
// the page of the picture it belongs to.
TEST_F(BuiltGuide, KeepsHeadingsWithTheirTextAndCaptionsWithTheirPictures) {
    static const QRegularExpression heading(QStringLiteral(R"(^#{1,6} (.+)$)"),
                                            QRegularExpression::MultilineOption);
    std::set<QString> headings;
    for (auto it = heading.globalMatch(Source()); it.hasNext();)
        headings.insert(it.next().captured(1).simplified());
    const int pages = PageCount();
    ASSERT_GT(pages, 10);
    int firstChapter = 0;  // the pages before it hold the contents
    const QString firstHeading = heading.match(Source()).captured(1).simplified();
    for (int page = 1; page <= pages; ++page) {
        const QStringList lines = BodyLines(page);
        if (!firstChapter && !lines.isEmpty() && lines.first() == firstHeading) firstChapter = page;
        if (!firstChapter) continue;
        // A heading may wrap over two or three lines.
        for (int n = 1; n <= std::min<int>(3, int(lines.size())); ++n)
            EXPECT_FALSE(headings.count(lines.mid(lines.size() - n).join(' ')))
                << "page " << page << " ends with the heading \""
                << lines.mid(lines.size() - n).join(' ').toStdString() << "\"";
    }
    EXPECT_GT(firstChapter, 1);

    static const QRegularExpression picture(QStringLiteral(R"(!\[([^\]]*)\]\(([^)]+\.png)\))"));
    std::vector<QString> captions;
    for (auto it = picture.globalMatch(Source()); it.hasNext();)
        captions.push_back(it.next().captured(1).simplified());
    const std::vector<int> drawn = PicturePages();
    ASSERT_EQ(drawn.size(), captions.size())
        << "every picture of the text is drawn once where the text shows it";
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (captions[i].isEmpty()) continue;
        EXPECT_TRUE(BodyLines(drawn[i]).join(' ').contains(captions[i]))
            << "the caption \"" << captions[i].toStdString() << "\" is not on page " << drawn[i]
            << " with its picture";
    }
}

// The pictures stored in the PDF: every one without loss (a JPEG blurs the
// red and navy texts of the windows), and every window at one scale, so that
// the same text has the same size on every page, except a window too wide
// for the text at that scale, which then fills the text's width.
TEST_F(BuiltGuide, StoresItsPicturesWithoutLossAtOneScale) {
    const QStringList rows = QString::fromUtf8(Shell("pdfimages -list " + Quoted(kGuide) + " 2>/dev/null"))
                                 .split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 2);
    const double scalePpi = 96.0 / nv::guide::GuideDocument::WindowScale();
    const double textWidth = nv::guide::GuideDocument::TextWidth();
    int atScale = 0;
    for (const QString& row : rows.mid(2)) {
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        const QStringList f = row.simplified().split(' ');
        ASSERT_GE(f.size(), 14) << row.toStdString();
        SCOPED_TRACE(row.toStdString());
        EXPECT_NE(f[8], QStringLiteral("jpeg"));
        EXPECT_NE(f[8], QStringLiteral("jpx"));
        const double width = f[3].toDouble();
        const double ppi = f[12].toDouble();
        ASSERT_GT(ppi, 0);
        const double drawn = width * 96.0 / ppi;  // in the layout's pixels
        if (std::abs(ppi - scalePpi) <= 1.0) {
            ++atScale;
            continue;
        }
        EXPECT_GT(ppi, scalePpi) << "a picture drawn larger than the windows' scale";
        EXPECT_NEAR(drawn, textWidth, 3.0)
            << "a picture drawn smaller than the windows' scale, though narrower than the text";
    }
    EXPECT_GE(atScale, 15);
}

// A table that goes on on the next page repeats its heading row there, and
// no row is cut by the foot of a page: each row's first word and the last
// word of each of its cells stand on one page (the last words after the
// first), under the table's heading row. Read as the page's layout shows it
// (the heading row is one line), compared letter by letter.
QString Letters(const QString& text) {
    QString out;
    for (const QChar ch : text)
        if (ch.isLetterOrNumber()) out += ch;
    return out;
}

// The cells of a table row of the text; a bar inside a code span, or
// written as "\|", belongs to its cell.
QStringList TableCells(const QString& line) {
    QStringList cells{QString()};
    bool code = false;
    const QString text = line.trimmed();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '`') code = !code;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
            cells.last() += text[++i];
        } else if (text[i] == '|' && !code) {
            cells << QString();
        } else {
            cells.last() += text[i];
        }
    }
    if (!cells.isEmpty() && cells.first().trimmed().isEmpty()) cells.removeFirst();
    if (!cells.isEmpty() && cells.last().trimmed().isEmpty()) cells.removeLast();
    return cells;
}

// A table row as pdftotext -layout prints it: its cells side by side, each
// wrapped in its own column, so that every printed line of the row holds the
// next piece of each cell, left to right (a cell that has ended holds none),
// and the row's first line holds the beginning of every cell. Letters only:
// neighbouring columns run together in print.
struct RowReader {
    QStringList cells;       // the letters of each cell
    std::vector<int> taken;  // of each cell, the letters read so far

    explicit RowReader(const QStringList& row) {
        for (const QString& cell : row) cells << Letters(cell);
        taken.assign(cells.size(), 0);
    }
    bool Whole() const {
        for (int i = 0; i < cells.size(); ++i)
            if (taken[i] < cells[i].size()) return false;
        return true;
    }
    // Reads one printed line (letters only) as the next piece of each cell
    // in order; on the first line every cell that has letters must begin.
    bool Take(const QString& line, bool first) {
        std::vector<int> pieces(cells.size(), 0);
        std::set<std::pair<int, int>> dead;  // (cell, position) that lead nowhere
        if (!Split(line, first, 0, 0, pieces, dead)) return false;
        for (int i = 0; i < cells.size(); ++i) taken[i] += pieces[i];
        return true;
    }

private:
    bool Split(const QString& line, bool first, int cell, int at, std::vector<int>& pieces,
               std::set<std::pair<int, int>>& dead) const {
        if (cell == cells.size()) return at == line.size();
        if (dead.count({cell, at})) return false;
        const QString& text = cells[cell];
        int common = 0;
        while (at + common < line.size() && taken[cell] + common < text.size() &&
               line[at + common] == text[taken[cell] + common])
            ++common;
        const int least = first && !text.isEmpty() ? 1 : 0;
        for (int n = common; n >= least; --n) {
            pieces[cell] = n;
            if (Split(line, first, cell + 1, at + n, pieces, dead)) return true;
        }
        dead.insert({cell, at});
        return false;
    }
};

// Where a row is printed: the page and line of its first line, and whether
// the row ends on that page.
struct RowPlace {
    std::size_t page = 0;
    int line = 0;
    int end = 0;  // the line after its last
    bool whole = false;
};

// The first place at or after (page, line) where row begins, or none. A row
// that goes on up to the page's foot line (its last line with letters) ends
// on the next page; one that stops short of its end above the foot only
// began like this row.
std::optional<RowPlace> FindRow(const std::vector<QStringList>& pages, std::size_t page, int line,
                                const QStringList& row) {
    for (; page < pages.size(); ++page, line = 0) {
        const QStringList& lines = pages[page];
        int foot = int(lines.size()) - 1;
        while (foot >= 0 && Letters(lines[foot]).isEmpty()) --foot;
        for (; line < foot; ++line) {
            RowReader reader(row);
            if (Letters(lines[line]).isEmpty() || !reader.Take(Letters(lines[line]), true)) continue;
            RowPlace place{page, line, line + 1, reader.Whole()};
            while (!place.whole && place.end < foot) {
                const QString next = Letters(lines[place.end]);
                if (!next.isEmpty() && !reader.Take(next, false)) break;
                ++place.end;
                place.whole = reader.Whole();
            }
            if (place.whole || place.end == foot) return place;
        }
    }
    return std::nullopt;
}

// The guide's source, read once.
const std::string& SourceText() {
    static const std::string text = [] {
        std::ifstream in(kSource, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

// The paragraph of the guide's source that holds marker (from its start to
// the next blank line), empty when none does.
std::string GuideParagraph(const std::string& marker) {
    const std::string text = SourceText();
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t begin = text.rfind("\n\n", at);
    const std::size_t end = text.find("\n\n", at);
    return text.substr(begin == std::string::npos ? 0 : begin + 2, end == std::string::npos ? std::string::npos : end - begin - 2);
}

// What the guide says of the tool's command line, its results, a download
// during a scenario and a test over two computers is what the programs do.
TEST(GuideSource, SaysWhatTheToolAndTheDownloadsDo) {
    struct Case {
        const char* paragraph;  // a text that finds the paragraph
        std::vector<std::string> says;
        std::vector<std::string> never;
        bool toHeading = false;  // the text up to the next heading
    };
    const Case cases[] = {
        // The tool's rule: the first five characters, any case.
        {"The automation tool reads its options by their first characters",
         {"`-STOPX`", "`-STOPPED`", "`-STOP:`", "`-STOP extra`", "first five characters are `-STOP`",
          "only when \"AutomatonDebugLevel\" asks for trace lines"},
         {"neither `-START:` nor `-STOP`"}},
        // A download while another instance runs a scenario.
        {"**During a scenario.**", {"\"File transfer aborted: remote unreachable.\""}, {"Connection refused"}},
        // Every part ends with its stop line, an empty one too; the END REPEAT
        // of a last pass has no prefix when no other REPEAT is open.
        {"Every executed line adds a line to the results of its part",
         {"a part without lines gets it too", "\"(Repeat - 01/02) END REPEAT: Instruction executed\"",
          "has no prefix when no other REPEAT is open (\"END REPEAT: Instruction executed\")",
          "follows the newest line as long as it shows its last line", "Ctrl+Home"},
         {"\"(Repeat - 02/02) END REPEAT"}},
        // Two computers: a tool on each side, dated WAITs, clocks that differ, a date passed.
        {"## A test between two computers",
         {"run a generator and a tool on each side", "WAIT until a date and time",
          "a difference between the two clocks moves one side against the other",
          "\"WAIT: Specified time is older than current time\"", "the part goes on at once",
          "`sudo timedatectl set-ntp true`, which needs administrator rights",
          "`build/bin/Aut_NVV2 -START:/home/ana/a.scn` on A and `build/bin/Aut_NVV2 -START:/home/ana/b.scn` on B",
          "a file inside B's public folder", "B serves only the files inside its public folder",
          // The file as a whole path, as the programs take it; a scheduled
          // start with a display.
          "`/home/ana/.local/share/Korvex/Netvolley V2/Netvolley V2 Files/b-receiver.txt`",
          "The programs take a file name as written, so `~` is not the home folder",
          "gives it the desktop's display or runs it under `xvfb-run -a`", "The tool starts the generator when none"},
         {"from each computer's scheduler). Each", "`~/.local/share/Korvex/Netvolley V2/Netvolley V2 Files"}},
        // A start from a scheduler: the display it needs and a crontab of whole paths.
        {"**A start from a scheduler.**",
         {"\"Aut_NVV2: no display to open its windows on (DISPLAY is not set). ...\"", "`echo $DISPLAY $XAUTHORITY`",
          "DISPLAY=:0\nXAUTHORITY=/run/user/1000/gdm/Xauthority\n"
          "55 21 15 6 * /home/ana/netvolley/build/bin/Aut_NVV2 -START:/home/ana/b.scn\n",
          "write `xvfb-run -a` before the program's path in the last line",
          "The tool stays open after the run"},
         {},
         true},
        // -START: naming a scenario the tool cannot open: it stays open.
        {"`Aut_NVV2 -START:\"/path/night.scn\"` opens the scenario",
         {"is not run, and the tool does not end", "finds it still running",
          "\"Only one instance of the Automation Tool for Netvolley V2 can be active.\""},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        std::string text = GuideParagraph(c.paragraph);
        if (c.toHeading || std::string(c.paragraph).rfind("## ", 0) == 0) {
            // A whole section: up to the next heading.
            const std::string all = SourceText();
            const std::size_t at = all.find(c.paragraph);
            ASSERT_NE(at, std::string::npos);
            text = all.substr(at, all.find("\n#", at + 3) - at);
        }
        ASSERT_FALSE(text.empty());
        for (const std::string& say : c.says) EXPECT_NE(text.find(say), std::string::npos) << say << "\n" << text;
        for (const std::string& no : c.never) EXPECT_EQ(text.find(no), std::string::npos) << no;
    }
    // The introduction and the tool's chapter point to the two-computer section.
    const std::string all = SourceText();
    EXPECT_EQ(all.find("It drives a generator on the same computer and"), std::string::npos);
    EXPECT_NE(all.find("see *A test between two computers*"), std::string::npos);
}

TEST(GuideTableRows, AreFoundByAllTheirCellsInOrder) {
    // Two rows that begin alike, printed with their columns run together,
    // and a row cut by the foot of its page.
    const QStringList row1 = {"Name lookup failed", "the name could not resolve when the row started"};
    const QStringList row2 = {"Connection reset", "the Remote has reset this connection"};
    const QString foot = QStringLiteral("Netvolley V2 Zentrel - User Guide            3 / 4");
    const std::vector<QStringList> pages = {
        {"Name lookup           the name could not", "failed.               resolve when the row started",
         "Connection            the Remote has", "reset                 reset this", "", foot},
        {"                      connection.", foot}};
    const auto first = FindRow(pages, 0, 0, row1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->line, 0);
    EXPECT_TRUE(first->whole);
    const auto second = FindRow(pages, first->page, first->end, row2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->page, 0u);
    EXPECT_EQ(second->line, 2);
    EXPECT_FALSE(second->whole) << "the row's last word is on the next page";
    // A row that begins as another does is not found on the other's lines.
    EXPECT_FALSE(FindRow(pages, 0, 0, {"Connection", "the Remote has gone"}).has_value());
    // The same rows, the second whole on its page.
    const std::vector<QStringList> kept = {{pages[0][0], pages[0][1], foot},
                                           {pages[0][2], pages[0][3], pages[1][0], foot}};
    const auto moved = FindRow(kept, 0, 0, row2);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->page, 1u);
    EXPECT_TRUE(moved->whole);
}

TEST_F(BuiltGuide, RepeatsTheHeadingRowOnEveryPageATableSpansAndKeepsEachRowOnOnePage) {
    const QStringList laid =
        QString::fromUtf8(Shell("pdftotext -layout -enc UTF-8 " + Quoted(kGuide) + " - 2>/dev/null"))
            .split('\f');
    std::vector<QStringList> pages;
    for (int page = 1; page <= PageCount(); ++page) pages.push_back(laid.value(page - 1).split('\n'));
    // The tables of the text: a heading row, a rule, the rows.
    std::vector<std::pair<QStringList, std::vector<QStringList>>> tables;
    const QStringList source = Source().split('\n');
    for (int i = 0; i + 1 < source.size(); ++i) {
        if (!source[i].trimmed().startsWith('|') || !source[i + 1].trimmed().startsWith(QLatin1String("|--")))
            continue;
        std::vector<QStringList> rows;
        int j = i + 2;
        for (; j < source.size() && source[j].trimmed().startsWith('|'); ++j)
            rows.push_back(TableCells(source[j]));
        tables.push_back({TableCells(source[i]), rows});
        i = j;
    }
    ASSERT_GE(tables.size(), 10u);
    std::size_t page = 0;  // where the row before was printed
    int line = 0;
    int spanning = 0;
    for (const auto& [heading, rows] : tables) {
        SCOPED_TRACE(heading.join('|').toStdString());
        const auto head = FindRow(pages, page, line, heading);
        ASSERT_TRUE(head.has_value() && head->whole) << "the heading row is on no page";
        page = head->page;
        line = head->end;
        const std::size_t first = page;
        for (const QStringList& row : rows) {
            const auto place = FindRow(pages, page, line, row);
            ASSERT_TRUE(place.has_value())
                << "the row " << row.join('|').toStdString() << " is on no page after its table's";
            EXPECT_TRUE(place->whole) << "the row " << row.join('|').toStdString() << " begins on page "
                                      << place->page + 1 << " and ends on the next";
            if (place->page != page) {
                const auto repeated = FindRow(pages, place->page, 0, heading);
                EXPECT_TRUE(repeated && repeated->page == place->page && repeated->line < place->line)
                    << "page " << place->page + 1 << " shows the row " << row.join('|').toStdString()
                    << " without the heading row";
            }
            page = place->page;
            line = place->end;
        }
        if (page > first) ++spanning;
    }
    EXPECT_GE(spanning, 1) << "no table goes on on a second page: the check has nothing to see";
}

// How far down its text area a page is drawn on (0: empty, 1: full), read
// from a small greyscale picture of it: the lowest dark row above the foot.
std::vector<double> PageFills() {
    const nvtest::TempDir temp;
    const fs::path dir = temp.path();
    Shell("pdftoppm -gray -r 24 " + Quoted(kGuide) + " " + Quoted(dir / "p") + " 2>/dev/null");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pgm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<double> fills;
    for (const fs::path& file : files) {
        const std::string bytes = nvtest::ReadFileBytes(file);
        // "P5\n<width> <height>\n255\n" then one byte per pixel.
        std::size_t at = 0;
        std::vector<int> header;
        while (header.size() < 4 && at < bytes.size()) {
            while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
            std::size_t end = at;
            while (end < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[end]))) ++end;
            const std::string word = bytes.substr(at, end - at);
            header.push_back(word == "P5" ? 5 : std::atoi(word.c_str()));
            at = end;
        }
        ++at;
        const int w = header.size() == 4 ? header[1] : 0, h = header.size() == 4 ? header[2] : 0;
        if (w <= 0 || h <= 0 || bytes.size() < at + std::size_t(w) * h) {
            fills.push_back(-1);
            continue;
        }
        // The text area: 64 of 1123 layout pixels from the top, 80 from the foot.
        const int top = h * 64 / 1123, bottom = h - h * 80 / 1123;
        int lowest = top;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<unsigned char>(bytes[at + std::size_t(y) * w + x]) < 200) lowest = y;
        fills.push_back(double(lowest - top) / (bottom - top));
    }
    return fills;
}

// A new page begins where a chapter begins or where what follows does not
// fit: every page but a chapter's last is drawn at least two thirds down,
// and a chapter's last page holds more than a few lines.
TEST_F(BuiltGuide, LeavesNoPageNearlyEmptyBeforeAChaptersEnd) {
    static const QRegularExpression chapter(QStringLiteral(R"(^# (.+)$)"),
                                            QRegularExpression::MultilineOption);
    std::set<QString> chapters;
    for (auto it = chapter.globalMatch(Source()); it.hasNext();)
        chapters.insert(it.next().captured(1).simplified());
    const int pages = PageCount();
    const std::vector<double> fills = PageFills();
    ASSERT_EQ(int(fills.size()), pages);
    auto startsChapter = [&chapters](int page) {
        const QStringList lines = BodyLines(page);
        return !lines.isEmpty() && chapters.count(lines.first());
    };
    int first = 1;
    while (first <= pages && !startsChapter(first)) ++first;
    ASSERT_LT(first, pages);
    for (int page = first; page <= pages; ++page) {
        const bool chapterEnd = page == pages || startsChapter(page + 1);
        if (chapterEnd) {
            EXPECT_GE(fills[page - 1], 0.15)
                << "page " << page << ", a chapter's last, holds only a few lines";
        } else {
            EXPECT_GE(fills[page - 1], 0.66)
                << "page " << page << " is left " << int(100 * (1 - fills[page - 1]))
                << " % empty inside a chapter";
        }
    }
}

// No option, command or name of the guide is cut at a line's end, at a
// hyphen or anywhere else (where the copied text would split it in two),
// nor a path at a slash, and the text read back holds no character the
// layout added to keep them whole. Read with pdftotext -raw, which keeps a
// hyphen at a line's end as drawn and the lines of a table cell together.
TEST_F(BuiltGuide, CutsNoOptionCommandOrNameAtALinesEnd) {
    QStringList spans;  // the code spans of the text
    bool fence = false;
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    for (const QString& line : Source().split('\n')) {
        if (line.trimmed().startsWith(QLatin1String("```"))) fence = !fence;
        if (fence) continue;
        for (auto it = span.globalMatch(line); it.hasNext();) spans << it.next().captured(1);
    }
    ASSERT_GE(spans.size(), 50);
    QStringList names;  // their words
    for (const QString& s : spans) names << s.split(' ', Qt::SkipEmptyParts);
    const QString text = Source().simplified().remove('`').remove('*');
    const QString raw = QString::fromUtf8(Shell("pdftotext -raw -enc UTF-8 " + Quoted(kGuide) + " - 2>/dev/null"));
    for (const QChar added : {QChar(0x2028), QChar(0x2060), QChar(0x200D), QChar(0x00AD), QChar(0x2011), QChar(0x09)})
        EXPECT_FALSE(raw.contains(added)) << "U+" << std::hex << int(added.unicode()) << " in the text read back";
    static const QRegularExpression footer(QStringLiteral(R"(^(\d+ / \d+|Netvolley V2 Zentrel - User Guide)$)"));
    QStringList lines;
    for (const QString& line : raw.split(QRegularExpression(QStringLiteral("[\n\f]")), Qt::SkipEmptyParts))
        if (!footer.match(line.trimmed()).hasMatch()) lines << line.trimmed();
    static const QRegularExpression option(QStringLiteral(R"(^[("']*--?[A-Za-z])"));
    static const QRegularExpression before(QStringLiteral(R"(^[("'*]+)"));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const bool hyphen = lines[i].endsWith(QLatin1Char('-'));
        const QString cut = lines[i].section(' ', -1);
        const QString next = lines[i + 1].section(' ', 0, 0);
        const QString joined = cut + next;
        bool code = std::any_of(spans.begin(), spans.end(), [&](const QString& s) { return s.contains(joined); });
        if (!hyphen && !cut.endsWith(QLatin1Char('/'))) {
            // A line that ends inside a name without a mark: a name begins
            // with the cut word and goes on with the next line's, and the
            // text never has the two words with a blank between them.
            const QString head = QString(cut).remove(before);
            code = !head.isEmpty() && !text.contains(head + ' ' + next) &&
                   std::any_of(names.begin(), names.end(), [&](const QString& n) {
                const QString rest = n.mid(head.size());
                return n.size() > head.size() && n.startsWith(head) && (next.startsWith(rest) || rest.startsWith(next));
            });
        }
        EXPECT_FALSE(code || (hyphen && option.match(cut).hasMatch()))
            << "\"" << joined.toStdString() << "\" is cut after \"" << cut.toStdString() << "\"";
    }
}

// The Markdown reader takes two "~" of the running text for a strikethrough:
// it draws the words between them struck out and drops both marks. Every
// "~" of the text (a home folder, `-START:~/b.scn`) is drawn.
TEST_F(BuiltGuide, DrawsEveryTildeOfItsText) {
    const QString raw = QString::fromUtf8(Shell("pdftotext -raw -enc UTF-8 " + Quoted(kGuide) + " - 2>/dev/null"));
    ASSERT_GT(Source().count(QLatin1Char('~')), 0);
    EXPECT_EQ(raw.count(QLatin1Char('~')), Source().count(QLatin1Char('~')));
}

// A picture that the text shows and that its photographing step did not
// take stops the guide's build, naming the picture: no guide is written with
// a hole where the picture should be.
TEST_F(BuiltGuide, IsNotWrittenWhenAPictureItShowsIsMissing) {
    const nvtest::TempDir temp;
    const fs::path pictures = temp.path() / "pictures";
    fs::copy(kPictures, pictures);
    fs::remove(pictures / "Tool-MainFrame.png");
    const fs::path guide = temp.path() / "guide.pdf";
    const std::string out = Shell(Quoted(kBuild / "tools" / "nv_make_help") + " " + Quoted(guide) + " " +
                                  Quoted(temp.path() / "machine.conf") + " " + Quoted(kSource) + " " +
                                  Quoted(pictures) + " 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("Tool-MainFrame.png"), std::string::npos) << out;
    EXPECT_EQ(out.find("exit 0"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(guide));
}

// The guide is set in the faces the build's set-up installs, its code in
// Liberation Mono, whatever other fonts the machine has: the same pages come
// out everywhere.
TEST_F(BuiltGuide, IsSetInTheLiberationFacesOnly) {
    const QStringList lines = QString::fromUtf8(Shell("pdffonts " + Quoted(kGuide) + " 2>/dev/null")).split('\n');
    QStringList faces;
    for (int i = 2; i < lines.size(); ++i) {  // after the heading and its rule
        QString face = lines[i].section(' ', 0, 0, QString::SectionSkipEmpty);
        if (face.isEmpty()) continue;
        if (face.size() > 7 && face[6] == '+') face = face.mid(7);  // a subset's tag
        faces << face;
    }
    for (const QString& face : faces) EXPECT_TRUE(face.startsWith(QLatin1String("Liberation"))) << face.toStdString();
    EXPECT_TRUE(faces.contains(QStringLiteral("LiberationSans"))) << faces.join(' ').toStdString();
    EXPECT_TRUE(faces.contains(QStringLiteral("LiberationMono"))) << faces.join(' ').toStdString();
}

// One face of a family the machine has: its font file and the characters
// it draws, read from the file itself.
struct HouseFace {
    std::string file;
    std::shared_ptr<FcCharSet> drawn;
};

std::vector<HouseFace> FacesOf(const char* family) {
    FcInit();
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr),
                                                                        FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> listed(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                   FcFontSetDestroy);
    std::vector<HouseFace> faces;
    for (int i = 0; listed && i < listed->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(listed->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(listed->fonts[i], FC_INDEX, 0, &index);
        int count = 0;
        FcPattern* read = FcFreeTypeQuery(file, index, nullptr, &count);
        FcCharSet* drawn = nullptr;
        if (read && FcPatternGetCharSet(read, FC_CHARSET, 0, &drawn) == FcResultMatch)
            faces.push_back({reinterpret_cast<const char*>(file),
                             std::shared_ptr<FcCharSet>(FcCharSetCopy(drawn), FcCharSetDestroy)});
        if (read) FcPatternDestroy(read);
    }
    return faces;
}

// The guide is set in the house faces only, so its text holds no character
// they do not draw: such a character would come from whatever other face
// the machine has (the pages then differ from machine to machine), or be an
// empty box where none has it. Every character of the source (line breaks
// aside), in every face of both families, as each font file draws it.
TEST(GuideSource, HoldsOnlyCharactersTheHouseFacesDraw) {
    std::vector<HouseFace> faces;
    for (const char* family : {nv::kHouseSansFace, nv::kHouseMonoFace}) {
        const std::vector<HouseFace> own = FacesOf(family);
        ASSERT_FALSE(own.empty()) << family << " is not installed (fonts-liberation): scripts/install-deps installs it";
        faces.insert(faces.end(), own.begin(), own.end());
    }
    const QStringList lines = Source().split('\n');
    ASSERT_GT(lines.size(), 100);
    for (int n = 0; n < lines.size(); ++n) {
        std::set<char32_t> told;
        for (char32_t c : lines[n].toUcs4()) {
            if (c == U'\r' || told.count(c)) continue;
            std::string missing;
            for (const HouseFace& face : faces)
                if (!FcCharSetHasChar(face.drawn.get(), c)) missing += " " + fs::path(face.file).filename().string();
            if (missing.empty()) continue;
            told.insert(c);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            ADD_FAILURE() << "\"" << QString::fromUcs4(&c, 1).toStdString() << "\" (" << code << "), line " << n + 1
                          << ", is not drawn by" << missing;
        }
    }
}

TEST_F(BuiltGuide, KeepsItsDateInTheMachineSettings) {
    const std::string settings = nvtest::ReadFileBytes(kSettings);
    const std::string date = Shell("date -u -r " + Quoted(kGuide) + " +%Y%m%d");
    ASSERT_GE(date.size(), 8u);
    EXPECT_NE(settings.find("AcroReadInfo=\"" + date.substr(0, 8) + "\""), std::string::npos) << settings;
}

// Pictures of the first pages, to read the guide as a person sees it.
TEST_F(BuiltGuide, FirstPagesArePhotographed) {
    const fs::path dir = kBuild / "screenshots";
    fs::create_directories(dir);
    Shell("pdftoppm -png -r 70 -f 1 -l 6 " + Quoted(kGuide) + " " + Quoted(dir / "UserGuide-page") +
          " 2>/dev/null");
    for (int page = 1; page <= 6; ++page) {
        char name[40];
        std::snprintf(name, sizeof name, "UserGuide-page-%02d.png", page);
        EXPECT_TRUE(fs::exists(dir / name)) << name;
        // A page, not a window: the window layout check has nothing to measure.
        std::snprintf(name, sizeof name, "UserGuide-page-%02d.layout.txt", page);
        std::FILE* note = std::fopen((dir / name).c_str(), "w");
        if (note) {
            std::fputs("# not a window: a page of the user guide\n", note);
            std::fclose(note);
        }
    }
}

// Texts of the programs that the guide quotes, word for word: a change on
// one side fails here until the other says the same.
TEST(GuideText, QuotesTheProgramsOwnWords) {
    const QString source = Source();
    for (const char* said : {nv::assistant::kIPv6DestinationRefused})
        EXPECT_TRUE(source.contains(QString::fromUtf8(said))) << said;
}

}  // namespace
