// The traffic generator parameters of one connection: openings per row kind,
// the OK rules, the field texts and their checks, OK and Cancel.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>

#include "tests/generator/parameters/parameter_dialogs_support.h"

using namespace paramtest;

namespace {

// One row kind's expected opening: the title, the group titles, which controls are enabled, and an
// optional screenshot name (null for none).
struct Opening {
    const char* what;
    bool sender;
    int32_t protocol;
    bool ipv6;
    const char* title;
    const char* sizeGroup;
    bool dscpOn;
    const char* dscpGroup;
    const char* ttlGroup;
    bool ttlOn;
    bool fileRadioOn;
    bool rateCheckOn;
    const char* screenshot;
};

// All rows use index 2, which the titles show as connection #03. Only the ICMP sender row disables
// the file generator radio, and only the TCP sender row disables the packet rate check.
const Opening kOpenings[] = {
    {"sender TCP", true, nv::kProtocolTcp, false,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)",
     "TCP Data Size (1 to 65535 bytes)", true, "DSCP (1 hexa byte)", "Time To Live (TTL)", true, true, false,
     "CParameterUnitary-sender-tcp"},
    {"sender UDP", true, nv::kProtocolUdp, false,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)",
     "UDP Data Size (1 to 65507 bytes)", true, "DSCP (1 hexa byte)", "Time To Live (TTL)", true, true, true, nullptr},
    {"sender SCTP", true, nv::kProtocolSctp, false,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)",
     "SCTP Data Size (1 to 65535 bytes)", false, "DSCP (With IPv4 only)", "Time To Live (TTL)", false, true, true,
     nullptr},
    {"sender ICMP", true, nv::kProtocolIcmp, false,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)",
     "ICMP Echo Request Data Size (1 to 65,535 bytes)", false, "DSCP (With IPv4 only)", "Time To Live (TTL)", true,
     false, true, "CParameterUnitary-sender-icmp"},
    {"sender UDP over IPv6", true, nv::kProtocolUdp, true,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)",
     "UDP Data Size (1 to 65507 bytes)", false, "DSCP (With IPv4 only)", "Hop Limit", true, true, true, nullptr},
    {"receiver Generator SCTP", false, nv::kProtocolSctp, false,
     "Netvolley V2 Zentrel - Traffic Generator Parameters for the Generator Mode (connection #03)",
     "SCTP Data Size (1 to 65535 bytes)", true, "DSCP (1 hexa byte)", "Time To Live (TTL)", true, true, true,
     "CParameterUnitary-receiver-generator"},
};

}  // namespace

