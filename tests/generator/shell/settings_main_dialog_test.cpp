// The Configuration dialogs and the column chooser as a person meets them in
// the real main dialog with its real pages: General Parameters while the
// receiver part receives and both statistics exports run, auto-complete over
// addresses typed into the rows of both connection pages, and Choose Columns
// on both statistics sides.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "common/automation/automation_result.h"
#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/choose_columns.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/format/value_text.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/dialogs/config_autocomplete.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/shell/settings_commands.h"
#include "generator/shell/shell_automation_host.h"
#include "generator/statistics/export/export_file.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

// The File commands of the dialog, with the file name a Save As dialog
// would give.
struct SaveAsHost : FileCommandsHost {
    // The widget handed back as the main window to the File commands; Open sets it to the dialog
    // before the commands are built.
    QWidget* window = nullptr;
    // Returned by AskSaveFileName whatever its arguments are, so Save As writes to this path
    // without a dialog; SaveAs sets it before triggering the command.
    QString saveAs;
    QWidget* MainWindow() const override { return window; }
    // Nothing to restart in these tests, so this does nothing.
    void RestartFileReceiver() override {}
    QString AskSaveFileName(const QString&, const QString&) override { return saveAs; }
};

// Main dialog with its settings commands, an automation host and the File menu installed; each
// test calls Open itself, after it has set up the context it needs.
class SettingsOnMainDialog : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        // Units and the auto-complete switch start at their defaults; TearDown puts them back,
        // since later tests share these globals.
        SetUsedUnit(0);
        nv::controls::SetAutoCompleteEnabled(true);
        // Every receiver row is disabled, so StartReceiving runs only the rows a test enables
        // itself.
        for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        // Receiving stops first; then the host is detached from the dialog before the host goes,
        // and the File commands go before the dialog closes.
        nv::StopReceiving();
        if (host_) host_->SetDialog(nullptr);
        host_.reset();
        files_.reset();
        CloseDialog();
        SetUsedUnit(0);
        // The host history is a global that the Clear History test fills and empties; it is
        // cleared so the next test starts without it.
        g_FtHostHistory.clear();
        nv::controls::SetAutoCompleteEnabled(true);
    }
    void Open() {
        ShowDialog();
        // A failed show leaves the fixture unbuilt; callers check HasFatalFailure right after
        // Open.
        if (HasFatalFailure()) return;
        InstallSettingsCommands(*dlg_);
        // The automation host drives the pages directly (exports, receiving) and is bound to the
        // dialog so its effects reach the shown window.
        host_ = std::make_unique<ShellAutomationHost>(*pages_);
        host_->SetDialog(dlg_.get());
        fileHost_.window = dlg_.get();
        files_ = std::make_unique<CContextFileCommands>(fileHost_);
        files_->AddFileMenuItems(dlg_->fileMenu());
    }
    template <class D>
    D* OpenFromMenu(int command) {
        // aboutToShow is emitted first so the menu brings its enabled states up to date, as it
        // would when a person opens it.
        emit dlg_->findChild<QMenu*>("IDM_CONFIGURATION")->aboutToShow();
        QAction* a = dlg_->MenuCommand(command);
        EXPECT_TRUE(a && a->isEnabled()) << command;
        if (a) a->trigger();
        Spin(5);
        // The dialog opened by the command is searched among the main dialog's children; the first
        // visible one of type D is returned, or null if none shows.
        for (D* d : dlg_->findChildren<D*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // A modal dialog of the chooser is a window of its own.
    static CChooseColumns* ShownChooser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CChooseColumns*>(w); c && c->isVisible()) return c;
        return nullptr;
    }
    static void Click(QWidget* dialog, const char* name) {
        auto* b = dialog->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // Check boxes and radio buttons are clicked 6 pixels from their left edge, where the
        // indicator is drawn; any other button is clicked at its centre.
        const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, indicator ? QPoint(6, b->height() / 2) : QPoint());
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        // Select all plus Delete empties the edit first, so an empty text leaves the field empty.
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(edit, text);
    }
    // The main window active again (a closed dialog leaves no window active).
    void Activate() {
        if (dlg_->isActiveWindow()) return;
        dlg_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg_.get(), 5000));
    }
    // Types an address into a row and leaves it with Tab.
    void TypeAddress(CACEdit* edit, const QString& text) {
        Activate();
        Type(edit, text);
        // The suggestion list is hidden before Tab, so the key goes to the edit and leaves it;
        // leaving adds the address to the page's history, as the Clear History test checks.
        edit->m_SuggestionList.hide();
        QTest::keyClick(edit, Qt::Key_Tab);
        Spin(5);
    }
    // Whether typing text into an address edit drops its suggestion list.
    bool SuggestsWhileTyping(CACEdit* edit, const QString& text) {
        Activate();
        Type(edit, text);
        // Visibility is read before hiding, so the list is closed again whatever the answer.
        const bool shown = edit->m_SuggestionList.isVisible();
        edit->m_SuggestionList.hide();
        return shown;
    }
    void SaveAs(const fs::path& file) {
        // Set before the trigger, because AskSaveFileName answers with this path.
        fileHost_.saveAs = QString::fromStdString(file.string());
        emit dlg_->fileMenu()->aboutToShow();
        QAction* saveAs = dlg_->fileMenu()->findChild<QAction*>("ID_FILE_SAVE_AS");
        ASSERT_NE(saveAs, nullptr);
        saveAs->trigger();
        Spin();
    }

    nvtest::PrivateHome home_;
    nvtest::TempDir dir_;
    SaveAsHost fileHost_;
    std::unique_ptr<CContextFileCommands> files_;
    std::unique_ptr<ShellAutomationHost> host_;
};

