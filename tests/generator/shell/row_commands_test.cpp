// The row commands, header menus and drag-copy of the sender parameters tab,
// in the real main dialog with the pages the program builds: commands from
// the Edit menu and from the header menus, clicks on the row labels and the
// headers, moves over them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <array>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "generator/controls/ac_edit.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/colorref.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

// Values written into CnxParameters::Protocol; value 2 is not used here.
constexpr int kTcp = 0, kUdp = 1, kSctp = 3;

// Deduces the field's array size, so fixed char fields compare as std::string.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(nv::FieldText(field));
}

// The items of a menu: texts, "-" for a separator.
std::vector<std::string> Items(const QMenu* menu) {
    // Separators become "-", so an expected list spells out the menu's layout.
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

class SenderRowCommands : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        // The interface selections are reset because the drag-copy test writes into
        // g_SenderInterfaces and checks which fields move. Row #01 gets a loopback address, so the
        // first row resolves and the address header and copy-to-all have a valid source.
        for (auto& s : g_SenderInterfaces) s = InterfaceSelection{};
        for (int r = 0; r < 16; ++r) {
            CnxParameters& row = g_Context.SenderCnx[r];
            row.Protocol = kTcp;
            row.Port = 7000;
            row.Generator.AdjustDelay = 0;
        }
        nv::CopyToField(g_Context.SenderCnx[0].Address, "127.0.0.1");
        ShowDialog();
        if (HasFatalFailure()) return;
        // Tab 0 is the sender parameters page; Spin lets it become visible before the assertion.
        params_ = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
        ASSERT_NE(params_, nullptr);
        dlg_->tabControl()->setCurrentIndex(0);
        Spin();
        ASSERT_TRUE(params_->isVisible());
    }
    void TearDown() override {
        ClosePopup();
        // The prompt lambdas capture the test's local vector by reference, so they must be dropped
        // before those locals go. The thread flag and runtime statistics are globals that the pick
        // test writes, so they are cleared for the tests that follow.
        SetIPv6SizePrompt({});
        g_CnxThreadRunning = 0;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        CloseDialog();
    }

    // Writes here reach the page only after Reload.
    CnxParameters& Row(int r) { return g_Context.SenderCnx[r]; }
    std::array<int32_t, 16> Ports() {
        std::array<int32_t, 16> p{};
        for (int r = 0; r < 16; ++r) p[r] = Row(r).Port;
        return p;
    }
    void ClickLabel(int r) {
        QTest::mouseClick(params_->RowLabel(r), Qt::LeftButton);
        Spin();
    }
    void CloseMenu() {
        // Closes whichever popup is active, if any; Spin lets the close take effect.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        Spin();
    }
    void MoveTo(QWidget* w) {
        // Aims at the widget's centre so its enter or hover handling runs; Spin delivers the
        // event.
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        Spin();
    }
    // Rows are judged again as the page loads.
    void Reload() {
        params_->LoadFromContext();
        Spin();
    }

    CSenderParameters* params_ = nullptr;
};

