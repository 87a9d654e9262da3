// The connection address and interface dialog over a fixed interface list.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "generator/controls/my_edit.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/resources/resource_ids.h"
#include "platform/ui/dialog_units.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/support/screenshot.h"

namespace {

using sptest::ContextFixture;
using sptest::Field;
using sptest::V4;

// This is the system entry's text when the listing has IPv6. Without IPv6 it ends in "(IPv4)"
// instead.
constexpr const char* kDefaultText = "Default: Interface chosen by the system (IPv4 and IPv6 available)";

// Each test drives a CConfigCnx on sender row 4, starting from a loopback UDP row with the
// automatic version 2. As the first test's list shows, the default listing holds eth0 with an IPv4
// and an IPv6 address, and eth1 with IPv4 only. IpVersion 0, 1 and 2 match the IPv4, IPv6 and
// automatic radios.
class ConfigCnxDialog : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        row_ = &g_Context.SenderCnx[4];
        nv::CopyToField(row_->Address, "127.0.0.1");
        row_->Protocol = nv::kProtocolUdp;
        row_->IpVersion = 2;
        row_->SourcePort = 1024;
    }
    void TearDown() override {
        // Clears the static hook that runs the Select IP Address dialog, so a lambda that captured
        // a finished test's locals is never called later.
        CConfigCnx::s_RunSelectAddress = {};
        ContextFixture::TearDown();
    }

    std::unique_ptr<CConfigCnx> Open() {
        // The 4 is the zero-based row, which the title shows as #05.
        auto dlg = std::make_unique<CConfigCnx>(4);
        // The row, its invalid flag and its interface state must be set before OnInitDialog, which
        // fills the controls from them. OK later writes the choice back through m_pRowState into
        // g_SenderInterfaces[4].
        dlg->m_pRow = row_;
        dlg->m_bRowAddressInvalid = 0;
        dlg->m_pRowState = &g_SenderInterfaces[4];
        dlg->OnInitDialog();
        dlg->show();
        // Lets pending events run, so the shown dialog is laid out before any geometry is read or
        // screenshot taken.
        sptest::Spin();
        return dlg;
    }
    static std::vector<std::string> Items(QComboBox* list) {
        std::vector<std::string> v;
        for (int i = 0; i < list->count(); ++i) v.push_back(list->itemText(i).toStdString());
        return v;
    }
    static void Choose(CConfigCnx& dlg, int entry) {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The
        // signal is therefore emitted by hand to run the dialog's handler.
        dlg.InterfaceList()->setCurrentIndex(entry);
        emit dlg.InterfaceList()->activated(entry);
    }

    CnxParameters* row_ = nullptr;
};

TEST_F(ConfigCnxDialog, OpensOnTheSystemsChoiceAndOkStoresIt) {
    // The system entry's text names both families, so without IPv6 the expected list would differ.
    if (!IsIPv6Available()) GTEST_SKIP() << "this system creates no IPv6 socket";
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle().toStdString(),
              "Netvolley V2 Zentrel - Source IP Address and IP Version selection for connection #05");
    EXPECT_EQ(Items(dlg->InterfaceList()),
              (std::vector<std::string>{kDefaultText, "eth0 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::5)",
                                        "eth1 (IPv4 Address: 192.168.1.20)"}));
    EXPECT_EQ(dlg->SelectedEntry(), 0);
    EXPECT_TRUE(dlg->VersionRadio(2)->isChecked());
    EXPECT_TRUE(dlg->VersionRadio(0)->isEnabled());
    EXPECT_EQ(dlg->InterfaceValue()->text().toStdString(), kDefaultText);
    EXPECT_EQ(dlg->Value(IDC_CC_HOST_VALUE)->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(dlg->Value(IDC_CC_RESOLVED_VALUE)->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv4 automatically selected");
    EXPECT_EQ(dlg->Value(IDC_CC_PORT_VALUE)->text().toStdString(), "assigned by Windows TCP/IP stack");
    EXPECT_FALSE(dlg->SelectAddressButton()->isEnabled());
    ASSERT_TRUE(nvtest::SaveScreenshot(*dlg, "CConfigCnx-default"));

    // A stale address makes OK's effect visible, because storing the system's choice clears it to
    // 0 along with the interface text.
    g_SenderInterfaces[4].Ipv4Address = 77;
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Field(row_->Interface), "Undefined");
    EXPECT_EQ(row_->IpVersion, 2);
    EXPECT_EQ(row_->UseSourcePort, 0);
    EXPECT_EQ(g_SenderInterfaces[4].Ipv4Address, 0u);
}

