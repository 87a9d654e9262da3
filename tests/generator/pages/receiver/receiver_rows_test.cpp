// The receiver page's rows through their widgets: how an address is judged
// and described, the port field, the row button of each working mode, the
// address history and the loaded SCTP row.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "generator/controls/colored_controls.h"
#include "tests/generator/pages/receiver/receiver_support.h"
#include "tests/support/screenshot.h"

namespace {

using namespace rxtest;

// The fixture's fresh context leaves every row in Disable mode, so each test sets only the rows it
// needs.
class ReceiverRows : public ReceiverFixture {};

// Every whole description checked below ends with this text, right after "Selected Interface: ".
constexpr const char* kSystem = "Interface chosen by the system (IPv4 and IPv6 available)";

// Each case writes its IP version into the record, types the text and validates row 0, then checks
// the edit text, the description when one is given, the invalid flag, the red text and the IPv6,
// multicast and broadcast flags.
TEST_F(ReceiverRows, AddressesAreJudgedAndDescribed) {
    struct Case {
        const char* text;
        int version;
        const char* shown;        // the edit afterwards
        const char* description;  // whole, or nullptr: only the flags are checked
        // "red" is true when the edit's text colour equals 0x0000FF.
        bool invalid, red, ipv6, multicast, broadcast;
    } cases[] = {
        {"ANY_ADDRESS", 0, "ANY_ADDRESS",
         "Connection #01\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 "
         "(IPv4)\nIP Version: IPv4 \nSelected Interface: ",
         false, false, false, false, false},
        {"ANY_ADDRESS", 1, "ANY_ADDRESS",
         "Connection #01\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: ::0 (IPv6)\nIP "
         "Version: IPv6 \nSelected Interface: ",
         false, false, true, false, false},
        {"ANY_ADDRESS", 2, "ANY_ADDRESS",
         "Connection #01\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 "
         "(IPv4)\nIP Version: IPv4 automatically selected \nSelected Interface: ",
         false, false, false, false, false},
        {"", 2, "ANY_ADDRESS",
         "Connection #01\nIP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\nIP "
         "Version: Unknown\nSelected Interface: ",
         true, false, false, false, false},
        {"224.0.0.1", 2, "224.0.0.1", nullptr, false, false, false, true, false},
        {"10.1.2.255", 2, "10.1.2.255", nullptr, false, false, false, false, true},
        {"255.255.255.255", 2, "255.255.255.255", nullptr, false, false, false, false, true},
        {"10.1.255.1", 2, "10.1.255.1", nullptr, false, false, false, false, false},
        {"ff02::1", 2, "ff02::1", nullptr, false, false, true, true, false},
        // Not resolved: the family of the address before (ff02::1) is kept.
        {"no-such-host.invalid", 0, "no-such-host.invalid",
         "Connection #01\nIP Address or Host Name: Invalid Source IP Address or Host Name\nIP Address after "
         "resolution: Undefined\nIP Version: IPv4 \nSelected Interface: ",
         true, true, true, false, false},
    };
    // The row is put in the record before the page is built, so MakePage loads it as a UDP row on
    // port 5000.
    SetRow(0, "ANY_ADDRESS", 5000, nv::kProtocolUdp);
    MakePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " v" + std::to_string(c.version));
        // A reference into the global record: the version written here is the one ValidateRow
        // reads, and the flags checked below are the ones it writes.
        CnxParameters& rec = g_Context.ReceiverCnx[0];
        rec.IpVersion = c.version;
        // Clearing both flags makes each case's multicast and broadcast results come from its own
        // validation, not from the case before it.
        rec.IsMulticast = rec.IsBroadcast = 0;
        page_->Address(0)->setText(c.text);
        page_->ValidateRow(0, true);
        // For the empty text the edit reads "ANY_ADDRESS" afterwards, while the description still
        // says NO_ADDRESS.
        EXPECT_EQ(page_->Address(0)->text().toStdString(), c.shown);
        if (c.description) {
            EXPECT_EQ(page_->RowDescription(0), std::string(c.description) + kSystem);
        }
        EXPECT_EQ(page_->m_RowData[0].m_bAddressInvalid != 0, c.invalid);
        EXPECT_EQ(page_->Address(0)->TextColor() == 0x0000FF, c.red);
        EXPECT_EQ(rec.IsIPv6 != 0, c.ipv6);
        EXPECT_EQ(rec.IsMulticast != 0, c.multicast);
        EXPECT_EQ(rec.IsBroadcast != 0, c.broadcast);
        // The interface button's tooltip: the hint, then the description.
        EXPECT_TRUE(page_->ToolText(1).startsWith("Click to select the network interface and IP Version to use "
                                                  "with the connection #01\n"));
        // The description is a std::string, converted with FromCp1252 so it can be compared with
        // the QString tooltip.
        EXPECT_TRUE(page_->ToolText(1).endsWith(nv::FromCp1252(page_->RowDescription(0))));
    }
    // An emptied edit is not ready until it is judged again; then its
    // "ANY_ADDRESS" is accepted.
    page_->Address(0)->setText("");
    // This first pass leaves the row not ready with RX_STATUS_SOURCE_INVALID, as the empty-text
    // case did above.
    page_->ValidateRow(0, true);
    int32_t reason = 0;
    EXPECT_FALSE(IsReceiverCnxReady(0, &reason));
    EXPECT_EQ(reason, RX_STATUS_SOURCE_INVALID);
    // That pass left "ANY_ADDRESS" in the edit, so this second pass judges a valid text and the
    // row becomes ready.
    page_->ValidateRow(0, true);
    EXPECT_TRUE(IsReceiverCnxReady(0, &reason));
    // A refused source: the row button's row is still judged, the readiness
    // names the source.
    page_->Address(0)->setText("no-such-host.invalid");
    page_->ValidateRow(0, true);
    EXPECT_FALSE(IsReceiverCnxReady(0, &reason));
    EXPECT_EQ(reason, RX_STATUS_SOURCE_INVALID);
    // The refused host name is still stored in the record's 90-character address field.
    EXPECT_EQ(Field(g_Context.ReceiverCnx[0].Address, 90), "no-such-host.invalid");
}

