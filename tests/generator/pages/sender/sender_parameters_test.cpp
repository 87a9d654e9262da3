// The sender parameters page through its real widgets, offscreen.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <iterator>
#include <thread>

#include "generator/config/context_file.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/connection/ipv6_packet_size.h"
#include "generator/settings/app_data.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"

namespace {

using sptest::PageFixture;
using sptest::Spin;

// Compared with CMyEdit::TextColor() to tell a destination drawn red from one in its normal
// colour.
constexpr std::uint32_t kRed = 0x0000FF;

// Describes one destination typed into a row and what must follow: the stored address and shown
// text, the end of the description, the invalid and red flags, and the multicast, broadcast and
// IPv6 flags. For an empty address the table shows ipVersion 0, 1 and 2 described as "IPv4",
// "IPv6" and "Automatically".
struct DestinationCase {
    const char* typed;
    int32_t ipVersion;
    int32_t protocol;
    uint8_t presetFlags;  // multicast, broadcast and IPv6 flags before typing
    const char* address;  // the row's address afterwards
    const char* ending;   // the destination part of the description ends so
    // invalid is the row's address-invalid flag and red is whether the field is drawn red. An
    // empty destination is invalid without being red; an unresolved name is both.
    bool invalid;
    bool red;
    uint8_t multicast, broadcast, ipv6;
};

class SenderParametersPage : public PageFixture {};

TEST_F(SenderParametersPage, DestinationsLeftWithTabAreJudgedDescribedAndFlagged) {
    const DestinationCase cases[] = {
        {"", 1, 0, 1, "NO_ADDRESS", "IP Address after resolution: Unspecified\nIP Version: IPv6", true, false, 1, 1, 0},
        {"", 0, 1, 0, "NO_ADDRESS", "IP Address after resolution: Unspecified\nIP Version: IPv4", true, false, 0, 0, 0},
        {"", 2, 1, 0, "NO_ADDRESS", "IP Address after resolution: Unspecified\nIP Version: Automatically", true,
         false, 0, 0, 0},
        {"NO_ADDRESS", 2, 1, 1, "NO_ADDRESS", "IP Address after resolution: Unspecified\nIP Version: Unknown", true,
         false, 1, 1, 1},
        {"224.1.2.3", 2, 1, 0, "224.1.2.3", "224.1.2.3 (IPv4)\nIP Version: IPv4 automatically selected", false, false,
         1, 0, 0},
        {"192.168.1.255", 0, 1, 0, "192.168.1.255", "192.168.1.255 (IPv4)\nIP Version: IPv4", false, false, 0, 1, 0},
        {"255.255.255.255", 2, 1, 0, "255.255.255.255", "(IPv4)\nIP Version: IPv4 automatically selected", false,
         false, 0, 1, 0},
        {"192.168.1.254", 2, 1, 1, "192.168.1.254", "(IPv4)\nIP Version: IPv4 automatically selected", false, false,
         0, 0, 0},
        {"::1", 2, 1, 1, "::1", "(IPv6)\nIP Version: IPv6 automatically selected", false, false, 0, 0, 1},
        {"ff02::1", 1, 1, 0, "ff02::1", "(IPv6)\nIP Version: IPv6", false, false, 1, 0, 1},
        {"no-such-host.invalid", 2, 1, 0, "no-such-host.invalid",
         "Invalid IP Address or Host Name\nIP Address after resolution: Undefined\nIP Version: Unknown", true, true,
         0, 0, 0},
        // An SCTP row is judged as IPv4 whatever its own choice.
        {"", 1, 3, 0, "NO_ADDRESS", "IP Address after resolution: Unspecified\nIP Version: IPv4", true, false, 0, 0,
         0},
    };
    // Every case reuses row 2, so the row is first put back into a known state.
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const int r = 2;
        CnxParameters& row = Row(r);
        row.IpVersion = c.ipVersion;
        row.Protocol = c.protocol;
        row.Port = 5001;
        row.Generator.AdjustDelay = 0;  // no size offer here
        row.IsMulticast = row.IsBroadcast = row.IsIPv6 = c.presetFlags;
        // Validating a placeholder text first makes the typed value a change, so leaving the field
        // runs the full check. Validation may rewrite the three flags, so they are preset again
        // right before typing.
        page_->Destination(r)->setText("x");
        page_->ValidateRow(r, true);
        row.IsMulticast = row.IsBroadcast = row.IsIPv6 = c.presetFlags;
        TypeDestination(r, c.typed);

        // The typed text is stored and shown as is; an empty field becomes "NO_ADDRESS" in both
        // places.
        EXPECT_EQ(sptest::Field(row.Address), c.address);
        EXPECT_EQ(page_->Destination(r)->text().toStdString(), c.address);
        const std::string d = Description(r);
        // Row index 2 is described as "Connection #03", since rows count from 1 with two digits.
        EXPECT_EQ(d.rfind("Connection #03\n", 0), 0u) << d;
        // The destination part ends with a space before the interface line, except when the
        // address is "NO_ADDRESS". So "no-such-host.invalid" ends with "Unknown \nSelected
        // Interface: " while the empty cases end with "Automatically\nSelected Interface: ".
        const std::string separator = std::string(c.address) == "NO_ADDRESS" ? "\nSelected Interface: "
                                                                                : " \nSelected Interface: ";
        EXPECT_NE(d.find(std::string(c.ending) + separator +
                         "Interface chosen by the system (IPv4 and IPv6 available)"),
                  std::string::npos)
            << d;
        EXPECT_EQ(page_->m_RowData[r].m_bAddressInvalid != 0, c.invalid);
        EXPECT_EQ(page_->m_RowData[r].m_bInvalidDisplay != 0, c.red);
        // The readiness check's view of the row must agree with the page's own invalid flag.
        EXPECT_EQ(readiness_.IsSenderAddressInvalid(r), c.invalid);
        EXPECT_EQ(page_->Destination(r)->TextColor() == kRed, c.red);
        EXPECT_EQ(row.IsMulticast, c.multicast);
        EXPECT_EQ(row.IsBroadcast, c.broadcast);
        EXPECT_EQ(row.IsIPv6, c.ipv6);
        // Readiness is asserted only in the failing direction; a valid destination alone is not
        // taken to make the row ready.
        if (c.invalid) {
            EXPECT_FALSE(IsSenderCnxReady(r));
        }
        // The interface button's tooltip: the invitation, then the description.
        EXPECT_TRUE(page_->ToolText(r + 1).startsWith(
            "Click to select the network interface and IP Version to use with the connection #03\n"));
        // The description is held as bytes, so it is compared with the QString tooltip after
        // nv::FromCp1252. The tooltip index is one above the row index.
        EXPECT_TRUE(page_->ToolText(r + 1).endsWith(nv::FromCp1252(d)));
        if (std::string(c.typed) == "no-such-host.invalid") {
            ASSERT_TRUE(nvtest::SaveScreenshot(*page_, "CSenderParameters-invalid-destination"));
        }
    }
    // No case shows a message box: an unresolved or empty destination is reported only through the
    // flags, the colour and the description.
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(SenderParametersPage, AnIPv6DestinationLeftOrEnteredOffersTheSmallerPacketSize) {
    // A fixed size of 1500 with AdjustDelay set is what lets an IPv6 destination offer a smaller
    // size. Answering No leaves 1500 in place.
    Row(5).Generator.SizeMode = 0;
    Row(5).Generator.SizeFixed = 1500;
    Row(5).Generator.AdjustDelay = 1;
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    TypeDestination(5, "::1");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    // For row 5 the box names the connection as #06, and it has no owner widget.
    EXPECT_EQ(boxes_.shown()[0].title.toStdString(), "Netvolley V2 Zentrel - Connection #06");
    EXPECT_EQ(boxes_.shown()[0].owner, nullptr);
    EXPECT_EQ(Row(5).Generator.SizeFixed, 1500);
    // Leaving the row again without a change asks nothing.
    page_->Destination(5)->setFocus();
    // Tab with the text unchanged asks nothing, while Return below asks again for the same text.
    // This time the Yes answer takes the size from 1500 to 1440.
    QTest::keyClick(page_->Destination(5), Qt::Key_Tab);
    Spin();
    EXPECT_EQ(boxes_.shown().size(), 1u);
    // Enter asks again; Yes brings the size down.
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    page_->Destination(5)->setFocus();
    QTest::keyClick(page_->Destination(5), Qt::Key_Return);
    Spin();
    EXPECT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(Row(5).Generator.SizeFixed, 1440);
    // An IPv4 destination is never offered anything.
    TypeDestination(6, "127.0.0.1");
    // After the IPv4 destination on row 6, the count is still two.
    EXPECT_EQ(boxes_.shown().size(), 2u);
}

TEST_F(SenderParametersPage, EnterMovesTheFocusToTheStartButtonOnlyForAResolvedOrEmptyDestination) {
    struct Case {
        const char* text;
        // An empty destination moves the focus like a resolved one, although the table above flags
        // it invalid. Only an unresolved name keeps the focus in the field.
        bool toStart;
    } cases[] = {{"127.0.0.1", true}, {"", true}, {"no-such-host.invalid", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CACEdit* edit = page_->Destination(0);
        edit->setFocus();
        edit->setText(c.text);
        // The suggestion list is hidden so the Return goes to the edit itself.
        edit->m_SuggestionList.hide();
        QTest::keyClick(edit, Qt::Key_Return);
        Spin();
        EXPECT_EQ(start_->hasFocus(), c.toStart);
        EXPECT_EQ(edit->hasFocus(), !c.toStart);
        // m_bFirstRowAddressValid follows the same judgement as the focus move for the first row.
        EXPECT_EQ(page_->m_bFirstRowAddressValid != 0, c.toStart);
    }
}

TEST_F(SenderParametersPage, TheThirtyFirstDestinationDropsTheOldestHistoryEntry) {
    for (int k = 1; k <= 31; ++k) TypeDestination(0, QString("10.0.0.%1").arg(k));
    ASSERT_EQ(page_->m_AddressHistory.size(), 30);
    EXPECT_EQ(page_->m_AddressHistory.front(), "10.0.0.2");
    EXPECT_EQ(page_->m_AddressHistory.back(), "10.0.0.31");
    // An entry already held moves to the end instead of being doubled.
    TypeDestination(1, "10.0.0.5");
    // The history is shared by the rows, so an address typed on row 1 that row 0 entered earlier
    // moves to the end and the size stays 30.
    EXPECT_EQ(page_->m_AddressHistory.size(), 30);
    EXPECT_EQ(page_->m_AddressHistory.count("10.0.0.5"), 1);
    EXPECT_EQ(page_->m_AddressHistory.back(), "10.0.0.5");
}

TEST_F(SenderParametersPage, IcmpShowsPingAndLocksItsFieldsUntilTcpIsChosenAgain) {
    const int r = 4;
    // Generator type 1 shows as "Generator". Setting it first shows that leaving ICMP brings that
    // text back in place of "Ping".
    Row(r).Generator.GeneratorType = 1;
    page_->LoadFromContext();
    QComboBox* protocol = page_->Protocol(r);
    protocol->setFocus();
    // The list holds TCP, UDP and ICMP in that order, so two Down presses from TCP choose ICMP and
    // two Up presses return to TCP.
    QTest::keyClick(protocol, Qt::Key_Down);  // UDP
    QTest::keyClick(protocol, Qt::Key_Down);  // ICMP
    Spin();
    EXPECT_EQ(Row(r).Protocol, nv::kProtocolIcmp);
    EXPECT_EQ(page_->GeneratorType(r)->text(), "Ping");
    // While the row is ICMP, its port, file name and browse button are disabled, and so is the
    // automatic-mode radio.
    EXPECT_FALSE(page_->Port(r)->isEnabled());
    EXPECT_FALSE(page_->FileName(r)->isEnabled());
    EXPECT_FALSE(page_->Browse(r)->isEnabled());
    EXPECT_FALSE(page_->AutomaticRadio()->isEnabled());
    ASSERT_TRUE(nvtest::SaveScreenshot(*page_, "CSenderParameters-icmp-row"));

    QTest::keyClick(protocol, Qt::Key_Up);
    QTest::keyClick(protocol, Qt::Key_Up);  // TCP
    Spin();
    EXPECT_EQ(Row(r).Protocol, nv::kProtocolTcp);
    EXPECT_EQ(page_->GeneratorType(r)->text(), "Generator");
    EXPECT_TRUE(page_->Port(r)->isEnabled());
    EXPECT_TRUE(page_->FileName(r)->isEnabled());
    EXPECT_TRUE(page_->Browse(r)->isEnabled());
    EXPECT_TRUE(page_->AutomaticRadio()->isEnabled());
}

TEST_F(SenderParametersPage, LoadedRowsShowOddValuesWholeAndMarkThem) {
    // An 89-character address is kept and shown whole but marked for red display.
    const std::string longAddress(89, 'a');
    Row(0).Protocol = nv::kProtocolSctp;
    Row(1).Port = 2147483647;
    Row(2).Port = -1;
    Row(3).Port = 0;
    nv::CopyToField(Row(4).Address, longAddress);
    nv::CopyToField(Row(5).Interface, "vanished0 (IPv4 Address: 10.9.9.9)");
    Row(5).IpVersion = 1;
    page_->LoadFromContext();
    Spin();

    // The list offers no SCTP to choose; the box names it all the same, as
    // the item after ICMP that cannot be chosen, and only on its row.
    EXPECT_EQ(page_->Protocol(0)->currentText(), "SCTP");
    // SCTP sits at index 3, after ICMP, and its item is disabled so it cannot be picked again.
    // Rows not on SCTP keep three items.
    EXPECT_EQ(page_->Protocol(0)->currentIndex(), nv::kProtocolSctp);
    EXPECT_FALSE(page_->Protocol(0)->model()->flags(page_->Protocol(0)->model()->index(3, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(page_->Protocol(1)->count(), 3);
    // An SCTP row also disables its interface button, file name and browse button, and loading
    // leaves its protocol as SCTP.
    EXPECT_FALSE(page_->InterfaceButton(0)->isEnabled());
    EXPECT_FALSE(page_->FileName(0)->isEnabled());
    EXPECT_FALSE(page_->Browse(0)->isEnabled());
    EXPECT_EQ(Row(0).Protocol, nv::kProtocolSctp);
    struct PortCase {
        int row;
        const char* shown;
        int32_t stored;
    } ports[] = {{1, "2147483647", 2147483647}, {2, "-1", -1}, {3, "0", 0}};
    for (const PortCase& p : ports) {
        SCOPED_TRACE(p.shown);
        EXPECT_EQ(page_->Port(p.row)->text(), p.shown);
        EXPECT_EQ(Row(p.row).Port, p.stored);
        EXPECT_EQ(Row(p.row).PortInvalid, 1);
        EXPECT_FALSE(IsSenderCnxReady(p.row));
    }
    EXPECT_EQ(page_->Destination(4)->text().toStdString(), longAddress);
    EXPECT_EQ(sptest::Field(Row(4).Address), longAddress);
    EXPECT_TRUE(page_->m_RowData[4].m_bInvalidDisplay);
    // An interface that is gone: the row goes back to the system's choice.
    EXPECT_EQ(sptest::Field(Row(5).Interface), "Undefined");
    // An interface name that matches no listed interface is replaced by "Undefined", with
    // IpVersion set to 2.
    EXPECT_EQ(Row(5).IpVersion, 2);
    // The longest address with the longest interface text: the description
    // is cut at its field, terminator included.
    nv::CopyToField(Row(4).Interface, std::string(501, 'i'));
    // A 501-character interface name plus the long address overflows the description field. The
    // result is cut to 499 characters, so the field holds 500 bytes with its terminator, and the
    // description opens by naming the address invalid.
    page_->ValidateRow(4, true);
    EXPECT_EQ(Description(4).size(), 499u);
    EXPECT_EQ(Description(4).rfind("Connection #05\nIP Address or Host Name: Invalid", 0), 0u);
    ASSERT_TRUE(nvtest::SaveScreenshot(*page_, "CSenderParameters-sctp-row"));
}

TEST_F(SenderParametersPage, ARowEditedAfterAFailingInterfaceListingIsStillShown) {
    // The lister is made to fail with an error code; the code's value is not checked.
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>*, int* err) {
        *err = 5;
        return false;
    });
    nv::CopyToField(Row(0).Interface, "eth0 (IPv4 Address: 10.0.0.5)");
    Row(0).IpVersion = 2;
    page_->LoadFromContext();
    // After a failed listing the interface is "Undefined" and IpVersion becomes 0, not the 2 set
    // when one interface is merely missing. The empty address still shows "NO_ADDRESS".
    EXPECT_EQ(sptest::Field(Row(0).Interface), "Undefined");
    EXPECT_EQ(Row(0).IpVersion, 0);
    EXPECT_EQ(page_->Destination(0)->text(), "NO_ADDRESS");
}

// A computer without IPv6 (no interface holds an IPv6 address): the row's
// tooltip names the system's choice by what the computer has.
TEST_F(SenderParametersPage, OnAComputerWithoutIPv6TheTooltipNamesIPv4Only) {
    // Uses the usual fixed interfaces with each IPv6 address removed, so no interface holds IPv6.
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        std::vector<nv::LocalInterface> list = sptest::FixedInterfaces();
        for (nv::LocalInterface& i : list) i.ipv6.clear();
        *out = list;
        return true;
    });
    TypeDestination(1, "127.0.0.1");
    // The tooltip names the system's choice as "(IPv4)", where the full interface list gives
    // "(IPv4 and IPv6 available)".
    EXPECT_TRUE(page_->ToolText(2).endsWith(" \nSelected Interface: Interface chosen by the system (IPv4)"))
        << page_->ToolText(2).toStdString();
}

TEST_F(SenderParametersPage, TheModeRadiosSetTheModeAndWhatEachRowOffers) {
    // The automatic radio writes UnitaryMode 0 and enables the automatic parameters button. Per
    // row, it enables on/off and disables the parameters and generator type.
    QTest::mouseClick(page_->AutomaticRadio(), Qt::LeftButton);
    Spin();
    EXPECT_EQ(g_Context.UnitaryMode, 0);
    EXPECT_TRUE(page_->AutomaticRadio()->isChecked());
    EXPECT_FALSE(page_->UnitaryRadio()->isChecked());
    EXPECT_TRUE(page_->AutoParametersButton()->isEnabled());
    for (int r : {0, 15}) {
        EXPECT_FALSE(page_->Parameters(r)->isEnabled());
        EXPECT_TRUE(page_->OnOff(r)->isEnabled());
        EXPECT_FALSE(page_->GeneratorType(r)->isEnabled());
    }
    // Off in the automatic mode is written at once and seen from any thread.
    page_->OnOff(7)->setFocus();
    // One Down press switches row 7 to off, and the key handler writes SenderOff itself, without a
    // Spin.
    QTest::keyClick(page_->OnOff(7), Qt::Key_Down);
    EXPECT_EQ(Row(7).SenderOff, 1);
    EXPECT_FALSE(page_->IsRowOn(7));

    // The unitary radio reverses this: UnitaryMode becomes 1, the automatic button is disabled,
    // per-row parameters are enabled and on/off is disabled.
    QTest::mouseClick(page_->UnitaryRadio(), Qt::LeftButton);
    Spin();
    EXPECT_EQ(g_Context.UnitaryMode, 1);
    EXPECT_FALSE(page_->AutomaticRadio()->isChecked());
    EXPECT_FALSE(page_->AutoParametersButton()->isEnabled());
    for (int r : {0, 15}) {
        EXPECT_TRUE(page_->Parameters(r)->isEnabled());
        EXPECT_FALSE(page_->OnOff(r)->isEnabled());
    }
}

TEST_F(SenderParametersPage, EnableRowFromAnotherThreadLandsInOrderOnTheGuiThread) {
    // The worker disables each row, then enables the even ones. Had the calls reached the GUI
    // thread out of order, even rows could end disabled, so the final pattern shows the order was
    // kept.
    std::thread worker([this] {
        for (int r = 0; r < 16; ++r) {
            page_->EnableRow(r, false);
            page_->EnableRow(r, r % 2 == 0);
        }
    });
    worker.join();
    // The calls are delivered through the GUI thread's event loop, so it is spun many times after
    // the worker has finished.
    for (int k = 0; k < 200; ++k) Spin();
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        const bool enabled = r % 2 == 0;
        EXPECT_EQ(page_->Destination(r)->isEnabled(), enabled);
        EXPECT_EQ(page_->Port(r)->isEnabled(), enabled);
        EXPECT_EQ(page_->Parameters(r)->isEnabled(), enabled);
        EXPECT_EQ(page_->InterfaceButton(r)->isEnabled(), enabled);
        // On/off stays disabled whatever EnableRow is given.
        EXPECT_FALSE(page_->OnOff(r)->isEnabled());
    }
    // Tooltip indexes above 16 belong to the page's other buttons. Index 17 keeps "Parameters"
    // throughout, while 18 to 20 follow the last EnableRow call.
    EXPECT_EQ(page_->ToolText(17).toStdString(), "Parameters");
    // The header tooltips come back with the last enabling call.
    EXPECT_EQ(page_->ToolText(19).toStdString(), "");
    // The worker's last call was row 15 with false, which left the header tooltips empty. A call
    // with true made on the GUI thread restores them at once, without spinning.
    page_->EnableRow(0, true);
    EXPECT_EQ(page_->ToolText(18).toStdString(), "Click to copy the IP address from connection #01 to all connections");
    EXPECT_EQ(page_->ToolText(19).toStdString(), "Click to change the port number easily");
    EXPECT_EQ(page_->ToolText(20).toStdString(), "Click to select the same protocol for all connections");
}