TEST_F(ConfigCnxDialog, AnIPv4OnlyInterfaceLocksTheVersionAndOffersItsOtherAddress) {
    auto dlg = Open();
    // Entry 2 is eth1, which has IPv4 only, so the version is fixed to IPv4 and no radio can
    // change it.
    Choose(*dlg, 2);
    for (int v = 0; v < 3; ++v) EXPECT_FALSE(dlg->VersionRadio(v)->isEnabled());
    EXPECT_TRUE(dlg->VersionRadio(0)->isChecked());
    EXPECT_TRUE(dlg->SelectAddressButton()->isEnabled());
    EXPECT_EQ(dlg->AddressLabel()->text().toStdString(), "IPv4 Address selected:");
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "192.168.1.20");

    std::string caption;
    std::vector<std::string> offered;
    // Runs in place of the modal Select IP Address dialog. It records what is offered, checks the
    // layout, picks the second address and accepts.
    CConfigCnx::s_RunSelectAddress = [&](CSelect_IPAddr& select) {
        caption = select.windowTitle().toStdString();
        offered = Items(select.List());
        EXPECT_EQ(select.List()->currentIndex(), 0);
        // Widened for its title, it lays its content out over the width: the
        // group with the same margin on either side, the list to the group's
        // inner margin, the buttons in the middle.
        auto* group = select.findChild<QWidget*>("IDC_SA_GROUP");
        auto* ok = select.findChild<QWidget*>("IDOK");
        auto* cancel = select.findChild<QWidget*>("IDCANCEL");
        EXPECT_GT(select.width(), nv::DialogUnits::Window().Size(200, 76).width());
        // The group's right margin equals its left position within 1 px, and the list ends 7
        // dialog units inside the group within 2 px. OK's left edge plus Cancel's right edge comes
        // to about the last column, which centres the button pair.
        EXPECT_NEAR(select.width() - 1 - group->geometry().right(), group->x(), 1);
        EXPECT_NEAR(group->geometry().right() - select.List()->geometry().right(), nv::DialogUnits::Window().X(7), 2);
        EXPECT_NEAR(ok->geometry().left() + cancel->geometry().right(), select.width() - 1, nv::DialogUnits::Window().X(10) + 2);
        EXPECT_TRUE(nvtest::SaveScreenshot(select, "CSelect_IPAddr-ipv4"));
        select.List()->setCurrentIndex(1);
        select.OnOK();
        return select.result();
    };
    QTest::mouseClick(dlg->SelectAddressButton(), Qt::LeftButton);
    EXPECT_EQ(caption, "Netvolley V2 Zentrel - Select an IPv4 Address for this Multihomed Interface");
    EXPECT_EQ(offered, (std::vector<std::string>{"192.168.1.20", "192.168.1.21"}));
    // The picked address replaces the one in the list entry's text, and that text is what OK
    // stores as the interface.
    EXPECT_EQ(dlg->InterfaceList()->currentText().toStdString(), "eth1 (IPv4 Address: 192.168.1.21)");
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "192.168.1.21");
    ASSERT_TRUE(nvtest::SaveScreenshot(*dlg, "CConfigCnx-ipv4only"));

    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 0);
    EXPECT_EQ(Field(row_->Interface), "eth1 (IPv4 Address: 192.168.1.21)");
    EXPECT_EQ(g_SenderInterfaces[4].Ipv4Address, V4("192.168.1.21").s_addr);
}

