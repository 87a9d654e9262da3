// The row commands, header menus and drag-copy of the receiver tab, in the
// real main dialog with the pages the program builds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator/controls/ac_edit.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

// Protocol values written straight into CnxParameters::Protocol; value 2 is not used by these
// tests.
constexpr int kTcp = 0, kUdp = 1, kSctp = 3;
// WorkingMode values; the drag-copy test compares them with the working-mode box's currentIndex,
// so the stored value and the box index must match.
constexpr int kEchoer = 2, kGenerator = 4;

// Deduces the field's array size, so any fixed-size char field can be compared as a std::string in
// EXPECT_EQ.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(nv::FieldText(field));
}

class ReceiverRowCommands : public MainDlgTest {
protected:
    // Each row gets TCP on port 7000 before the dialog is shown, so the page's first load already
    // sees known values and every case starts from the same rows.
    void SetUp() override {
        PrepareWorld();
        for (int r = 0; r < 16; ++r) {
            CnxParameters& row = g_Context.ReceiverCnx[r];
            row.Protocol = kTcp;
            row.Port = 7000;
            row.Generator.AdjustDelay = 0;
        }
        ShowDialog();
        // ShowDialog may fail an assertion inside a helper, which returns only from that helper;
        // without this check SetUp would go on and read pages from a dialog that was never shown.
        if (HasFatalFailure()) return;
        rx_ = pages_->Receiver();
        ASSERT_NE(rx_, nullptr);
        // Tab 2 is the receiver tab; Spin lets the switch run so that isVisible reflects it.
        dlg_->tabControl()->setCurrentIndex(2);
        Spin();
        ASSERT_TRUE(rx_->isVisible());
    }
    void TearDown() override {
        // The popup is closed before the dialog because a menu left open by a test would outlive
        // its page; g_ReceiverIdle is a global that one test sets to 0, so it is put back to 1 for
        // the next test.
        ClosePopup();
        g_ReceiverIdle.store(1);
        CloseDialog();
    }

    // Writes here change only g_Context; the page shows them after Reload.
    CnxParameters& Row(int r) { return g_Context.ReceiverCnx[r]; }
    std::array<int32_t, 16> Ports() {
        std::array<int32_t, 16> p{};
        for (int r = 0; r < 16; ++r) p[r] = Row(r).Port;
        return p;
    }
    void ClickLabel(int r) {
        QTest::mouseClick(rx_->RowLabel(r), Qt::LeftButton);
        Spin();
    }
    // Needed after every direct write to Row(): the page reads g_Context again only here.
    void Reload() {
        pages_->ReceiverLoadFromContext();
        Spin();
    }

    CReceiver* rx_ = nullptr;
};

// Each case puts every row back to TCP 7000, marks its UDP rows, then sets row #01's port. For
// "increase UDP only", the first UDP row (row 2, 5000) is the base, so UDP rows 6 and 7 become
// 5001 and 5002 and the TCP rows keep 7000. For "decrease all floors", row r gets 5 - r, held at 1
// from row 4 on.
TEST_F(ReceiverRowCommands, PortCommandsFromTheEditMenuOnTabTwoShiftTheReceiverRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> udpRows;
        int32_t first;
        int command;
        std::array<int32_t, 16> expected;
    } cases[] = {
        {"increase all", {}, 2009, ID_INCREASE_ALL_PORTS,
         {2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024}},
        {"decrease all floors", {}, 5, ID_DECREASE_ALL_PORTS, {5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"increase UDP only", {{2, 5000}, {6, 100}, {7, 200}}, 7000, ID_INCREASE_UDP_PORTS,
         {7000, 7000, 5000, 7000, 7000, 7000, 5001, 5002, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}},
        {"decrease UDP only", {{2, 5000}, {6, 100}, {7, 200}}, 7000, ID_DECREASE_UDP_PORTS,
         {7000, 7000, 5000, 7000, 7000, 7000, 4999, 4998, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}},
    };
    // Sender row 16's port is taken before the commands, so the last check can show that the
    // commands on tab 2 left the sender rows alone.
    const int32_t senderPort = g_Context.SenderCnx[15].Port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 0; r < 16; ++r) {
            Row(r).Protocol = kTcp;
            Row(r).Port = 7000;
        }
        for (auto [r, port] : c.udpRows) {
            Row(r).Protocol = kUdp;
            Row(r).Port = port;
        }
        Row(0).Port = c.first;
        Reload();
        Command(c.command);
        EXPECT_EQ(Ports(), c.expected);
        // Checked from row 1 because row 0 is the base of the shift.
        for (int r = 1; r < 16; ++r) EXPECT_EQ(rx_->Port(r)->text(), QString::number(c.expected[r])) << r;
    }
    EXPECT_EQ(g_Context.SenderCnx[15].Port, senderPort) << "the sender rows are not touched";
}

