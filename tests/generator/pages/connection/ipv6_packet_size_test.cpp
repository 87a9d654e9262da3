// The offer of the IPv6 packet size: which rows, which size, the box and
// dialog 268.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "generator/pages/connection/ipv6_packet_size.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/support/screenshot.h"

namespace {

using sptest::ContextFixture;

// The four SizeMode values the rows use: Fill writes them into the row, and After switches on them
// to read back the size in use, with kAlternate falling to the default branch.
constexpr int kFixed = 0, kRandom = 1, kAlternate = 2, kRamp = 3;

// One row setting with what the offer must do to it: offered says whether a box appears, and
// afterA and afterB are the sizes expected once the offer is answered Yes.
struct RowCase {
    const char* name;
    uint8_t receiver;
    int32_t workingMode;
    uint8_t adjustDelay;
    int32_t sizeMode;
    int32_t a, b;  // fixed / maximum / first; second of the alternated mode
    bool offered;
    int32_t afterA, afterB;
};

// Read from the table: with AdjustDelay 0 even 1500 is not offered, 1200 is below the limit and
// left alone, and 1460, 1500 or a random maximum of 1600 become 1440. Of an alternated pair, 1500
// + 128 gives 1440 + 128 and 128 + 1460 gives 128 + 1440, while 1460 + 1500 is expected as 1440 +
// 1500. Receiver rows are offered with WorkingMode 4 but not with 2.
const RowCase kRows[] = {
    {"sender, size not adjusted", 0, 0, 0, kFixed, 1500, 0, false, 1500, 0},
    {"sender fixed 1500", 0, 0, 1, kFixed, 1500, 0, true, 1440, 0},
    {"sender fixed 1460", 0, 0, 1, kFixed, 1460, 0, true, 1440, 0},
    {"sender fixed 1200", 0, 0, 1, kFixed, 1200, 0, false, 1200, 0},
    {"sender random maximum", 0, 0, 1, kRandom, 1600, 0, true, 1440, 0},
    {"sender ramp maximum", 0, 0, 1, kRamp, 1460, 0, true, 1440, 0},
    {"alternated 1500 + 128", 0, 0, 1, kAlternate, 1500, 128, true, 1440, 128},
    {"alternated 128 + 1460", 0, 0, 1, kAlternate, 128, 1460, true, 128, 1440},
    {"alternated 1460 + 1500", 0, 0, 1, kAlternate, 1460, 1500, true, 1440, 1500},
    {"receiver Echoer", 1, 2, 1, kFixed, 1500, 0, false, 1500, 0},
    {"receiver Generator", 1, 4, 1, kFixed, 1500, 0, true, 1440, 0},
};

// Writes c.a into all four size fields, so the mode the row selects reads the same value; only
// SizeAlternateSecond takes c.b.
void Fill(CnxParameters& row, const RowCase& c) {
    row.IsReceiverRow = c.receiver;
    row.WorkingMode = c.workingMode;
    GeneratorParameters& g = row.Generator;
    g.AdjustDelay = c.adjustDelay;
    g.SizeMode = c.sizeMode;
    g.SizeFixed = g.SizeRandomMax = g.SizeRampMax = g.SizeAlternateFirst = c.a;
    g.SizeAlternateSecond = c.b;
}

// Returns the size the row's mode uses, with which = 1 asking for the second size; modes with a
// single size answer 0 there, and any mode outside the three named ones is read as alternated.
int32_t After(const CnxParameters& row, int which) {
    const GeneratorParameters& g = row.Generator;
    switch (g.SizeMode) {
        case kFixed: return which ? 0 : g.SizeFixed;
        case kRandom: return which ? 0 : g.SizeRandomMax;
        case kRamp: return which ? 0 : g.SizeRampMax;
        default: return which ? g.SizeAlternateSecond : g.SizeAlternateFirst;
    }
}

// The Yes All and No All flags are globals that outlive a call, so they are zeroed before and
// after each test; TearDown also removes the prompt hook so a later test gets the real dialog.
class IPv6PacketSize : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        g_IPv6SizeYesAll = g_IPv6SizeNoAll = 0;
    }
    void TearDown() override {
        SetIPv6SizePrompt({});
        g_IPv6SizeYesAll = g_IPv6SizeNoAll = 0;
        ContextFixture::TearDown();
    }
};

TEST_F(IPv6PacketSize, TheBoxOffersOnlyConcernedRowsAndYesSetsTheSizeInUse) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        // No runs before Yes, and the row is rebuilt from the case each time, so the Yes pass
        // starts from the original sizes.
        for (nv::MessageAnswer answer : {nv::MessageAnswer::No, nv::MessageAnswer::Yes}) {
            CnxParameters row{};
            Fill(row, c);
            boxes_.clear();
            // Queues the answer the recording sink gives to the next box; clear() first drops the
            // box and answer left by the previous pass.
            boxes_.QueueAnswer(answer);
            // Connection index 6 shows as "#07" in the title below, so the box numbers rows from
            // one.
            ProposeIPv6PacketSize(row, true, 6);
            ASSERT_EQ(boxes_.shown().size(), c.offered ? 1u : 0u);
            // Sizes move only when a box was shown and answered Yes; No, or no box at all, leaves
            // c.a and c.b.
            const bool changed = c.offered && answer == nv::MessageAnswer::Yes;
            EXPECT_EQ(After(row, 0), changed ? c.afterA : c.a);
            if (c.sizeMode == kAlternate) {
                EXPECT_EQ(After(row, 1), changed ? c.afterB : c.b);
            }
        }
    }
    // The wording is checked on the fixed 1500 row, and the expected text names 1,460 and 1,440
    // rather than the row's 1500.
    CnxParameters row{};
    Fill(row, kRows[1]);
    boxes_.clear();
    ProposeIPv6PacketSize(row, true, 6);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const nv::MessageRequest box = boxes_.shown()[0];
    EXPECT_EQ(box.title.toStdString(), "Netvolley V2 Zentrel - Connection #07");
    EXPECT_EQ(box.text.toStdString(),
              "The current packet size is 1,460 Bytes.\nIt's the maximum non fragmented packet size for IPv4.\nTo "
              "continue to send non fragmented packets with IPv6, the maximum size should be 1,440 Bytes.\nWould "
              "you like Netvolley V2 changes the packet size to 1,440 Bytes ?");
    EXPECT_EQ(box.buttons, nv::MessageButtons::YesNo);
    EXPECT_EQ(box.icon, nv::MessageIcon::None);
    EXPECT_EQ(box.owner, nullptr);
}

