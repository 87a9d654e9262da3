// The Configuration menu's dialogs: general parameters, stack parameters and
// auto-complete settings, through their real widgets.
#include <QCheckBox>
#include <QMenu>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <map>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/controls/choose_columns.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/shell_pages.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/controls/my_edit.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/dialogs/config_autocomplete.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/dialogs/config_tcpip.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/shell/settings_commands.h"
#include "platform/ui/qtext.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/temp_env.h"
#include "tests/support/trace_capture.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

QString Str(int id) { return nv::FromCp1252(LoadStringText(id)); }

class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before any widget is built; ResetWorld then puts the
        // shared state back to a known start, so stores made by one test do not reach the next.
        App();
        ResetWorld(app_);
        // The unit choice is global and shows in g_RateUnitWords, so it is reset here and again in
        // TearDown; a test that clicks the binary radio would otherwise leave binary unit words
        // for the next test.
        SetUsedUnit(0);
        // Every message box goes to boxes_, so a test can read each box's text, icon and buttons
        // and queue the answer a box should get.
        nv::SetMessageSink(&boxes_);
    }
    void TearDown() override {
        // The sink is detached before boxes_ is destroyed with the fixture, so no later box writes
        // into it.
        nv::SetMessageSink(nullptr);
        SetUsedUnit(0);
    }
    // Types into a field as a user would: select all, then the keys.
    static void Type(CMyEdit* f, const QString& text) {
        // Focus first, so the key events land in this field; select-all plus Delete clears its
        // current text, so the typed keys replace it instead of adding to it. Empty text leaves
        // the field cleared.
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(f, text);
    }
    static void Click(QWidget* dialog, const char* name) {
        auto* b = dialog->findChild<QAbstractButton*>(name);
        // ASSERT_NE in a void helper returns only from Click on failure; the calling test keeps
        // running after a missing button.
        ASSERT_NE(b, nullptr) << name;
        // Check boxes and radios answer on their indicator and text, not
        // on the empty width their layout gives them.
        const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        // A default QPoint makes QTest click the widget's centre, which suits push buttons; (6,
        // half the height) lands on a check box's or radio's indicator at its left edge.
        QTest::mouseClick(b, Qt::LeftButton, {}, indicator ? QPoint(6, b->height() / 2) : QPoint());
    }
    // The main dialog with every page, its start-up run.
    void ShowMain(CNetvolleyDlg& main, RecordingLinks& links) {
        // The links are set before the pages are given, so the calls the pages make from start-up
        // onward are recorded. Callers wrap this helper in ASSERT_NO_FATAL_FAILURE because its
        // ASSERT only leaves the helper.
        main.SetPageLinks(&links);
        GiveAllPages(main);
        main.show();
        ASSERT_TRUE(RunChain(app_));
    }
    // Copies every byte of g_Context. Comparing two copies shows any stored change, but a write of
    // the same value leaves them equal.
    std::string Record() const { return std::string(reinterpret_cast<const char*>(&g_Context), sizeof g_Context); }

    // Each fixture gets its own home, so settings files and saved contexts land in a private
    // folder.
    nvtest::PrivateHome home_;
    CNetvolleyAppData app_;
    nv::RecordingMessageSink boxes_;
};

// Each case puts one out-of-range text in one field. Accepting must show exactly one error box
// with that field's string-table refusal, keep the dialog open, put focus back on the field with
// its whole text selected for retyping, and store nothing.
TEST_F(SettingsDialogs, GeneralParametersRefuseTheFirstBadFieldAndStoreNothing) {
    struct Case {
        int field;
        QString text;
        int refusal;
    } cases[] = {
        {CConfigDisplay::IDC_REFRESH_TIME, "", 115},     {CConfigDisplay::IDC_REFRESH_TIME, "61", 115},
        {CConfigDisplay::IDC_SAMPLING_PERIOD, "0", 116}, {CConfigDisplay::IDC_TCP_ECHO_TIMEOUT, "00", 117},
        {CConfigDisplay::IDC_UDP_ECHO_TIMEOUT, "", 118}, {CConfigDisplay::IDC_RECEIVE_BUFFER, "1023", 122},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, "6553501", 122}, {CConfigDisplay::IDC_TRANSMIT_BUFFER, "", 123},
        {CConfigDisplay::IDC_TRANSMIT_BUFFER, "6553501", 123},
    };
    // The field's text is set directly because typed keys are filtered, and accept() is called
    // directly because OK greys for such text, as the typed-fields test shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.field));
        boxes_.clear();
        const std::string before = Record();
        CConfigDisplay dlg;
        dlg.show();
        // Out-of-range text set as a paste from code would leave it.
        dlg.Field(c.field)->setText(c.text);
        dlg.accept();
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, Str(c.refusal));
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.Field(c.field));
        EXPECT_EQ(dlg.Field(c.field)->selectedText(), c.text);
        EXPECT_EQ(Record(), before);
    }
}