// An IPv6 destination under "Automatically": the panel and Select IP Address
// offer the interface's IPv6 addresses, and the one picked is the row's.
TEST_F(ConfigCnxDialog, SelectIPAddressOffersTheFamilyTheDestinationResolvesTo) {
    // One interface with two addresses in each family. fe80::11 carries scope index 7, the
    // interface's own index.
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        nv::LocalInterface both;
        both.name = "eth7";
        both.index = 7;
        both.up = true;
        both.ipv4 = {V4("10.9.0.1"), V4("10.9.0.2")};
        both.ipv6 = {sptest::V6("fd55::11"), sptest::V6("fe80::11", 7)};
        *out = {both};
        return true;
    });
    nv::CopyToField(row_->Address, "fd55::2");
    // The family is taken from the address text fd55::2, not from the IsIPv6 flag.
    row_->IsIPv6 = 0;  // as a row that was IPv4 before its address was typed
    auto dlg = Open();
    Choose(*dlg, 1);
    ASSERT_TRUE(dlg->VersionRadio(2)->isChecked());
    EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv6 automatically selected");
    EXPECT_EQ(dlg->AddressLabel()->text().toStdString(), "IPv6 Address selected:");
    // The first IPv6 address of eth7 is the choice shown before Select IP Address is used.
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "fd55::11");
    ASSERT_TRUE(dlg->SelectAddressButton()->isEnabled());

    std::string caption;
    std::vector<std::string> offered;
    CConfigCnx::s_RunSelectAddress = [&](CSelect_IPAddr& select) {
        caption = select.windowTitle().toStdString();
        offered = Items(select.List());
        select.List()->setCurrentIndex(1);
        // This presses the dialog's real OK button rather than calling OnOK directly.
        QTest::mouseClick(select.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        return select.result();
    };
    QTest::mouseClick(dlg->SelectAddressButton(), Qt::LeftButton);
    EXPECT_EQ(caption, "Netvolley V2 Zentrel - Select an IPv6 Address for this Multihomed Interface");
    EXPECT_EQ(offered, (std::vector<std::string>{"fd55::11", "fe80::11"}));
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "fe80::11");

    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 2);
    EXPECT_EQ(IPv6ToText(g_SenderInterfaces[4].Ipv6Address), "fe80::11");
    // Only the address of the family picked in Select IP Address changes, and the IPv4 address
    // stays the interface's first.
    EXPECT_EQ(g_SenderInterfaces[4].Ipv4Address, V4("10.9.0.1").s_addr);  // the IPv4 choice is untouched
}

TEST_F(ConfigCnxDialog, TheDualStackInterfaceKeepsEveryVersionAndOkStoresBothFamilies) {
    if (!IsIPv6Available()) GTEST_SKIP() << "this system creates no IPv6 socket";
    auto dlg = Open();
    Choose(*dlg, 1);
    // On the dual-stack entry every version radio stays enabled, and the address line follows the
    // checked radio, so IPv6 shows fe80::5.
    QTest::mouseClick(dlg->VersionRadio(1), Qt::LeftButton);
    EXPECT_TRUE(dlg->VersionRadio(1)->isChecked());
    EXPECT_TRUE(dlg->VersionRadio(0)->isEnabled());
    EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv6");
    EXPECT_EQ(dlg->AddressLabel()->text().toStdString(), "IPv6 Address selected:");
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "fe80::5");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 1);
    const InterfaceSelection& sel = g_SenderInterfaces[4];
    EXPECT_EQ(sel.Ipv4Address, V4("10.0.0.5").s_addr);
    // The first and last bytes of fe80::5 show that the IPv6 address was stored next to the IPv4
    // one.
    EXPECT_EQ(sel.Ipv6Address[0], 0xFE);
    EXPECT_EQ(sel.Ipv6Address[15], 0x05);
}

TEST_F(ConfigCnxDialog, ChoosingTheSystemsEntryChecksIPv4Only) {
    if (!IsIPv6Available()) GTEST_SKIP() << "this system creates no IPv6 socket";
    nv::CopyToField(row_->Interface, "eth0 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::5)");
    row_->IpVersion = 2;
    auto dlg = Open();
    // The stored interface text matches entry 1 exactly, so the dialog opens on that entry.
    ASSERT_EQ(dlg->SelectedEntry(), 1);
    EXPECT_TRUE(dlg->VersionRadio(2)->isChecked());
    // Opening on the system entry kept the automatic version in the first test. Choosing it here
    // switches to IPv4, and OK stores 0 with the interface cleared.
    Choose(*dlg, 0);
    EXPECT_TRUE(dlg->VersionRadio(0)->isChecked());
    EXPECT_FALSE(dlg->VersionRadio(2)->isChecked());
    EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv4");
    EXPECT_EQ(dlg->InterfaceValue()->text().toStdString(), kDefaultText);
    g_SenderInterfaces[4].Ipv4Address = 77;
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 0);
    EXPECT_EQ(Field(row_->Interface), "Undefined");
    EXPECT_EQ(g_SenderInterfaces[4].Ipv4Address, 0u);
}

