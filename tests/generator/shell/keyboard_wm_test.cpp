// The generator used with the keyboard alone, in its real windows on a
// display with a real window manager (Xvfb and openbox, the xcb platform),
// every key sent through the X server and no mouse event: the first start's
// Getting Started offer to Step 1/3 with Enter, the statistics tab with
// Ctrl+Tab, the export settings opened with Enter and closed with Escape,
// a sender row started with Enter on its Start button (its datagrams reach
// an independent socket); under a German locale (a decimal comma), "1,5"
// typed over a row's Packets number and Enter leave the dialog open with OK
// grey and the field red with its note, and Escape keeps the stored value.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/export/export_sender_stats.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/shell_pages.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/comma_walk.h"
#include "tests/support/german_locale.h"
#include "tests/support/key_script.h"
#include "tests/support/udp_sink.h"
#include "tests/support/window_manager.h"

namespace {

// Before the application exists: its locale is German, as LANG=de_DE.UTF-8.
const nvtest::GermanLocaleAndBerlin kGerman;

using namespace shelltest;

using nvtest::WindowManagerEnvironment;

// Xvfb with openbox, and the one QApplication of the tests on it.
const auto* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment("nv-openbox-keys", [] { App(); }));

class KeyboardWalk : public MainDlgTest {
protected:
    void SetUp() override {
        if (!WindowManagerEnvironment::SkipReason().empty())
            GTEST_SKIP() << WindowManagerEnvironment::SkipReason();
        PrepareWorld();
        for (int r = 0; r < 16; ++r) g_Context.ReceiverCnx[r].WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
    }
    static bool Active(const QWidget* w) { return w && QApplication::activeWindow() == w; }
    static bool Focused(const QWidget* w) { return w && QApplication::focusWidget() == w; }
    static QWidget* Modal(const char* cls) {
        QWidget* m = QApplication::activeModalWidget();
        return m && m->inherits(cls) && m->isActiveWindow() ? m : nullptr;
    }
};

}  // namespace

TEST_F(KeyboardWalk, StartARowOpenTheExportSettingsAndGettingStartedWithKeysAlone) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    nvtest::UdpSink sink(4 << 20);
    PacedSenderRow(0, sink.port(), nv::kProtocolUdp, 6000);  // 100 a second for 60 s
    app_.m_bSkipStartingAssistant = 0;                       // a first start
    pages_ = std::make_unique<ShellPages>();
    dlg_ = std::make_unique<CNetvolleyDlg>();
    InstallGettingStarted(*dlg_, [] {});
    ASSERT_TRUE(ShowActiveAndStart(*pages_, *dlg_, app_));
    CSenderStatistics* stats = pages_->SenderStatistics();
    auto offer = [] { return CGettingStarted::Current() ? CGettingStarted::Current()->Offer() : nullptr; };
    auto step1 = [] { return CGettingStarted::Current() ? CGettingStarted::Current()->Step1() : nullptr; };
    auto yes = [&] { return offer() ? offer()->findChild<QPushButton*>("IDOK") : nullptr; };
    int received = 0;

    nvtest::KeyScript walk(x);
    const std::string stuck = walk.Run(
        {
            {"Tab to Yes in the offer", [&] { return Active(offer()); }, "Tab",
             [&] { return Focused(yes()); }, 6},
            {"Enter on Yes opens Step 1/3", [&] { return Focused(yes()); }, "Return",
             [&] { return Active(step1()); }},
            {"Escape quits Getting Started", [&] { return Active(step1()); }, "Escape",
             [&] { return !CGettingStarted::Current() && Active(dlg_.get()); }},
            {"Ctrl+Tab shows the sender statistics", [&] { return Active(dlg_.get()); }, "ctrl+Tab",
             [&] { return dlg_->tabControl()->currentIndex() == 1; }},
            {"Tab to the export Parameters",
             {},
             "Tab",
             [&] { return Focused(stats->ExportParamsButton()); },
             80},
            {"Enter opens the export settings", {}, "Return", [&] { return Modal("CExportSenderStats"); }},
            {"Escape closes them", [&] { return Modal("CExportSenderStats"); }, "Escape",
             [&] { return !QApplication::activeModalWidget() && Active(dlg_.get()); }},
            {"Ctrl+Shift+Tab shows the parameters",
             {},
             "ctrl+shift+Tab",
             [&] { return dlg_->tabControl()->currentIndex() == 0; }},
            {"Ctrl+PageDown shows it again",
             {},
             "ctrl+Page_Down",
             [&] { return dlg_->tabControl()->currentIndex() == 1; }},
            {"Tab to Start #01", {}, "Tab", [&] { return Focused(stats->StartButton(0)); }, 80},
            {"Enter starts row #01", {}, "Return", [&] { return (received = sink.Drain()) > 0; }},
        },
        std::chrono::seconds(20));
    EXPECT_EQ(stuck, "");
    EXPECT_TRUE(WaitFor([&] { return sink.Drain() > received; })) << "row #01 goes on sending";
    EXPECT_GT(g_RuntimeStatistics.Cnx[0].TxPackets.load(), 0u);

    // The running row's Start button with the focus: its face is the
    // running one, with the dotted frame inside its edge alone.
    CxSkinButton* start = stats->StartButton(0);
    start->setFocus(Qt::TabFocusReason);
    QTest::qWait(200);
    const QImage with = start->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveShot(dlg_.get(), "CNetvolleyDlg-focus-running-row-start");
    dlg_->tabControl()->setFocus(Qt::TabFocusReason);
    QTest::qWait(200);
    const QImage without = start->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(with.size(), without.size());
    const QRect frame = start->rect().adjusted(3, 3, -3, -3);
    int onFrame = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int px = 0; px < with.width(); ++px) {
            if (with.pixel(px, y) == without.pixel(px, y)) continue;
            const bool ring = frame.contains(px, y) && !frame.adjusted(1, 1, -1, -1).contains(px, y);
            EXPECT_TRUE(ring) << "the face changed at " << px << "," << y;
            onFrame += ring;
            if (!ring) return;
        }
    EXPECT_GT(onFrame, 10) << "no focus frame";
}