// A computer without IPv6 (no interface holds an IPv6 address): the row's
// tooltip names the system's choice by what the computer has.
TEST_F(ReceiverRows, OnAComputerWithoutIPv6TheTooltipNamesIPv4Only) {
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        nv::LocalInterface lo;
        lo.name = "lo";
        lo.index = 1;
        lo.up = lo.loopback = true;
        in_addr a{};
        // htonl puts the loopback address in network byte order, as in_addr expects.
        a.s_addr = htonl(INADDR_LOOPBACK);
        lo.ipv4 = {a};
        *out = {lo};
        return true;
    });
    SetRow(0, "127.0.0.1", 5000, nv::kProtocolUdp);
    MakePage();
    page_->ValidateRow(0, true);
    // An empty function restores the real listing; the tooltip has already been built, so the
    // check below still sees the fake one.
    nv::SetInterfaceLister({});
    EXPECT_TRUE(page_->ToolText(1).endsWith("Selected Interface: Interface chosen by the system (IPv4)"))
        << page_->ToolText(1).toStdString();
}

// Each text replaces the port by keystrokes and is committed when focus leaves the field; the
// value is stored even when it is marked invalid.
TEST_F(ReceiverRows, PortTextsOutsideOneTo65535AreMarkedInvalidButStored) {
    SetRow(0, "ANY_ADDRESS", 5000, nv::kProtocolUdp);
    MakePage();
    struct Case {
        const char* text;
        int32_t stored;
        bool invalid;
    } cases[] = {{"0", 0, true}, {"65536", 65536, true}, {"", 0, true}, {"65535", 65535, false}, {"1", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMyEdit* port = page_->Port(0);
        port->setFocus();
        port->selectAll();
        // selectAll then Backspace empties the field before the case's text is typed.
        QTest::keyClick(port, Qt::Key_Backspace);
        QTest::keyClicks(port, c.text);
        // Moving focus to the address edit makes the port field commit, and Spin processes the
        // pending events.
        page_->Address(0)->setFocus();  // leaves the field
        Spin();
        EXPECT_EQ(g_Context.ReceiverCnx[0].Port, c.stored);
        EXPECT_EQ(g_Context.ReceiverCnx[0].PortInvalid != 0, c.invalid);
        int32_t reason = 0;
        // With ANY_ADDRESS and the default absorber mode, the port is the only thing that decides
        // readiness.
        EXPECT_EQ(IsReceiverCnxReady(0, &reason), !c.invalid);
    }
}

TEST_F(ReceiverRows, TheRowButtonFollowsTheWorkingMode) {
    SetRow(0, "ANY_ADDRESS", 5000, nv::kProtocolUdp);
    MakePage();
    struct Case {
        int mode;
        const char* caption;
        bool enabled;
        const char* tipMode;
    } cases[] = {{0, "Browse", false, "Absorber"},          {1, "Browse", true, "File not defined"},
                 {2, "Browse", false, "Echoer"},            {3, "Browse", true, "File not defined"},
                 {4, "Param.", true, "Traffic Generator Parameters"}, {5, "Browse", false, "File not defined"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        page_->WorkingMode(0)->setCurrentIndex(c.mode);
        // setCurrentIndex does not emit activated, so the test emits it to run the page's mode
        // handler.
        emit page_->WorkingMode(0)->activated(c.mode);
        EXPECT_EQ(g_Context.ReceiverCnx[0].WorkingMode, c.mode);
        EXPECT_EQ(page_->RowButton(0)->text().toStdString(), c.caption);
        EXPECT_EQ(page_->RowButton(0)->isEnabled(), c.enabled);
        // The tooltip at index 17 gives the connection number, the mode's text (or "File not
        // defined") and zero counters.
        EXPECT_EQ(page_->ToolText(17).toStdString(),
                  std::string("Connection #01\n") + c.tipMode + "\nTx Pkts=0 Bytes=0\nRx Pkts=0 Bytes=0");
    }
    // A file chosen through Browse: the tooltip names it, the row is ready.
    page_->WorkingMode(0)->setCurrentIndex(1);
    emit page_->WorkingMode(0)->activated(1);
    int32_t reason = 0;
    // Mode 1 without a file name is not ready, and the reason given is RX_STATUS_FILENAME_MISSING.
    EXPECT_FALSE(IsReceiverCnxReady(0, &reason));
    EXPECT_EQ(reason, RX_STATUS_FILENAME_MISSING);
    // The hook replaces the file dialog: it checks the title and returns a fixed path.
    CReceiver::s_AskFileName = [](QWidget*, const QString& title, const QString&) {
        EXPECT_EQ(title, "Netvolley V2 Zentrel - Receive File Name for connection #01");
        return QString("/tmp/rx-data.bin");
    };
    QTest::mouseClick(page_->RowButton(0), Qt::LeftButton);
    // The hook is cleared so later clicks and tests do not reuse it.
    CReceiver::s_AskFileName = nullptr;
    // The chosen path is stored in the record's 260-character data file name field.
    EXPECT_EQ(Field(g_Context.ReceiverCnx[0].DataFileName, 260), "/tmp/rx-data.bin");
    EXPECT_EQ(page_->ToolText(17).toStdString(),
              "Connection #01\nFile defined: /tmp/rx-data.bin\nTx Pkts=0 Bytes=0\nRx Pkts=0 Bytes=0");
    EXPECT_TRUE(IsReceiverCnxReady(0, &reason));
    EXPECT_TRUE(page_->StartButton()->isEnabled());
}

TEST_F(ReceiverRows, ALoadedSctpRowNamesItsProtocolWithoutOfferingItAndHasNoInterfaceTooltip) {
    SetRow(3, "ANY_ADDRESS", 5000, nv::kProtocolSctp);
    SetRow(4, "ANY_ADDRESS", 5000, nv::kProtocolTcp);
    MakePage();
    // "TCP" and "UDP" to choose, and "SCTP" shown that cannot be chosen.
    EXPECT_EQ(page_->Protocol(3)->currentText(), "SCTP");
    // The SCTP row has three items, SCTP at index 2, and the flags below show it cannot be chosen.
    EXPECT_EQ(page_->Protocol(3)->count(), 3);
    EXPECT_FALSE(page_->Protocol(3)->model()->flags(page_->Protocol(3)->model()->index(2, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(page_->Protocol(4)->count(), 2);
    // Choosing TCP on it takes the SCTP item away.
    page_->Protocol(3)->setCurrentIndex(nv::kProtocolTcp);
    page_->OnProtocolChange(3);
    EXPECT_EQ(page_->Protocol(3)->count(), 2);
    EXPECT_EQ(page_->Protocol(3)->currentText(), "TCP");
    // The row is set back to SCTP and reloaded so the interface button checks see a loaded SCTP
    // row.
    SetRow(3, "ANY_ADDRESS", 5000, nv::kProtocolSctp);
    page_->LoadFromContext();
    EXPECT_FALSE(page_->InterfaceButton(3)->isEnabled());
    EXPECT_TRUE(page_->InterfaceButton(4)->isEnabled());
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), page_->InterfaceButton(3)->mapToGlobal(QPoint(2, 2)));
    // sendEvent returning true shows that the page handled the tooltip event, so no tooltip
    // appears on the disabled button.
    EXPECT_TRUE(QApplication::sendEvent(page_->InterfaceButton(3), &tip));  // swallowed by the page
    // The description of an SCTP row takes IP version 0.
    EXPECT_NE(page_->RowDescription(3).find("IP Version: IPv4 \n"), std::string::npos);
}

TEST_F(ReceiverRows, TheHistoryKeepsTheLastThirtyAddresses) {
    SetRow(0, "ANY_ADDRESS", 5000, nv::kProtocolUdp);
    MakePage();
    // The history is cleared so only the 31 addresses typed below count.
    page_->m_AddressHistory.clear();
    for (int k = 1; k <= 31; ++k) {
        page_->Address(0)->setText(QString("10.0.0.%1").arg(k));
        page_->ValidateRow(0, true);
    }
    // ASSERT stops the test here if the size is wrong, before the contains checks run.
    ASSERT_EQ(page_->m_AddressHistory.size(), 30);
    EXPECT_FALSE(page_->m_AddressHistory.contains("10.0.0.1"));
    EXPECT_TRUE(page_->m_AddressHistory.contains("10.0.0.2"));
    EXPECT_TRUE(page_->m_AddressHistory.contains("10.0.0.31"));
}

TEST_F(ReceiverRows, EnterInTheAddressJudgesTheRowAtOnce) {
    SetRow(0, "ANY_ADDRESS", 5000, nv::kProtocolUdp);
    MakePage();
    CACEdit* edit = page_->Address(0);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "no-such-host.invalid");
    // The autocomplete suggestion list, which typing may open, is hidden before Return is sent to
    // the edit.
    edit->m_SuggestionList.hide();
    QTest::keyClick(edit, Qt::Key_Return);
    // Return judges the row at once, with no focus change and no Spin.
    EXPECT_EQ(page_->m_RowData[0].m_bAddressInvalid, 1);
    EXPECT_EQ(edit->TextColor(), 0x0000FFu);
    // Start is disabled because the only active row is now invalid; the fixture left every other
    // row in Disable mode.
    EXPECT_FALSE(page_->StartButton()->isEnabled());
    EXPECT_NE(page_->ToolText(1).indexOf("Invalid Source IP Address or Host Name"), -1);
}

}  // namespace