// A manual export (not automatic) of connection 0 alone, with every column, to the given file.
void ArmExport(ExportParameters& block, const fs::path& file) {
    block.Armed = 1;
    block.AutoExport = 0;
    block.CnxSelected[0] = 1;
    for (auto& c : block.ColumnSelected) c = 1;
    nv::CopyToField(block.FileName, file.string());
}

// Both exports are started before General Parameters opens, and receiving starts while it is open;
// OK with binary units must then show message 226 once, close both exports while they still use
// decimal units, and leave the receive buffer as it was.
TEST_F(SettingsOnMainDialog, GeneralParametersWhileReceivingShow226AndCloseBothExportsBeforeTheNewUnits) {
    CnxParameters& row = g_Context.ReceiverCnx[0];
    row.Protocol = nv::kProtocolUdp;
    row.Port = nvtest::FreeUdpLoopbackPort();
    row.WorkingMode = nv::kModeAbsorber;
    const fs::path senderFile = dir_.path() / "tx.txt";
    const fs::path receiverFile = dir_.path() / "rx.txt";
    ArmExport(g_SenderExport, senderFile);
    ArmExport(g_ReceiverExport, receiverFile);
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Started through the automation host, so both export files are open before the dialog.
    ASSERT_EQ(host_->StartSenderExport(), RES_OK);
    ASSERT_EQ(host_->StartReceiverExport(), RES_OK);

    auto* general = OpenFromMenu<CConfigDisplay>(ID_GENERAL_PARAMETERS);
    ASSERT_NE(general, nullptr);
    // The receiver part starts receiving while the dialog is open.
    host_->StartReceiving();
    ASSERT_TRUE(host_->Receiving());
    // Read after receiving has begun; OK must not change it, while the typed send buffer size is
    // stored.
    const uint32_t receiveBuffer = g_Context.ReceiveBufferSize;
    Type(general->Field(CConfigDisplay::IDC_TRANSMIT_BUFFER), "65536");
    Click(general, "IDC_BINARY_UNITS");
    Click(general, "IDOK");
    Spin();

    EXPECT_EQ(g_Context.SendBufferSize, 65536u);
    EXPECT_EQ(g_Context.ReceiveBufferSize, receiveBuffer);
    // Exactly one box: message 226, as information.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, nv::FromCp1252(LoadStringText(226)));
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Information);
    // The first rate word switched to binary after OK.
    EXPECT_STREQ(g_RateUnitWords[0], "Kib/s");
    EXPECT_FALSE(nv::SenderExportFile().IsOpen());
    EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
    // Each file holds decimal headings and no binary unit, so it was closed before the units
    // changed.
    for (const fs::path& file : {senderFile, receiverFile}) {
        SCOPED_TRACE(file.string());
        const std::string text = nvtest::ReadFileBytes(file);
        EXPECT_NE(text.find("(kb/s)"), std::string::npos) << text;
        EXPECT_EQ(text.find("Kib/s"), std::string::npos) << text;
        EXPECT_EQ(text.find("KiB"), std::string::npos) << text;
    }
}