TEST_F(ParameterDialogTest, OpeningsFollowTheRowKind) {
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.what);
        // The same index in the sender or receiver table, depending on the case.
        CnxParameters& row = o.sender ? g_Context.SenderCnx[2] : g_Context.ReceiverCnx[2];
        SetRow(row, o.protocol, o.ipv6);
        row.WorkingMode = nv::kModeGenerator;
        // A file generator with packet rate on is stored for every case, so the radios and the
        // rate check show how each row kind treats those stored values.
        row.Generator.GeneratorType = GENERATOR_FILE;  // an ICMP row shows packets whatever it holds
        row.Generator.UsePacketRate = 1;
        nv::CopyToField(row.Generator.FileToSend, "/tmp/x.bin");
        auto d = OpenUnitary(2, o.sender);
        EXPECT_EQ(d->windowTitle().toStdString(), o.title);
        EXPECT_EQ(Title(d->Control(IDC_UNI_SIZE_GROUP)).toStdString(), o.sizeGroup);
        EXPECT_EQ(F(*d, IDC_UNI_DSCP)->isEnabled(), o.dscpOn);
        EXPECT_EQ(Title(d->Control(IDC_UNI_DSCP_GROUP)).toStdString(), o.dscpGroup);
        EXPECT_EQ(Title(d->Control(IDC_UNI_TTL_GROUP)).toStdString(), o.ttlGroup);
        EXPECT_EQ(F(*d, IDC_UNI_TTL)->isEnabled(), o.ttlOn);
        EXPECT_EQ(B(*d, IDC_UNI_TYPE_FILE)->isEnabled(), o.fileRadioOn);
        EXPECT_EQ(B(*d, IDC_UNI_USE_RATE)->isEnabled(), o.rateCheckOn);
        // The stored packet-rate choice still shows, greyed or not.
        EXPECT_TRUE(B(*d, IDC_UNI_USE_RATE)->isChecked());
        // Only a sender ICMP row switches to the packets generator; every other case keeps the
        // stored file generator checked.
        const bool icmp = o.sender && o.protocol == nv::kProtocolIcmp;
        EXPECT_EQ(B(*d, IDC_UNI_TYPE_PACKETS)->isChecked(), icmp);
        EXPECT_EQ(B(*d, IDC_UNI_TYPE_FILE)->isChecked(), !icmp);
        EXPECT_EQ(B(*d, IDC_UNI_RTT_YES)->isEnabled(), !icmp);
        EXPECT_EQ(B(*d, IDC_UNI_USE_MEAN)->isEnabled(), !icmp);
        if (icmp) {
            EXPECT_EQ(Title(d->Control(IDC_UNI_DELAY_GROUP)).toStdString(), "ICMP Echo Reply Receiving Timeout");
            EXPECT_EQ(Title(d->Control(IDC_UNI_STEP1)).toStdString(),
                      "Step1: Define ICMP Echo Request packet number and packet content");
        }
        if (o.screenshot) {
            EXPECT_TRUE(nvtest::SaveScreenshot(*d, o.screenshot));
        }
        if (icmp) {
            // The file type it held is not kept: OK stores the packets generator.
            B(*d, IDOK)->click();
            EXPECT_EQ(d->result(), IDOK);
            EXPECT_EQ(row.Generator.GeneratorType, GENERATOR_PACKETS);
        } else {
            d->reject();
        }
    }
}

TEST_F(ParameterDialogTest, UdpSizeFieldsStopAt65507AndRttRaisesTheirLowerBound) {
    SetRow(g_Context.SenderCnx[0], nv::kProtocolUdp);
    auto d = OpenUnitary(0);
    // UDP's upper bound is 65507, not the 65535 of TCP and SCTP.
    EXPECT_EQ(F(*d, IDC_UNI_SIZE_FIXED)->m_fMax, 65507.f);
    B(*d, IDC_UNI_RTT_YES)->click();
    EXPECT_EQ(Title(d->Control(IDC_UNI_SIZE_GROUP)).toStdString(), "UDP Data Size (15 to 65507 bytes)");
    // Choosing RTT raises the fixed size's lower bound to 15 and updates the group title to match,
    // while the ramp step keeps its minimum of 1.
    EXPECT_EQ(F(*d, IDC_UNI_SIZE_FIXED)->m_fMin, 15.f);
    EXPECT_EQ(F(*d, IDC_UNI_SIZE_RAMP_STEP)->m_fMin, 1.f);
    // The two throughput options exclude each other; each decides the groups.
    B(*d, IDC_UNI_USE_MEAN)->click();
    EXPECT_TRUE(B(*d, IDC_UNI_USE_MEAN)->isChecked());
    // While mean throughput is on, the adjusted quantity's fields are disabled: adjusting the
    // delay disables the fixed delay, and adjusting the size disables the fixed size.
    B(*d, IDC_UNI_ADJUST_DELAY)->click();
    EXPECT_TRUE(F(*d, IDC_UNI_SIZE_FIXED)->isEnabled());
    EXPECT_FALSE(F(*d, IDC_UNI_DELAY_FIXED)->isEnabled());
    B(*d, IDC_UNI_ADJUST_SIZE)->click();
    EXPECT_FALSE(F(*d, IDC_UNI_SIZE_FIXED)->isEnabled());
    EXPECT_TRUE(F(*d, IDC_UNI_DELAY_FIXED)->isEnabled());
    // Checking packet rate clears mean throughput, enables packets per second and keeps the fixed
    // delay disabled.
    B(*d, IDC_UNI_USE_RATE)->click();
    EXPECT_FALSE(B(*d, IDC_UNI_USE_MEAN)->isChecked());
    EXPECT_TRUE(B(*d, IDC_UNI_USE_RATE)->isChecked());
    EXPECT_TRUE(F(*d, IDC_UNI_PACKETS_PER_SECOND)->isEnabled());
    EXPECT_FALSE(F(*d, IDC_UNI_DELAY_FIXED)->isEnabled());
}

