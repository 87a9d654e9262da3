// The read-only pages of scenario mode over a stand-in of the connection
// pages: what their rows show, the red destination, the receiver rows while
// receiving, the busy bars, the headings and keys that must close nothing.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <map>

#include "common/shared/column_names.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/pages/scenario/auto_pages_source.h"
#include "generator/pages/scenario/auto_receiver_stats.h"
#include "generator/pages/scenario/auto_sender_stats.h"
#include "generator/resources/resource_ids.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/colorref.h"
#include "tests/support/screenshot.h"

namespace {

// The pages' text colours are compared as the value nv::FromQColor returns, so these constants
// must be packed the same way. kNavy is expected on the fields, headers and row labels; kRed is
// expected on the notices and on a destination shown as invalid.
constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kRed = 0x0000FF;

// The connection pages as the read-only pages see them.
struct FakePages : AutoPagesSource {
    // Each map overrides one row's text, keyed by row index. A row with no entry falls back to the
    // base source's own text, which the tests below show as "NO_ADDRESS" for an unset destination.
    std::map<int, QString> destinations;
    std::map<int, QString> ports;
    std::map<int, QString> modes;
    // There is one record per connection row, 16 in all. The row-data getters hand out pointers
    // into these arrays, so a change made here after FillDialog is what the page reads on its next
    // tick or refresh.
    nv::ACEditRowData sender[16];
    nv::ACEditRowData receiver[16];
    // The receiver page reads this through Receiving() when it decides whether its rows may be
    // enabled.
    bool receiving = false;

    // Returns the test's text for a row when one was set and otherwise defers to AutoPagesSource,
    // so only the rows a test names differ from the defaults.
    QString SenderDestinationText(int i) const override {
        auto it = destinations.find(i);
        return it != destinations.end() ? it->second : AutoPagesSource::SenderDestinationText(i);
    }
    QString SenderPortText(int i) const override {
        auto it = ports.find(i);
        return it != ports.end() ? it->second : AutoPagesSource::SenderPortText(i);
    }
    const nv::ACEditRowData* SenderRowData(int i) const override { return &sender[i]; }
    QString ReceiverWorkingModeText(int i) const override {
        auto it = modes.find(i);
        return it != modes.end() ? it->second : AutoPagesSource::ReceiverWorkingModeText(i);
    }
    const nv::ACEditRowData* ReceiverRowData(int i) const override { return &receiver[i]; }
    bool Receiving() const override { return receiving; }
};

// Labels and group boxes draw their text in the palette's WindowText role. This reads the colour a
// heading or notice actually shows and converts it to the same packed form as the constants above.
uint32_t TextColour(const QWidget* w) { return nv::FromQColor(w->palette().color(QPalette::WindowText)); }

// Looks a child up by object name and also checks its control id, so a widget found under the
// right name but carrying the wrong id still fails. The pointer is returned, null after a reported
// failure, so callers can go on to check its text or colour.
template <typename W>
W* ById(QWidget& page, const char* name, int id) {
    W* w = page.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    if (w) {
        EXPECT_EQ(nv::CtrlId(w), id) << name;
    }
    return w;
}

class AutoPages : public ::testing::Test {
protected:
    // Both pages read rows, modes and column choices from the global g_Context. Resetting it
    // before each test keeps one test's row edits out of the next.
    void SetUp() override { SetContextDefaults(); }
    // A fresh source is built for each test. Pages given it through SetSource read destinations,
    // ports, descriptions and flags from it.
    FakePages source;
};

TEST_F(AutoPages, SenderRowsShowProtocolModeAndNAForAnIcmpRow) {
    // Each case sets one row's protocol, generator type and port, then names the three texts the
    // page must show. Types 0, 1 and 2 appear as "Law", "Generator" and "File", and row 15 checks
    // the last row.
    struct Case {
        int row;
        int32_t protocol, type, port;
        const char* protocolText;
        const char* modeText;
        const char* portText;
    } cases[] = {
        {0, nv::kProtocolTcp, 0, 2009, "TCP", "Law", "2009"},
        {1, nv::kProtocolUdp, 1, 65535, "UDP", "Generator", "65535"},
        {2, nv::kProtocolIcmp, 2, 7, "ICMP", "File", "N/A"},
        {15, nv::kProtocolSctp, 1, 1, "SCTP", "Generator", "1"},
    };
    for (const Case& c : cases) {
        g_Context.SenderCnx[c.row].Protocol = c.protocol;
        g_Context.SenderCnx[c.row].Generator.GeneratorType = c.type;
        g_Context.SenderCnx[c.row].Port = c.port;
    }
    // Only row 1 gets a destination, so row 0 shows the base source's fallback, checked below as
    // "NO_ADDRESS".
    source.destinations[1] = "host.example";
    // The markup in this description must come out escaped in the tooltip, so "<b>" shows
    // literally rather than turning the text bold.
    std::strcpy(source.sender[1].m_szDescription, "<b>10.0.0.9</b> resolved");
    CAutoSenderStats page;
    page.SetSource(&source);
    page.FillDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(page.Protocol(c.row)->text(), c.protocolText);
        EXPECT_EQ(page.TrafficMode(c.row)->text(), c.modeText);
        EXPECT_EQ(page.Port(c.row)->text(), c.portText);
    }
    EXPECT_EQ(page.Destination(0)->text(), "NO_ADDRESS");
    EXPECT_EQ(page.Destination(1)->text(), "host.example");
    // The description is the row label's tooltip, shown as plain text.
    EXPECT_TRUE(page.RowLabel(1)->toolTip().contains("&lt;b&gt;10.0.0.9&lt;/b&gt; resolved"));
    // Row 0's description is left empty, and an empty description leaves the row label with no
    // tooltip at all.
    EXPECT_TRUE(page.RowLabel(0)->toolTip().isEmpty());