// Clear History over addresses typed into rows of both pages and a remembered host list: No keeps
// all, Yes empties all at once even when the dialog is then cancelled, and the button is greyed
// while nothing is left to clear.
TEST_F(SettingsOnMainDialog, ClearHistoryOverTypedRowsAndTheSwitchStopSuggestions) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    CSenderParameters* sender = pages_->SenderParameters();
    CReceiver* receiver = pages_->Receiver();
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(receiver, nullptr);
    TypeAddress(sender->Destination(2), "10.1.1.1");
    dlg_->tabControl()->setCurrentIndex(2);
    Spin(5);
    TypeAddress(receiver->Address(3), "10.2.2.2");
    ASSERT_TRUE(sender->m_AddressHistory.contains("10.1.1.1"));
    ASSERT_TRUE(receiver->m_AddressHistory.contains("10.2.2.2"));
    g_FtHostHistory = QStringList{"server-a", "server-b"};
    // Snapshot of the three histories, compared after the No answer.
    const auto before = std::make_tuple(sender->m_AddressHistory, receiver->m_AddressHistory, g_FtHostHistory);

    auto* settings = OpenFromMenu<CConfigAutoComplete>(ID_AUTOCOMPLETE);
    ASSERT_NE(settings, nullptr);
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    Click(settings, "IDC_CLEAR_HISTORY");
    // The No answer leaves all three histories exactly as they were.
    EXPECT_EQ(std::make_tuple(sender->m_AddressHistory, receiver->m_AddressHistory, g_FtHostHistory), before);
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(settings, "IDC_CLEAR_HISTORY");
    EXPECT_FALSE(settings->findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
    Click(settings, "IDCANCEL");
    Spin();
    // After the clear each page keeps only its default entry.
    EXPECT_EQ(sender->m_AddressHistory, QStringList{"NO_ADDRESS"});
    EXPECT_EQ(receiver->m_AddressHistory, QStringList{"ANY_ADDRESS"});
    EXPECT_TRUE(g_FtHostHistory.isEmpty());
    // Nothing left to suggest for the typed addresses, on either page.
    EXPECT_FALSE(SuggestsWhileTyping(receiver->Address(5), "10."));
    receiver->Address(5)->m_bRevalidate = 0;
    dlg_->tabControl()->setCurrentIndex(0);
    Spin(5);
    EXPECT_FALSE(SuggestsWhileTyping(sender->Destination(5), "10."));
    sender->Destination(5)->m_bRevalidate = 0;

    settings = OpenFromMenu<CConfigAutoComplete>(ID_AUTOCOMPLETE);
    ASSERT_NE(settings, nullptr);
    // Nothing left in any history: the button opens greyed.
    EXPECT_FALSE(settings->findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
    Click(settings, "IDCANCEL");
    Spin();

    // One remembered host alone is something to clear.
    g_FtHostHistory = QStringList{"server-a"};
    settings = OpenFromMenu<CConfigAutoComplete>(ID_AUTOCOMPLETE);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->findChild<QPushButton*>("IDC_CLEAR_HISTORY")->isEnabled());
    Click(settings, "IDCANCEL");
    Spin();

    // Switched off: no suggestion list while typing, and the saved context
    // keeps the choice.
    TypeAddress(sender->Destination(6), "10.3.3.3");
    // Row 6's address gives row 7 something to suggest, so the check after the switch is
    // meaningful.
    ASSERT_TRUE(SuggestsWhileTyping(sender->Destination(7), "10."));
    sender->Destination(7)->m_bRevalidate = 0;
    settings = OpenFromMenu<CConfigAutoComplete>(ID_AUTOCOMPLETE);
    ASSERT_NE(settings, nullptr);
    // Clicking the check box turns auto-complete off; OK stores it.
    Click(settings, "IDC_ENABLE_AUTOCOMPLETE");
    Click(settings, "IDOK");
    Spin();
    EXPECT_FALSE(SuggestsWhileTyping(sender->Destination(7), "10."));
    sender->Destination(7)->m_bRevalidate = 0;
    const fs::path saved = dir_.path() / "autocomplete.nvc";
    SaveAs(saved);
    const std::string bytes = nvtest::ReadFileBytes(saved);
    // A saved context is exactly one ContextRecord; the byte at offset 4 is expected to be 0 once
    // the switch is off.
    ASSERT_EQ(bytes.size(), sizeof(ContextRecord));
    EXPECT_EQ(bytes[4], 0);
}

