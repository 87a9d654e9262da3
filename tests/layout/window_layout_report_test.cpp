// The contact sheet of the layout report, written from a small screenshots
// folder: a window without findings, one with a finding, and a picture that
// is no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_env.h"

namespace {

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

}  // namespace