    // One row again: its destination and port as the sender page now holds
    // them, "N/A" still for ICMP.
    source.destinations[2] = "192.0.2.1";
    source.ports[2] = "4444";
    source.ports[1] = "5555";
    // UpdateRow re-reads only the named row from the source. Row 2 takes its new destination but,
    // being ICMP, keeps "N/A" although a port was set for it, and row 1 takes port 5555. Index 16
    // is one past the last row, 15.
    page.UpdateRow(2);
    page.UpdateRow(1);
    page.UpdateRow(16);  // out of range: nothing
    EXPECT_EQ(page.Destination(2)->text(), "192.0.2.1");
    EXPECT_EQ(page.Port(2)->text(), "N/A");
    EXPECT_EQ(page.Port(1)->text(), "5555");
}

TEST_F(AutoPages, SenderControlsTextsAndColours) {
    CAutoSenderStats page;
    // The page itself carries the dialog's resource id, as its children carry theirs.
    EXPECT_EQ(nv::CtrlId(&page), IDD_AUTO_SENDER_STATS);
    QLabel* notice = ById<QLabel>(page, "IDC_AS_NOTICE", IDC_AS_NOTICE);
    EXPECT_EQ(notice->text(),
              "The Automation Tool for Netvolley V2 is running a scenario. You can view the statistics in the different "
              "tabs only.");
    EXPECT_EQ(TextColour(notice), kRed);
    struct Group {
        const char* name;
        int id;
        const char* text;
    } groups[] = {{"IDC_AS_DESTINATION_GROUP", 1420, "Destination Parameters"},
                  {"IDC_AS_STATS_GROUP", 1472, "Statistics (based on application data)"},
                  {"IDC_AS_MODE_GROUP", 1938, "Mode"}};
    // Each group box is found by name, checked against its id and title, and expected in the same
    // title colour.
    for (const Group& g : groups) {
        QGroupBox* box = ById<QGroupBox>(page, g.name, g.id);
        EXPECT_EQ(box->title(), g.text);
        EXPECT_EQ(TextColour(box), 0x404080u);
    }
    const char* headers[3][2] = {{"IDC_AS_ADDRESS_HEADER", "IP Address or Host Name"},
                                 {"IDC_AS_PORT_HEADER", "Port"},
                                 {"IDC_AS_PROTOCOL_HEADER", "Protocol"}};
    // The three headers sit at consecutive ids, so header k is expected at 1421 + k: address at
    // 1421, port at 1422, protocol at 1423.
    for (int k = 0; k < 3; ++k) {
        QLabel* h = ById<QLabel>(page, headers[k][0], 1421 + k);
        EXPECT_EQ(h->text(), headers[k][1]);
        EXPECT_EQ(TextColour(h), kNavy);
    }
    EXPECT_EQ(ById<QLabel>(page, "IDC_AS_LABEL_16", 1419)->text(), "Connection #16");
    EXPECT_EQ(TextColour(page.RowLabel(0)), kNavy);
    ById<CMyEdit>(page, "IDC_AS_DESTINATION_16", 1439);
    ById<CMyEdit>(page, "IDC_AS_PORT_01", 1440);
    ById<CMyEdit>(page, "IDC_AS_PROTOCOL_16", 1284);
    // The mode fields' ids do not follow one step per row, so the pairs are listed. The object
    // name is built with a two-digit zero-padded number, so n = 1 looks up "IDC_AS_MODE_01" and n
    // = 16 looks up "IDC_AS_MODE_16".
    for (auto [n, id] : {std::pair{1, 1319}, std::pair{2, 1321}, std::pair{6, 1325}, std::pair{7, 1330},
                         std::pair{16, 1339}})
        ById<CMyEdit>(page, QStringLiteral("IDC_AS_MODE_%1").arg(n, 2, 10, QChar('0')).toLatin1().constData(), id);
    ById<CMyListCtrl>(page, "IDC_AS_STATS_LIST", 1982);
    auto* separators = ById<CMyListCtrl2>(page, "IDC_AS_SEPARATOR_LIST", 1980);
    // The separator list must draw its lines at exactly these two positions, in this order.
    EXPECT_EQ(separators->SeparatorLines(), (std::vector<int>{183, 233}));
    ById<CMyListCtrl2>(page, "IDC_AS_MODE_STRIPES", 1981);
    ById<CGradientProgressCtrl>(page, "IDC_AS_BUSY_BAR", 1939);
    // The fields only show: read-only, navy, arrow cursor, no click, no menu.
    CMyEdit* field = page.Port(3);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->m_bNavyText, 1);
    EXPECT_EQ(field->m_bArrowCursor, 1);
    EXPECT_EQ(field->m_bIgnoreClick, 1);
    EXPECT_EQ(field->m_bContextMenu, 0);
    EXPECT_EQ(field->TextColor(), kNavy);
}