// On each statistics side, removing the first shown column in the chooser must rename the first
// heading of both the normal page and the scenario-mode page.
TEST_F(SettingsOnMainDialog, ChooseColumnsOnBothSidesRenamesTheNormalAndTheScenarioHeadings) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    struct Side {
        int tab;
        QWidget* page;
        const char* button;
        const char* scenarioHeading;  // the first heading of the scenario-mode page
        const char* firstAfter;       // the first column once the first one is removed
    } sides[] = {
        {1, pages_->SenderStatistics(), "IDC_SENDER_CHOOSE_COLUMNS", "IDC_AS_HEADING_01", "Tx\nVolume"},
        {2, pages_->Receiver(), "IDC_RX_CHOOSE_COLUMNS", "IDC_AR_HEADING_01", "Rx\nVolume"},
    };
    for (const Side& s : sides) {
        SCOPED_TRACE(s.button);
        ASSERT_NE(s.page, nullptr);
        dlg_->tabControl()->setCurrentIndex(s.tab);
        Spin(5);
        Click(s.page, s.button);
        Spin(5);
        CChooseColumns* chooser = ShownChooser();
        ASSERT_NE(chooser, nullptr);
        // The first shown column goes back to its group.
        QListWidget* shown = chooser->Shown();
        // A click at the centre of the first item selects it for Remove.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->visualItemRect(shown->item(0)).center());
        Click(chooser, "IDC_REMOVE");
        Click(chooser, "IDOK");
        Spin();
        const QString first = s.tab == 1 ? pages_->SenderStatistics()->Heading(0)->text()
                                         : pages_->Receiver()->Heading(0)->text();
        EXPECT_EQ(first.toStdString(), s.firstAfter);
        QLabel* scenario = nullptr;
        // The scenario heading is searched among all widgets by its object name, since it is not
        // on the page whose button was clicked.
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == s.scenarioHeading) scenario = qobject_cast<QLabel*>(w);
        ASSERT_NE(scenario, nullptr);
        EXPECT_EQ(scenario->text().toStdString(), s.firstAfter);
    }
    // The receiver's column list in the context, checked in its first five entries after the
    // removal.
    const int32_t receiverExpected[5] = {6, 0, 2, 11, -1};
    EXPECT_TRUE(std::equal(receiverExpected, receiverExpected + 5, g_Context.ReceiverColumns));
}