// Filtered keys beep; a no-op beep keeps the run quiet. It is set back to the default with an
// empty function at the end.
TEST_F(SettingsDialogs, TypedFieldsTakeTheirBoundsFilterLettersAndGreyOkOnePast) {
    CMyEdit::SetBeep([] {});
    // Worked cases: "6x0" shows "60" because the letter is dropped, "10000" in the UDP time-out
    // shows "1000" because the field takes four characters, "-0" shows "0" because the minus is
    // dropped, and "ab" leaves the field empty, which reads 0 and greys OK.
    struct Case {
        int field;
        const char* typed;
        const char* shown;  // what the field holds after the keys
        bool ok;
        // Pointer to the ContextRecord field that an accepted case must have stored; refused cases
        // never read it and leave it null.
        uint32_t ContextRecord::*stored;
    } cases[] = {
        {CConfigDisplay::IDC_REFRESH_TIME, "1", "1", true, &ContextRecord::RefreshTime},
        {CConfigDisplay::IDC_REFRESH_TIME, "60", "60", true, &ContextRecord::RefreshTime},
        {CConfigDisplay::IDC_REFRESH_TIME, "0", "0", false, nullptr},
        {CConfigDisplay::IDC_REFRESH_TIME, "61", "61", false, nullptr},
        {CConfigDisplay::IDC_SAMPLING_PERIOD, "6x0", "60", true, &ContextRecord::SamplingPeriod},
        {CConfigDisplay::IDC_TCP_ECHO_TIMEOUT, "9999", "9999", true, &ContextRecord::TcpEchoTimeout},
        {CConfigDisplay::IDC_TCP_ECHO_TIMEOUT, "00", "00", false, nullptr},
        {CConfigDisplay::IDC_UDP_ECHO_TIMEOUT, "10000", "1000", true, &ContextRecord::UdpEchoTimeout},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, "1024", "1024", true, &ContextRecord::ReceiveBufferSize},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, "6553500", "6553500", true, &ContextRecord::ReceiveBufferSize},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, "1023", "1023", false, nullptr},
        {CConfigDisplay::IDC_TRANSMIT_BUFFER, "-0", "0", true, &ContextRecord::SendBufferSize},
        {CConfigDisplay::IDC_TRANSMIT_BUFFER, "6553501", "6553501", false, nullptr},
        {CConfigDisplay::IDC_REFRESH_TIME, "ab", "0", false, nullptr},  // left empty: reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.field));
        // Defaults for each case, so a value stored by the previous case cannot make this case's
        // "before" record or result differ.
        SetContextDefaults();
        boxes_.clear();
        const std::string before = Record();
        CConfigDisplay dlg;
        dlg.show();
        // Key clicks reach the focused field only while the window is active, so the test waits up
        // to five seconds for it.
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 5000));
        Type(dlg.Field(c.field), c.typed);
        // Tab moves focus out of the field, so the field finishes checking its text before its
        // text and OK's state are read.
        QTest::keyClick(dlg.Field(c.field), Qt::Key_Tab);
        EXPECT_EQ(dlg.Field(c.field)->text().toStdString(), c.shown);
        auto* ok = dlg.findChild<QPushButton*>("IDOK");
        EXPECT_EQ(ok->isEnabled(), c.ok);
        dlg.accept();
        if (c.ok) {
            EXPECT_FALSE(dlg.isVisible());
            // The stored value is the number the field shows, not the keys typed: "6x0" stores 60
            // and "10000" stores 1000.
            EXPECT_EQ(g_Context.*c.stored, static_cast<uint32_t>(std::stoul(c.shown)));
            EXPECT_TRUE(boxes_.shown().empty());
        } else {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(Record(), before);
        }
    }
    CMyEdit::SetBeep({});
}