TEST_F(AutoPages, AnUnresolvedDestinationIsRedAnEmptyOneOnlyWhenMarkedShown) {
    struct Case {
        // A destination is red when its address is flagged invalid and either its text is not
        // "NO_ADDRESS" or the row is marked for invalid display. So "NO_ADDRESS" with flags 1, 0
        // stays navy, while with 1, 1 it turns red. A valid address is never red, even when
        // marked.
        const char* destination;
        uint8_t addressInvalid, invalidDisplay;
        bool red;
    } cases[] = {
        {"no-such-host.invalid", 1, 0, true}, {"no-such-host.invalid", 1, 1, true}, {"NO_ADDRESS", 1, 0, false},
        {"NO_ADDRESS", 1, 1, true},           {"127.0.0.1", 0, 1, false},           {"127.0.0.1", 0, 0, false},
    };
    CAutoSenderStats page;
    page.SetSource(&source);
    // Rows 0 to 5 take one case each. The flags go into the source's row records, which the page
    // reads through SenderRowData.
    for (int i = 0; i < 6; ++i) {
        source.destinations[i] = cases[i].destination;
        source.sender[i].m_bAddressInvalid = cases[i].addressInvalid;
        source.sender[i].m_bInvalidDisplay = cases[i].invalidDisplay;
    }
    // Row 7 adds an ICMP row with a good address to the screenshot, beside the unresolved ones.
    g_Context.SenderCnx[7].Protocol = nv::kProtocolIcmp;
    source.destinations[7] = "127.0.0.1";
    page.FillDialog();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.DestinationShownInvalid(i), cases[i].red);
        EXPECT_EQ(page.Destination(i)->TextColor(), cases[i].red ? kRed : kNavy);
        // Only the destination changes colour; the port field stays navy whatever the
        // destination's state.
        EXPECT_EQ(page.Port(i)->TextColor(), kNavy);
    }
    // The page is shown and the event loop run briefly so it is laid out and painted before the
    // screenshot.
    page.show();
    QTest::qWait(20);
    nvtest::SaveScreenshot(page, "CAutoSenderStats-icmp-and-unresolved");

    // The sender page judges the row again: the colour follows at the next
    // tick, without a refresh of the row.
    source.sender[0].m_bAddressInvalid = 0;
    // OnTimer, the busy bar's tick, also re-reads the invalid flags. Clearing the flag alone, with
    // the destination text untouched, is enough to turn row 0 back to navy.
    page.OnTimer();
    EXPECT_FALSE(page.DestinationShownInvalid(0));
}