TEST_F(SettingsOnMainDialog, BinaryUnitsOfTheSettingsFileNameTheGraphScalesFromStartUp) {
    nvtest::PrivateHome home;
    // A settings file in the private home with UsedUnit 1 is written before the dialog exists, so
    // the graph page is built with binary units.
    const fs::path settings = home.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf";
    fs::create_directories(settings.parent_path());
    nvtest::WriteFileBytes(settings, "[Settings]\nUsedUnit=dword:00000001\n");
    GeneratorAppSettings app;
    // An empty path makes the load read the file above; the unit must then be 1.
    LoadGeneratorSettings(app, "");
    ASSERT_EQ(nv::CurrentUsedUnit(), 1);
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Tab 3 carries the graph scale radio buttons and the minimum caption.
    dlg_->tabControl()->setCurrentIndex(3);
    Spin();
    const QStringList binary = {"10 Mib/s", "100 Mib/s", "1 Gib/s", "10 Gib/s"};
    auto captions = [this] {
        QStringList out;
        for (const char* name : {"IDC_GRAPH_SCALE_10M", "IDC_GRAPH_SCALE_100M", "IDC_GRAPH_SCALE_1G", "IDC_GRAPH_SCALE_10G"})
            out << dlg_->findChild<QRadioButton*>(name)->text();
        return out;
    };
    EXPECT_EQ(captions(), binary);
    // The minimum caption names its range in binary units from start-up as well.
    EXPECT_EQ(dlg_->findChild<QLabel*>("IDC_GRAPH_MIN_CAPTION")->text(), "Minimum Value (from 0 to 10,485,759 Kib/s):");
    SaveShot(dlg_.get(), "CThroughput-binary-startup");

    // A switch during the session keeps the captions; the scale labels follow.
    auto* general = OpenFromMenu<CConfigDisplay>(ID_GENERAL_PARAMETERS);
    ASSERT_NE(general, nullptr);
    Click(general, "IDC_DECIMAL_UNITS");
    Click(general, "IDOK");
    Spin();
    // The unit is now decimal, yet the radio captions built at start-up stay binary.
    EXPECT_EQ(nv::CurrentUsedUnit(), 0);
    EXPECT_EQ(captions(), binary);
}

}  // namespace

// General Parameters with keys alone: it opens with the focus on Cancel, so
// Enter at once closes it and stores nothing; from Cancel, Tab goes round
// to the first field, and Enter in a field is OK.
TEST_F(SettingsOnMainDialog, GeneralParametersByKeysOpensOnCancelAndTabLeadsToTheFirstField) {
    // General Parameters driven by keys alone: it opens with the focus on Cancel, so Enter closes
    // it and stores nothing; from Cancel, Tab reaches the first field, and Enter there is OK.
    Open();
    if (HasFatalFailure()) return;
    auto press = [](Qt::Key key) {
        // A null widget sends the key to the widget that has the focus, the way a person's key
        // press would go.
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        Spin(5);
    };
    // Kept so the test can check that Enter on Cancel leaves the refresh time unchanged.
    const uint32_t refresh = g_Context.RefreshTime;
    auto* general = OpenFromMenu<CConfigDisplay>(ID_GENERAL_PARAMETERS);
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(general, 5000));
    EXPECT_EQ(QApplication::focusWidget(), general->findChild<QPushButton*>("IDCANCEL"));
    press(Qt::Key_Return);
    EXPECT_FALSE(general->isVisible());
    EXPECT_EQ(g_Context.RefreshTime, refresh);

    general = OpenFromMenu<CConfigDisplay>(ID_GENERAL_PARAMETERS);
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(general, 5000));
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), general->Field(CConfigDisplay::IDC_REFRESH_TIME));
    // Tab selects the field's text, so typing "7" replaces it and OK stores 7.
    QTest::keyClicks(QApplication::focusWidget(), "7");  // over the selected text
    press(Qt::Key_Return);
    EXPECT_FALSE(general->isVisible());
    EXPECT_EQ(g_Context.RefreshTime, 7u);
}