TEST_F(KeyboardWalk, ACommaTypedOverPacketsNumberIsRefusedAndTheValueKept) {
    ASSERT_EQ(kGerman.Error(), "");
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    nv::params::InstallTrafficParameterDialogs();
    g_Context.SenderCnx[0].Generator.GeneratorType = GENERATOR_PACKETS;
    g_Context.SenderCnx[0].Generator.PacketsNumber = 1000000;
    int beeps = 0;
    CMyEdit::SetBeep([&] { ++beeps; });
    ShowDialog();
    if (HasFatalFailure()) return;
    auto* params = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
    ASSERT_NE(params, nullptr);
    params->Parameters(0)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return Focused(params->Parameters(0)); }));
    auto dialog = [] { return Modal("CParameterUnitary"); };
    auto packets = [&]() -> CMyEdit* {
        QWidget* d = dialog();
        return d ? d->findChild<CMyEdit*>("IDC_UNI_PACKETS_NUMBER") : nullptr;
    };
    auto text = [&] { return packets() ? packets()->text() : QString(); };
    // The keys whose result is judged after the walk: it goes on as it would
    // for a person, whatever they did.
    nvtest::KeySeen comma(Qt::Key_Comma), enter(Qt::Key_Return);
    // What Enter left: the dialog, OK, the field and its note.
    bool open = false, okGrey = false, red = false;
    QString shown, note;

    nvtest::KeyScript walk(x);
    const std::string stuck = walk.Run(
        {
            {"Space on Parameters of row #01 opens them",
             {},
             "space",
             [&] { return packets() && packets()->isEnabled(); }},
            {"Tab to Packets number", {}, "Tab", [&] { return Focused(packets()); }, 30},
            {"Ctrl+A selects its value",
             {},
             "ctrl+a",
             [&] { return packets() && packets()->selectedText() == QStringLiteral("1000000"); }},
            {"1 over the selection", {}, "1", [&] { return text() == QStringLiteral("1"); }},
            {"the comma", {}, "comma", [&] { return comma.Seen(); }},
            {"5",
             {},
             "5",
             [&] {
                 enter.Reset();
                 return text().endsWith(u'5');
             }},
            {"Enter",
             {},
             "Return",
             [&] {
                 if (!enter.Seen()) return false;
                 QWidget* d = dialog();
                 open = d != nullptr;
                 if (CMyEdit* f = packets()) {
                     okGrey = f->OkButton() && !f->OkButton()->isEnabled();
                     red = f->TextColor() == 0x0000FFu;
                     shown = f->text();
                     if (QLabel* n = nvtest::CommaWalk::NoteOf(f)) note = n->text();
                     SaveShot(d, "CParameterUnitary-real-keys-comma");
                 }
                 return true;
             }},
            {"Escape leaves the dialog",
             {},
             "Escape",
             [&] { return !QApplication::activeModalWidget() && Active(dlg_.get()); }},
        },
        std::chrono::seconds(20));
    CMyEdit::SetBeep({});
    EXPECT_EQ(stuck, "");
    EXPECT_GE(beeps, 1) << "the comma is refused audibly";
    EXPECT_TRUE(open) << "Enter closed the dialog (OK took the value)";
    EXPECT_TRUE(okGrey) << "OK is grey";
    EXPECT_TRUE(red) << "the field is red";
    EXPECT_FALSE(shown.contains(u',')) << shown.toStdString();
    EXPECT_TRUE(note.startsWith(QStringLiteral("Whole numbers only"))) << note.toStdString();
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.PacketsNumber, 1000000u) << "never 15";
}