TEST_F(IPv6PacketSize, YesAllAnswersLaterRowsAndNoAllSilencesThem) {
    // firstAnswer goes to the first prompt only; laterSize is what row 3 must hold at the end.
    struct Run {
        int firstAnswer;
        int32_t laterSize;
    } runs[] = {{CIPv6PacketSizeDlg::kYesAll, 1440}, {CIPv6PacketSizeDlg::kNoAll, 1500},
                {CIPv6PacketSizeDlg::kNo, 1440}};
    for (const Run& run : runs) {
        // Reset inside the loop because a Yes All or No All from the previous run would otherwise
        // silence this one.
        g_IPv6SizeYesAll = g_IPv6SizeNoAll = 0;
        std::vector<int> asked;
        // The hook stands in for the dialog: it records the connection number set for each prompt
        // and answers Yes after the first one.
        SetIPv6SizePrompt([&] {
            asked.push_back(g_IPv6PromptCnx);
            return asked.size() == 1 ? run.firstAnswer : CIPv6PacketSizeDlg::kYes;
        });
        // rows[0] stays unused, so the array index equals the connection number passed as r.
        CnxParameters rows[4]{};
        for (int r = 1; r < 4; ++r) {
            Fill(rows[r], kRows[1]);
            // With false the offer goes through the prompt hook, not the message box, which is why
            // boxes_ stays empty at the end.
            ProposeIPv6PacketSize(rows[r], false, r);
        }
        const bool silent = run.firstAnswer != CIPv6PacketSizeDlg::kNo;
        // Traced: Yes All asks once and sets rows 1 and 3 to 1440; No All asks once and keeps 1500
        // everywhere; No asks for rows 1, 2 and 3, keeping 1500 on row 1 while the later Yes
        // answers give 1440.
        EXPECT_EQ(asked, silent ? std::vector<int>{1} : (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(rows[1].Generator.SizeFixed, run.firstAnswer == CIPv6PacketSizeDlg::kYesAll ? 1440 : 1500);
        EXPECT_EQ(rows[3].Generator.SizeFixed, run.laterSize);
        // Row 3 was the last one offered, and the number stays 3 even in runs that asked only
        // about row 1.
        EXPECT_EQ(g_IPv6PromptCnx, 3);
    }
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(IPv6PacketSize, DialogIgnoresEscapeNamesTheRowAndAnswersWithTheButtonId) {
    // Set before construction because the dialog takes its title from it: 11 shows as "#12".
    g_IPv6PromptCnx = 11;
    CIPv6PacketSizeDlg dlg;
    dlg.show();
    sptest::Spin();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Netvolley V2 Zentrel - Connection #12");
    // With no close button and Escape ignored (checked below), the dialog can only be left through
    // one of its four buttons.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    const auto buttons = dlg.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    std::vector<std::pair<int, std::string>> order;
    // Sorting by x checks the left-to-right order on screen, whatever order findChildren returns.
    for (QPushButton* b : buttons) order.emplace_back(b->x(), b->text().toStdString());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order[0].second, "Yes");
    EXPECT_EQ(order[1].second, "Yes All");
    EXPECT_EQ(order[2].second, "No");
    EXPECT_EQ(order[3].second, "No All");
    // Unlike the message box text, the dialog keeps the IPv4 sentence on the first line and puts
    // the question in a second label.
    EXPECT_EQ(dlg.findChild<QLabel*>("IDC_IPV6_SIZE_TEXT1")->text().toStdString(),
              "The current packet size is 1,460 Bytes. It's the maximum non fragmented packet size for IPv4.\nTo "
              "continue to send non fragmented packets with IPv6, the maximum size should be 1,440 Bytes.");
    EXPECT_EQ(dlg.findChild<QLabel*>("IDC_IPV6_SIZE_TEXT2")->text().toStdString(),
              "Would you like Netvolley V2 changes the packet size to 1,440 Bytes ?");
    ASSERT_TRUE(nvtest::SaveScreenshot(dlg, "CIPv6PacketSizeDlg-offer"));

    QTest::keyClick(&dlg, Qt::Key_Escape);
    sptest::Spin();
    EXPECT_TRUE(dlg.isVisible());
    // The result is the button's id, so whoever runs the dialog reads kNoAll straight from it.
    QTest::mouseClick(dlg.findChild<QPushButton*>("IDNO_ALL"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), CIPv6PacketSizeDlg::kNoAll);
}

}  // namespace
