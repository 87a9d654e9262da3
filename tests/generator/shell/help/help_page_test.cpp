// Help over the user guide: the machine settings, the guide and the viewer
// decide what opens; every failure is one message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <sys/time.h>

#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/help_settings.h"
#include "generator/shell/help/help_page.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/support/trace_capture.h"

namespace {

namespace fs = std::filesystem;

// Records every URL it is asked to open. Its answers about a PDF application and the success of
// opening come from the two flags.
class FakeViewer : public HelpViewer {
public:
    bool hasPdf = true;
    bool opens = true;
    std::vector<QUrl> opened;
    bool HasPdfApplication() override { return hasPdf; }
    bool Open(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
};

class HelpPageTest : public ::testing::Test {
protected:
    // The guide and the help read the program folder, so it is placed under the private home. The
    // open counter is zeroed because the tests check how many times the guide opened.
    void SetUp() override {
        nv::SetMessageSink(&boxes_);
        SetHelpViewer(&viewer_);
        g_ProgramFolder = home_.home().string() + "/program/";
        fs::create_directories(g_ProgramFolder);
        g_UserGuideOpened = 0;
    }
    void TearDown() override {
        SetHelpViewer(nullptr);
        nv::SetMessageSink(nullptr);
    }

    fs::path Guide() const { return fs::path(g_ProgramFolder) / kUserGuideFile; }
    // The guide, last written on 2026-03-14 (UTC).
    void WriteGuide() {
        // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give March 2026. timegm reads
        // the fields as UTC, and utimes sets both the access and modification times. The settings'
        // AcroReadInfo must hold the same date, "20260314".
        nvtest::WriteFileBytes(Guide(), "%PDF-1.4\n");
        struct tm tm{};
        tm.tm_year = 126;
        tm.tm_mon = 2;
        tm.tm_mday = 14;
        tm.tm_hour = 12;
        const time_t t = timegm(&tm);
        struct timeval times[2] = {{t, 0}, {t, 0}};
        ::utimes(Guide().c_str(), times);
    }
    // Writes the machine settings file that the help reads, under the private home.
    void WriteMachineSettings(const std::string& body) {
        const fs::path dir = home_.home() / "etc-xdg" / "Korvex";
        fs::create_directories(dir);
        nvtest::WriteFileBytes(dir / "NetvolleyV2Zentrel.conf", body);
    }
    // Asks for the topic as a button would, then lets the wait window be
    // drawn and make its request.
    int RunHelp(const char* topic) {
        // Polls for up to about 5 s while the wait window exists; -1 means it never went away.
        ShowHelpPage(topic);
        for (int i = 0; i < 500 && HelpWait().m_hHelpWaitWnd; ++i) QTest::qWait(10);
        return HelpWait().m_hHelpWaitWnd ? -1 : 0;
    }
    std::vector<nv::MessageRequest> Boxes() { return boxes_.shown(); }

    nvtest::PrivateHome home_;
    nv::RecordingMessageSink boxes_;
    FakeViewer viewer_;
};

// Fills the string-table entry's one %s with arg, or with an empty text when there is none, then
// converts from CP1252 as the message boxes do.
QString Text(int id, const char* arg = nullptr) {
    char text[1024];
    std::snprintf(text, sizeof text, LoadStringText(id), arg ? arg : "");
    return nv::FromCp1252(text);
}

TEST_F(HelpPageTest, EachFailureGivesItsOneMessage) {
    // Settings under which help would open: the guide's date, a 5 s reader timer and page 7 for
    // HELP-MENU.
    const std::string good = "AcroReadInfo=\"20260314\"\nAcroReadTimer=dword:00000005\nHELP-MENU=dword:00000007\n";
    struct Case {
        const char* name;
        bool guide;
        bool pdfApp;
        std::string settings;  // empty: no machine key at all
        QString message;
    } cases[] = {
        {"no key", true, true, "", Text(11)},
        {"no AcroReadInfo", true, true, "HELP-MENU=dword:00000007\n", Text(11)},
        {"no guide", false, true, good, Text(13)},
        {"other date", true, true, "AcroReadInfo=\"20250101\"\nHELP-MENU=dword:00000007\n", Text(14)},
        {"no page", true, true, "AcroReadInfo=\"20260314\"\n", Text(15, "HELP-MENU")},
        {"page of another type", true, true, "AcroReadInfo=\"20260314\"\nHELP-MENU=\"7\"\n", Text(15, "HELP-MENU")},
        {"no PDF application", true, false, good, Text(17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with neither a settings file nor a guide.
        fs::remove_all(home_.home() / "etc-xdg");
        fs::remove(Guide());
        if (!c.settings.empty()) WriteMachineSettings(c.settings);
        if (c.guide) WriteGuide();
        viewer_.hasPdf = c.pdfApp;
        viewer_.opened.clear();
        boxes_.clear();
        // Captures trace lines so the date-mismatch case can check which two dates were compared.
        nvtest::TraceCapture trace(TRACE_ERROR | TRACE_DETAIL);
        ASSERT_EQ(RunHelp("HELP-MENU"), 0) << "the wait window stayed";
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].icon, nv::MessageIcon::Warning);
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_TRUE(viewer_.opened.empty());
        EXPECT_EQ(g_UserGuideOpened.load(), 0);
        if (std::string(c.name) == "other date") {
            EXPECT_NE(trace.Lines().find("File date '20260314' registry '20250101'"), std::string::npos)
                << trace.Lines();
        }
    }
}

TEST_F(HelpPageTest, TheGuideOpensAtTheTopicsPage) {
    WriteGuide();
    // Text after the date in AcroReadInfo is accepted. AcroReadTimer 3 gives 3000 ms, and
    // HELP-THROUGHPUT's dword 7 gives the fragment "page=7".
    WriteMachineSettings("AcroReadInfo=\"20260314 certified\"\nAcroReadTimer=dword:00000003\n"
                         "HELP-THROUGHPUT=dword:00000007\nHELP-MENU=dword:00000001\n");
    ASSERT_EQ(RunHelp("HELP-THROUGHPUT"), 0);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(viewer_.opened.size(), 1u);
    EXPECT_EQ(viewer_.opened[0].toLocalFile().toStdString(), Guide().string());
    EXPECT_EQ(viewer_.opened[0].fragment(), "page=7");
    EXPECT_EQ(g_UserGuideOpened.load(), 1);
    EXPECT_EQ(g_AcroReadTimerMs.load(), 3000);

    // A viewer that fails to open: the reader error.
    viewer_.opens = false;
    ASSERT_EQ(RunHelp("HELP-MENU"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Text(16));
}

// A second request while the first wait window is still up removes that window at once. The first
// request never reaches the viewer, so only HELP-MENU's page 2 opens.
TEST_F(HelpPageTest, ASecondRequestWhileTheWindowWaitsOpensTheNewTopic) {
    WriteGuide();
    WriteMachineSettings("AcroReadInfo=\"20260314\"\nHELP-THROUGHPUT=dword:00000007\nHELP-MENU=dword:00000002\n");
    ShowHelpPage("HELP-THROUGHPUT");
    ASSERT_NE(HelpWait().m_hHelpWaitWnd, nullptr);
    CHelpWaitWindow* window = HelpWait().m_hHelpWaitWnd;
    EXPECT_EQ(window->windowTitle(), "Netvolley V2 Zentrel - Help");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* text = window->findChild<QLabel*>("IDC_HELP_WAIT_TEXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Please wait while Netvolley V2 is loading\nAdobe Reader to display the help...");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name),
              "Please wait while Netvolley V2 is loading Adobe Reader to display the help...");
    nvtest::SaveScreenshot(*window, "CHelpWaitWindow");