// Row #01 gets an address and the page reloads before the copy. After the copy, each other row
// must show that address in the context and in its edit, and its description must start with its
// own number. For example, r = 1 must start with "Connection #02\n"; rfind(..., 0) == 0 is a
// starts-with test.
TEST_F(ReceiverRowCommands, CopyToAllGivesEveryRowTheFirstSourceAndJudgesItAgain) {
    nv::CopyToField(Row(0).Address, "127.0.0.1");
    Reload();
    Command(ID_COPY_IP_ADDRESS_TO_ALL);
    for (int r = 1; r < 16; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Text(Row(r).Address), "127.0.0.1");
        EXPECT_EQ(rx_->Address(r)->text(), "127.0.0.1");
        const std::string d = rx_->RowDescription(r);
        EXPECT_EQ(d.rfind(QString::asprintf("Connection #%02d\n", r + 1).toStdString(), 0), 0u) << d;
        EXPECT_EQ(Row(r).Port, 7000) << "each row keeps its port";
    }
    // The bulk copy must leave auto-completion on and the page still marked as loaded.
    EXPECT_TRUE(nv::controls::AutoCompleteEnabled());
    EXPECT_EQ(rx_->m_bRowsLoaded, 1);
}

TEST_F(ReceiverRowCommands, SelectingSctpForAllNamesSctpInEveryProtocolBox) {
    // Covers row 0 too; the following UDP command shows that the boxes follow a second command as
    // well.
    Command(ID_SELECT_SCTP_FOR_ALL);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(Row(r).Protocol, kSctp);
        EXPECT_EQ(rx_->Protocol(r)->currentText(), "SCTP") << r;
    }
    Command(ID_SELECT_UDP_FOR_ALL);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(rx_->Protocol(r)->currentText(), "UDP") << r;
}

// Row 2 is the source and row 4 the target. Row 4 is preset to SizeFixed 555 and mode 0 in each
// case, so the first case does not leak into the second. Address, port, protocol and mode are
// copied from either source, but SizeFixed becomes 777 only when the source is a Generator row.
TEST_F(ReceiverRowCommands, DragCopyTakesTheTrafficDescriptionOnlyFromAGeneratorRow) {
    struct Case {
        const char* name;
        int sourceMode;
        bool generatorCopied;
    } cases[] = {{"Echoer source", kEchoer, false}, {"Generator source", kGenerator, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CnxParameters& s = Row(2);
        s.Protocol = kUdp;
        s.Port = 3003;
        s.WorkingMode = c.sourceMode;
        nv::CopyToField(s.Address, "127.0.0.1");
        s.Generator.SizeFixed = 777;
        Row(4).Generator.SizeFixed = 555;
        Row(4).WorkingMode = 0;
        Reload();
        ClickLabel(2);
        // While a row is picked, m_DragSource holds its label id; it goes back to -1 once the copy
        // is done.
        ASSERT_EQ(rx_->m_DragSource, IDC_RX_ROW_LABEL_FIRST + 2);
        ClickLabel(4);
        EXPECT_EQ(rx_->m_DragSource, -1);
        EXPECT_EQ(Text(Row(4).Address), "127.0.0.1");
        EXPECT_EQ(Row(4).Port, 3003);
        EXPECT_EQ(Row(4).Protocol, kUdp);
        EXPECT_EQ(Row(4).WorkingMode, c.sourceMode);
        EXPECT_EQ(Row(4).Generator.SizeFixed, c.generatorCopied ? 777 : 555);
        EXPECT_EQ(rx_->Port(4)->text(), "3003");
        EXPECT_EQ(rx_->WorkingMode(4)->currentIndex(), c.sourceMode);
        const std::string d = rx_->RowDescription(4);
        // The description names the target, #05 for row 4, and must not keep the source's #03.
        EXPECT_EQ(d.rfind("Connection #05\n", 0), 0u) << d;
        EXPECT_EQ(d.find("Connection #03"), std::string::npos) << d;
        EXPECT_TRUE(rx_->ToolText(5).contains("connection #05"));
    }
}

// First, a pick and a lit header are shown together and Escape drops the pick. Then, with
// g_ReceiverIdle at 0, a label click picks nothing and a header click opens no menu.
TEST_F(ReceiverRowCommands, RowClicksAndHeaderMenusWaitForTheReceiverToBeIdleAndEscapeDropsTheSource) {
    ClickLabel(3);
    ASSERT_EQ(rx_->m_DragSource, IDC_RX_ROW_LABEL_FIRST + 3);
    CMyEdit* ports = rx_->Header(kPortsHeader);
    QTest::mouseMove(ports, QPoint(ports->width() / 2, ports->height() / 2));
    Spin();
    EXPECT_EQ(rx_->m_HighlightedHeader[kPortsHeader], IDC_RX_PORT_HEADER);
    EXPECT_EQ(rx_->Arrow(kPortsHeader)->m_bWhite, 1);
    ASSERT_TRUE(nvtest::SaveScreenshot(*rx_, "CReceiver-lit-header-picked-source"));
    QTest::keyClick(rx_, Qt::Key_Escape);
    Spin();
    EXPECT_EQ(rx_->m_DragSource, -1);

    g_ReceiverIdle.store(0);
    ClickLabel(3);
    EXPECT_EQ(rx_->m_DragSource, -1);
    EXPECT_EQ(ClickHeader(rx_->Header(kPortsHeader)), nullptr);
    g_ReceiverIdle.store(1);
    QMenu* menu = ClickHeader(rx_->Header(kPortsHeader));
    ASSERT_NE(menu, nullptr);
    // QMenu::actions counts separators, so 11 means the whole ports menu.
    EXPECT_EQ(menu->actions().size(), 11);
    menu->close();
    Spin();
}

}  // namespace