TEST_F(SenderParametersPage, BrowseRefusesPathsTheRecordCannotHoldAndKeepsTheOldName) {
    // The global context files folder is pointed at a fresh temporary directory and restored at
    // the end.
    nvtest::TempDir dir;
    const std::string folder = g_ContextFilesFolder;
    g_ContextFilesFolder = dir.path().string();
    nv::CopyToField(Row(0).DataFileName, "/old/name.dat");
    page_->LoadFromContext();
    const std::string good = (dir / "received.dat").string();
    const std::string tooLong = (dir / std::string(300, 'x')).string();
    // The three choices are a 300-character name too long for the record, a name with a character
    // outside cp1252, and a plain one.
    const std::string foreign = (dir / "\xe6\x97\xa5.dat").string();  // a character cp1252 has not
    struct Case {
        std::string chosen;
        std::string kept;
        bool refused;
    } cases[] = {{tooLong, "/old/name.dat", true}, {foreign, "/old/name.dat", true}, {good, good, false}};
    for (const Case& c : cases) {
        boxes_.clear();
        QString title;
        QString start;
        // The file dialog is replaced by a function that records the title and starting path and
        // returns the case's choice.
        CSenderParameters::s_AskFileName = [&](QWidget*, const QString& t, const QString& s) {
            title = t;
            start = s;
            return QString::fromStdString(c.chosen);
        };
        QTest::mouseClick(page_->Browse(0), Qt::LeftButton);
        EXPECT_EQ(title.toStdString(), "Netvolley V2 Zentrel - Destination File name for connection #01");
        // The context files' folder, with the current name.
        EXPECT_EQ(start.toStdString(), dir.path().string() + "/name.dat");
        // A refused path leaves the stored name and the field at "/old/name.dat" and shows one
        // message box. An accepted path is stored and shown with no box.
        EXPECT_EQ(sptest::Field(Row(0).DataFileName), c.kept);
        EXPECT_EQ(page_->FileName(0)->text().toStdString(), c.kept);
        EXPECT_EQ(boxes_.shown().size(), c.refused ? 1u : 0u);
    }
    g_ContextFilesFolder = folder;
}