TEST_F(ConfigCnxDialog, CancelChangesNothing) {
    nv::CopyToField(row_->Interface, "eth0 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::5)");
    row_->IpVersion = 1;
    row_->UseSourcePort = 0;
    auto dlg = Open();
    EXPECT_EQ(dlg->SelectedEntry(), 1);
    // The other interface and the ticked source-port box stay in the dialog when it is cancelled.
    Choose(*dlg, 2);
    dlg->SourcePortCheck()->click();
    QTest::mouseClick(dlg->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(row_->IpVersion, 1);
    EXPECT_EQ(row_->UseSourcePort, 0);
    EXPECT_EQ(Field(row_->Interface), "eth0 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::5)");
}

TEST_F(ConfigCnxDialog, ASourcePortOutsideItsRangeKeepsOkGreyWhileTheBoxIsTicked) {
    // Silences the edit's beep for rejected keys, and the end of the test restores it.
    CMyEdit::SetBeep([] {});
    auto dlg = Open();
    dlg->activateWindow();
    // The window must be active for focus and typed keys to reach the port edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 5000));
    dlg->SourcePortCheck()->click();
    EXPECT_TRUE(dlg->SourcePortEdit()->isEnabled());
    struct Case {
        const char* typed;
        bool okEnabled;
    } cases[] = {{"70000", false}, {"65535", true}, {"0", false}, {"8080", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CMyEdit* edit = dlg->SourcePortEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        // Tab moves focus out of the edit, which is when the typed value is checked.
        QTest::keyClick(edit, Qt::Key_Tab);
        sptest::Spin();
        EXPECT_EQ(dlg->OkButton()->isEnabled(), c.okEnabled);
        EXPECT_EQ(dlg->Value(IDC_CC_PORT_VALUE)->text().toStdString(), c.typed);
    }
    // Without selectAll the digit is appended to 8080.
    QTest::keyClicks(dlg->SourcePortEdit(), "0");  // 80800
    dlg->OkButton()->click();                     // refused: the dialog stays
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(row_->UseSourcePort, 0);
    // Unticking the box lets OK through again, and nothing of the port is stored.
    dlg->SourcePortCheck()->click();
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    EXPECT_EQ(dlg->Value(IDC_CC_PORT_VALUE)->text().toStdString(), "assigned by Windows TCP/IP stack");
    // Ticking the box again greys OK at once, because the edit still holds 80800.
    dlg->SourcePortCheck()->click();
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    dlg->SourcePortEdit()->setFocus();
    dlg->SourcePortEdit()->selectAll();
    QTest::keyClicks(dlg->SourcePortEdit(), "4464");
    QTest::keyClick(dlg->SourcePortEdit(), Qt::Key_Tab);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->UseSourcePort, 1);
    EXPECT_EQ(row_->SourcePort, 4464);
    CMyEdit::SetBeep({});
}

TEST_F(ConfigCnxDialog, ThePortGroupIsOffForIcmpAndReceiverRows) {
    struct Case {
        int32_t protocol;
        uint8_t receiver;
        const char* caption;
    } cases[] = {{nv::kProtocolIcmp, 0, "Source IP Address"}, {nv::kProtocolTcp, 1, "Local IP Address"}};
    for (const Case& c : cases) {
        // The loop reuses row_ without SetUp, so each case sets the protocol and the side itself.
        row_->Protocol = c.protocol;
        row_->IsReceiverRow = c.receiver;
        row_->UseSourcePort = 1;
        auto dlg = Open();
        EXPECT_NE(dlg->windowTitle().toStdString().find(c.caption), std::string::npos);
        EXPECT_FALSE(dlg->SourcePortGroup()->isEnabled());
        EXPECT_FALSE(dlg->SourcePortCheck()->isEnabled());
        EXPECT_FALSE(dlg->SourcePortEdit()->isEnabled());
        EXPECT_EQ(dlg->Value(IDC_CC_PORT_VALUE)->text().toStdString(), "");
    }
}

TEST_F(ConfigCnxDialog, CurrentParametersOfTheAddressWords) {
    // Each dialog is built but not shown, so the three value lines come from OnInitDialog alone.
    // The host line reads "Invalid IP Address or Host Name" when the invalid flag is set for a
    // name other than NO_ADDRESS. An explicit version is shown as set, while automatic reads
    // "Unknown" when nothing resolves. The .invalid top-level name is reserved and never resolves,
    // so that case needs no network.
    struct Case {
        const char* address;
        int32_t version;
        uint8_t invalid;
        const char* host;
        const char* resolved;
        const char* versionText;
    } cases[] = {
        {"NO_ADDRESS", 2, 1, "NO_ADDRESS", "Unspecified", "Unknown"},
        {"NO_ADDRESS", 0, 1, "NO_ADDRESS", "Unspecified", "IPv4"},
        {"ANY_ADDRESS", 1, 0, "ANY_ADDRESS", "::0 (IPv6)", "IPv6"},
        {"ANY_ADDRESS", 2, 0, "ANY_ADDRESS", "255.255.255.255 (IPv4)", "IPv4 automatically selected"},
        {"no-such-host.invalid", 2, 1, "Invalid IP Address or Host Name", "Unspecified", "Unknown"},
        {"::1", 2, 0, "::1", "::1", "IPv6 automatically selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        nv::CopyToField(row_->Address, c.address);
        row_->IpVersion = c.version;
        auto dlg = std::make_unique<CConfigCnx>(4);
        dlg->m_pRow = row_;
        dlg->m_bRowAddressInvalid = c.invalid;
        dlg->m_pRowState = &g_SenderInterfaces[4];
        dlg->OnInitDialog();
        EXPECT_EQ(dlg->Value(IDC_CC_HOST_VALUE)->text().toStdString(), c.host);
        EXPECT_EQ(dlg->Value(IDC_CC_RESOLVED_VALUE)->text().toStdString(), c.resolved);
        EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), c.versionText);
    }
}