// The cases show that ShiftedPort returns p + n*dir held to [1, 65535]. For example, 2009 + 15 =
// 2024, 65530 + 7 becomes 65535, and 5 - 9 becomes 1. INT32_MAX + 15 and INT32_MIN - 15 would
// overflow 32 bits, yet they give 65535 and 1.
TEST(RowCommandPorts, ShiftsAreComputedIn64BitsAndKeptWithinThePortRange) {
    struct Case {
        const char* name;
        int32_t p;
        int n;
        int dir;
        int32_t expected;
    } cases[] = {
        {"up", 2009, 15, 1, 2024},          {"down", 2009, 15, -1, 1994},
        {"top", 65530, 7, 1, 65535},        {"floor", 5, 9, -1, 1},
        {"zero up", 0, 1, 1, 1},            {"negative up", -5, 3, 1, 1},
        {"largest up", 2147483647, 15, 1, 65535}, {"largest down", 2147483647, 1, -1, 65535},
        {"smallest down", INT32_MIN, 15, -1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ShiftedPort(c.p, c.n, c.dir), c.expected) << c.name;
}

// Row #01 is the base and is never rewritten, even when it is out of range. Each later row r gets
// the base shifted by r. For example, from -5, rows 1 to 6 come out at 1 and row 7 at 2; from
// INT32_MAX downwards, every row holds at 65535.
TEST_F(SenderRowCommands, PortCommandsFromTheEditMenuShiftThePortsOfTheirRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> udpRows;  // row, port (other rows TCP at 7000)
        int32_t first;                              // row #01's port
        int command;
        std::array<int32_t, 16> expected;
    } cases[] = {
        {"increase all", {}, 2009, ID_INCREASE_ALL_PORTS,
         {2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024}},
        {"decrease all", {}, 2009, ID_DECREASE_ALL_PORTS,
         {2009, 2008, 2007, 2006, 2005, 2004, 2003, 2002, 2001, 2000, 1999, 1998, 1997, 1996, 1995, 1994}},
        {"increase all saturates", {}, 65530, ID_INCREASE_ALL_PORTS,
         {65530, 65531, 65532, 65533, 65534, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
          65535}},
        {"decrease all floors", {}, 5, ID_DECREASE_ALL_PORTS, {5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"increase all from 0", {}, 0, ID_INCREASE_ALL_PORTS,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"increase all from -5", {}, -5, ID_INCREASE_ALL_PORTS, {-5, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"decrease all from the largest", {}, 2147483647, ID_DECREASE_ALL_PORTS,
         {2147483647, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
          65535, 65535}},
        {"increase UDP only", {{2, 5000}, {6, 100}, {7, 200}}, 7000, ID_INCREASE_UDP_PORTS,
         {7000, 7000, 5000, 7000, 7000, 7000, 5001, 5002, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}},
        {"decrease UDP only", {{2, 5000}, {6, 100}, {7, 200}}, 7000, ID_DECREASE_UDP_PORTS,
         {7000, 7000, 5000, 7000, 7000, 7000, 4999, 4998, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}},
        {"no SCTP row: nothing moves", {{2, 5000}}, 7000, ID_INCREASE_SCTP_PORTS,
         {7000, 7000, 5000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}},
    };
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
        for (int r = 1; r < 16; ++r) {
            EXPECT_EQ(params_->Port(r)->text(), QString::number(c.expected[r])) << r;
            // PortInvalid must follow the range [1, 65535] of the shifted value.
            const bool inRange = c.expected[r] >= 1 && c.expected[r] <= 65535;
            EXPECT_EQ(Row(r).PortInvalid == 0, inRange) << r;
        }
    }
}

// SCTP for all must also disable each row's interface and browse buttons; after UDP, only the
// interface button is checked to be enabled again.
TEST_F(SenderRowCommands, SelectingSctpForAllNamesSctpInTheProtocolBoxesAndLocksTheInterfaceButtons) {
    Command(ID_SELECT_SCTP_FOR_ALL);
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Row(r).Protocol, kSctp);
        EXPECT_EQ(params_->Protocol(r)->currentText(), "SCTP");
        EXPECT_FALSE(params_->InterfaceButton(r)->isEnabled());
        EXPECT_FALSE(params_->Browse(r)->isEnabled());
    }
    Command(ID_SELECT_UDP_FOR_ALL);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(params_->Protocol(r)->currentText(), "UDP");
        EXPECT_TRUE(params_->InterfaceButton(r)->isEnabled());
    }
}

TEST_F(SenderRowCommands, CopyToAllGivesEveryRowTheFirstAddressAndJudgesItAgain) {
    Command(ID_COPY_IP_ADDRESS_TO_ALL);
    for (int r = 1; r < 16; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Text(Row(r).Address), "127.0.0.1");
        EXPECT_EQ(params_->Destination(r)->text(), "127.0.0.1");
        EXPECT_FALSE(params_->m_RowData[r].m_bAddressInvalid);
        // Judged again: the description names the row's own connection.
        const std::string d = params_->RowDescription(r);
        EXPECT_EQ(d.rfind(QString::asprintf("Connection #%02d\nIP Address or Host Name: 127.0.0.1\n", r + 1)
                              .toStdString(),
                          0),
                  0u)
            << d;
        EXPECT_EQ(Row(r).Port, 7000) << "each row keeps its port";
    }
    EXPECT_TRUE(nv::controls::AutoCompleteEnabled());
}