TEST_F(SenderParametersPage, OkInTheInterfaceDialogRevalidatesTheRowAndRenewsItsTooltip) {
    TypeDestination(0, "127.0.0.1");
    // The interface dialog is driven in code: the second interface is chosen, the change handler
    // called and OK clicked. The dialog's result is returned as the run's result.
    CSenderParameters::s_RunConfigCnx = [](CConfigCnx& dlg) {
        dlg.InterfaceList()->setCurrentIndex(1);
        dlg.OnInterfaceChange();
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        return dlg.result();
    };
    QTest::mouseClick(page_->InterfaceButton(0), Qt::LeftButton);
    Spin();
    // The chosen interface is stored as its name followed by its IPv4 address. The same address
    // lands in g_SenderInterfaces for the row, matching what sptest::V4 gives for it.
    const std::string iface = sptest::Field(Row(0).Interface);
    EXPECT_EQ(iface.rfind("eth0 (IPv4 Address: 10.0.0.5", 0), 0u) << iface;
    EXPECT_EQ(g_SenderInterfaces[0].Ipv4Address, sptest::V4("10.0.0.5").s_addr);
    // The description now carries the new interface, which shows the row was validated again after
    // OK.
    EXPECT_NE(Description(0).find(" \nSelected Interface: " + iface), std::string::npos);
    EXPECT_TRUE(page_->ToolText(1).startsWith("Click to select the network interface"));
}