TEST_F(ConfigCnxDialog, AFailedListingGivesAnEmptyDisabledListAndOkStoresOnlyVersionAndPort) {
    // With the listing failed, the list is empty and off, and the version is fixed to automatic
    // even though the row held 1. OK then stores only version 2, the source port and "Undefined".
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>*, int* err) {
        *err = 12;
        return false;
    });
    nv::CopyToField(row_->Interface, "eth0 (IPv4 Address: 10.0.0.5)");
    row_->IpVersion = 1;
    auto dlg = Open();
    EXPECT_EQ(dlg->InterfaceList()->count(), 0);
    EXPECT_FALSE(dlg->InterfaceList()->isEnabled());
    EXPECT_TRUE(dlg->VersionRadio(2)->isChecked());
    for (int v = 0; v < 3; ++v) EXPECT_FALSE(dlg->VersionRadio(v)->isEnabled());
    EXPECT_FALSE(dlg->SelectAddressButton()->isEnabled());
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "");
    EXPECT_EQ(dlg->InterfaceValue()->text().toStdString(), "");
    ASSERT_TRUE(nvtest::SaveScreenshot(*dlg, "CConfigCnx-listing-failed"));
    dlg->SourcePortCheck()->click();
    dlg->SourcePortEdit()->setText("3000");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 2);
    EXPECT_EQ(row_->UseSourcePort, 1);
    EXPECT_EQ(row_->SourcePort, 3000);
    EXPECT_EQ(Field(row_->Interface), "Undefined");
}