TEST_F(SettingsDialogs, OnlyTheFirstRefusalThenTheNextOnceCorrected) {
    CConfigDisplay dlg;
    dlg.show();
    // Two bad fields at once: sampling period "99" and UDP echo time-out "0". The first accept
    // reports only refusal 116; once the sampling period reads "10", the second accept reports
    // 118, so one box comes per accept.
    dlg.Field(CConfigDisplay::IDC_SAMPLING_PERIOD)->setText("99");
    dlg.Field(CConfigDisplay::IDC_UDP_ECHO_TIMEOUT)->setText("0");
    dlg.accept();
    dlg.Field(CConfigDisplay::IDC_SAMPLING_PERIOD)->setText("10");
    dlg.accept();
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].text, Str(116));
    EXPECT_EQ(boxes_.shown()[1].text, Str(118));
}

TEST_F(SettingsDialogs, BufferSizesAreStoredTogetherAnd226OnlyWhileReceiving) {
    // The constructor's second argument says whether receiving is running. In both runs only the
    // transmit buffer changes, to 0, and the dialog closes; box 226 appears only in the receiving
    // run.
    for (bool receiving : {false, true}) {
        SetContextDefaults();
        boxes_.clear();
        const uint32_t rcv = g_Context.ReceiveBufferSize;
        const uint32_t refresh = g_Context.RefreshTime;
        CConfigDisplay dlg(nullptr, [receiving] { return receiving; });
        dlg.show();
        Type(dlg.Field(CConfigDisplay::IDC_TRANSMIT_BUFFER), "0");
        Click(&dlg, "IDOK");
        EXPECT_EQ(g_Context.SendBufferSize, 0u);
        EXPECT_EQ(g_Context.ReceiveBufferSize, rcv);
        EXPECT_EQ(g_Context.RefreshTime, refresh);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(boxes_.shown().size(), receiving ? 1u : 0u);
        if (receiving) {
            EXPECT_EQ(boxes_.shown()[0].text, Str(226));
        }
    }
}

TEST_F(SettingsDialogs, TheUnitRadioSwitchesEveryUnitWordAndWritesTheSettings) {
    // The settings file in the private config home that these dialogs write.
    const fs::path settings = home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    const std::string before = Record();
    {
        CConfigDisplay dlg;
        dlg.show();
        // The dialog opens with focus on Cancel, and OK with no change still writes both UsedUnit
        // 0 and ScientificDisplay 1.
        EXPECT_EQ(dlg.focusWidget(), dlg.findChild<QPushButton*>("IDCANCEL"));
        Click(&dlg, "IDOK");  // no change: both values still written
    }
    std::string file = nvtest::ReadFileBytes(settings);
    EXPECT_NE(file.find("UsedUnit=dword:00000000"), std::string::npos) << file;
    EXPECT_NE(file.find("ScientificDisplay=dword:00000001"), std::string::npos) << file;
    {
        CConfigDisplay dlg;
        dlg.show();
        // Binary units and standard display switch the global unit words ("Kib/s", "TiB") and the
        // scientific flag, while the g_Context bytes stay as they were: these two choices go to
        // the settings file, not into the context record.
        Click(&dlg, "IDC_BINARY_UNITS");
        Click(&dlg, "IDC_STANDARD");
        Click(&dlg, "IDOK");
    }
    EXPECT_STREQ(g_RateUnitWords[0], "Kib/s");
    EXPECT_STREQ(g_VolumeUnitWords[3], "TiB");
    EXPECT_EQ(g_ScientificDisplay.load(), 0);
    EXPECT_EQ(Record(), before);
    file = nvtest::ReadFileBytes(settings);
    EXPECT_NE(file.find("UsedUnit=dword:00000001"), std::string::npos) << file;
    EXPECT_NE(file.find("ScientificDisplay=dword:00000000"), std::string::npos) << file;
    // TearDown resets only the unit, so the scientific flag is put back by hand.
    g_ScientificDisplay = 1;
}

