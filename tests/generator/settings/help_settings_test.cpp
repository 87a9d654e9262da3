/*
 * Tests ReadHelpSettings against a machine-level configuration file inside a private home. It
 * checks the found flag, the help page for a topic, the info text, and the shared timer global it
 * updates as a side effect.
 */
#include "generator/settings/help_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace {

TEST(HelpSettings, MachineValuesOfTheGuide) {
    nvtest::PrivateHome home;
    // The timer is a process-wide atomic, so it is set to a known value here and restored at the
    // end so that other tests see the same starting point.
    g_AcroReadTimerMs.store(5000);
    HelpSettings none = ReadHelpSettings("HELP-MENU");
    EXPECT_FALSE(none.keyFound);
    // With no configuration file, the timer keeps its previous value.
    EXPECT_EQ(g_AcroReadTimerMs.load(), 5000);

    auto dir = home.home() / "etc-xdg" / "Korvex";
    std::filesystem::create_directories(dir);
    // AcroReadTimer is dword 0xc, which is 12 seconds and so becomes 12000 ms. HELP-MENU is dword
    // 3, which becomes page 3.
    nvtest::WriteFileBytes(dir / "NetvolleyV2Zentrel.conf",
                           "AcroReadTimer=dword:0000000c\nAcroReadInfo=\"20120417\"\nHELP-MENU=dword:00000003\n"
                           "help-throughput=\"7\"\n");
    HelpSettings menu = ReadHelpSettings("HELP-MENU");
    EXPECT_TRUE(menu.keyFound);
    EXPECT_EQ(g_AcroReadTimerMs.load(), 12000);
    EXPECT_EQ(menu.acroReadInfo.value_or(""), "20120417");
    EXPECT_EQ(menu.page.value_or(0), 3u);
    // A page that is not a DWORD, and a topic that is missing.
    EXPECT_FALSE(ReadHelpSettings("HELP-THROUGHPUT").page);
    EXPECT_FALSE(ReadHelpSettings("HELP-FILEDOWNLOADING").page);
    // A missing timer value leaves the last one.
    nvtest::WriteFileBytes(dir / "NetvolleyV2Zentrel.conf", "AcroReadInfo=\"x\"\n");
    ReadHelpSettings("HELP-MENU");
    EXPECT_EQ(g_AcroReadTimerMs.load(), 12000);
    g_AcroReadTimerMs.store(5000);
}

}  // namespace