TEST_F(SenderRowCommands, CopyingAnIPv6AddressOffersTheSmallerSizeOnceWithYesAll) {
    // Every row starts at a fixed 1500-byte size with AdjustDelay set, and row #01 becomes IPv6
    // after the reload. The prompt is replaced so that each question records g_IPv6PromptCnx and
    // answers on the user's behalf.
    for (int r = 0; r < 16; ++r) {
        Row(r).Generator.AdjustDelay = 1;
        Row(r).Generator.SizeMode = 0;
        Row(r).Generator.SizeFixed = 1500;
    }
    nv::CopyToField(Row(0).Address, "::1");
    Reload();
    ASSERT_EQ(Row(0).IsIPv6, 1);
    std::vector<int> asked;
    SetIPv6SizePrompt([&] {
        asked.push_back(g_IPv6PromptCnx);
        return CIPv6PacketSizeDlg::kYesAll;
    });
    Command(ID_COPY_IP_ADDRESS_TO_ALL);
    // With Yes All, only the first copied row (index 1) asks; rows 1 to 15 all take 1440 and row
    // #01 keeps 1500.
    EXPECT_EQ(asked, std::vector<int>{1}) << "asked at row #02 only";
    EXPECT_EQ(Row(0).Generator.SizeFixed, 1500);
    for (int r = 1; r < 16; ++r) EXPECT_EQ(Row(r).Generator.SizeFixed, 1440) << r;
    // Both answer globals are back to 0 after the command, so the next copy asks again; the No All
    // run then asks once and leaves every size at 1500.
    EXPECT_EQ(g_IPv6SizeYesAll, 0);
    EXPECT_EQ(g_IPv6SizeNoAll, 0);

    // The answers do not outlive the command.
    for (int r = 1; r < 16; ++r) Row(r).Generator.SizeFixed = 1500;
    asked.clear();
    SetIPv6SizePrompt([&] {
        asked.push_back(g_IPv6PromptCnx);
        return CIPv6PacketSizeDlg::kNoAll;
    });
    Command(ID_COPY_IP_ADDRESS_TO_ALL);
    EXPECT_EQ(asked, std::vector<int>{1});
    for (int r = 1; r < 16; ++r) EXPECT_EQ(Row(r).Generator.SizeFixed, 1500) << r;
}

TEST_F(SenderRowCommands, HeaderClicksOpenTheirPartOfMenu157WhoseCommandsReachThePage) {
    const std::vector<std::string> ports = {"Increase SCTP Ports only (from first SCTP Connection)",
                                            "Decrease SCTP Ports only (from first SCTP Connection)",
                                            "-",
                                            "Increase TCP Ports only (from first TCP Connection)",
                                            "Decrease TCP Ports only (from first TCP Connection)",
                                            "-",
                                            "Increase UDP Ports only (from first UDP Connection)",
                                            "Decrease UDP Ports only (from first UDP Connection)",
                                            "-",
                                            "Increase all Ports (from Connection #01)",
                                            "Decrease all Ports (from Connection #01)"};
    const std::vector<std::string> protocols = {"Select TCP for all Connections", "Select UDP for all Connections",
                                                "Select SCTP for all Connections"};
    const std::vector<std::string> addresses = {"Copy the IP Address from Connection #01 to all Connections"};
    const QObject* arrows[3] = {params_->findChild<CArrow*>("IDC_SP_ADDRESS_ARROW"),
                                params_->findChild<CArrow*>("IDC_SP_PORT_ARROW"),
                                params_->findChild<CArrow*>("IDC_SP_PROTOCOL_ARROW")};
    // Index k pairs Header(k), the arrow in arrows[k] and the list in expected[k], so these three
    // arrays must stay in the same order.
    const std::vector<std::string>* expected[3] = {&addresses, &ports, &protocols};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // A click on the header and a click on its arrow must each open the same menu.
        for (QWidget* target : {static_cast<QWidget*>(params_->Header(k)),
                                const_cast<QWidget*>(static_cast<const QWidget*>(arrows[k]))}) {
            QMenu* menu = ClickHeader(target);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(Items(menu), *expected[k]);
            CloseMenu();
        }
    }
    // A command of the pop-up acts on the page.
    QMenu* menu = ClickHeader(params_->Header(kPortsHeader));
    ASSERT_NE(menu, nullptr);
    // Row #01's port is written to the context while the menu is open and without a Reload. The
    // expected 1994 = 2009 - 15 at row 16 shows the command takes its base from g_Context.
    Row(0).Port = 2009;
    // The last action is "Decrease all Ports"; after the click the popup must be gone.
    QAction* decreaseAll = menu->actions().back();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(decreaseAll).center());
    Spin();
    EXPECT_EQ(Row(15).Port, 1994);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(SenderRowCommands, HeadersLightUpUnderTheMouseOnlyWhileTheRowsMayBeEdited) {
    // Counts pure-white pixels in a grab of the widget: 0 when the header is unlit, more than 0
    // when its text is drawn white.
    auto whitePixels = [](QWidget* w) {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(Qt::white);
        return n;
    };
    CMyEdit* ports = params_->Header(kPortsHeader);
    auto* arrow = params_->findChild<CArrow*>("IDC_SP_PORT_ARROW");
    EXPECT_EQ(whitePixels(ports), 0);
    MoveTo(ports);
    EXPECT_EQ(params_->m_HighlightedHeader[kPortsHeader], IDC_SP_PORT_HEADER);
    EXPECT_EQ(arrow->m_bWhite, 1);
    EXPECT_GT(whitePixels(ports), 0) << "white text";
    MoveTo(params_->RowLabel(8));
    EXPECT_EQ(params_->m_HighlightedHeader[kPortsHeader], -1);
    EXPECT_EQ(arrow->m_bWhite, 0);
    EXPECT_EQ(whitePixels(ports), 0);

    // Row #01 that does not resolve: the addresses header takes no part.
    nv::CopyToField(Row(0).Address, "no-such-host.invalid");
    Reload();
    ASSERT_EQ(params_->m_bFirstRowAddressValid, 0);
    MoveTo(params_->Header(kAddressesHeader));
    EXPECT_EQ(params_->m_HighlightedHeader[kAddressesHeader], -1);
    EXPECT_EQ(ClickHeader(params_->Header(kAddressesHeader)), nullptr);

    // While a connection runs (the start clears the flag): no menu, no light.
    params_->SetDragCopyAllowed(false);
    MoveTo(ports);
    EXPECT_EQ(params_->m_HighlightedHeader[kPortsHeader], -1);
    EXPECT_EQ(ClickHeader(ports), nullptr);
    params_->SetDragCopyAllowed(true);
    EXPECT_NE(ClickHeader(ports), nullptr);
}