// A size a context file held that the field refuses shows whole and red, OK
// stays grey, and Cancel leaves it as the file held it.
TEST_F(ParameterDialogTest, AStoredSizeTheFieldRefusesShowsWholeAndRed) {
    // Each case names a field, the member it shows and a stored value. The pointer to member lets
    // the loop read and write any int32_t field of the generator.
    const struct {
        int id;
        int32_t GeneratorParameters::*value;
        int32_t stored;
    } cases[] = {{IDC_UNI_SIZE_FIXED, &GeneratorParameters::SizeFixed, 65536},
                 {IDC_UNI_SIZE_FIXED, &GeneratorParameters::SizeFixed, 1000000},
                 {IDC_UNI_SIZE_FIXED, &GeneratorParameters::SizeFixed, -2147483647 - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case starts from a fresh row, and only the tested member is then changed.
        SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
        g_Context.SenderCnx[0].Generator.*c.value = c.stored;
        auto d = OpenUnitary(0);
        // The refused value is shown whole, as QString::number writes it, not clamped to the
        // range.
        EXPECT_EQ(F(*d, c.id)->text(), QString::number(c.stored));
        EXPECT_TRUE(F(*d, c.id)->m_bShownInvalid);
        EXPECT_FALSE(OkOn(*d));
        if (c.stored == 1000000) {
            EXPECT_TRUE(nvtest::SaveScreenshot(*d, "CParameterUnitary-stored-size-refused"));
        }
        d->reject();
        // Cancel stores nothing, so the out-of-range value stays in the row.
        EXPECT_EQ(g_Context.SenderCnx[0].Generator.*c.value, c.stored);
    }
}

namespace {

// One check of OK's state: act changes the open dialog, and ok is the enabled state OK should then
// have.
struct OkCase {
    const char* what;
    int32_t protocol;
    std::function<void(CParameterUnitary&)> act;
    bool ok;
};

// setText changes the text without typing it or moving the focus, so no focus-out handling runs.
void Set(CParameterUnitary& d, int id, const char* text) { d.Field(id)->setText(QString::fromLatin1(text)); }
void Click(CParameterUnitary& d, int id) { qobject_cast<QAbstractButton*>(d.Control(id))->click(); }

}  // namespace

TEST_F(ParameterDialogTest, OkButtonRules) {
    // Every case starts from a row where OK is enabled. In the cases below, a fill byte of 00 is
    // refused while a fill ramp step of 00 is accepted, and a delay ramp step of 0 is refused.
    const OkCase cases[] = {
        {"fill 00", nv::kProtocolTcp, [](auto& d) { Set(d, IDC_UNI_FILL_FIXED, "00"); }, false},
        {"fill 01", nv::kProtocolTcp, [](auto& d) { Set(d, IDC_UNI_FILL_FIXED, "01"); }, true},
        {"RTT with 14", nv::kProtocolTcp, [](auto& d) { Click(d, IDC_UNI_RTT_YES); Set(d, IDC_UNI_SIZE_FIXED, "14"); },
         false},
        {"RTT with 15", nv::kProtocolTcp, [](auto& d) { Click(d, IDC_UNI_RTT_YES); Set(d, IDC_UNI_SIZE_FIXED, "15"); },
         true},
        {"no RTT with 1", nv::kProtocolTcp, [](auto& d) { Set(d, IDC_UNI_SIZE_FIXED, "1"); }, true},
        {"SCTP 65520", nv::kProtocolSctp, [](auto& d) { Set(d, IDC_UNI_SIZE_FIXED, "65520"); }, false},
        {"TCP 65535", nv::kProtocolTcp, [](auto& d) { Set(d, IDC_UNI_SIZE_FIXED, "65535"); }, true},
        {"size ramp step above its maximum", nv::kProtocolTcp,
         [](auto& d) {
             Click(d, IDC_UNI_SIZE_RAMP_RADIO);
             Set(d, IDC_UNI_SIZE_RAMP_MIN, "10");
             Set(d, IDC_UNI_SIZE_RAMP_MAX, "100");
             Set(d, IDC_UNI_SIZE_RAMP_STEP, "101");
         },
         false},
        {"fill ramp with step 00", nv::kProtocolTcp,
         [](auto& d) {
             Click(d, IDC_UNI_FILL_RAMP_RADIO);
             Set(d, IDC_UNI_FILL_RAMP_FROM, "10");
             Set(d, IDC_UNI_FILL_RAMP_TO, "20");
             Set(d, IDC_UNI_FILL_RAMP_STEP, "00");
         },
         true},
        {"delay ramp with step 0", nv::kProtocolTcp,
         [](auto& d) {
             Click(d, IDC_UNI_DELAY_RAMP_RADIO);
             Set(d, IDC_UNI_DELAY_RAMP_MIN, "1");
             Set(d, IDC_UNI_DELAY_RAMP_MAX, "20");
             Set(d, IDC_UNI_DELAY_RAMP_STEP, "0");
         },
         false},
        {"delays skipped while the delay is adjusted", nv::kProtocolTcp,
         [](auto& d) {
             Set(d, IDC_UNI_DELAY_FIXED, "");
             Click(d, IDC_UNI_USE_MEAN);
             Click(d, IDC_UNI_ADJUST_DELAY);
         },
         true},
        {"sizes skipped while the size is adjusted", nv::kProtocolTcp,
         [](auto& d) {
             Set(d, IDC_UNI_SIZE_FIXED, "");
             Click(d, IDC_UNI_USE_MEAN);
             Click(d, IDC_UNI_ADJUST_SIZE);
         },
         true},
        {"packet rate skips delays", nv::kProtocolUdp,
         [](auto& d) {
             Set(d, IDC_UNI_DELAY_FIXED, "");
             Click(d, IDC_UNI_USE_RATE);
         },
         true},
        {"packet rate still checks sizes", nv::kProtocolUdp,
         [](auto& d) {
             Click(d, IDC_UNI_USE_RATE);
             Set(d, IDC_UNI_SIZE_FIXED, "");
         },
         false},
        {"DSCP 3F", nv::kProtocolTcp, [](auto& d) { Set(d, IDC_UNI_DSCP, "3F"); }, true},
        {"DSCP 40 stays grey after another field is left", nv::kProtocolTcp,
         [](auto& d) {
             Set(d, IDC_UNI_DSCP, "40");
             Set(d, IDC_UNI_SIZE_FIXED, "100");
             Leave(d.Field(IDC_UNI_SIZE_FIXED));
             Leave(d.Field(IDC_UNI_PACKETS_NUMBER));
         },
         false},
        {"law generator with a law", nv::kProtocolTcp, [](auto& d) { Click(d, IDC_UNI_TYPE_LAW); }, true},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses row 1 with a fresh SetRow, so no case depends on an earlier one.
        SetRow(g_Context.SenderCnx[1], c.protocol);
        auto d = OpenUnitary(1);
        ASSERT_TRUE(OkOn(*d));
        c.act(*d);
        EXPECT_EQ(OkOn(*d), c.ok);
        // rfind with position 0 only matches at the start, so this is a starts-with test picking
        // the DSCP 40 case.
        if (std::string(c.what).rfind("DSCP 40", 0) == 0) {
            EXPECT_EQ(F(*d, IDC_UNI_DSCP)->m_bShownInvalid, 1);
            EXPECT_TRUE(nvtest::SaveScreenshot(*d, "CParameterUnitary-dscp-refused"));
        }
        d->reject();
    }
}

TEST_F(ParameterDialogTest, DelayLawUnselectedStoresMinusOne) {
    SetRow(g_Context.SenderCnx[0], nv::kProtocolUdp);
    g_Context.SenderCnx[0].Generator.DelayMode = 4;
    // Index 15 matches no law, so the combo opens with nothing selected.
    g_Context.SenderCnx[0].Generator.DelayLawIndex = 15;  // names no law
    auto d = OpenUnitary(0);
    auto* combo = qobject_cast<QComboBox*>(d->Control(IDC_UNI_DELAY_LAW));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(OkOn(*d));
    // Typed text never becomes an item.
    QTest::keyClicks(combo->lineEdit(), "typed");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 4);
    B(*d, IDOK)->click();
    EXPECT_EQ(d->result(), IDOK);
    // With nothing selected, OK stores -1 rather than the unmatched index 15.
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.DelayLawIndex, -1);
}