TEST_F(AutoPages, ReceiverRowsAndTheirStateWhileReceiving) {
    struct Case {
        int row;
        int32_t protocol, port;
        const char* address;
        const char* protocolText;
    } cases[] = {
        {0, nv::kProtocolTcp, 2009, "ANY_ADDRESS", "TCP"},
        {1, nv::kProtocolUdp, 65535, "192.0.2.7", "UDP"},
        {2, nv::kProtocolSctp, 9, "fe80::1", "SCTP"},
    };
    // The address goes through nv::CopyToField because the context holds it in a fixed-size field.
    for (const Case& c : cases) {
        nv::CopyToField(g_Context.ReceiverCnx[c.row].Address, c.address);
        g_Context.ReceiverCnx[c.row].Protocol = c.protocol;
        g_Context.ReceiverCnx[c.row].Port = c.port;
    }
    // Row 1 has no entry in the source's modes, so its text comes from the base source's reading
    // of WorkingMode 3. Row 2's "Generator" comes from the map instead.
    g_Context.ReceiverCnx[1].WorkingMode = 3;
    source.modes[2] = "Generator";
    std::strcpy(source.receiver[2].m_szDescription, "Listening on every interface");
    CAutoReceiverStats page;
    page.SetSource(&source);
    page.FillDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(page.Address(c.row)->text(), c.address);
        EXPECT_EQ(page.Port(c.row)->text(), QString::number(c.port));
        EXPECT_EQ(page.Protocol(c.row)->text(), c.protocolText);
    }
    EXPECT_EQ(page.WorkingMode(1)->text(), "Echoer File");
    EXPECT_EQ(page.WorkingMode(2)->text(), "Generator");
    EXPECT_TRUE(page.RowLabel(2)->toolTip().contains("Listening on every interface"));

    // The receiver page's row ids, every further row 13 higher.
    struct Id {
        const char* name;
        int id;
    } ids[] = {{"IDC_AR_ADDRESS_01", 1003}, {"IDC_AR_PORT_01", 1004},     {"IDC_AR_PROTOCOL_01", 1005},
               {"IDC_AR_MODE_01", 1006},    {"IDC_AR_ADDRESS_02", 1017},  {"IDC_AR_MODE_03", 1033},
               {"IDC_AR_ADDRESS_16", 1199}, {"IDC_AR_MODE_16", 1202}};
    for (const Id& id : ids) ById<CMyEdit>(page, id.name, id.id);
    ById<QLabel>(page, "IDC_AR_LABEL_01", 1740);
    EXPECT_EQ(ById<QLabel>(page, "IDC_AR_LABEL_16", 1755)->text(), "Connection #16");
    EXPECT_EQ(TextColour(ById<QLabel>(page, "IDC_AR_NOTICE", 1947)), kRed);
    EXPECT_EQ(ById<QLabel>(page, "IDC_AR_ADDRESS_HEADER", 1230)->text(), "Remote IP Address or Host Name");
    EXPECT_EQ(TextColour(ById<QLabel>(page, "IDC_AR_MODE_HEADER", 1398)), kNavy);
    for (auto [name, id, text] : {std::tuple{"IDC_AR_LISTEN_GROUP", 1994, "Listening To ..."},
                                  std::tuple{"IDC_AR_FROM_GROUP", 1995, "Coming From ..."},
                                  std::tuple{"IDC_AR_MODE_GROUP", 1396, "Working Mode"},
                                  std::tuple{"IDC_AR_STATS_GROUP", 1397, "Statistics (based on application data)"}}) {
        QGroupBox* g = ById<QGroupBox>(page, name, id);
        EXPECT_EQ(g->title(), text);
        EXPECT_EQ(TextColour(g), 0x404080u);
    }
    EXPECT_EQ(ById<CMyListCtrl2>(page, "IDC_AR_SEPARATOR_LIST", 1979)->SeparatorLines(), (std::vector<int>{49, 273}));
    ById<CMyListCtrl>(page, "IDC_AR_STATS_LIST", 1978);
    ById<CGradientProgressCtrl>(page, "IDC_AR_BUSY_BAR", 1948);

    page.show();
    QTest::qWait(20);
    nvtest::SaveScreenshot(page, "CAutoReceiverStats-rows");
    // Receiving: every row disabled, whatever row the refresh names.
    source.receiving = true;
    // While receiving, a state refresh that names only row 5 still disables all four fields of
    // each row checked: 0, 7 and 15.
    page.UpdateRowState(5);
    for (int r : {0, 7, 15})
        for (CMyEdit* f : {page.Address(r), page.Port(r), page.Protocol(r), page.WorkingMode(r)})
            EXPECT_FALSE(f->isEnabled()) << r;
    nvtest::SaveScreenshot(page, "CAutoReceiverStats-receiving");
    source.receiving = false;
    // With receiving cleared, a refresh of all rows enables them again; the working-mode field of
    // the first and last rows is enough to show it.
    page.UpdateAllRowStates();
    for (int r : {0, 15}) EXPECT_TRUE(page.WorkingMode(r)->isEnabled()) << r;
}