TEST_F(SenderRowCommands, DragCopyCopiesThePickedRowIntoTheClickedOne) {
    CnxParameters& s = Row(2);
    s.Protocol = kUdp;
    s.Port = 3003;
    s.IpVersion = 0;
    nv::CopyToField(s.Address, "127.0.0.1");
    nv::CopyToField(s.DataFileName, "/tmp/received-03.bin");
    s.UseSourcePort = 1;
    s.SourcePort = 4003;
    s.Generator.SizeFixed = 777;
    s.Generator.Dscp = 46;
    // The source row gets an IPv4 address and an IPv6 index; the target keeps its own index 4, to
    // show which interface fields the copy moves.
    g_SenderInterfaces[2].Ipv4Address = 0x0100007F;
    g_SenderInterfaces[2].Ipv6IfIndex = 9;
    g_SenderInterfaces[4].Ipv6IfIndex = 4;
    Reload();

    ClickLabel(2);
    EXPECT_EQ(params_->m_DragSource, IDC_SP_ROW_LABEL_FIRST + 2);
    // A picked row's label background is Rgb(0, 0, 128); the last check expects it to change back
    // after the copy.
    EXPECT_EQ(params_->RowLabel(2)->palette().color(QPalette::Window), nv::ToQColor(nv::Rgb(0, 0, 128)));
    ClickLabel(4);
    EXPECT_EQ(params_->m_DragSource, -1);
    const CnxParameters& t = Row(4);
    EXPECT_EQ(Text(t.Address), "127.0.0.1");
    EXPECT_EQ(t.Protocol, kUdp);
    EXPECT_EQ(t.Port, 3003);
    EXPECT_EQ(t.IpVersion, 0);
    EXPECT_EQ(Text(t.DataFileName), "/tmp/received-03.bin");
    EXPECT_EQ(t.UseSourcePort, 1);
    EXPECT_EQ(t.SourcePort, 4003);
    // A byte-wise comparison, so every field of the generator settings must be copied, not only
    // the ones named above.
    EXPECT_EQ(std::memcmp(&t.Generator, &s.Generator, sizeof t.Generator), 0);
    EXPECT_EQ(params_->Port(4)->text(), "3003");
    EXPECT_EQ(params_->Protocol(4)->currentText(), "UDP");
    EXPECT_EQ(g_SenderInterfaces[4].Ipv4Address, 0x0100007Fu);
    EXPECT_EQ(g_SenderInterfaces[4].Ipv6IfIndex, 4) << "the interface index stays the row's own";
    const std::string d = params_->RowDescription(4);
    EXPECT_EQ(d.rfind("Connection #05\n", 0), 0u) << d;
    EXPECT_EQ(d.find("Connection #03"), std::string::npos) << d;
    EXPECT_TRUE(params_->ToolText(5).contains("connection #05"));
    // The tool text must end with the full row description.
    EXPECT_TRUE(params_->ToolText(5).endsWith(QString::fromStdString(d)));
    EXPECT_NE(params_->RowLabel(2)->palette().color(QPalette::Window), nv::ToQColor(nv::Rgb(0, 0, 128)));
}