TEST_F(ParameterDialogTest, FieldTextsAndLeavingThem) {
    SetRow(g_Context.SenderCnx[4], nv::kProtocolTcp);
    g_Context.SenderCnx[4].Generator.GeneratorType = GENERATOR_FILE;
    auto d = OpenUnitary(4);
    // Text that is no hexadecimal byte reads FF once left, and counts 255.
    B(*d, IDC_UNI_TYPE_PACKETS)->click();
    B(*d, IDC_UNI_FILL_RANDOM_RADIO)->click();
    Set(*d, IDC_UNI_FILL_RANDOM_MAX, "zz");
    // While the field is still being edited, unreadable text gives -1 in the working copy. Only
    // leaving the field rewrites it as FF, which stores 255.
    EXPECT_EQ(d->m_Working.FillRandomMax, -1);
    Leave(F(*d, IDC_UNI_FILL_RANDOM_MAX));
    EXPECT_EQ(F(*d, IDC_UNI_FILL_RANDOM_MAX)->text(), "FF");
    EXPECT_EQ(d->m_Working.FillRandomMax, 255);
    // Loop counter and idle time emptied.
    B(*d, IDC_UNI_TYPE_FILE)->click();
    Set(*d, IDC_UNI_LOOP_COUNT, "");
    // An emptied loop count keeps 1 in the working copy and shows "1" once left. Setting "0" is
    // turned back into "1" straight away, without leaving the field.
    EXPECT_EQ(d->m_Working.LoopCount, 1);
    Leave(F(*d, IDC_UNI_LOOP_COUNT));
    EXPECT_EQ(F(*d, IDC_UNI_LOOP_COUNT)->text(), "1");
    Set(*d, IDC_UNI_LOOP_COUNT, "0");
    EXPECT_EQ(F(*d, IDC_UNI_LOOP_COUNT)->text(), "1");
    Set(*d, IDC_UNI_IDLE_TIME, "");
    EXPECT_EQ(d->m_Working.LoopIdleSeconds, 0);
    Leave(F(*d, IDC_UNI_IDLE_TIME));
    EXPECT_EQ(F(*d, IDC_UNI_IDLE_TIME)->text(), "0");
    // Packets number emptied and left reads 0 (endless).
    B(*d, IDC_UNI_TYPE_PACKETS)->click();
    Set(*d, IDC_UNI_PACKETS_NUMBER, "");
    // An emptied packets number disables OK until the field is left. It then reads "0", and 0 is
    // stored.
    EXPECT_FALSE(OkOn(*d));
    Leave(F(*d, IDC_UNI_PACKETS_NUMBER));
    EXPECT_EQ(F(*d, IDC_UNI_PACKETS_NUMBER)->text(), "0");
    EXPECT_EQ(d->m_Working.PacketsNumber, 0u);
    // A size emptied and left is refused by the field.
    Set(*d, IDC_UNI_SIZE_FIXED, "");
    Leave(F(*d, IDC_UNI_SIZE_FIXED));
    // An emptied size reads "0" once left. That is below the size range, so OK stays disabled
    // until a valid size is entered.
    EXPECT_EQ(F(*d, IDC_UNI_SIZE_FIXED)->text(), "0");
    EXPECT_FALSE(OkOn(*d));
    Set(*d, IDC_UNI_SIZE_FIXED, "100");
    Leave(F(*d, IDC_UNI_SIZE_FIXED));
    EXPECT_TRUE(OkOn(*d));
    // Mean throughput below 8: 167 and 8.
    B(*d, IDC_UNI_USE_MEAN)->click();
    Set(*d, IDC_UNI_MEAN_KBPS, "5");
    Leave(F(*d, IDC_UNI_MEAN_KBPS));
    // A mean throughput of 5 shows string 167 once, and the field and the working copy are raised
    // to 8.
    EXPECT_EQ(Texts(), std::vector<std::string>{S(167)});
    EXPECT_EQ(F(*d, IDC_UNI_MEAN_KBPS)->text(), "8");
    EXPECT_EQ(d->m_Working.MeanThroughputKbps, 8);
    EXPECT_EQ(g_UnitaryCancelling, 0);
    sink_.clear();
    // Non-digits from code: 168 and 169 before Cancel; only 168 after.
    Set(*d, IDC_UNI_PACKETS_NUMBER, "12a");
    EXPECT_FALSE(OkOn(*d));
    Leave(F(*d, IDC_UNI_PACKETS_NUMBER));
    Set(*d, IDC_UNI_PACKETS_NUMBER, "12");
    B(*d, IDC_UNI_USE_MEAN)->click();
    Set(*d, IDC_UNI_DELAY_FIXED, "1x");
    EXPECT_FALSE(OkOn(*d));
    Leave(F(*d, IDC_UNI_DELAY_FIXED));
    EXPECT_EQ(Texts(), (std::vector<std::string>{S(168), S(169)}));
    sink_.clear();
    d->reject();
    // After reject, g_UnitaryCancelling is 1. The dialog object still exists, so its fields can
    // still be driven.
    EXPECT_EQ(g_UnitaryCancelling, 1);
    Set(*d, IDC_UNI_PACKETS_NUMBER, "3b");
    Leave(F(*d, IDC_UNI_PACKETS_NUMBER));
    Leave(F(*d, IDC_UNI_DELAY_FIXED));
    // Once cancelling, leaving the packets number still shows string 168, but the fixed delay
    // shows nothing.
    EXPECT_EQ(Texts(), std::vector<std::string>{S(168)});
}