    ShowHelpPage("HELP-MENU");
    EXPECT_EQ(HelpWait().m_hHelpWaitWnd, nullptr);
    QTest::qWait(50);  // the first window's request never runs
    ASSERT_EQ(viewer_.opened.size(), 1u);
    EXPECT_EQ(viewer_.opened[0].fragment(), "page=2");
}

TEST(HelpErrors, NamesAndMessages) {
    // Codes above 7 get the unknown name. Code 1 gives string 11 and code 7 gives 17, while 0 and
    // 9 give -1, meaning no message.
    EXPECT_STREQ(HelpErrorName(0), "EHP_NO_ERROR");
    EXPECT_STREQ(HelpErrorName(7), "EHP_ACROREAD_NOTINSTALLED");
    EXPECT_STREQ(HelpErrorName(8), "UnKnown error");
    EXPECT_EQ(HelpErrorStringId(0), -1);
    EXPECT_EQ(HelpErrorStringId(1), 11);
    EXPECT_EQ(HelpErrorStringId(7), 17);
    EXPECT_EQ(HelpErrorStringId(9), -1);
}

}  // namespace

namespace {

// The guide and the machine settings that the build writes beside the program.
TEST(BuiltUserGuide, EveryTopicOpensItsPageOfTheBuiltGuide) {
    // Makes the help read the machine settings the build wrote, not those of the private home.
    nvtest::ScopedEnv dirs("XDG_CONFIG_DIRS", std::string(NV_BINARY_DIR) + "/etc-xdg");
    FakeViewer viewer;
    SetHelpViewer(&viewer);
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    g_ProgramFolder = std::string(NV_BINARY_DIR) + "/bin/";
    // The pages are those of the guide as laid out: read them from the file.
    const std::string settings =
        nvtest::ReadFileBytes(fs::path(NV_BINARY_DIR) / "etc-xdg" / "Korvex" / "NetvolleyV2Zentrel.conf");
    const char* topics[] = {"HELP-MENU", "HELP-THROUGHPUT", "HELP-FILEDOWNLOADING"};
    for (const char* topic : topics) {
        const std::string key = std::string(topic) + "=dword:";
        const std::size_t at = settings.find(key);
        ASSERT_NE(at, std::string::npos) << topic;
        // Reads the 8 hex digits after "=dword:", so "00000007" gives page 7. Page 1 holds the
        // contents, so every topic must lie beyond it.
        const int page = std::stoi(settings.substr(at + key.size(), 8), nullptr, 16);
        EXPECT_GT(page, 1) << topic;
        viewer.opened.clear();
        ShowHelpPage(topic);
        for (int k = 0; k < 500 && HelpWait().m_hHelpWaitWnd; ++k) QTest::qWait(10);
        ASSERT_EQ(viewer.opened.size(), 1u) << topic;
        EXPECT_EQ(viewer.opened[0].fragment(), QStringLiteral("page=%1").arg(page));
    }
    EXPECT_TRUE(boxes.shown().empty());
    // Restores the global viewer and message sink for the tests that follow.
    SetHelpViewer(nullptr);
    nv::SetMessageSink(nullptr);
}

}  // namespace