TEST_F(SenderParametersPage, RowsEditedThroughTheWidgetsAreSavedAtTheirPlaces) {
    nvtest::TempDir dir;
    ContextRecord loaded;
    // The record starts from the defaults and differs only in row 0's address and port and row 9's
    // protocol.
    nv::FillContextDefaults(loaded);
    nv::CopyToField(loaded.SenderCnx[0].Address, "10.1.1.1");
    loaded.SenderCnx[0].Port = 2000;
    loaded.SenderCnx[9].Protocol = nv::kProtocolIcmp;
    const std::string in = (dir / "in.nvc").string();
    ASSERT_TRUE(nv::WriteContextFile(in, loaded));
    std::ifstream f(in, std::ios::binary);
    // The written file is read back as raw bytes and parsed straight into g_Context, which the
    // page then loads.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(nv::ParseContextBytes(bytes.data(), bytes.size(), g_Context), nv::ContextLoadError::None);
    page_->LoadFromContext();
    Spin();
    EXPECT_EQ(page_->Destination(0)->text(), "10.1.1.1");
    EXPECT_EQ(page_->Port(0)->text(), "2000");
    // Row 9, being ICMP, shows "Ping" in place of a generator type.
    EXPECT_EQ(page_->GeneratorType(9)->text(), "Ping");

    const int r = 3;
    // Row 3 gets a resolved destination before its other fields are edited through the widgets.
    TypeDestination(r, "127.0.0.1");
    const std::string file = (dir / "echo.dat").string();
    sptest::EditRowThroughTheWidgets(page_, r, file);
    Spin();

    const std::string out = (dir / "out.nvc").string();
    // The support helper checks the saved file's bytes for the edited values at row 3's places.
    ASSERT_TRUE(nv::SaveContext(out));
    sptest::ExpectEditedRowSaved(nvtest::ReadFileBytes(out), r, file);
}

TEST_F(SenderParametersPage, EnterAndEscapeCloseNothing) {
    // Escape sent to the page and Return sent to a port field must leave the page visible.
    QTest::keyClick(page_, Qt::Key_Escape);
    QTest::keyClick(page_->Port(0), Qt::Key_Return);
    Spin();
    EXPECT_TRUE(page_->isVisible());
}

}  // namespace