TEST_F(ParameterDialogTest, OkWithLowMeanThroughputStoresEight) {
    SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
    g_Context.SenderCnx[0].Generator.UseMeanThroughput = 1;
    // The delay is adjusted, so the mean throughput field is enabled for the text set below.
    g_Context.SenderCnx[0].Generator.AdjustDelay = 1;
    auto d = OpenUnitary(0);
    Set(*d, IDC_UNI_MEAN_KBPS, "5");
    B(*d, IDOK)->click();
    // OK alone shows string 167 for a mean throughput below 8, then stores 8.
    EXPECT_EQ(Texts(), std::vector<std::string>{S(167)});
    EXPECT_EQ(d->result(), IDOK);
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.MeanThroughputKbps, 8);
}

TEST_F(ParameterDialogTest, EnterInAnEmptiedDscpFieldStoresZero) {
    SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
    g_Context.SenderCnx[0].Generator.Dscp = 0x2E;
    auto d = OpenUnitary(0);
    Set(*d, IDC_UNI_DSCP, "");
    EXPECT_TRUE(OkOn(*d));
    // Return in the emptied DSCP field closes the dialog with OK, and the field is rewritten as
    // "00" first.
    QTest::keyClick(F(*d, IDC_UNI_DSCP), Qt::Key_Return);
    EXPECT_EQ(F(*d, IDC_UNI_DSCP)->text(), "00");
    EXPECT_EQ(d->result(), IDOK);
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.Dscp, 0);
}

