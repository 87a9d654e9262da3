// The throughput graph page through its real widgets, offscreen.
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "generator/config/context_file.h"
#include "generator/controls/app_state.h"
#include "generator/controls/gradient_progress.h"
#include "generator/pages/graph/throughput_plot.h"
#include "platform/ui/colorref.h"
#include "tests/generator/controls/pixels.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/generator/pages/graph/throughput_test_support.h"

namespace {

using graphtest::PageFixture;
using nv::graph::kCnxColors;

// Compared with the edit's own TextColor(), so it has to use the same colour encoding the field
// reports.
constexpr std::uint32_t kRedText = 0x0000FF;
// Index i here matches scales[i] in the first test, so 0 is the 10 scale and 3 is the 10000 scale.
const char* const kScaleNames[4] = {"IDC_GRAPH_SCALE_10M", "IDC_GRAPH_SCALE_100M", "IDC_GRAPH_SCALE_1G",
                                    "IDC_GRAPH_SCALE_10G"};

class ThroughputPage : public PageFixture {
protected:
    // Both checks must hold: a field only counts as refused when it is painted in the red text
    // colour and is also flagged in m_bCountedInvalid.
    bool Red(const char* field) const {
        CMyEdit* f = Field(field);
        return f->TextColor() == kRedText && f->m_bCountedInvalid == 1;
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> v;
        for (const char* name : {"IDC_GRAPH_LABEL_100", "IDC_GRAPH_LABEL_80", "IDC_GRAPH_LABEL_60",
                                 "IDC_GRAPH_LABEL_40", "IDC_GRAPH_LABEL_20", "IDC_GRAPH_LABEL_0"})
            v.push_back(Text(name));
        return v;
    }
    // The maximum is entered twice because each bound is checked against the other. A first
    // maximum below the old minimum stays refused. The minimum is then checked against whatever
    // maximum was accepted, and the last entry applies the maximum against the new minimum.
    void UserScale(const char* min, const char* max) {
        Click("IDC_GRAPH_SCALE_USER");
        Enter("IDC_GRAPH_MAX", max);
        Enter("IDC_GRAPH_MIN", min);
        Enter("IDC_GRAPH_MAX", max);
    }
};

// Each unit system is checked twice: once on the scale buttons and labels, and once on the minimum
// caption, whose upper bound follows the unit.
TEST_F(ThroughputPage, FixedScalesShowTheirLabelsAndCaptionsInBothUnitSystems) {
    struct Case {
        int unit;
        const char* caption[4];
        const char* top[4];
        const char* bottom[4];
        const char* minCaption;
    } cases[] = {
        {0, {"10 Mb/s", "100 Mb/s", "1 Gb/s", "10 Gb/s"}, {"10 Mb/s", "100 Mb/s", "1 Gb/s", "10 Gb/s"},
         {"0 Mb/s", "0 Mb/s", "0 Mb/s", "0 Gb/s"}, "Minimum Value (from 0 to 9,999,999 kb/s):"},
        {1, {"10 Mib/s", "100 Mib/s", "1 Gib/s", "10 Gib/s"}, {"10 Mib/s", "100 Mib/s", "1 Gib/s", "10 Gib/s"},
         {"0 Mib/s", "0 Mib/s", "0 Mib/s", "0 Gib/s"}, "Minimum Value (from 0 to 10,485,759 Kib/s):"},
    };
    // Values GraphScale takes for each fixed scale button, in the same order as kScaleNames.
    const int32_t scales[4] = {10, 100, 1000, 10000};
    for (const Case& c : cases) {
        g_GeneratorUsedUnit.store(c.unit);
        page->RefreshFromContext();
        EXPECT_EQ(Text("IDC_GRAPH_MIN_CAPTION"), c.minCaption);
        // The clicks run 3, 1, 2, 0, so each one moves away from a different scale and the loop
        // ends on the 10 scale, which the check after the loop relies on.
        for (int i : {3, 1, 2, 0}) {
            Click(kScaleNames[i]);
            EXPECT_EQ(g_Context.GraphScale, scales[i]);
            EXPECT_EQ(Button(kScaleNames[i])->text().toStdString(), c.caption[i]);
            EXPECT_TRUE(Button(kScaleNames[i])->isChecked());
            EXPECT_EQ(Labels().front(), c.top[i]) << c.unit;
            EXPECT_EQ(Labels().back(), c.bottom[i]) << c.unit;
            // On any fixed scale the user bound fields and their captions are disabled.
            EXPECT_FALSE(Field("IDC_GRAPH_MIN")->isEnabled());
            EXPECT_FALSE(Find<QLabel>("IDC_GRAPH_MAX_CAPTION")->isEnabled());
        }
    }
    // After the loop the unit is 1 and the 10 scale is selected, so the six labels step down by 2
    // Mib/s from 10 to 0.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"10 Mib/s", "8 Mib/s", "6 Mib/s", "4 Mib/s", "2 Mib/s", "0 Mib/s"}));
    // The general parameters dialog changed the unit system: only the labels follow.
    g_GeneratorUsedUnit.store(0);
    // The unit changes only through OnSettingsChanged here, not RefreshFromContext.
    page->OnSettingsChanged();
    EXPECT_EQ(Labels().front(), "10 Mb/s");
    // The button caption keeps the Mib/s text it got from the last refresh.
    EXPECT_EQ(Button(kScaleNames[0])->text().toStdString(), "10 Mib/s");
}

TEST_F(ThroughputPage, UserScaleFromItsFieldsAndTheRefusedBounds) {
    // With bounds of 1000 to 3000 kb/s the six labels step by (3000 - 1000) / 5 = 400 kb/s, which
    // gives 3.00, 2.60, 2.20, 1.80, 1.40 and 1.00 Mb/s.
    UserScale("1000", "3000");
    EXPECT_EQ(g_Context.GraphScale, nv::kGraphScaleUser);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"3.00 Mb/s", "2.60 Mb/s", "2.20 Mb/s", "1.80 Mb/s", "1.40 Mb/s",
                                                  "1.00 Mb/s"}));
    EXPECT_TRUE(Field("IDC_GRAPH_MAX")->hasFocus()) << "Enter applies and goes no further";
    const std::vector<std::string> labels = Labels();

    // Refused values turn the field red and keep the scale; empty ones are ignored.
    struct Case {
        const char* field;
        const char* text;
    } refused[] = {{"IDC_GRAPH_MAX", "1000"},     {"IDC_GRAPH_MAX", "0"},    {"IDC_GRAPH_MAX", "10000001"},
                   {"IDC_GRAPH_MIN", "3000"},     {"IDC_GRAPH_MIN", "99999999"}};
    for (const Case& c : refused) {
        Enter(c.field, c.text);
        EXPECT_TRUE(Red(c.field)) << c.field << " " << c.text;
        EXPECT_EQ(g_Context.GraphUserMin, 1000);
        EXPECT_EQ(g_Context.GraphUserMax, 3000);
        EXPECT_EQ(Labels(), labels);
        // Entering the value already stored must clear the red state, so the next case starts from
        // an accepted field.
        Enter(c.field, std::strcmp(c.field, "IDC_GRAPH_MAX") == 0 ? "3000" : "1000");  // the stored value again
        EXPECT_FALSE(Red(c.field));
    }
    // An empty minimum leaves GraphUserMin at 1000 and does not turn the field red.
    Enter("IDC_GRAPH_MIN", "");
    EXPECT_EQ(g_Context.GraphUserMin, 1000);
    Enter("IDC_GRAPH_MIN", "1000");  // leaving it empty would give 0

    // A maximum below the minimum stays red until the minimum comes down.
    Enter("IDC_GRAPH_MAX", "500");
    EXPECT_TRUE(Red("IDC_GRAPH_MAX"));
    Enter("IDC_GRAPH_MIN", "200");
    // Accepting 200 as the minimum makes the page re-check the pending maximum of 500, which now
    // passes and is stored.
    EXPECT_FALSE(Red("IDC_GRAPH_MAX")) << "the accepted minimum re-checks the maximum";
    EXPECT_EQ(g_Context.GraphUserMin, 200);
    EXPECT_EQ(g_Context.GraphUserMax, 500);
    // The top label is now the 500 kb/s maximum.
    EXPECT_EQ(Labels().front(), "500.00 kb/s");
    // And the reverse: the minimum waits for the maximum.
    Enter("IDC_GRAPH_MIN", "800");
    EXPECT_TRUE(Red("IDC_GRAPH_MIN"));
    // The top maximum of 10000000 kb/s makes the pending minimum of 800 valid. Both are stored,
    // and the top label reads 10.00 Gb/s.
    Enter("IDC_GRAPH_MAX", "10000000");
    EXPECT_FALSE(Red("IDC_GRAPH_MIN"));
    EXPECT_EQ(g_Context.GraphUserMin, 800);
    EXPECT_EQ(Labels().front(), "10.00 Gb/s");
    // Leaving a field applies it too.
    Field("IDC_GRAPH_MIN")->setFocus();
    Field("IDC_GRAPH_MIN")->setText("900");
    Field("IDC_GRAPH_MAX")->setFocus();
    EXPECT_EQ(g_Context.GraphUserMin, 900);
}