TEST_F(SettingsDialogs, AnUnwritableSettingsFileIsTracedAndTheChoiceHoldsForThisRun) {
    // A folder where the settings file should be: no write can succeed.
    const fs::path settings = home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    // A folder where the settings file belongs makes every write of it fail.
    fs::remove_all(settings);
    fs::create_directories(settings);
    nvtest::TraceCapture trace(TRACE_ERROR);
    CConfigDisplay dlg;
    dlg.show();
    // The failed write is traced at error level, shows no box, and the binary unit still holds in
    // memory for this run.
    Click(&dlg, "IDC_BINARY_UNITS");
    Click(&dlg, "IDOK");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(g_GeneratorUsedUnit.load(), 1);
    EXPECT_STREQ(g_RateUnitWords[0], "Kib/s");
    EXPECT_NE(trace.Lines().find("Can't write UsedUnit"), std::string::npos) << trace.Lines();
    EXPECT_TRUE(boxes_.shown().empty());
    fs::remove_all(settings);
}

TEST_F(SettingsDialogs, TheMenuCommandStopsBothExportsWhateverTheAnswer) {
    RecordingLinks links;
    CNetvolleyDlg main;
    ASSERT_NO_FATAL_FAILURE(ShowMain(main, links));
    // Run once for each button. Opening the dialog must not yet stop the sender export; after
    // either button both exports are stopped and the throughput settings are signalled as changed.
    for (const char* button : {"IDCANCEL", "IDOK"}) {
        links.calls.clear();
        main.MenuCommand(ID_GENERAL_PARAMETERS)->trigger();
        auto* dlg = main.findChild<CConfigDisplay*>();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->isVisible());
        EXPECT_TRUE(std::find(links.calls.begin(), links.calls.end(), "SenderStopExport") == links.calls.end());
        SaveShot(dlg, "CConfigDisplay");
        Click(dlg, button);
        for (const char* call : {"ReceiverStopExport", "SenderStopExport", "ThroughputSettingsChanged"})
            EXPECT_TRUE(std::find(links.calls.begin(), links.calls.end(), call) != links.calls.end()) << call;
        // The dialog is gone only after Spin lets queued events run, so it is removed by a
        // deferred deletion, not by the click itself.
        Spin();
        EXPECT_EQ(main.findChild<CConfigDisplay*>(), nullptr);
    }
}

// Values a context stored outside what the fields take: opened from the
// menu, each field shows its value whole (not cut to its typed length,
// where 4294967295 read "4294", a time-out the field takes) and red, with
// OK grey; OK refuses the value with the field's text and Cancel keeps it.
TEST_F(SettingsDialogs, GeneralParametersShowStoredValuesTheyRefuseWholeAndRed) {
    const struct {
        int field;
        uint32_t ContextRecord::*stored;
        uint32_t value;
        int refusal;
    } cases[] = {
        {CConfigDisplay::IDC_TCP_ECHO_TIMEOUT, &ContextRecord::TcpEchoTimeout, 0, 117},
        {CConfigDisplay::IDC_TCP_ECHO_TIMEOUT, &ContextRecord::TcpEchoTimeout, 4294967295u, 117},
        {CConfigDisplay::IDC_UDP_ECHO_TIMEOUT, &ContextRecord::UdpEchoTimeout, 10000, 118},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, &ContextRecord::ReceiveBufferSize, 0, 122},
        {CConfigDisplay::IDC_RECEIVE_BUFFER, &ContextRecord::ReceiveBufferSize, 4294967295u, 122},
        {CConfigDisplay::IDC_TRANSMIT_BUFFER, &ContextRecord::SendBufferSize, 4294967295u, 123},
    };
    RecordingLinks links;
    CNetvolleyDlg main;
    ASSERT_NO_FATAL_FAILURE(ShowMain(main, links));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.field));
        SetContextDefaults();
        // The out-of-range value is stored before the menu opens the dialog, since the dialog
        // fills its fields from g_Context.
        g_Context.*c.stored = c.value;
        const std::string before = Record();
        boxes_.clear();
        main.MenuCommand(ID_GENERAL_PARAMETERS)->trigger();
        auto* dlg = main.findChild<CConfigDisplay*>();
        ASSERT_NE(dlg, nullptr);
        CMyEdit* f = dlg->Field(c.field);
        EXPECT_EQ(f->text(), QString::number(c.value)) << "shown whole";
        EXPECT_TRUE(f->m_bShownInvalid) << "red";
        EXPECT_FALSE(dlg->findChild<QPushButton*>("IDOK")->isEnabled()) << "OK grey";
        if (c.value == 4294967295u && c.field == CConfigDisplay::IDC_TCP_ECHO_TIMEOUT)
            SaveShot(dlg, "CConfigDisplay-stored-timeout-refused");
        // OK is grey, so accept() is called directly. It must refuse with the field's string, and
        // Cancel then closes the dialog with the stored value unchanged.
        dlg->accept();
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, Str(c.refusal));
        EXPECT_EQ(Record(), before);
        Click(dlg, "IDCANCEL");
        Spin();
        EXPECT_EQ(main.findChild<CConfigDisplay*>(), nullptr);
        EXPECT_EQ(Record(), before) << "kept";
    }
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
    // Keyed by full path, so comparing two maps catches added, removed and changed files; folders
    // are skipped.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().string()] = nvtest::ReadFileBytes(e.path());
    return out;
}