TEST_F(ParameterDialogTest, OkCopiesTheWholeBlockAndCancelOnlyRewritesDescriptions) {
    SetRow(g_Context.SenderCnx[5], nv::kProtocolUdp);
    GeneratorParameters& g = g_Context.SenderCnx[5].Generator;
    // Fills the reserved bytes with i*7+1, truncated to a byte (for example, i=40 gives 281,
    // stored as 25). Each byte then differs from the bytes nearby, and OK has to leave all of them
    // as they were.
    for (int i = 0; i < 260; ++i) g.Reserved420[i] = static_cast<uint8_t>(i * 7 + 1);
    g.Pad393[1] = 0x5A;
    const CnxParameters before = g_Context.SenderCnx[5];
    // Used unit 1 is set only after the snapshot is taken, so Cancel's rewritten description
    // differs from the old text set just below.
    g_GeneratorUsedUnit.store(1);
    nv::CopyToField(g_Context.VolumeLaws[0].Description, "Uniform law\nold");

    auto cancelled = OpenUnitary(5);
    Set(*cancelled, IDC_UNI_PACKETS_NUMBER, "77");
    B(*cancelled, IDCANCEL)->click();
    EXPECT_EQ(cancelled->result(), IDCANCEL);
    // Cancel leaves every byte of the row as it was, yet the volume law 0 description is rebuilt
    // in the current unit.
    EXPECT_EQ(std::memcmp(&before, &g_Context.SenderCnx[5], sizeof before), 0);
    EXPECT_STREQ(g_Context.VolumeLaws[0].Description, "Uniform Law\nRange: 9.77 KiB to 2.38 MiB");

    auto d = OpenUnitary(5);
    Set(*d, IDC_UNI_PACKETS_NUMBER, "77");
    B(*d, IDOK)->click();
    EXPECT_EQ(d->result(), IDOK);
    EXPECT_EQ(g.PacketsNumber, 77u);
    // OK stores the edited packets number and still leaves the reserved bytes and the padding byte
    // as they were.
    EXPECT_EQ(std::memcmp(g.Reserved420, before.Generator.Reserved420, sizeof g.Reserved420), 0);
    EXPECT_EQ(g.Pad393[1], 0x5A);
}

