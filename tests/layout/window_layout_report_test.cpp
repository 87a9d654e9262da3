// The contact sheet of the layout report, written from a small screenshots
// folder: a window without findings, one with a finding, and a picture that
// is no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_env.h"

namespace {

// Runs the report on a folder of pictures, each with its findings file (or
// its "# not a window" note); its exit status.
int Report(const nvtest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& pictures) {
    for (const auto& [name, findings] : pictures) {
        nvtest::WriteFileBytes(dir / (name + ".png"), "png");
        nvtest::WriteFileBytes(dir / (name + ".layout.txt"), findings);
    }
    return std::system(("'" + std::string(NV_EXE_window_layout_report) + "' '" + dir.str() + "' >/dev/null").c_str());
}

// The row of the contact sheet that shows the picture.
std::string RowOf(const std::string& sheet, const std::string& picture) {
    const std::size_t at = sheet.find("<b>" + picture + "</b>");
    if (at == std::string::npos) return {};
    return sheet.substr(at, sheet.find("</tr>", at) - at);
}

TEST(WindowLayoutReport, PicturesThatAreNoWindowAreNotMeasuredRatherThanClean) {
    nvtest::TempDir dir;
    for (const char* name : {"CClean", "CFaulty", "UserGuide-page-01"})
        nvtest::WriteFileBytes(dir / (std::string(name) + ".png"), "png");
    nvtest::WriteFileBytes(dir / "CClean.layout.txt", "");
    nvtest::WriteFileBytes(dir / "CFaulty.layout.txt", "CFaulty: IDOK: text cut by 4 px\n");
    nvtest::WriteFileBytes(dir / "UserGuide-page-01.layout.txt",
                           "# not a window: a page of the user guide\n");

    const int rc = std::system(
        ("'" + std::string(NV_EXE_window_layout_report) + "' '" + dir.str() + "' >/dev/null").c_str());
    EXPECT_NE(rc, 0);  // the finding outside the allow-list
    const std::string sheet = nvtest::ReadFileBytes(dir / "index.html");

    const std::string clean = RowOf(sheet, "CClean");
    EXPECT_NE(clean.find("class=\"ok\">no findings"), std::string::npos) << clean;
    const std::string faulty = RowOf(sheet, "CFaulty");
    EXPECT_NE(faulty.find("class=\"bad\">CFaulty: IDOK: text cut by 4 px"), std::string::npos) << faulty;
    const std::string page = RowOf(sheet, "UserGuide-page-01");
    EXPECT_EQ(page.find("no findings"), std::string::npos) << page;
    EXPECT_EQ(page.find("class=\"ok\""), std::string::npos) << page;
    EXPECT_NE(page.find("class=\"none\">not measured (not a window: a page of the user guide)"),
              std::string::npos)
        << page;
}

// An allowed finding names its control and its group whole: the same
// control across another group of the same page is a fault.
TEST(WindowLayoutReport, AnAllowedFindingNamesItsExactControlAndGroup) {
    const std::string allowed =
        "CAutoReceiverStats-rows: IDC_AR_SEPARATOR_LIST (1979): crosses or touches the frame of group IDC_AR_FROM_GROUP (1995) by 51 px\n";
    {
        nvtest::TempDir dir;
        EXPECT_EQ(Report(dir, {{"CAutoReceiverStats-rows", allowed}}), 0);
        EXPECT_NE(nvtest::ReadFileBytes(dir / "layout-report.txt").find("[allowed: "), std::string::npos);
    }
    const char* const planted[] = {
        "CAutoReceiverStats-rows: IDC_AR_SEPARATOR_LIST (1979): crosses or touches the frame of group IDC_AR_STATS_GROUP (1397) by 30 px\n",
        "CAutoReceiverStats-rows: IDC_AR_SEPARATOR_LIST (1979): crosses or touches the frame of group IDC_AR_FROM_GROUP (19951) by 3 px\n",
        "CAutoReceiverStats-rows: IDC_AR_SEPARATOR_LIST (19791): crosses or touches the frame of group IDC_AR_FROM_GROUP (1995) by 3 px\n",
        "CAutoReceiverStats-rows: IDC_AR_PORT_01: text wider than the field, IDC_AR_SEPARATOR_LIST (1979): crosses or touches "
        "the frame of group IDC_AR_FROM_GROUP (1995) by 3 px\n",
    };
    for (const char* line : planted) {
        SCOPED_TRACE(line);
        nvtest::TempDir dir;
        EXPECT_NE(Report(dir, {{"CAutoReceiverStats-rows", allowed + line}}), 0);
        EXPECT_EQ(nvtest::ReadFileBytes(dir / "layout-report.txt").find(std::string(line, std::strlen(line) - 1) + "  [allowed"),
                  std::string::npos);
    }
}

// The mark "not a window" is for pages and sheets: a picture named after a
// window class, or after the class of a measured picture, is a window, and
// marking it fails the report.
TEST(WindowLayoutReport, AWindowMarkedAsNoWindowFails) {
    const std::string page = "# not a window: a page of the user guide\n";
    {
        nvtest::TempDir dir;
        EXPECT_EQ(Report(dir, {{"CClean", ""}, {"UserGuide-page-01", page}}), 0);
    }
    for (const char* window : {"CMainFrame-small-screen", "Scaled-Gen-Forewarnings"}) {
        SCOPED_TRACE(window);
        nvtest::TempDir dir;
        EXPECT_NE(Report(dir, {{"CClean", ""}, {"Scaled-Gen-GeneralParameters", ""}, {window, "# not a window: a window\n"}}),
                  0);
        EXPECT_NE(nvtest::ReadFileBytes(dir / "layout-report.txt")
                      .find(std::string(window) + ": a window marked as no window, so never measured"),
                  std::string::npos);
    }
}

}  // namespace