TEST_F(SettingsDialogs, StackParametersShowTheSystemsChoiceAndChangeNothing) {
    // The whole home tree is read before and after, so any file the dialog might write shows up in
    // the comparison.
    const auto before = FilesUnder(home_.home());
    CConfigTcpip dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Netvolley V2 Zentrel - Microsoft Stack Parameters");
    EXPECT_EQ(dlg.WindowOption()->text(), "TCP Receive Window Size (1,024 to 1,073,741,823 bytes)");
    // The window option and size are unchecked, empty and disabled, SACK is checked and disabled;
    // the dialog only shows these, and OK closes it with no box and no file change.
    EXPECT_FALSE(dlg.WindowOption()->isChecked());
    EXPECT_FALSE(dlg.WindowOption()->isEnabled());
    EXPECT_TRUE(dlg.WindowSize()->text().isEmpty());
    EXPECT_FALSE(dlg.WindowSize()->isEnabled());
    EXPECT_TRUE(dlg.Sack()->isChecked());
    EXPECT_FALSE(dlg.Sack()->isEnabled());
    EXPECT_EQ(dlg.focusWidget(), dlg.findChild<QPushButton*>("IDCANCEL"));
    SaveShot(&dlg, "CConfigTcpip");
    Click(&dlg, "IDOK");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(FilesUnder(home_.home()), before);
}

// Sixteen sender and sixteen receiver auto-complete edits share one history list for each side, as
// the pages do, and targets_ points the dialog at those lists and at the host list.
class AutoCompleteDialog : public SettingsDialogs {
protected:
    void SetUp() override {
        SettingsDialogs::SetUp();
        host_ = std::make_unique<QWidget>();
        for (int i = 0; i < 16; ++i) {
            sender_[i] = new CACEdit(host_.get());
            // Each edit keeps a pointer to its side's list, which is why the edits are destroyed
            // with host_ in TearDown before the lists go with the fixture.
            sender_[i]->Init(&senderHistory_);
            receiver_[i] = new CACEdit(host_.get());
            receiver_[i]->Init(&receiverHistory_);
            targets_.senderEdits[static_cast<std::size_t>(i)] = sender_[i];
            targets_.receiverEdits[static_cast<std::size_t>(i)] = receiver_[i];
        }
        // A search string added through an edit lands in the shared list; these two entries are
        // the keywords that clearing leaves in place.
        sender_[0]->AddSearchString("NO_ADDRESS");
        receiver_[0]->AddSearchString("ANY_ADDRESS");
        targets_.senderHistory = &senderHistory_;
        targets_.receiverHistory = &receiverHistory_;
        targets_.hostHistory = &hosts_;
    }
    void TearDown() override {
        host_.reset();
        SettingsDialogs::TearDown();
    }
    std::unique_ptr<QWidget> host_;
    CACEdit* sender_[16] = {};
    CACEdit* receiver_[16] = {};
    QStringList senderHistory_, receiverHistory_, hosts_;
    AutoCompleteTargets targets_;
};