TEST_F(ParameterDialogTest, FileGeneratorChecksTheFileAtOk) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.bin");
    const QString fifo = dir.filePath("pipe");
    // A named pipe made in the temporary folder gives a path that is neither a plain file nor a
    // folder.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString empty = dir.filePath("empty.bin");
    // Opening the file for writing creates it empty. The temporary QFile closes it at the end of
    // this statement.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString full = dir.filePath("data.bin");
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    struct Case {
        QString path;
        // 0 means the file is accepted, a positive value is the string shown with the path, and -1
        // means a "can't be opened" text built from why.
        int message;        // the string, or -1: the reason (why)
        const char* why = "";
    } cases[] = {{missing, 165},
                 {dir.path(), -1, "It is a folder, not a plain file"},
                 {fifo, -1, "It is a named pipe (FIFO), not a plain file"},
                 {"/dev/zero", -1, "It is a device, not a plain file"},
                 {empty, 166},
                 {full, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        sink_.clear();
        SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
        g_Context.SenderCnx[0].Generator.GeneratorType = GENERATOR_FILE;
        nv::CopyToField(g_Context.SenderCnx[0].Generator.FileToSend, "old.bin");
        auto d = OpenUnitary(0);
        qobject_cast<QLineEdit*>(d->Control(IDC_UNI_FILE_NAME))->setText(c.path);
        B(*d, IDOK)->click();
        // A non-zero message (positive or -1) means the file is refused. The dialog then stays
        // open and the row keeps "old.bin".
        if (c.message) {
            const std::string text = c.message > 0 ? S(c.message, c.path.toLocal8Bit().constData())
                                                   : "The file '" + c.path.toStdString() + "' can't be opened (" +
                                                         c.why + ").";
            EXPECT_EQ(Texts(), std::vector<std::string>{text});
            EXPECT_TRUE(d->isVisible());
            EXPECT_STREQ(g_Context.SenderCnx[0].Generator.FileToSend, "old.bin");
            d->reject();
        } else {
            EXPECT_TRUE(Texts().empty());
            EXPECT_EQ(d->result(), IDOK);
            EXPECT_EQ(std::string(g_Context.SenderCnx[0].Generator.FileToSend), full.toStdString());
        }
    }
}

