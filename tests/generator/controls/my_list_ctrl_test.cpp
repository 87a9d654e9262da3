// The statistics lists: the row decisions and cell texts as tables, and the
// painted rows (bands, stripes, separators, colours, the address cut, the cut
// of a row's text) read back from grab(), with the tooltips of what is cut.
#include "generator/controls/my_list_ctrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <cerrno>

#include <memory>
#include <string>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/controls/syscolor.h"
#include "generator/pages/checks/readiness.h"
#include "generator/statistics/runtime_statistics.h"
#include "pixels.h"
#include "platform/text/fixed_text.h"
#include "tests/support/screenshot.h"
#include "tests/support/tool_tip.h"

namespace {

using nv::RowContent;
using nv::RowInk;

// One expected outcome of DecideSenderRow. From the table: startEnabled follows ready,
// markConnected is set only for the connected state, and markShown only for the failed and reset
// cases of a ready row.
struct SenderCase {
    const char* what;
    nv::SenderRowFacts facts;
    RowContent content;
    RowInk ink;
    bool startEnabled;
    bool markConnected;
    bool markShown;
};

// facts: ready, state, statusShown, wasConnected, clearOnStop, off, unitary
const SenderCase kSenderCases[] = {
    {"idle, figures in grey", {true, 0, false, false, false, false, true}, RowContent::Figures, RowInk::Grey, true, false, false},
    {"idle, Clear on Stop", {true, 0, false, false, true, false, true}, RowContent::SeparatorsOnly, RowInk::Grey, true, false, false},
    {"idle, kept status text", {true, 0, true, false, false, false, true}, RowContent::StatusText, RowInk::Grey, true, false, false},
    {"connected", {true, 1, true, false, true, false, true}, RowContent::Figures, RowInk::Navy, true, true, false},
    {"pending", {true, 2, false, false, false, false, true}, RowContent::StatusText, RowInk::Navy, true, false, false},
    {"failed", {true, 3, false, false, false, false, true}, RowContent::StatusText, RowInk::DarkRed, true, false, true},
    {"volume done after a connection", {true, 4, false, true, false, false, true}, RowContent::Figures, RowInk::Navy, true, false, false},
    {"volume done, never connected", {true, 4, false, false, false, false, true}, RowContent::SeparatorsOnly, RowInk::Navy, true, false, false},
    {"volume done, Clear on Stop", {true, 4, false, true, true, false, true}, RowContent::SeparatorsOnly, RowInk::Navy, true, false, false},
    {"volume done, status kept", {true, 4, true, true, false, false, true}, RowContent::StatusText, RowInk::DarkRed, true, false, false},
    {"reset by the remote", {true, 5, false, false, false, false, true}, RowContent::StatusText, RowInk::DarkRed, true, false, true},
    {"unknown state", {true, 9, false, false, false, false, true}, RowContent::BlankText, RowInk::Navy, true, false, false},
    {"not ready, nothing kept", {false, 0, false, false, false, false, true}, RowContent::SeparatorsOnly, RowInk::Grey, false, false, false},
    {"not ready, refusal kept", {false, 3, true, false, false, false, true}, RowContent::StatusText, RowInk::Grey, false, false, false},
    {"Off in the automatic mode", {false, 0, true, false, false, true, false}, RowContent::DisabledText, RowInk::DarkRed, false, false, false},
    {"Off in the unitary mode", {false, 0, false, false, false, true, true}, RowContent::SeparatorsOnly, RowInk::Grey, false, false, false},
};

TEST(StatListRows, SenderRowDecision) {
    for (const SenderCase& c : kSenderCases) {
        SCOPED_TRACE(c.what);
        const nv::SenderRowLook look = nv::DecideSenderRow(c.facts);
        EXPECT_EQ(look.content, c.content);
        // Ink is compared only when the row draws something. A separators-only row has no text
        // whose colour could be seen.
        if (look.content != RowContent::SeparatorsOnly) {
            EXPECT_EQ(look.ink, c.ink);
        }
        EXPECT_EQ(look.startEnabled, c.startEnabled);
        EXPECT_EQ(look.markConnected, c.markConnected);
        EXPECT_EQ(look.markShown, c.markShown);
    }
}

TEST(StatListRows, ReceiverRowDecision) {
    struct Case {
        const char* what;
        // detail holds an errno value whose message is shown in brackets; 0 leaves the reason out.
        // For the privileged-port status, it holds the port number quoted in the text instead.
        nv::ReceiverRowFacts facts;  // started, active, receiving, inUse, status, protocol, detail, file to send
        RowContent content;
        std::string text;
    };
    const Case cases[] = {
        {"receiver not started", {false, true, true, true, 2, 1}, RowContent::SeparatorsOnly, ""},
        {"port already used", {true, false, false, false, 2, 1}, RowContent::StatusText,
         "Problem: the requested port is already used."},
        {"TCP inactivity", {true, false, false, true, 9, 0}, RowContent::StatusText,
         "Problem: disconnection due to TCP inactivity (cf registry)."},
        {"inactivity code on a UDP row", {true, false, false, false, 9, 1}, RowContent::StatusText, ""},
        {"in use, waiting", {true, false, false, true, 2, 1}, RowContent::SeparatorsOnly, ""},
        {"no problem", {true, false, false, false, 0, 1}, RowContent::SeparatorsOnly, ""},
        {"receiving", {true, true, true, true, 0, 1}, RowContent::Figures, ""},
        {"creation failed with its reason", {true, false, false, false, 8, 1, EACCES}, RowContent::StatusText,
         "Problem: creation failed (Permission denied)."},
        {"creation failed, no reason known", {true, false, false, false, 8, 1, 0}, RowContent::StatusText,
         "Problem: creation failed."},
        {"port below the first free one", {true, false, false, false, RX_STATUS_PORT_PRIVILEGED, 0, 1024}, RowContent::StatusText,
         "Problem: ports below 1024 need privileges (use 1024 or above)."},
        {"Generator row's file to send that cannot be opened",
         {true, false, false, false, RX_STATUS_FILE_TO_SEND_FAILED, 1, ENOENT, "/data/gen/out.dat"},
         RowContent::StatusText,
         "Connection aborted: Netvolley V2 can't open the file to send \"/data/gen/out.dat\" (No such file or "
         "directory)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const nv::ReceiverRowLook look = nv::DecideReceiverRow(c.facts);
        EXPECT_EQ(look.content, c.content);
        EXPECT_EQ(look.text, c.text);
    }
}

TEST(StatListRows, CellTexts) {
    CnxRuntime r;
    nv::ClearCnxRuntime(r);
    // After clearing, the runtime is put in its no-value state, which is why the rate and RTT
    // cells read "N/A" until values are set.
    nv::SetCnxNoValues(r);
    r.TxPackets = 99999;
    r.RxPackets = 100000;
    r.VolumeRemaining = 0;
    EXPECT_EQ(nv::SenderCellText(3, nv::kProtocolTcp, 0, r), "N/A");
    // 99999 packets still fit as a plain count. One more, 100000, in column 7 turns into the
    // exponent form "1.0e+05p".
    EXPECT_EQ(nv::SenderCellText(3, nv::kProtocolUdp, 0, r), "99999 p");
    EXPECT_EQ(nv::SenderCellText(7, nv::kProtocolUdp, 0, r), "1.0e+05p");
    EXPECT_EQ(nv::SenderCellText(0, nv::kProtocolUdp, 0, r), "N/A");  // no rate yet
    EXPECT_EQ(nv::SenderCellText(2, nv::kProtocolUdp, 0, r), "0 B");
    EXPECT_EQ(nv::SenderCellText(8, nv::kProtocolUdp, 1, r), "\xB1 0 B");
    EXPECT_EQ(nv::SenderCellText(8, nv::kProtocolIcmp, 1, r), "N/A");
    // Column indexes outside the table, -1 and 13 here, give an empty cell rather than "N/A".
    EXPECT_EQ(nv::SenderCellText(-1, nv::kProtocolUdp, 0, r), "");
    EXPECT_EQ(nv::SenderCellText(13, nv::kProtocolUdp, 0, r), "");
    r.RttValid = 1;
    r.RttMean = 12;
    r.RxPacketRate = 10.0;
    r.SeqErrors = 123456;
    EXPECT_EQ(nv::SenderCellText(10, nv::kProtocolSctp, 0, r), "N/A");
    // 123456 sequence errors are shown with three significant digits as "1.23e+05".
    EXPECT_EQ(nv::SenderCellText(12, nv::kProtocolUdp, 0, r), "1.23e+05");

    RxCnxRuntime rx;
    nv::ClearRxCnxRuntime(rx, false);
    nv::SetRxNoValues(rx);
    // With a header seen but no jitter sample yet, the jitter column still reads "N/A". Column 8's
    // value depends on the third argument: 0 gives "N/A", 2 gives "0 B".
    rx.FirstHeaderSeen = 1;  // a headed packet came, but no jitter sample yet
    EXPECT_EQ(nv::ReceiverCellText(11, nv::kProtocolUdp, 0, 0, rx), "N/A");
    EXPECT_EQ(nv::ReceiverCellText(8, nv::kProtocolUdp, 0, 0, rx), "N/A");  // Absorber echoes nothing
    EXPECT_EQ(nv::ReceiverCellText(8, nv::kProtocolUdp, 2, 0, rx), "0 B");
    EXPECT_EQ(nv::ReceiverCellText(6, nv::kProtocolSctp, 0, 0, rx), "0 B");
    EXPECT_EQ(nv::ReceiverCellText(9, nv::kProtocolUdp, 4, 1, rx), "\xB1 0 B");
}

TEST(StatListRows, AddressCutStopsAtTheWidthAndAtNothing) {
    // At 6 pixels per character, a room of 180 pixels holds 30 characters. The cut address is
    // therefore 27 letters plus the three dots.
    auto perChar = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    const std::string longAddress(90, 'a');
    const std::string cut = nv::FitAddress(longAddress, perChar, 180);
    EXPECT_EQ(cut, std::string(27, 'a') + "...");  // 30 characters of 6 pixels
    EXPECT_EQ(nv::FitAddress("10.0.0.1", perChar, 180), "10.0.0.1");
    // A width that nothing fits ends with the dots alone, never loops.
    EXPECT_EQ(nv::FitAddress(longAddress, [](const std::string&) { return 1000; }, 180), "...");
}

// A row text too wide for its row gives up the middle of its quoted path
// first, down to half the room its reason leaves, then the start of its
// words, so that its reason stays; a text without a path gives up its end.
// One pixel per character; "\x85" is the ellipsis.
TEST(StatListRows, RowTextCutKeepsTheReason) {
    // At one pixel per character, the room is a character count. In the second case the
    // 18-character path becomes "/abcde", the ellipsis and "/rx.bin", 14 characters in all,
    // bringing the 44-character text down to 40.
    auto perChar = [](const std::string& s) { return static_cast<int>(s.size()); };
    const std::string file = "Cannot create \"/abcdefghij/rx.bin\" (Denied).";  // 44 characters
    struct Case {
        const char* what;
        std::string text;
        int room;
        std::string shown;
    };
    const Case cases[] = {
        {"fits", file, 44, file},
        {"the path's middle goes, its file name stays", file, 40, "Cannot create \"/abcde\x85/rx.bin\" (Denied)."},
        {"the words give up their start before the path its half", file, 27,
         "\x85" "create \"/ab\x85" "bin\" (Denied)."},
        {"no room for the words whole: their end, the path in half the room left", file, 26,
         "\x85reate \"/ab\x85" "bin\" (Denied)."},
        {"a short path whole in half the room left", "Cannot create \"/rx\" (Denied).", 23,
         "\x85" "create \"/rx\" (Denied)."},
        {"no room for the reason: the end of the text", file, 11, "\x85 (Denied)."},
        {"a quote inside the path is part of it", "open \"/a\"b/c.bin\" (Gone).", 22,
         "open \"/a\"\x85" "bin\" (Gone)."},
        {"no path: the start stays", "Connection failed: no response.", 20, "Connection failed: \x85"},
        {"one quote is no path", "Resolving \"host.example...", 12, "Resolving \"\x85"},
        {"an empty path is no path", "file \"\" (Gone).", 8, "file \"\"\x85"},
        {"no room at all", file, 0, "\x85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = nv::FitRowText(c.text, perChar, c.room);
        EXPECT_EQ(shown, c.shown);
        // With a room of 0, the lone ellipsis still measures one character, so the width bound is
        // checked only when there is some room.
        if (c.room > 0) {
            EXPECT_LE(perChar(shown), c.room);
        }
    }
}

// ---------------------------------------------------------------------------
// Painted lists

class FakePages : public ReadinessPages {
public:
    bool IsSenderAddressInvalid(int) const override { return false; }
    bool IsReceiverPagePresent() const override { return true; }
    bool ReceiverAddressEditHasText(int) const override { return true; }
    bool IsReceiverAddressInvalid(int) const override { return false; }
    int ReceiverProtocolChoice(int) const override { return 1; }
    int ReceiverWorkingModeChoice(int) const override { return 0; }
    bool IsReceiverPageReceiving() const override { return receiving; }
    void SetSenderStatusText(int, const std::string&) override {}
    bool receiving = false;
};

class ListPaintTest : public ::testing::Test {
protected:
    // Resets the global context and statistics and points readiness at the fake pages. It then
    // gives all 16 sender rows a loopback address with UDP, so every row starts ready unless a
    // test changes it.
    void SetUp() override {
        SetContextDefaults();
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        SetReadinessPages(&pages_);
        for (int i = 0; i < 16; ++i) {
            nv::CopyToField(g_Context.SenderCnx[i].Address, "127.0.0.1");
            g_Context.SenderCnx[i].Protocol = nv::kProtocolUdp;
        }
    }
    // The readiness pages and both list hooks are global. Clearing them keeps later tests from
    // reaching this fixture's members.
    void TearDown() override {
        SetReadinessPages(nullptr);
        CMyListCtrl2::SetSenderRowDataSource({});
        CMyListCtrl::SetColumnChooser({});
    }
    FakePages pages_;
};

// 703 pixels give seven slots of 100 pixels plus 3 left over. 16 rows of 20 pixels fill the
// height.
std::unique_ptr<CMyListCtrl> SenderList() {
    auto list = std::make_unique<CMyListCtrl>();
    list->resize(703, 16 * 20);  // slots of 100 pixels, 3 left over
    list->UpdateColumns();
    return list;
}

TEST_F(ListPaintTest, SenderRowsBandsStripesSeparatorsAndColours) {
    auto list = SenderList();
    bool enabled[16] = {};
    int calls = 0;
    // The list reports each row's readiness while painting. The test stores it per row and counts
    // the calls, one per row.
    list->m_RowReadiness = [&](int row, bool on) {
        enabled[row] = on;
        ++calls;
    };
    g_Context.ClearOnStop = 0;
    CnxRuntime& connected = g_RuntimeStatistics.Cnx[1];
    connected.State = CNX_CONNECTED;
    connected.StatusShown = 1;
    CnxRuntime& failed = g_RuntimeStatistics.Cnx[2];
    failed.State = CNX_FAILED;
    failed.SetStatusText("Connection failed: no response from the Remote. Please check your parameters.");
    // Row 3 has an address that makes it not ready. Row 4 combines TCP with a multicast address
    // and is refused. Row 5 is reset with a 300-character text.
    nv::CopyToField(g_Context.SenderCnx[3].Address, "NO_ADDRESS");  // not ready, nothing kept
    g_Context.SenderCnx[4].Protocol = nv::kProtocolTcp;              // refused: multicast needs UDP
    g_Context.SenderCnx[4].IsMulticast = 1;
    g_RuntimeStatistics.Cnx[5].State = CNX_RESET;
    g_RuntimeStatistics.Cnx[5].SetStatusText(std::string(300, 'r'));  // kept to 254 characters

    const QImage img = nvtest::Grab(list.get());
    EXPECT_EQ(calls, 16);

    const int h = list->RowBand(0).height();
    EXPECT_EQ(h, 20);
    // Bands start 2 pixels down, so row 3's band begins at 62.
    EXPECT_EQ(list->RowBand(3).top(), 3 * 20 + 2);
    // Stripes: even rows lighter; the band's first pixel column is the stripe.
    EXPECT_EQ(nvtest::PixelRef(img, 0, list->RowBand(0).top() + 1), nv::kStripeEven);
    EXPECT_EQ(nvtest::PixelRef(img, 0, list->RowBand(1).top() + 1), nv::kStripeOdd);
    // Separators after the first six slots of a figure row, none after the last.
    const int w = list->SlotWidth();
    const QRect r0 = list->RowBand(0);
    // Lines stand at x 100 through 600. At 700, after the seventh slot, the stripe shows through.
    for (int s = 1; s < 7; ++s)
        EXPECT_EQ(nvtest::PixelRef(img, w * s, r0.top() + 1), nv::kListSeparator) << "slot " << s;
    EXPECT_EQ(nvtest::PixelRef(img, w * 7, r0.top() + 1), nv::kStripeEven);

    // Row 0 idle with figures: grey; row 1 connected: navy and marked;
    // row 2 failed: dark red; row 4 refused: kept text in grey.
    EXPECT_TRUE(nvtest::AnyPixel(img, r0, nv::kListGrey));
    EXPECT_TRUE(nvtest::AnyPixel(img, list->RowBand(1), nv::kListNavy));
    // Painting the connected row sets WasConnected and clears StatusShown, while the failed row
    // keeps its mark.
    EXPECT_EQ(connected.WasConnected.load(), 1);
    EXPECT_EQ(connected.StatusShown.load(), 0);
    EXPECT_TRUE(nvtest::AnyPixel(img, list->RowBand(2), nv::kListDarkRed));
    EXPECT_EQ(failed.StatusShown.load(), 1);
    EXPECT_FALSE(enabled[3]);
    // The not-ready row with nothing kept draws no grey text, but its separators are still drawn.
    EXPECT_FALSE(nvtest::AnyPixel(img, list->RowBand(3), nv::kListGrey));
    EXPECT_EQ(nvtest::PixelRef(img, w, list->RowBand(3).top() + 1), nv::kListSeparator);
    EXPECT_FALSE(enabled[4]);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[4].StatusShown.load(), 1);
    // Painting row 4 writes the refusal text into its statistics and marks it shown, and that kept
    // text is then drawn in grey.
    EXPECT_EQ(g_RuntimeStatistics.Cnx[4].StatusText(), "You must use the UDP protocol with a multicast address.");
    EXPECT_TRUE(nvtest::AnyPixel(img, list->RowBand(4), nv::kListGrey));
    EXPECT_EQ(g_RuntimeStatistics.Cnx[5].StatusText().size(), 254u);
    EXPECT_TRUE(nvtest::AnyPixelNear(img, list->RowBand(5), nv::kListDarkRed, 48));
    EXPECT_TRUE(enabled[0] && enabled[1] && enabled[2]);
    EXPECT_TRUE(nvtest::SaveScreenshot(*list, "CMyListCtrl-sender"));
}

// A connected row reset by its peer while the list draws it (after the list
// read its state): the reset's text is not lost, and the row keeps showing
// it once its thread has ended, not its last figures.
TEST_F(ListPaintTest, AResetWhileTheRowIsDrawnKeepsItsText) {
    auto list = SenderList();
    CnxRuntime& row = g_RuntimeStatistics.Cnx[1];
    row.State = CNX_CONNECTED;
    row.Running = 1;
    const std::string reset = "Connection reset: the Remote has reset this connection.";
    // The hook runs right after the list reads a row's state. It writes the reset in the order the
    // comment below gives, so the list has already seen "connected" by the time the reset lands.
    list->m_StateRead = [&](int i) {
        if (i != 1 || row.State.load() != CNX_CONNECTED) return;
        // As the echo reader writes a reset: the text, the state, the mark.
        row.SetStatusText(reset);
        row.State.store(CNX_RESET);
        row.StatusShown.store(1);
    };
    nvtest::Grab(list.get());
    // The drawing of the connected row did not clear the mark the reset had just set.
    EXPECT_EQ(row.StatusShown.load(), 1);
    list->m_StateRead = {};
    row.Running = 0;
    row.State = CNX_IDLE;  // the thread has ended
    nvtest::Grab(list.get());
    // Once the thread has ended and the state is idle, the readable text is the reset's, not the
    // row's last figures.
    EXPECT_EQ(list->ReadableRow(1).whole.toStdString(), reset);
}

TEST_F(ListPaintTest, EmptySlotHasNoSeparatorAndClearOnStopLeavesTheGrid) {
    // Slots 2, 4 and 5 are emptied. With Clear on Stop on, the rows draw only the grid, no
    // figures.
    g_Context.SenderColumns[2] = -1;
    g_Context.SenderColumns[4] = -1;
    g_Context.SenderColumns[5] = -1;
    g_Context.ClearOnStop = 1;
    auto list = SenderList();
    const QImage img = nvtest::Grab(list.get());
    const QRect r0 = list->RowBand(0);
    const int w = list->SlotWidth();
    EXPECT_EQ(nvtest::PixelRef(img, w * 1, r0.top() + 1), nv::kListSeparator);
    // Slot 2 is empty; slot 3 after it keeps its left line, so its heading
    // stands over its own column.
    EXPECT_EQ(nvtest::PixelRef(img, w * 3, r0.top() + 1), nv::kListSeparator);
    // Between two empty slots there is no line.
    EXPECT_EQ(nvtest::PixelRef(img, w * 5, r0.top() + 1), nv::kStripeEven);
    // Slot 6 follows the empty slot 5 but is filled, so its left line returns.
    EXPECT_EQ(nvtest::PixelRef(img, w * 6, r0.top() + 1), nv::kListSeparator);
    EXPECT_FALSE(nvtest::AnyPixel(img, r0, nv::kListGrey));                  // no figures
}

TEST_F(ListPaintTest, ReceiverRowsShowStatusOrFigures) {
    auto list = std::make_unique<CMyListCtrl>();
    list->m_bSender = false;
    list->resize(500, 16 * 20);
    list->UpdateColumns();
    pages_.receiving = true;
    // On row 0, status 2 while receiving draws dark red status text. Row 1, active and receiving,
    // draws navy figures; row 2 draws neither.
    g_RuntimeStatistics.RxCnx[0].Status = 2;
    g_RuntimeStatistics.RxCnx[1].Active = 1;
    g_RuntimeStatistics.RxCnx[1].Receiving = 1;
    const QImage img = nvtest::Grab(list.get());
    EXPECT_TRUE(nvtest::AnyPixel(img, list->RowBand(0), nv::kListDarkRed));
    EXPECT_TRUE(nvtest::AnyPixel(img, list->RowBand(1), nv::kListNavy));
    EXPECT_FALSE(nvtest::AnyPixel(img, list->RowBand(2), nv::kListNavy));
    pages_.receiving = false;
    const QImage stopped = nvtest::Grab(list.get());
    // When the receiver page stops receiving, row 0 falls back to separators only, the "not
    // started" case of the decision table.
    EXPECT_FALSE(nvtest::AnyPixel(stopped, list->RowBand(0), nv::kListDarkRed));
    EXPECT_EQ(nvtest::PixelRef(stopped, list->SlotWidth(), list->RowBand(0).top() + 1), nv::kListSeparator);
}

// Rows whose failure names a long path, in the engine's words: each draws the
// words naming the file, the path cut in its middle and the reason, a screen
// reader reads the whole text, and the pointer resting on the row shows it whole, as plain
// text (the path is the user's: its "<b>" stays as typed). A text that fits
// is drawn as it is and has no tooltip.
TEST_F(ListPaintTest, ARowTextTooWideKeepsItsReasonAndShowsItWholeAsItsTooltip) {
    const std::string path = "/home/someone/a folder with <b>a long name</b>/the data of the first row.bin";
    CnxRuntime& failed = g_RuntimeStatistics.Cnx[0];
    failed.State = CNX_FAILED;
    // The sender row's text is built from the message, the path and EACCES. The receiver row's
    // text is built from its status, ENOENT and the file to send set below.
    failed.SetStatusText(nv::FileStatusText(nv::kStrCantCreateReceivedFile, path, EACCES));
    g_RuntimeStatistics.Cnx[1].State = CNX_RESET;
    g_RuntimeStatistics.Cnx[1].SetStatusText("Connection reset: the Remote has reset this connection.");
    pages_.receiving = true;
    RxCnxRuntime& rx = g_RuntimeStatistics.RxCnx[0];
    rx.Status = RX_STATUS_FILE_TO_SEND_FAILED;
    rx.StatusDetail = ENOENT;
    nv::CopyToField(g_Context.ReceiverCnx[0].Generator.FileToSend, path);

    auto senders = SenderList();
    auto receivers = std::make_unique<CMyListCtrl>();
    receivers->m_bSender = false;
    receivers->resize(500, 16 * 20);
    receivers->UpdateColumns();
    const struct {
        CMyListCtrl* list;
        const char* picture;
        std::string words, reason;  // the words naming the file, and the reason
    } cases[] = {
        {senders.get(), "CMyListCtrl-sender-cut-row-text",
         "the Received Data file \"/home/", "\" (Permission denied)."},
        {receivers.get(), "CMyListCtrl-receiver-cut-row-text",
         "the file to send \"/home/", "\" (No such file or directory)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        CMyListCtrl* list = c.list;
        list->show();
        // Painting fills both the whole readable text and the text actually drawn, which the
        // checks below compare.
        nvtest::Grab(list);
        const QString whole = list->ReadableRow(0).whole;
        ASSERT_TRUE(whole.contains(QString::fromStdString(path))) << whole.toStdString();
        const QString drawn = list->DrawnRowText(0);
        EXPECT_TRUE(drawn.contains(QString::fromStdString(c.words))) << drawn.toStdString();
        // The cut keeps the path's file name and the reason at the end. The middle of the path is
        // what gives way.
        EXPECT_TRUE(drawn.endsWith(QString::fromStdString("row.bin" + c.reason))) << drawn.toStdString();
        // Painted text uses the Unicode ellipsis, U+2026, where FitRowText's table uses "\x85".
        EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
        // The drawn text must fit the list's width less 5 pixels, measured with the list's own
        // font.
        EXPECT_LE(QFontMetrics(list->font()).horizontalAdvance(drawn), list->width() - 5) << drawn.toStdString();
        EXPECT_EQ(nvtest::ToolTipAt(list, list->RowBand(0).center()), whole);
        EXPECT_TRUE(nvtest::SaveScreenshot(*list, c.picture));
    }
    // The whole text as the pointer shows it, photographed.
    const QPoint at = senders->RowBand(0).center();
    // A tooltip help event is sent directly to the list. The visible tooltip is then found among
    // the top-level widgets by Qt's internal class name for it.
    QHelpEvent help(QEvent::ToolTip, at, senders->mapToGlobal(at));
    QApplication::sendEvent(senders.get(), &help);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(nvtest::SaveScreenshot(*tip, "CMyListCtrl-sender-cut-row-text-tooltip"));
    // Hides the tooltip so it does not stay up into the checks below or the next test.
    nvtest::HideToolTip();

    // Row 1's reset text fits, so it is drawn whole and has no tooltip. Row 2 shows figures and
    // has no tooltip either.
    const QString fits = senders->ReadableRow(1).whole;
    EXPECT_EQ(senders->DrawnRowText(1), fits);
    EXPECT_EQ(nvtest::ToolTipAt(senders.get(), senders->RowBand(1).center()), QString());
    EXPECT_EQ(nvtest::ToolTipAt(senders.get(), senders->RowBand(2).center()), QString()) << "a row of figures";
}

TEST_F(ListPaintTest, AddressListCutsLongAddressesAndColoursPorts) {
    CMyListCtrl2 list;
    list.resize(300, 16 * 20);
    list.UpdateRows();
    nv::CopyToField(g_Context.SenderCnx[0].Address, std::string(89, 'w'));
    g_Context.SenderCnx[1].Port = 0;
    g_Context.SenderCnx[2].Port = 70000;
    g_Context.SenderCnx[2].Protocol = nv::kProtocolIcmp;
    g_RuntimeStatistics.Cnx[3].State = CNX_CONNECTED;
    nv::ACEditRowData marks[16];
    marks[4].m_bInvalidDisplay = 1;
    marks[4].m_bAddressInvalid = 1;
    // The hook returns pointers into the local marks array. TearDown clears it before marks goes
    // out of scope.
    CMyListCtrl2::SetSenderRowDataSource([&marks](int row) { return &marks[row]; });

    const QImage img = nvtest::Grab(&list);
    // The port column starts at 80% of the width, which is 240 pixels for a 300-pixel list.
    const int x0 = 300 * 80 / 100;
    // Row 0: the address ends within 5 + 180 pixels.
    const QRect r0 = list.RowBand(0);
    EXPECT_TRUE(nvtest::AnyPixel(img, QRect(5, r0.top(), 180, r0.height()), nv::kListNavy));
    // No navy from x 186 up to the port column's line at 240, so the 89-character address was cut
    // within 5 + 180 pixels.
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(5 + 181, r0.top(), x0 - 186, r0.height()), nv::kListNavy));
    EXPECT_EQ(nvtest::PixelRef(img, x0, r0.top() + 1), nv::kListSeparator);
    // Ports 0 and 70000 (even as "N/A" of an ICMP row) are red.
    for (int row : {1, 2}) {
        const QRect b = list.RowBand(row);
        EXPECT_TRUE(nvtest::AnyPixelNear(img, QRect(x0 + 1, b.top(), 300 - x0 - 1, b.height()), nv::kListInvalid, 48))
            << row;
    }
    // A running connection's address in the grey text colour; an invalid one red.
    EXPECT_TRUE(nvtest::AnyPixel(img, list.RowBand(3), nv::GetSysColor(nv::SysColor::GrayText)));
    EXPECT_TRUE(nvtest::AnyPixel(img, QRect(0, list.RowBand(4).top(), x0, 20), nv::kListInvalid));
    // The cut address shows whole under the pointer; one drawn whole, or the
    // port beside it, shows nothing.
    list.show();
    // Over the cut address, the tooltip is the whole 89 characters. Over the port, or over row 1's
    // short address, there is no tooltip.
    EXPECT_EQ(nvtest::ToolTipAt(&list, QPoint(50, r0.center().y())).toStdString(), std::string(89, 'w'));
    EXPECT_EQ(nvtest::ToolTipAt(&list, QPoint(x0 + 5, r0.center().y())), QString());
    EXPECT_EQ(nvtest::ToolTipAt(&list, QPoint(50, list.RowBand(1).center().y())), QString());
    EXPECT_TRUE(nvtest::SaveScreenshot(list, "CMyListCtrl2-address"));
}

TEST_F(ListPaintTest, SeparatorModeLines) {
    struct Case {
        bool at208, at49, at183;
        std::vector<int> lines;
    };
    // With no flag set, the single line is at 215. Each flag replaces it with the lines its name
    // gives.
    const Case cases[] = {{false, false, false, {215}}, {true, false, false, {208}},
                          {false, true, false, {49, 273}}, {false, false, true, {183, 233}}};
    for (const Case& c : cases) {
        CMyListCtrl2 list;
        list.m_bAddressMode = false;
        list.m_bSeparatorMode = true;
        list.m_bLineAt208 = c.at208;
        list.m_bLinesAt49And273 = c.at49;
        list.m_bLinesAt183And233 = c.at183;
        list.resize(320, 16 * 20);
        list.UpdateRows();
        EXPECT_EQ(list.SeparatorLines(), c.lines);
        const QImage img = nvtest::Grab(&list);
        for (int x : c.lines) EXPECT_EQ(nvtest::PixelRef(img, x, list.RowBand(5).top() + 1), nv::kListSeparator);
        // x 100 is on no line in any case, so the odd stripe of row 5 shows there.
        EXPECT_EQ(nvtest::PixelRef(img, 100, list.RowBand(5).top() + 1), nv::kStripeOdd);
    }
}

TEST_F(ListPaintTest, TitlesReachEveryRegisteredHeadingSet) {
    std::vector<std::unique_ptr<QLabel>> page(7), readOnly(7);
    std::vector<QLabel*> a, b;
    for (int s = 0; s < 7; ++s) {
        page[s] = std::make_unique<QLabel>();
        readOnly[s] = std::make_unique<QLabel>();
        a.push_back(page[s].get());
        b.push_back(readOnly[s].get());
    }
    // Both sets are registered for the sender list, and building the list writes its titles into
    // each set.
    CMyListCtrl::RegisterColumnHeadings(true, a);
    CMyListCtrl::RegisterColumnHeadings(true, b);
    g_Context.SenderColumns[0] = 1;
    g_Context.SenderColumns[1] = -1;
    auto list = SenderList();
    EXPECT_EQ(page[0]->text(), QStringLiteral("Tx Pkts\nThroughput"));
    EXPECT_EQ(readOnly[0]->text(), QStringLiteral("Tx Pkts\nThroughput"));
    // Column value 1 gives the two-line title. Slot 1, set to -1, gets an empty title; slot 6
    // keeps its default.
    EXPECT_EQ(page[1]->text(), QString());
    EXPECT_EQ(page[6]->text(), QStringLiteral("\nJitter"));

    // The chooser: OK rewrites the titles, Cancel leaves them.
    readOnly.clear();  // a page that is gone is skipped
    // Returning false stands for Cancel. The titles stay as they were even though the chooser
    // changed SenderColumns[0] to 10.
    CMyListCtrl::SetColumnChooser([](bool sender) {
        EXPECT_TRUE(sender);
        g_Context.SenderColumns[0] = 10;
        return false;
    });
    list->EditColumns();
    EXPECT_EQ(page[0]->text(), QStringLiteral("Tx Pkts\nThroughput"));
    CMyListCtrl::SetColumnChooser([](bool) { return true; });
    list->EditColumns();
    // Returning true stands for OK, so the titles are rewritten from the columns, and slot 0's
    // value 10 shows as "\nRTT".
    EXPECT_EQ(page[0]->text(), QStringLiteral("\nRTT"));
}

}  // namespace