TEST_F(AutoCompleteDialog, ClearHistoryEmptiesEveryHistoryButTheKeywords) {
    sender_[3]->AddSearchString("10.0.0.1");
    receiver_[5]->AddSearchString("10.0.0.2");
    hosts_ << "server-a" << "server-b";
    // Snapshot of all three lists, to prove that answering No changes none of them.
    const auto before = std::make_tuple(senderHistory_, receiverHistory_, hosts_);
    {
        CConfigAutoComplete dlg(targets_);
        dlg.show();
        auto* clear = dlg.findChild<QPushButton*>("IDC_CLEAR_HISTORY");
        ASSERT_TRUE(clear->isEnabled());
        // The answer is queued before the click, because the click shows a Yes/No box without an
        // icon, with string 176.
        boxes_.QueueAnswer(nv::MessageAnswer::No);
        Click(&dlg, "IDC_CLEAR_HISTORY");
        EXPECT_EQ(std::make_tuple(senderHistory_, receiverHistory_, hosts_), before);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, Str(176));
        EXPECT_EQ(boxes_.shown()[0].buttons, nv::MessageButtons::YesNo);
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::None);
        SaveShot(&dlg, "CConfigAutoComplete");

        // Yes clears the lists and greys the button; the later Cancel does not bring them back.
        boxes_.QueueAnswer(nv::MessageAnswer::Yes);
        Click(&dlg, "IDC_CLEAR_HISTORY");
        EXPECT_FALSE(clear->isEnabled());
        Click(&dlg, "IDCANCEL");  // the clearing stays
    }
    EXPECT_EQ(senderHistory_, QStringList{"NO_ADDRESS"});
    EXPECT_EQ(receiverHistory_, QStringList{"ANY_ADDRESS"});
    EXPECT_TRUE(hosts_.isEmpty());
    // A new dialog over lists that hold only the keywords opens with Clear History grey.
    CConfigAutoComplete again(targets_);
    EXPECT_FALSE(again.findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
}