TEST_F(ParameterDialogTest, BrowseStartsInTheFileFolderAndRefusesWhatARecordCannotHold) {
    QTemporaryDir dir;
    SetRow(g_Context.SenderCnx[0], nv::kProtocolTcp);
    g_Context.SenderCnx[0].Generator.GeneratorType = GENERATOR_FILE;
    // An empty file name keeps OK disabled when the dialog opens.
    g_Context.SenderCnx[0].Generator.FileToSend[0] = '\0';
    QString askedTitle, askedFolder, askedName;
    QString answer;
    // The chooser records the title, folder and name it is given and returns answer. An empty
    // answer stands for a cancelled choice.
    nv::params::SetFileChooser([&](QWidget*, const QString& t, const QString& f, const QString& n) {
        askedTitle = t, askedFolder = f, askedName = n;
        return answer;
    });
    auto d = OpenUnitary(0);
    EXPECT_FALSE(OkOn(*d));
    B(*d, IDC_UNI_BROWSE)->click();  // cancelled: the name is now "*.*"
    // Row 0 is shown as connexion #01 in the chooser's title.
    EXPECT_EQ(askedTitle, "Netvolley V2 Zentrel - File to send for connexion #01");
    EXPECT_EQ(askedName, "*.*");
    EXPECT_STREQ(d->m_Working.FileToSend, "*.*");
    EXPECT_TRUE(OkOn(*d));
    B(*d, IDOK)->click();
    // OK then refuses "*.*" as a missing file, with string 165.
    EXPECT_EQ(Texts(), std::vector<std::string>{S(165, "*.*")});
    sink_.clear();
    // A 300-character file name is longer than the record can hold. It shows one message, and the
    // previous name is kept.
    answer = dir.filePath(QString(300, u'a'));
    B(*d, IDC_UNI_BROWSE)->click();
    EXPECT_EQ(sink_.shown().size(), 1u);
    EXPECT_STREQ(d->m_Working.FileToSend, "*.*");
    answer = dir.filePath("chosen.bin");
    B(*d, IDC_UNI_BROWSE)->click();
    EXPECT_EQ(d->m_Working.FileToSend, answer.toStdString());
    B(*d, IDC_UNI_BROWSE)->click();
    // The next Browse starts in the chosen file's folder, with its name already filled in.
    EXPECT_EQ(askedFolder, dir.path());
    EXPECT_EQ(askedName, "chosen.bin");
    B(*d, IDC_UNI_HELP)->click();
    EXPECT_EQ(topics_, std::vector<std::string>{"HELP-UNITARYPARAM"});
    d->reject();
}

// A Mathematical Law row sends its own contents: the packet contents group,
// its choices and fields are grey for it, on the sender row as on the
// receiver's Generator mode row, and open again with the packets generator.
TEST_F(ParameterDialogTest, ALawRowGreysThePacketContents) {
    // The group, its four fill choices and the fixed fill field.
    const int kContents[] = {IDC_UNI_FILL_GROUP,           IDC_UNI_FILL_FIXED_RADIO, IDC_UNI_FILL_RANDOM_RADIO,
                             IDC_UNI_FILL_ALTERNATE_RADIO, IDC_UNI_FILL_RAMP_RADIO,  IDC_UNI_FILL_FIXED};
    // Runs on a sender row and on a receiver row in Generator mode.
    for (const bool sender : {true, false}) {
        SCOPED_TRACE(sender ? "sender row" : "receiver Generator mode row");
        CnxParameters& row = sender ? g_Context.SenderCnx[4] : g_Context.ReceiverCnx[4];
        SetRow(row, nv::kProtocolUdp);
        row.WorkingMode = nv::kModeGenerator;
        row.Generator.GeneratorType = GENERATOR_LAW;
        auto d = OpenUnitary(4, sender);
        EXPECT_TRUE(B(*d, IDC_UNI_TYPE_LAW)->isChecked());
        for (int id : kContents) EXPECT_FALSE(d->Control(id)->isEnabled()) << id;
        if (sender) {
            EXPECT_TRUE(nvtest::SaveScreenshot(*d, "CParameterUnitary-law-row"));
        }
        // Switching to the packets generator enables the contents controls again, and switching
        // back to laws disables them again.
        Click(*d, IDC_UNI_TYPE_PACKETS);
        for (int id : kContents) EXPECT_TRUE(d->Control(id)->isEnabled()) << id;
        Click(*d, IDC_UNI_TYPE_LAW);
        for (int id : kContents) EXPECT_FALSE(d->Control(id)->isEnabled()) << id;
        d->reject();
    }
}