// A computer without IPv6 (the listing holds no IPv6 address, as with
// net.ipv6.conf.all.disable_ipv6=1): the dialog says so and offers IPv4 only,
// also for a ::1 row saved on a computer that had IPv6.
TEST_F(ConfigCnxDialog, AComputerWithoutIPv6IsToldSoAndOfferedIPv4Only) {
    // Two IPv4-only interfaces, while the row still holds a ::1 address and an interface text with
    // an IPv6 part.
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        nv::LocalInterface lo;
        lo.name = "lo";
        lo.index = 1;
        lo.up = lo.loopback = true;
        lo.ipv4 = {V4("127.0.0.1")};
        nv::LocalInterface eth;
        eth.name = "eth0";
        eth.index = 2;
        eth.up = true;
        eth.ipv4 = {V4("10.0.0.5")};
        *out = {lo, eth};
        return true;
    });
    nv::CopyToField(row_->Address, "::1");
    row_->IsIPv6 = 1;
    nv::CopyToField(row_->Interface, "lo (IPv4 Address: 127.0.0.1 - IPv6 Address: ::1)");
    row_->IpVersion = 2;
    auto dlg = Open();
    const std::string systems = "Default: Interface chosen by the system (IPv4)";
    // The system entry drops "and IPv6 available", and the lo entry is listed without the IPv6
    // part of the stored text.
    EXPECT_EQ(Items(dlg->InterfaceList()),
              (std::vector<std::string>{systems, "lo (IPv4 Address: 127.0.0.1)", "eth0 (IPv4 Address: 10.0.0.5)"}));
    EXPECT_NE(dlg->Note()->text().toStdString().find("this computer has no IPv6"), std::string::npos)
        << dlg->Note()->text().toStdString();
    EXPECT_FALSE(dlg->VersionRadio(1)->isVisibleTo(dlg.get()));
    ASSERT_TRUE(nvtest::SaveScreenshot(*dlg, "CConfigCnx-no-ipv6"));
    // On every entry: IPv4 only, and the lower part reads what will be used.
    for (int entry : {1, 0, 2}) {
        SCOPED_TRACE(entry);
        Choose(*dlg, entry);
        EXPECT_TRUE(dlg->VersionRadio(0)->isChecked());
        for (int v = 0; v < 3; ++v) EXPECT_FALSE(dlg->VersionRadio(v)->isEnabled());
        EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv4");
        EXPECT_EQ(dlg->Value(IDC_CC_RESOLVED_VALUE)->text().toStdString(), "Unspecified");
        EXPECT_EQ(dlg->AddressLabel()->text().toStdString(), "IPv4 Address selected:");
        EXPECT_EQ(dlg->AddressValue()->text().toStdString(),
                  entry == 1 ? "127.0.0.1" : (entry == 2 ? "10.0.0.5" : " "));
    }
    EXPECT_EQ(dlg->InterfaceValue()->text().toStdString(), "eth0 (IPv4 Address: 10.0.0.5)");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(row_->IpVersion, 0);
}

// On a computer with IPv6, a ::1 row that chooses an interface without IPv6
// is locked to IPv4, and the lower part follows at once: no "IPv6
// automatically selected", no "::" as the interface's address.
TEST_F(ConfigCnxDialog, AnIPv6RowThatChoosesAnIPv4OnlyInterfaceShowsIPv4Below) {
    nv::CopyToField(row_->Address, "::1");
    row_->IsIPv6 = 1;
    auto dlg = Open();
    // The default listing has IPv6, so the IPv6 radio is present and the ::1 row starts on
    // automatic IPv6.
    ASSERT_TRUE(dlg->VersionRadio(1)->isVisibleTo(dlg.get()));
    ASSERT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv6 automatically selected");
    Choose(*dlg, 2);  // eth1, IPv4 only
    EXPECT_TRUE(dlg->VersionRadio(0)->isChecked());
    EXPECT_EQ(dlg->Value(IDC_CC_IPVERSION_VALUE)->text().toStdString(), "IPv4");
    EXPECT_EQ(dlg->Value(IDC_CC_RESOLVED_VALUE)->text().toStdString(), "Unspecified");
    EXPECT_EQ(dlg->AddressLabel()->text().toStdString(), "IPv4 Address selected:");
    EXPECT_EQ(dlg->AddressValue()->text().toStdString(), "192.168.1.20");
}

TEST_F(ConfigCnxDialog, HelpShowsTheTopicOfTheRowsSide) {
    std::vector<std::string> topics;
    // The hook records the help topic asked for and opens no page.
    nv::controls::SetHelpPageShower([&](const char* topic) {
        topics.push_back(topic);
        return 0;
    });
    auto dlg = Open();
    QTest::mouseClick(dlg->findChild<QPushButton*>("IDHELP"), Qt::LeftButton);
    // The second dialog opens on the same row after it is made a receiver row, so the topic
    // follows IsReceiverRow.
    row_->IsReceiverRow = 1;
    auto receiver = Open();
    QTest::mouseClick(receiver->findChild<QPushButton*>("IDHELP"), Qt::LeftButton);
    // Clearing the hook gives later tests the default help behaviour.
    nv::controls::SetHelpPageShower({});
    EXPECT_EQ(topics, (std::vector<std::string>{"HELP-PARAMCNX-SENDER", "HELP-PARAMCNX-RECEIVER"}));
}

}  // namespace