TEST_F(AutoPages, BusyBarsStepEvery50MsAndWrapFrom100) {
    CAutoSenderStats sender;
    CAutoReceiverStats receiver;
    // Both page types share AutoStatsPage, so the same busy-bar checks run through the base
    // pointer for each.
    for (AutoStatsPage* page : {static_cast<AutoStatsPage*>(&sender), static_cast<AutoStatsPage*>(&receiver)}) {
        ASSERT_NE(page->BusyTimer(), nullptr);
        // The timer is already running before the page is ever shown, which is why the test stops
        // it before driving the bar by hand.
        EXPECT_TRUE(page->BusyTimer()->isActive());  // visible or not
        EXPECT_EQ(page->BusyTimer()->interval(), 50);
        CGradientProgressCtrl* bar = page->BusyBar();
        EXPECT_EQ(bar->Lower(), 0);
        EXPECT_EQ(bar->Upper(), 100);
        page->BusyTimer()->stop();
        // Starting at 99, one tick reaches 100, the upper bound. The next tick wraps to 0 and the
        // one after steps to 1, so the bar wraps only after it has shown 100, not on reaching it.
        bar->SetPos(99);
        page->OnTimer();
        EXPECT_EQ(bar->GetPos(), 100);
        page->OnTimer();
        EXPECT_EQ(bar->GetPos(), 0);
        page->OnTimer();
        EXPECT_EQ(bar->GetPos(), 1);
    }
}

TEST_F(AutoPages, HeadingsFollowTheChosenColumns) {
    CAutoSenderStats sender;
    CAutoReceiverStats receiver;
    // Column slot k feeds heading k + 1. Slot 0 chosen as name 5 shows g_SenderColumnNames[5]
    // under "IDC_AS_HEADING_01", and slot 6 set to -1 leaves "IDC_AS_HEADING_07" empty. The
    // choices are made after the pages are built, so the headings are read in FillDialog.
    g_Context.SenderColumns[0] = 5;
    g_Context.SenderColumns[6] = -1;
    g_Context.ReceiverColumns[4] = 0;
    sender.FillDialog();
    receiver.FillDialog();
    auto heading = [](QWidget& page, const char* name) { return page.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(heading(sender, "IDC_AS_HEADING_01"), QString::fromLatin1(g_SenderColumnNames[5]));
    EXPECT_EQ(heading(sender, "IDC_AS_HEADING_07"), "");
    EXPECT_EQ(heading(receiver, "IDC_AR_HEADING_05"), QString::fromLatin1(g_ReceiverColumnNames[0]));
    EXPECT_EQ(nv::CtrlId(receiver.findChild<QLabel*>("IDC_AR_HEADING_05")), 1958);
    EXPECT_EQ(nv::CtrlId(sender.findChild<QLabel*>("IDC_AS_HEADING_07")), 1953);
}

TEST_F(AutoPages, EnterAndEscapeCloseNothing) {
    // The page gets a parent widget, so it is shown inside host rather than as a window of its
    // own.
    QWidget host;
    host.resize(1000, 500);
    auto* page = new CAutoSenderStats(&host);
    page->SetSource(&source);
    page->FillDialog();
    host.show();
    page->show();
    QTest::qWait(20);
    // Each key goes both to the page and to a field. The page must stay visible with result()
    // still 0, the value a dialog keeps until it is accepted or rejected.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(page, key);
        QTest::keyClick(page->Destination(0), key);
        EXPECT_TRUE(page->isVisible()) << key;
        EXPECT_EQ(page->result(), 0) << key;
    }
    // The keys also leave the read-only field's text unchanged.
    EXPECT_EQ(page->Destination(0)->text(), "NO_ADDRESS");
}

}  // namespace