TEST_F(ThroughputPage, BoundLimitsFollowTheUnitSystem) {
    struct Case {
        int unit;
        const char* maxOver;
        const char* maxTop;
        const char* minTop;
        int minLength;
    } cases[] = {{0, "10000001", "10000000", "9999999", 7}, {1, "10485761", "10485760", "10485759", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        g_GeneratorUsedUnit.store(c.unit);
        page->RefreshFromContext();
        Click("IDC_GRAPH_SCALE_USER");
        EXPECT_EQ(Field("IDC_GRAPH_MIN")->maxLength(), c.minLength);
        EXPECT_EQ(Field("IDC_GRAPH_MAX")->maxLength(), 8);
        // One over the top maximum is refused. The top value itself is accepted and stored
        // exactly.
        Enter("IDC_GRAPH_MAX", c.maxOver);
        EXPECT_TRUE(Red("IDC_GRAPH_MAX"));
        Enter("IDC_GRAPH_MAX", c.maxTop);
        EXPECT_FALSE(Red("IDC_GRAPH_MAX"));
        EXPECT_EQ(g_Context.GraphUserMax, std::atoi(c.maxTop));
        Enter("IDC_GRAPH_MIN", c.minTop);
        EXPECT_FALSE(Red("IDC_GRAPH_MIN"));
        EXPECT_EQ(g_Context.GraphUserMin, std::atoi(c.minTop));
    }
}

TEST_F(ThroughputPage, RefreshTimeField) {
    // With the default 2 s refresh, one unit is 30 refreshes, 60 s, and the graph spans 11 units,
    // 11 mn.
    const std::string twoSeconds = "One unit is 1 mn 00 s (Total time represented on the graphic: 11 mn 00 s)";
    EXPECT_EQ(Text("IDC_GRAPH_TIME_UNIT"), twoSeconds);
    // 0, 61 and an empty field are all refused. GraphRefreshTime keeps 2 and the time caption does
    // not change.
    for (const char* text : {"0", "61", ""}) {
        Enter("IDC_GRAPH_REFRESH_TIME", text);
        EXPECT_EQ(g_Context.GraphRefreshTime, 2u) << text;
        EXPECT_EQ(Text("IDC_GRAPH_TIME_UNIT"), twoSeconds) << text;
    }
    Enter("IDC_GRAPH_REFRESH_TIME", "60");
    EXPECT_EQ(g_Context.GraphRefreshTime, 60u);
    // At 60 s one unit is 30 × 60 s = 30 mn, and 11 units make 330 mn, shown as 5 h 30 mn.
    EXPECT_EQ(Text("IDC_GRAPH_TIME_UNIT"),
              "One unit is 30 mn 00 s (Total time represented on the graphic: 5 h 30 mn)");
    Enter("IDC_GRAPH_REFRESH_TIME", "2");
    EXPECT_EQ(Text("IDC_GRAPH_TIME_UNIT"), twoSeconds);
    // Leaving the field applies it.
    Field("IDC_GRAPH_REFRESH_TIME")->setText("7");
    Button("IDC_GRAPH_RESET_DISPLAY")->setFocus();
    EXPECT_EQ(g_Context.GraphRefreshTime, 7u);
}

TEST_F(ThroughputPage, SideSumAndConnectionBoxes) {
    // Row 0 maps to IDC_GRAPH_CNX_01 through the %02d format.
    auto box = [this](int row) { return Find<QCheckBox>(QString::asprintf("IDC_GRAPH_CNX_%02d", row + 1)); };
    QCheckBox* sum = Find<QCheckBox>("IDC_GRAPH_SUM_ALL");
    // Sender+Receiver: nothing of the connection part can be used.
    EXPECT_TRUE(Button("IDC_GRAPH_SIDE_BOTH")->isChecked());
    // With both sides shown, the connection boxes, the sum box and the Tx/Rx choice are all
    // disabled.
    EXPECT_FALSE(box(0)->isEnabled());
    EXPECT_FALSE(sum->isEnabled());
    EXPECT_FALSE(Button("IDC_GRAPH_TX")->isEnabled());

    // No sender connection ticked: the sum turns on and the boxes grey.
    Click("IDC_GRAPH_SIDE_SENDER");
    EXPECT_EQ(g_Context.GraphSource, nv::kGraphSourceSender);
    // With no box ticked on the sender side, choosing that side turns the sum on in both the box
    // and GraphSumAll.
    EXPECT_TRUE(sum->isChecked());
    EXPECT_EQ(g_Context.GraphSumAll, 1);
    EXPECT_FALSE(box(2)->isEnabled());
    // The Tx/Rx buttons become usable once a single side is chosen.
    EXPECT_TRUE(Button("IDC_GRAPH_RX")->isEnabled());
    Click("IDC_GRAPH_SUM_ALL");
    EXPECT_EQ(g_Context.GraphSumAll, 0);
    EXPECT_TRUE(box(2)->isEnabled());
    Click("IDC_GRAPH_CNX_03");
    Click("IDC_GRAPH_CNX_16");
    // The first index of GraphSelection is the side: [1] holds the sender side's ticks, and [1][2]
    // is box IDC_GRAPH_CNX_03.
    EXPECT_EQ(g_Context.GraphSelection[1][2], 1);
    EXPECT_EQ(g_Context.GraphSelection[1][15], 1);
    // A second click on the same box unticks it.
    Click("IDC_GRAPH_CNX_16");
    EXPECT_EQ(g_Context.GraphSelection[1][15], 0);
    Click("IDC_GRAPH_RX");
    EXPECT_EQ(g_Context.GraphShowTx, 0);

    // The receiver side has its own selection, empty: the sum comes back.
    Click("IDC_GRAPH_SIDE_RECEIVER");
    EXPECT_EQ(g_Context.GraphSource, nv::kGraphSourceReceiver);
    // The boxes are reloaded from the receiver side's own selection, which is empty, so the sum
    // turns back on.
    EXPECT_FALSE(box(2)->isChecked());
    EXPECT_TRUE(sum->isChecked());
    // Back to the sender side with a ticked connection: the sum goes off.
    Click("IDC_GRAPH_SIDE_SENDER");
    // The sender side's tick on box 3 is restored, and because one box is ticked the sum stays off
    // and the box stays enabled.
    EXPECT_TRUE(box(2)->isChecked());
    EXPECT_FALSE(sum->isChecked());
    EXPECT_TRUE(box(2)->isEnabled());
    EXPECT_FALSE(Button("IDC_GRAPH_SIDE_RECEIVER")->isChecked());

    Click("IDC_GRAPH_SIDE_BOTH");
    EXPECT_EQ(g_Context.GraphSource, nv::kGraphSourceBoth);
    // Side 0 has a selection of its own, separate from the other two sides.
    EXPECT_FALSE(box(2)->isChecked()) << "side 0's own selection";
    EXPECT_FALSE(box(2)->isEnabled());
    EXPECT_FALSE(Button("IDC_GRAPH_RX")->isEnabled());
    EXPECT_EQ(g_Context.GraphSelection[1][2], 1) << "the sender side keeps its choice";
}

TEST_F(ThroughputPage, ChoicesSavedToAContextFileComeBackOnLoad) {
    // Every graph choice is changed away from its default before the record is written, so the
    // reload can show that each one survived.
    Click("IDC_GRAPH_SIDE_RECEIVER");
    Click("IDC_GRAPH_SUM_ALL");
    Click("IDC_GRAPH_CNX_05");
    Click("IDC_GRAPH_RX");
    Enter("IDC_GRAPH_REFRESH_TIME", "9");
    UserScale("2000", "3000");
    // Choosing a fixed scale after the user scale still leaves GraphUserMin and GraphUserMax in
    // the record.
    Click("IDC_GRAPH_SCALE_100M");  // the bounds stay stored
    nvtest::TempDir dir;
    const std::string path = (dir / "graph.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(path, g_Context));

    // Resetting to defaults first proves the values checked below come from the file and not from
    // the state left by the clicks.
    nv::FillContextDefaults(g_Context);
    page->RefreshFromContext();
    EXPECT_TRUE(Button("IDC_GRAPH_SCALE_10M")->isChecked());
    EXPECT_TRUE(Button("IDC_GRAPH_SIDE_BOTH")->isChecked());

    LoadContextFile(path.c_str(), false, false, false);
    page->RefreshFromContext();
    EXPECT_TRUE(Button("IDC_GRAPH_SCALE_100M")->isChecked());
    EXPECT_FALSE(Button("IDC_GRAPH_SCALE_USER")->isChecked());
    EXPECT_EQ(Labels().front(), "100 Mb/s");
    EXPECT_FALSE(Field("IDC_GRAPH_MAX")->isEnabled());
    // The stored user bounds come back in their fields even though the fields are disabled under
    // the 100 scale.
    EXPECT_EQ(Field("IDC_GRAPH_MIN")->text().toStdString(), "2000");
    EXPECT_EQ(Field("IDC_GRAPH_MAX")->text().toStdString(), "3000");
    EXPECT_EQ(Field("IDC_GRAPH_REFRESH_TIME")->text().toStdString(), "9");
    EXPECT_TRUE(Button("IDC_GRAPH_SIDE_RECEIVER")->isChecked());
    EXPECT_TRUE(Button("IDC_GRAPH_CNX_05")->isChecked());
    EXPECT_TRUE(Button("IDC_GRAPH_CNX_05")->isEnabled());
    EXPECT_TRUE(Button("IDC_GRAPH_RX")->isChecked());
    EXPECT_FALSE(Button("IDC_GRAPH_SUM_ALL")->isChecked());
    // The fixed scale reloads as its value, 100, and not as the user scale.
    EXPECT_EQ(g_Context.GraphScale, 100);
}

TEST_F(ThroughputPage, DamagedGraphFieldsLoadWithoutHarm) {
    auto rec = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*rec);
    rec->GraphRefreshTime = 61;
    rec->GraphScale = 7;
    rec->GraphUserMin = 9000;
    rec->GraphUserMax = 20;
    rec->GraphSource = 9;
    // Every selection byte is set to 0x7F, which is neither ticked nor unticked.
    std::memset(rec->GraphSelection, 0x7F, sizeof rec->GraphSelection);
    rec->GraphShowTx = 200;
    nvtest::TempDir dir;
    const std::string path = (dir / "damaged.ctx").string();
    ASSERT_TRUE(nv::WriteContextFile(path, *rec));
    LoadContextFile(path.c_str(), false, false, false);
    // Each damaged field loads as something usable. The refresh time of 61 becomes 2, scale 7
    // becomes 10, and the crossed bounds end up ordered. Source 9 becomes 0, the selection bytes
    // become 1, and GraphShowTx 200 becomes 1.
    EXPECT_EQ(g_Context.GraphRefreshTime, 2u);
    EXPECT_EQ(g_Context.GraphScale, 10);
    EXPECT_LT(g_Context.GraphUserMin, g_Context.GraphUserMax);
    EXPECT_EQ(g_Context.GraphSource, 0);
    EXPECT_EQ(g_Context.GraphSelection[2][15], 1);
    EXPECT_EQ(g_Context.GraphShowTx, 1);
    page->RefreshFromContext();
    EXPECT_TRUE(Button("IDC_GRAPH_SCALE_10M")->isChecked());

    // Whatever reaches the record afterwards, the page paints.
    g_Context.GraphRefreshTime = 0;
    g_Context.GraphSource = -3;
    g_Context.GraphUserMin = 50;
    g_Context.GraphUserMax = 50;
    g_Context.GraphScale = nv::kGraphScaleUser;
    g_RuntimeStatistics.HistoryPos = 123456;
    EXPECT_FALSE(nvtest::Grab(page->GraphArea()).isNull());
    // With GraphSource at -3, GetCnxSelection hands back side 0's selection row.
    EXPECT_EQ(page->GetCnxSelection(), g_Context.GraphSelection[0]);
}

TEST_F(ThroughputPage, ScenarioModeShowsTheNoticeAndAMovingBar) {
    CNetvolleyAppData app;
    auto* notice = Find<QLabel>("IDC_GRAPH_SCENARIO_NOTICE");
    auto* bar = Find<CGradientProgressCtrl>("IDC_GRAPH_BUSY_BAR");
    EXPECT_FALSE(notice->isVisible());
    // The notice and the bar follow m_bScenarioMode only when the graph is redrawn.
    app.m_bScenarioMode.store(1);
    page->RedrawGraph(false);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(notice->text().toStdString(),
              "The Automation Tool for Netvolley V2 Zentrel is running a scenario. You can view the statistics in "
              "the different tabs only.");
    const int start = bar->GetPos();
    // The bar advances by itself, driven by the page's timer, with no further call from the test.
    QTRY_VERIFY_WITH_TIMEOUT(bar->GetPos() != start, 10000);
    bar->SetPos(100);
    // At position 100 the next timer step wraps the bar back to 0.
    page->OnTimer();
    EXPECT_EQ(bar->GetPos(), 0) << "after 100 the bar starts again";
    QTRY_VERIFY_WITH_TIMEOUT(bar->GetPos() >= 30, 20000);
    EXPECT_TRUE(nvtest::SaveScreenshot(*page, "CThroughput-scenario"));
    app.m_bScenarioMode.store(0);
    // Leaving scenario mode and redrawing hides both the notice and the bar again.
    page->RedrawGraph(true);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ThroughputPage, HelpShowsTheGraphTopic) {
    std::vector<std::string> topics;
    // The recording shower replaces the real help display. It is cleared after the click so later
    // tests do not write into this local vector.
    nv::controls::SetHelpPageShower([&topics](const char* topic) {
        topics.push_back(topic);
        return 0;
    });
    Click("IDC_GRAPH_HELP");
    nv::controls::SetHelpPageShower({});
    EXPECT_EQ(topics, std::vector<std::string>{"HELP-THROUGHPUT"});
}

// Pixels of the plot from rings the test fills.
class ThroughputPixels : public ThroughputPage {
protected:
    // A 1 s refresh and a fixed history position give every pixel test the same vertical grid.
    void SetUp() override {
        ThroughputPage::SetUp();
        g_Context.GraphRefreshTime = 1;
        g_RuntimeStatistics.HistoryPos = 1000;  // vertical lines at 40 + 60 k
    }
    // Fills the half-open range [from, to) of a history ring, which by default is the whole ring.
    static void Fill(double* ring, double v, int from = 0, int to = HISTORY_SAMPLES) {
        std::fill(ring + from, ring + to, v);
    }
    QImage Plot() const { return nvtest::Grab(page->GraphArea()); }
};

TEST_F(ThroughputPixels, TotalsGridAndClipping) {
    ASSERT_EQ(page->GraphArea()->size(), QSize(660, 262));
    Fill(g_RuntimeStatistics.TotalTxHistory, 7.5e6);                  // row 260 - 195 = 65
    // Values of 20e6 lie above the 10 Mb/s top, so the last 20 samples before HistoryPos are
    // clipped.
    Fill(g_RuntimeStatistics.TotalTxHistory, 20e6, 1000 - 20, 1000);  // the last 20 points above the top
    // 2.5e6 is a quarter of the scale, 0.25 × 260 = 65 pixels above the bottom, so row 260 - 65 =
    // 195.
    Fill(g_RuntimeStatistics.TotalRxHistory, 2.5e6);                  // row 195
    page->RedrawGraph(false);
    const QImage img = Plot();
    EXPECT_EQ(page->m_nGraphHeight, 260);
    EXPECT_EQ(page->m_nGraphWidth, 660);
    const std::uint32_t grid = nv::Rgb(100, 100, 100);
    // Horizontal grid lines fall every tenth of the 260 pixel height, at multiples of 26, except
    // for row 233 in the list.
    for (int row : {0, 26, 52, 78, 104, 130, 156, 182, 208, 233, 260}) EXPECT_EQ(nvtest::PixelRef(img, 301, row), grid) << row;
    EXPECT_EQ(nvtest::PixelRef(img, 301, 27), 0u) << "black between the rows";
    // x = 40, 100 and 640 are the vertical grid lines that HistoryPos 1000 produces.
    for (int x : {40, 100, 640}) EXPECT_EQ(nvtest::PixelRef(img, x, 10), grid) << x;
    EXPECT_EQ(nvtest::PixelRef(img, 200, 65), nv::graph::kTxColor);
    EXPECT_EQ(nvtest::PixelRef(img, 200, 195), nv::graph::kRxColor);
    // Clipped samples are drawn in the clip colour at row 2, near the top edge.
    EXPECT_EQ(nvtest::PixelRef(img, 2 * 320, 2), nv::graph::kClipColor) << "clipped points at T + 2 in red";
    EXPECT_TRUE(nvtest::AnyPixel(img, QRect(2 * 308, 3, 2, 60), nv::graph::kClipColor)) << "the segment to the edge";
    // No clip colour appears left of x = 600, because only the last 20 samples are clipped.
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(0, 0, 600, 262), nv::graph::kClipColor));
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(658, 0, 2, 262), nv::graph::kTxColor)) << "no point at the right edge";
    // The scale labels sit level with grid lines 0, 2, 4, 6, 8 and 10.
    const char* const labels[6] = {"IDC_GRAPH_LABEL_100", "IDC_GRAPH_LABEL_80", "IDC_GRAPH_LABEL_60",
                                   "IDC_GRAPH_LABEL_40",  "IDC_GRAPH_LABEL_20", "IDC_GRAPH_LABEL_0"};
    const int gridRows[6] = {0, 52, 104, 156, 208, 260};
    for (int i = 0; i < 6; ++i) {
        const QRect r = Find<QLabel>(labels[i])->geometry();
        // QRect::bottom() is top + height - 1, so adding 1 gives the true vertical centre. It must
        // be within a pixel of the grid row, offset by the graph's top inside the page.
        EXPECT_LE(std::abs((r.top() + r.bottom() + 1) / 2 - (page->GraphRect().top() + gridRows[i])), 1) << labels[i];
    }

    // The page's legend: the swatches and their colours.
    const QImage whole = nvtest::Grab(page.get());
    // Samples the page grab at the centre of a named child's geometry.
    auto centre = [&](const char* name) {
        QWidget* w = page->findChild<QWidget*>(name);
        return nvtest::PixelRef(whole, w->geometry().center().x(), w->geometry().center().y());
    };
    EXPECT_EQ(centre("IDC_GRAPH_TOTAL_TX_SWATCH"), nv::graph::kTxColor);
    EXPECT_EQ(centre("IDC_GRAPH_TOTAL_RX_SWATCH"), nv::graph::kRxColor);
    EXPECT_EQ(centre("IDC_GRAPH_CNX_SWATCH_01"), kCnxColors[0]);
    EXPECT_EQ(centre("IDC_GRAPH_CNX_SWATCH_07"), kCnxColors[6]);
    QWidget* dotted = page->findChild<QWidget*>("IDC_GRAPH_CNX_SWATCH_10");
    // #09 is drawn in kCnxColors[0] dotted and #10 in kCnxColors[1] dotted. Connections 9 and up
    // reuse the colours of the first eight in a dotted pen.
    EXPECT_TRUE(nvtest::AnyPixel(whole, dotted->geometry(), kCnxColors[1]));
    EXPECT_TRUE(nvtest::AnyPixel(whole, dotted->geometry(), 0)) << "dotted over black";
    QWidget* back = page->findChild<QWidget*>("IDC_GRAPH_CNX_BACK_04");
    // The pixel just inside the top right corner of the connection background is black.
    EXPECT_EQ(nvtest::PixelRef(whole, back->geometry().right() - 1, back->geometry().top() + 1), 0u);
}

