// The automation tool commands and the information window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/shell/help/automation_tool.h"
#include "platform/instance/instance_marker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"

namespace {

namespace fs = std::filesystem;

// Polls for up to about 5 s for the file to appear, then up to about 1 s more while it is still
// empty. The shell's redirection creates the file before printf writes to it. Only existence is
// returned, so an empty file passes here and then fails the content comparison.
bool WaitForFile(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i) QTest::qWait(10);
    for (int i = 0; i < 100 && fs::exists(p) && fs::file_size(p) == 0; ++i) QTest::qWait(10);
    return fs::exists(p);
}

// Every test routes message boxes to a recording sink and works inside its own home folder.
class AutomationToolTest : public ::testing::Test {
protected:
    void SetUp() override { nv::SetMessageSink(&boxes_); }
    void TearDown() override { nv::SetMessageSink(nullptr); }
    nvtest::PrivateHome home_;
    nv::RecordingMessageSink boxes_;
};

// The folder and script names both contain blanks. If the path were split into several arguments,
// $0 would differ or $# would not be 0. The working directory must be the test's own.
TEST_F(AutomationToolTest, TheToolStartsAsItsPathAloneWithOurFolder) {
    const fs::path folder = home_.home() / "with blank";
    fs::create_directories(folder);
    const fs::path out = home_.home() / "argv.txt";
    const fs::path script = folder / "Aut NVV2";
    nvtest::WriteFileBytes(script, "#!/bin/sh\nprintf '%s|%s|%s' \"$0\" \"$#\" \"$(pwd)\" > '" +
                                       out.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    OnOpenAutomationTool(script.c_str());
    ASSERT_TRUE(WaitForFile(out));
    const std::string got = nvtest::ReadFileBytes(out);
    EXPECT_EQ(got, script.string() + "|0|" + fs::current_path().string());
    EXPECT_TRUE(boxes_.shown().empty());
}

// A missing file, a directory, a file without execute permission and an empty path each give
// exactly one error box, with string 161 converted from CP1252.
TEST_F(AutomationToolTest, APathThatIsNoProgramGives161) {
    const fs::path notExecutable = home_.home() / "plain.txt";
    nvtest::WriteFileBytes(notExecutable, "x");
    for (const std::string& path : {(home_.home() / "missing").string(), home_.home().string(), notExecutable.string(),
                                    std::string()}) {
        boxes_.clear();
        OnOpenAutomationTool(path.c_str());
        ASSERT_EQ(boxes_.shown().size(), 1u) << path;
        EXPECT_EQ(boxes_.shown()[0].text, nv::FromCp1252(LoadStringText(161)));
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
    }
}

TEST_F(AutomationToolTest, CloseAndBringToTopReachTheToolsMarkerOnly) {
    std::mutex lock;
    std::vector<nv::InstanceMessage> got;
    // The pid is placed in a high range and varied by the test's own pid, so concurrent runs claim
    // different markers.
    const uint32_t pid = 4'000'000 + static_cast<uint32_t>(::getpid() % 1000);
    nv::InstanceMarker::ClaimResult r;
    auto marker = nv::InstanceMarker::Claim(
        AutomationToolMarker(pid),
        [&](nv::InstanceMessage m) {
            // The callback can run apart from the test's loop, so the vector is guarded by the
            // mutex.
            std::lock_guard<std::mutex> g(lock);
            got.push_back(m);
        },
        r);
    ASSERT_EQ(r, nv::InstanceMarker::ClaimResult::Claimed);
    EXPECT_EQ(AutomationToolMarker(pid), "Aut_NVV2." + std::to_string(pid));

    // The expected sequence is BringToTop, then BringToTop followed by Close. Closing a registered
    // tool sends a bring-to-top message before the close message.
    OnCloseAutomationTool(0);  // nothing registered: nothing sent
    OnBringAutomationToolToTop(pid);
    OnCloseAutomationTool(pid);
    OnCloseAutomationTool(pid + 1);  // nobody holds it: nothing happens
    // Waits up to about 5 s for the three messages to arrive.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (got.size() >= 3) break;
        }
        QTest::qWait(10);
    }
    std::lock_guard<std::mutex> g(lock);
    using M = nv::InstanceMessage;
    EXPECT_EQ(got, (std::vector<M>{M::BringToTop, M::BringToTop, M::Close}));
}

TEST_F(AutomationToolTest, TheInformationWindowIsCreatedOnceAndFollowsItsSize) {
    // The page the build puts beside the program, as the program finds it.
    g_ProgramFolder = std::string(NV_BINARY_DIR) + "/bin/";
    QWidget owner;
    CInfo* info = ShowAutomationInfo(&owner);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(),
              "Netvolley V2 Zentrel - Automation Tool for Netvolley V2 Zentrel, what for?");
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    const QString page = info->View()->toPlainText();
    EXPECT_TRUE(page.startsWith("Automation Tool for Netvolley V2 Zentrel, what for?")) << page.toStdString();
    EXPECT_TRUE(page.contains("How it works")) << page.toStdString();
    nvtest::SaveScreenshot(*info, "CInfo");

    // After the window is minimized and closed, a second call must return the same window, shown
    // and no longer minimized.
    info->showMinimized();
    info->close();
    EXPECT_EQ(ShowAutomationInfo(&owner), info);  // the same window, restored
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->isMinimized());

    // The view must fill the window's whole client area after a resize.
    info->resize(700, 500);
    QTest::qWait(20);
    EXPECT_EQ(info->View()->geometry(), QRect(0, 0, 700, 500));

    // A page path to a file that does not exist still shows a page that names the file.
    info->SetPagePath(QString::fromStdString((home_.home() / "gone.html").string()));
    EXPECT_TRUE(info->View()->toPlainText().contains("gone.html"));
}

}  // namespace