TEST_F(SenderRowCommands, APickIsCancelledRefusedOrKeptAsTheRowsAllow) {
    // Row 6 cannot resolve and row 9's port is above 65535, so neither may be picked.
    nv::CopyToField(Row(6).Address, "no-such-host.invalid");
    Row(9).Port = 70000;
    Reload();
    ASSERT_TRUE(params_->m_RowData[6].m_bInvalidDisplay);

    ClickLabel(2);
    ClickLabel(2);
    EXPECT_EQ(params_->m_DragSource, -1) << "a second click cancels";
    ClickLabel(6);
    EXPECT_EQ(params_->m_DragSource, -1) << "a row shown invalid cannot be picked";
    ClickLabel(9);
    EXPECT_EQ(params_->m_DragSource, -1) << "nor one with an invalid port";

    // A click in the labels' column between two labels picks nothing; with a
    // source picked it copies nothing either.
    QLabel* first = params_->RowLabel(0);
    QLabel* second = params_->RowLabel(1);
    // The point lies midway down the gap between label #01's bottom and label #02's top. The two
    // assertions make the test fail if the layout leaves no gap, rather than clicking on a label.
    const QPoint between(first->x() + first->width() / 2, (first->geometry().bottom() + second->y()) / 2 + 1);
    ASSERT_LT(first->geometry().bottom(), between.y());
    ASSERT_GT(second->y(), between.y());
    QTest::mouseClick(params_, Qt::LeftButton, {}, between);
    Spin();
    EXPECT_EQ(params_->m_DragSource, -1);
    ClickLabel(3);
    QTest::mouseClick(params_, Qt::LeftButton, {}, between);
    Spin();
    // A click in the gap keeps the pick; the next ClickLabel(3) cancels it again.
    EXPECT_EQ(params_->m_DragSource, IDC_SP_ROW_LABEL_FIRST + 3);
    ClickLabel(3);

    // A running target, and any target while the starter runs: refused,
    // the source stays picked.
    Row(2).Port = 3003;
    Reload();
    ClickLabel(2);
    g_RuntimeStatistics.Cnx[4].Running.store(1);
    ClickLabel(4);
    EXPECT_EQ(params_->m_DragSource, IDC_SP_ROW_LABEL_FIRST + 2);
    EXPECT_EQ(Row(4).Port, 7000);
    g_RuntimeStatistics.Cnx[4].Running.store(0);
    g_RuntimeStatistics.Cnx[4].State.store(4);
    ClickLabel(4);
    EXPECT_EQ(Row(4).Port, 7000);
    g_RuntimeStatistics.Cnx[4].State.store(0);
    g_CnxThreadRunning = 1;
    ClickLabel(4);
    EXPECT_EQ(Row(4).Port, 7000);
    EXPECT_EQ(params_->m_DragSource, IDC_SP_ROW_LABEL_FIRST + 2);
    g_CnxThreadRunning = 0;
    ClickLabel(4);
    EXPECT_EQ(Row(4).Port, 3003);
    EXPECT_EQ(params_->m_DragSource, -1);
}

TEST_F(SenderRowCommands, PageWithALitHeaderAndAPickedSource) {
    // Row #01 is picked and the protocols header is lit, so the screenshot shows both states at
    // once.
    ClickLabel(0);
    MoveTo(params_->Header(kProtocolsHeader));
    ASSERT_EQ(params_->m_HighlightedHeader[kProtocolsHeader], IDC_SP_PROTOCOL_HEADER);
    ASSERT_TRUE(nvtest::SaveScreenshot(*params_, "CSenderParameters-lit-header-picked-source"));
}

}  // namespace
