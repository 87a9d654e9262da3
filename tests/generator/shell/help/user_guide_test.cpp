// The user guide as the build writes it, read back with the distribution's
// PDF tools (poppler): its contents, its length, its pictures, and the page
// of every help topic in the machine settings, which must be the page where
// that topic's section begins. Also writes pictures of its first pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generator/shell/help/guide_layout.h"
#include "tests/support/temp_env.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = NV_BINARY_DIR;
const fs::path kGuide = kBuild / "bin" / "NetvolleyV2_Zentrel_UserGuide.pdf";
const fs::path kSettings = kBuild / "etc-xdg" / "Korvex" / "NetvolleyV2Zentrel.conf";
const fs::path kSource = fs::path(NV_SOURCE_DIR) / "generator" / "shell" / "help" / "UserGuide.md";
const fs::path kPictures = kBuild / "guide-pictures";

// The help topics every window of the program asks for.
const std::array<const char*, 12> kTopics = {
    "HELP-MENU",           "HELP-EXPORTSTATS-SENDER", "HELP-EXPORTSTATS-RECEIVER",        "HELP-THROUGHPUT",
    "HELP-PARAMCNX-SENDER", "HELP-PARAMCNX-RECEIVER", "HELP-UNITARYPARAM",                "HELP-AUTOMATICPARAM",
    "HELP-EDIT-LAWS-AUTOMATIC-STARTING", "HELP-EDIT-LAWS-UNITARY-VOLUME", "HELP-EDIT-LAWS-AUTOMATIC-VOLUME",
    "HELP-FILEDOWNLOADING"};

// Standard output of a shell command (empty when it fails).
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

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

QString Source() { return QString::fromUtf8(nvtest::ReadFileBytes(kSource)); }

class BuiltGuide : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"pdftotext", "pdfimages", "pdftoppm", "pdfinfo"})
            if (Shell(std::string("command -v ") + tool).empty())
                GTEST_FAIL() << tool << " is missing (poppler-utils): scripts/install-deps installs it";
        ASSERT_TRUE(fs::exists(kGuide)) << kGuide;
        ASSERT_TRUE(fs::exists(kSettings)) << kSettings;
    }
};

TEST_F(BuiltGuide, EveryTopicPageBeginsWithThatTopicsHeading) {
    const auto pages = SettingsPages();
    const auto markers = nv::guide::ReadTopicMarkers(Source());
    std::set<std::string> marked;
    for (const auto& m : markers) marked.insert(m.topic);
    for (const char* topic : kTopics) {
        SCOPED_TRACE(topic);
        EXPECT_TRUE(marked.count(topic)) << "no section of the guide is marked for this topic";
        EXPECT_TRUE(pages.count(topic)) << "the machine settings give no page";
    }
    const int pageCount = PageCount();
    for (const auto& m : markers) {
        SCOPED_TRACE(m.topic);
        const auto it = pages.find(m.topic);
        if (it == pages.end()) continue;
        ASSERT_GE(it->second, 2);
        ASSERT_LE(it->second, pageCount);
        const QStringList lines = PageText(it->second).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().simplified(), m.heading.simplified()) << "page " << it->second;
        // The section begins there and not earlier: its heading is no line of the page before.
        for (const QString& before : PageText(it->second - 1).split('\n', Qt::SkipEmptyParts))
            EXPECT_NE(before.simplified(), m.heading.simplified()) << "page " << it->second - 1;
    }
}

TEST_F(BuiltGuide, HasContentsWithPagesEnoughTextAndAPictureOfEveryWindow) {
    const QString first = PageText(1);
    EXPECT_TRUE(first.contains(QStringLiteral("Contents")));
    // Every chapter is listed with the page where it begins.
    static const QRegularExpression chapter(QStringLiteral(R"(^# (.+)$)"), QRegularExpression::MultilineOption);
    const QString layoutText = QString::fromUtf8(Shell("pdftotext -layout -f 1 -l 3 " + Quoted(kGuide) + " - 2>/dev/null"));
    int chapters = 0;
    for (auto it = chapter.globalMatch(Source()); it.hasNext(); ++chapters) {
        const QString title = it.next().captured(1).trimmed();
        const QRegularExpression entry(QStringLiteral("^\\s*") + QRegularExpression::escape(title) +
                                           QStringLiteral(R"(\s+(\d+)\s*$)"),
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
    const QStringList images =
        QString::fromUtf8(Shell("pdfimages -list " + Quoted(kGuide) + " 2>/dev/null")).split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(images.size() - 2, int(shown.size()));  // two header lines
}

// The lines of a page as a reader sees them, without the page's footer.
QStringList BodyLines(int page) {
    QStringList lines;
    for (const QString& line : PageText(page).split('\n', Qt::SkipEmptyParts)) {
        const QString l = line.simplified();
        static const QRegularExpression pageNumber(QStringLiteral(R"(^\d+ / \d+$)"));
        if (l.isEmpty() || l == QLatin1String("Netvolley V2 Zentrel - User Guide") || pageNumber.match(l).hasMatch())
            continue;
        lines << l;
    }
    return lines;
}

// The page of each picture the PDF draws, in the order they are drawn.
std::vector<int> PicturePages() {
    std::vector<int> pages;
    const QStringList rows =
        QString::fromUtf8(Shell("pdfimages -list " + Quoted(kGuide) + " 2>/dev/null")).split('\n', Qt::SkipEmptyParts);
    for (const QString& row : rows.mid(2)) pages.push_back(row.simplified().section(' ', 0, 0).toInt());
    return pages;
}

// A heading stays with the text that follows it and a caption with its
// picture: no page of the guide ends with a heading, and each caption is on
// the page of the picture it belongs to.
TEST_F(BuiltGuide, KeepsHeadingsWithTheirTextAndCaptionsWithTheirPictures) {
    static const QRegularExpression heading(QStringLiteral(R"(^#{1,6} (.+)$)"), QRegularExpression::MultilineOption);
    std::set<QString> headings;
    for (auto it = heading.globalMatch(Source()); it.hasNext();) headings.insert(it.next().captured(1).simplified());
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
                << "page " << page << " ends with the heading \"" << lines.mid(lines.size() - n).join(' ').toStdString()
                << "\"";
    }
    EXPECT_GT(firstChapter, 1);

    static const QRegularExpression picture(QStringLiteral(R"(!\[([^\]]*)\]\(([^)]+\.png)\))"));
    std::vector<QString> captions;
    for (auto it = picture.globalMatch(Source()); it.hasNext();) captions.push_back(it.next().captured(1).simplified());
    const std::vector<int> drawn = PicturePages();
    ASSERT_EQ(drawn.size(), captions.size()) << "every picture of the text is drawn once where the text shows it";
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (captions[i].isEmpty()) continue;
        EXPECT_TRUE(BodyLines(drawn[i]).join(' ').contains(captions[i]))
            << "the caption \"" << captions[i].toStdString() << "\" is not on page " << drawn[i] << " with its picture";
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
    Shell("pdftoppm -png -r 70 -f 1 -l 6 " + Quoted(kGuide) + " " + Quoted(dir / "UserGuide-page") + " 2>/dev/null");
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

}  // namespace