TEST_F(ThroughputPixels, ConnectionCurvesWithTheirPens) {
    // 0 to 10000 kb/s matches the 10 Mb/s scale, so the rows are the same as on the fixed scale.
    UserScale("0", "10000");  // 0 to 10 Mb/s
    Click("IDC_GRAPH_SIDE_SENDER");
    Click("IDC_GRAPH_SUM_ALL");
    Click("IDC_GRAPH_CNX_01");
    Click("IDC_GRAPH_CNX_09");
    Fill(g_RuntimeStatistics.SenderCnxHistory[0].TxHistory, 5e6);    // row 130, 2 pixels
    Fill(g_RuntimeStatistics.SenderCnxHistory[8].TxHistory, 2.5e6);  // row 195, dotted
    Fill(g_RuntimeStatistics.SenderCnxHistory[1].TxHistory, 9e6);    // not ticked
    page->RedrawGraph(false);
    const QImage img = Plot();
    const std::uint32_t white = kCnxColors[0];
    int rows = 0;
    // Counting white pixels down one column around row 130 measures the pen width of #01.
    for (int y = 120; y < 140; ++y) rows += nvtest::PixelRef(img, 201, y) == white;
    EXPECT_EQ(rows, 2) << "#01 is drawn 2 pixels wide";
    // A solid 300 pixel line would give about 300 pixels. Between 60 and 200 shows the dotted pen
    // for #09.
    const int dots = nvtest::CountPixels(img, QRect(100, 195, 300, 1), white);
    EXPECT_GT(dots, 60);
    EXPECT_LT(dots, 200) << "#09 is dotted";
    // #02 at 9e6 would sit on row 26, which is inside this band, but it is not ticked.
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(0, 20, 660, 20), white)) << "unticked #02 is not drawn";
    // With the sum off, no green total sent is drawn.
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(0, 0, 660, 262), nv::graph::kTxColor));
    EXPECT_TRUE(nvtest::SaveScreenshot(*page, "CThroughput-user-scale-connections"));

    // Reset Display: every curve on the bottom line.
    Click("IDC_GRAPH_RESET_DISPLAY");
    // After the reset, white appears only in the bottom strip, since every curve is flat on the
    // bottom line.
    const QImage flat = Plot();
    EXPECT_FALSE(nvtest::AnyPixel(flat, QRect(0, 0, 660, 250), white));
    EXPECT_TRUE(nvtest::AnyPixel(flat, QRect(0, 250, 660, 12), white));
    // The reset leaves HistoryPos unchanged at 1000.
    EXPECT_EQ(g_RuntimeStatistics.HistoryPos, 1000);
}

}  // namespace