TEST_F(AutoCompleteDialog, OneHostAloneCountsAndTheSwitchGoesIntoTheRecord) {
    hosts_ << "server-a";
    // A single host entry is enough to count as history.
    EXPECT_TRUE(HasAutoCompleteHistory(targets_));
    {
        CConfigAutoComplete dlg(targets_);
        dlg.show();
        EXPECT_TRUE(dlg.findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
        // Unchecking auto-complete greys Clear History, and OK stores 0 both in g_Context and in
        // the controls' global switch.
        Click(&dlg, "IDC_ENABLE_AUTOCOMPLETE");  // off: Clear History greys
        EXPECT_FALSE(dlg.findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
        Click(&dlg, "IDOK");
    }
    EXPECT_EQ(g_Context.AutoCompleteEnabled, 0);
    EXPECT_FALSE(nv::controls::AutoCompleteEnabled());
    const fs::path saved = home_.home() / "autocomplete.nvc";
    ASSERT_TRUE(nv::WriteContextFile(saved.string(), g_Context));
    // The saved context file carries the switch: its byte at offset 4 is 0.
    EXPECT_EQ(nvtest::ReadFileBytes(saved)[4], 0);
    // The global switch outlives the fixture, so it is turned back on for later tests.
    nv::controls::SetAutoCompleteEnabled(true);
}

}  // namespace

// A person's path through the real main dialog and its pages: General
// Parameters, then Choose Columns on the sender statistics tab, then the
// context saved.

namespace {

// Goes through the real pages: General Parameters stores sampling period 10 and binary units,
// Choose Columns removes the first shown column and adds RTT at the end, and Save As must write
// both into the file while the unit goes to the settings file.
TEST_F(SettingsDialogs, GeneralParametersAndColumnsReachTheSavedContext) {
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    InstallSettingsCommands(dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app_));

    dlg.MenuCommand(ID_GENERAL_PARAMETERS)->trigger();
    auto* general = dlg.findChild<CConfigDisplay*>();
    ASSERT_NE(general, nullptr);
    Type(general->Field(CConfigDisplay::IDC_SAMPLING_PERIOD), "10");
    Click(general, "IDC_BINARY_UNITS");
    Click(general, "IDOK");
    Spin();

    dlg.tabControl()->setCurrentIndex(1);
    Spin(5);
    auto* page = qobject_cast<CSenderStatistics*>(dlg.Page(PageSlot::SenderStatistics));
    ASSERT_NE(page, nullptr);
    Click(page, "IDC_SENDER_CHOOSE_COLUMNS");
    CChooseColumns* chooser = nullptr;
    // The chooser is a top-level window, not a child of the page, so it is searched among visible
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CChooseColumns*>(w); c && c->isVisible()) chooser = c;
    ASSERT_NE(chooser, nullptr);
    SaveShot(chooser, "CChooseColumns-from-page");
    // "Tx Throughput" out, "RTT" in at the end.
    chooser->Shown()->setCurrentRow(0);
    Click(chooser, "IDC_REMOVE");
    chooser->Available(2)->setCurrentItem(chooser->Available(2)->findItems("RTT", Qt::MatchExactly).first());
    Click(chooser, "IDC_ADD");
    Click(chooser, "IDOK");
    Spin();
    // After the change the headings start at "Tx\nVolume" and RTT is the seventh heading.
    EXPECT_EQ(page->Heading(0)->text(), "Tx\nVolume");
    EXPECT_EQ(page->Heading(6)->text(), "\nRTT");

    // File -> Save As.
    const fs::path saved = home_.home() / "general.nvc";
    // The host answers the save dialog with a fixed path, so Save As writes without asking anyone.
    struct SaveAsHost : FileCommandsHost {
        QWidget* window = nullptr;
        QString path;
        QWidget* MainWindow() const override { return window; }
        void RestartFileReceiver() override {}
        QString AskSaveFileName(const QString&, const QString&) override { return path; }
    } fileHost;
    fileHost.window = &dlg;
    fileHost.path = QString::fromStdString(saved.string());
    CContextFileCommands files(fileHost);
    files.AddFileMenuItems(dlg.fileMenu());
    // The menu's items are updated when it is about to show; Save As is checked enabled only after
    // that.
    emit dlg.fileMenu()->aboutToShow();
    QAction* saveAs = dlg.fileMenu()->findChild<QAction*>("ID_FILE_SAVE_AS");
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    Spin();
    const std::string bytes = nvtest::ReadFileBytes(saved);
    // The file must reach past the column list read below: seven int32 values, 28 bytes, from
    // offset 60220.
    ASSERT_GT(bytes.size(), 60220u + 28u);
    int32_t sampling = 0;
    // memcpy reads the int32 without depending on the alignment of the byte buffer; the sampling
    // period typed earlier must be the value at offset 12.
    std::memcpy(&sampling, bytes.data() + 12, 4);
    EXPECT_EQ(sampling, 10);
    int32_t columns[7];
    std::memcpy(columns, bytes.data() + 60220, sizeof columns);
    const int32_t expected[7] = {2, 3, 4, 6, 7, 11, 10};
    EXPECT_TRUE(std::equal(expected, expected + 7, columns));
    const std::string settings = nvtest::ReadFileBytes(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf");
    EXPECT_NE(settings.find("UsedUnit=dword:00000001"), std::string::npos);
}

}  // namespace

namespace {

// Auto-complete from the menu of the real main dialog reaches the sender
// page's address history.
TEST_F(SettingsDialogs, ClearHistoryFromTheMenuEmptiesTheSenderPageHistory) {
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    InstallSettingsCommands(dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app_));
    auto* page = qobject_cast<CSenderParameters*>(dlg.Page(PageSlot::SenderParameters));
    ASSERT_NE(page, nullptr);
    // Adding to destination field 2 lands in the page's shared address history.
    page->Destination(2)->AddSearchString("10.1.1.1");
    ASSERT_TRUE(page->m_AddressHistory.contains("10.1.1.1"));

    // The Configuration menu is readied as when it opens, before the auto-complete command is
    // triggered.
    emit dlg.findChild<QMenu*>("IDM_CONFIGURATION")->aboutToShow();
    dlg.MenuCommand(ID_AUTOCOMPLETE)->trigger();
    auto* settings = dlg.findChild<CConfigAutoComplete*>();
    ASSERT_NE(settings, nullptr);
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(settings, "IDC_CLEAR_HISTORY");
    Click(settings, "IDOK");
    // After Yes and OK only the sender keyword remains in the page's history.
    EXPECT_EQ(page->m_AddressHistory, QStringList{"NO_ADDRESS"});
}

}  // namespace
