// The first-use assistant through its real dialogs over the main dialog:
// the offer at start-up and from the menu, each step's controls, Back and
// Quit, and the set-ups the pages are asked for; the forewarnings window.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <set>
#include <thread>
#include <unistd.h>

#include "generator/controls/my_edit.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/controls/xhtml_static.h"
#include "generator/resources/assistant_ids.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/assistant/assistant_texts.h"
#include "generator/shell/assistant/fore_warnings.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/qtext.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/comma_walk.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

// Drives the first-use assistant through its real dialogs over a live main dialog, clicking and
// typing as a person would, and checks what each step shows and what finishing, going back or
// quitting leaves behind. The fixture builds the main dialog with every page and a recording
// page-link object, installs the assistant with a File New hook, and routes message boxes and
// edit-field beeps into recorders that the tests read. Each test opens a run at start-up (StartUp)
// or from the menu (FromMenu), then walks the dialogs with Click, Type and Leave, and finds the
// one showing with Shown. Results are read from the recorded link calls, the recorded boxes, the
// File New log and the raw bytes of g_Context. The forewarnings window, and the order of a
// start-up message box and the offer, are checked the same way.
const char* const kTitle = "Netvolley V2 Zentrel - Getting Started (IPv4)";

// Fixture holding one main dialog per test plus the recorders it reports into; dlg_ is declared
// after the recorders, so even without TearDown it would be destroyed before them.
class Assistant : public ::testing::Test {
protected:
    // The message sink and beep hook are set before MakeDialog, so anything the new dialog reports
    // at creation lands in boxes_ and beeps_.
    void SetUp() override {
        App();
        ResetWorld(app_);
        // Both assistant choices get fixed values before the dialog is made, so every test starts
        // from the same choices whatever an earlier test left.
        app_.m_bAssistantOnePC = 0;
        app_.m_bAssistantSender = 1;
        nv::SetMessageSink(&boxes_);
        // Each beep of a CMyEdit field is counted, letting tests check that a refused value was
        // signalled.
        CMyEdit::SetBeep([this] { ++beeps_; });
        MakeDialog();
    }
    // The dialog is destroyed and events spun first, so whatever its destruction sets off still
    // runs while the recorders are hooked in; only then are the hooks cleared, because both point
    // into this fixture.
    void TearDown() override {
        dlg_.reset();
        Spin(5);
        CMyEdit::SetBeep({});
        nv::SetMessageSink(nullptr);
    }

    // Builds a fresh main dialog wired to links_, so each page action it takes is recorded as a
    // string. The callback given to InstallGettingStarted runs at File New: it logs the
    // new-context flag at that moment and then applies the context defaults; tests expect
    // fileNews_ to be {1} when a run finishes and empty when it is quit.
    void MakeDialog() {
        dlg_ = std::make_unique<CNetvolleyDlg>();
        GiveAllPages(*dlg_);
        dlg_->SetPageLinks(&links_);
        InstallGettingStarted(*dlg_, [this] {
            fileNews_.push_back(app_.m_bAssistantNewContext);
            SetContextDefaults();
        });
        dlg_->show();
    }

    // Start-up of the dialog, then the queued offer.
    CGettingStarted* StartUp() {
        // The start-up chain must succeed; the spins then let the queued offer open, and Current()
        // gives the run, or nullptr when no offer was made.
        EXPECT_TRUE(RunChain(app_));
        Spin(5);
        return CGettingStarted::Current();
    }
    // Start-up runs first, as in a real session, then the menu command opens the run; a request
    // while a run shows leaves that run current.
    CGettingStarted* FromMenu() {
        RunChain(app_);
        Spin(5);
        dlg_->MenuCommand(ID_GETTING_STARTED)->trigger();
        Spin(2);
        return CGettingStarted::Current();
    }

    // Finds a button by object name and fails with that name if absent. Check boxes and radio
    // buttons are clicked 6 pixels from their left edge, half way down, where the indicator is
    // drawn, not at the centre, which on a wide button may lie outside the area that reacts; the
    // round choices of the steps have their text in a separate control.
    static void Click(QWidget* dialog, const char* name) {
        auto* b = dialog->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, indicator ? QPoint(6, b->height() / 2) : QPoint());
        // Two spins let the change the click starts take effect before the caller looks.
        Spin(2);
    }
    // Clears the field by selecting all and pressing Delete, so the field's own key handling runs
    // as for a person; an empty text leaves the field empty, which tests use to blank the
    // destination.
    static void Type(QLineEdit* f, const QString& text) {
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(f, text);
    }
    // Leaves a field for the next one: the field judges its value.
    static void Leave(QLineEdit* f) {
        // Tests type a port and then Leave before reading the forward button, since the value is
        // judged as the focus moves out.
        QTest::keyClick(f, Qt::Key_Tab);
        Spin(1);
    }
    // Every text of a window fits its place: nothing is cut at the bottom.
    static void ExpectTextsFit(QWidget* w) {
        // Only word-wrapping labels are checked, since heightForWidth gives the height their text
        // needs at the current width; a label shorter than that clips its last lines.
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (!l->wordWrap()) continue;
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        }
    }
    // A drawing of the assistant keeps the proportions it was drawn with
    // (its texts neither squashed nor stretched), at least at the scale
    // given, as its window shows it: the part of the control that differs
    // from the dialog's background.
    static void ExpectDrawnInProportion(CEnhMetaFileCtrl* control, int picture, double scale) {
        // The SVG's default size gives the proportions the drawing was made with; the resource
        // path is built from the picture id.
        const QSize drawn = QSvgRenderer(QStringLiteral(":/emf/%1.svg").arg(picture)).defaultSize();
        ASSERT_FALSE(drawn.isEmpty());
        const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // pixel() on an RGB32 image returns colours with a full alpha byte, so the background gets
        // the same 0xFF alpha before comparing.
        const QRgb back = control->palette().color(QPalette::Window).rgb() | 0xFF000000u;
        QRect ink;
        // Each pixel that differs from the background grows the ink rectangle, which ends as the
        // bounding box of whatever the control drew.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != back) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        // Aspect ratios are compared as a quotient within 3 percent: a drawing of 360 by 340
        // (ratio about 1.06) shown as ink of 180 by 170 gives a quotient of 1.0 and passes.
        const double want = double(drawn.width()) / drawn.height(), got = double(ink.width()) / ink.height();
        EXPECT_NEAR(got / want, 1.0, 0.03) << ink.width() << "x" << ink.height() << " for " << drawn.width() << "x"
                                           << drawn.height();
        // The scale compares ink width with the drawing's own width: ink 180 wide of a drawing 360
        // wide is 0.5, enough for the 0.45 asked for one PC but not the 0.7 asked for two PCs.
        EXPECT_GE(double(ink.width()) / drawn.width(), scale);
    }
    // The dialog of the run that shows now (nullptr when none).
    static QDialog* Shown(CGettingStarted* run) {
        // Dialogs are tried in flow order, offer first; missing ones are skipped and the first
        // visible one is returned.
        if (!run) return nullptr;
        for (QDialog* d : std::initializer_list<QDialog*>{run->Offer(), run->Step1(), run->Step2(), run->Sending(),
                                                          run->Receiving()})
            if (d && d->isVisible()) return d;
        return nullptr;
    }
    // Yes, then the two-PC choice, then the role.
    void ToRole(CGettingStarted* run, bool sender) {
        Click(run->Offer(), "IDOK");
        Click(run->Step1(), "IDC_GS1_TWO_PCS");
        Click(run->Step1(), "IDOK");
        // A failed ASSERT here returns only from this helper, so callers check Shown again
        // afterwards.
        ASSERT_EQ(Shown(run), run->Step2());
        Click(run->Step2(), sender ? "IDC_GS2_SENDER" : "IDC_GS2_RECEIVER");
        Click(run->Step2(), "IDOK");
    }
    // The whole context as raw bytes, so one comparison shows that no field of it changed.
    std::string Record() const { return std::string(reinterpret_cast<const char*>(&g_Context), sizeof g_Context); }
    // The WindowText palette colour as a COLORREF, to compare with the hexadecimal values the
    // tests expect.
    static nv::COLORREF TextColour(QWidget* w) { return nv::FromQColor(w->palette().color(QPalette::WindowText)); }

    nvtest::PrivateHome home_;
    CNetvolleyAppData app_;
    // Records each message box asked for and answers with queued answers; tests read shown() for
    // titles, texts, icons and buttons.
    nv::RecordingMessageSink boxes_;
    // Records each call the dialog makes to its pages as a text such as "OnStartReceiving", for
    // Count and IndexOf.
    RecordingLinks links_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
    std::vector<int> fileNews_;  // m_bAssistantNewContext at each File New
    // Bumped by the CMyEdit beep hook set in SetUp.
    int beeps_ = 0;
};

// Ticking the box and answering Cancel must end the run with the choice stored and the context
// untouched, and a new start that reads the stored choice must make no offer.
TEST_F(Assistant, DontShowAndNoEndTheRunAndTheNextStartOffersNothing) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    StartingModeSelection* offer = run->Offer();
    ASSERT_EQ(Shown(run), offer);
    EXPECT_EQ(offer->windowTitle(), kTitle);
    EXPECT_TRUE(offer->DontShowBox()->isEnabled());
    EXPECT_FALSE(offer->DontShowBox()->isChecked());
    // Cancel is the default button, so Enter on the offer declines it.
    EXPECT_TRUE(offer->findChild<QPushButton*>("IDCANCEL")->isDefault());
    EXPECT_EQ(TextColour(offer->Control(IDC_GSO_GROUP)), 0x404080u);
    EXPECT_EQ(TextColour(offer->Control(IDC_GSO_QUESTION)), 0x800000u);
    ExpectTextsFit(offer);
    SaveShot(offer, "StartingModeSelection-offer");
    // A snapshot of the context before any answer, compared once the run has ended.
    const std::string before = Record();

    Click(offer, "IDC_GSO_DONT_SHOW");
    Click(offer, "IDCANCEL");
    Spin(5);
    EXPECT_EQ(CGettingStarted::Current(), nullptr);
    // The choice is stored and the application flag set; fileNews_ stays empty because the run
    // never reached File New.
    EXPECT_EQ(LoadStartingModeChoice(), 1);
    EXPECT_EQ(app_.m_bSkipStartingAssistant, 1);
    EXPECT_TRUE(fileNews_.empty());
    EXPECT_EQ(Record(), before);

    // The next start: the stored choice keeps the offer away.
    dlg_.reset();
    Spin(5);
    // A new world whose skip flag is read back from storage, as a fresh start would; StartUp must
    // then return no run while its chain still succeeds.
    ResetWorld(app_);
    app_.m_bSkipStartingAssistant = LoadStartingModeChoice() != 0;
    MakeDialog();
    EXPECT_EQ(StartUp(), nullptr);
}

TEST_F(Assistant, FromTheMenuTheBoxIsGreyedAndShowsTheStoredChoice) {
    app_.m_bSkipStartingAssistant = 1;  // no offer at start-up
    EXPECT_EQ(StartUp(), nullptr);
    // Stores the current choice, a skip, so the offer opened from the menu shows it ticked.
    SaveStartingModeChoice();
    CGettingStarted* run = FromMenu();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(app_.m_bAssistantFromMenu, 1);
    // From the menu the box shows the stored choice but cannot be changed.
    EXPECT_FALSE(run->Offer()->DontShowBox()->isEnabled());
    EXPECT_TRUE(run->Offer()->DontShowBox()->isChecked());
    SaveShot(run->Offer(), "StartingModeSelection-from-menu");
    // A second request while the run shows changes nothing.
    dlg_->MenuCommand(ID_GETTING_STARTED)->trigger();
    // The same run stays current; no second one is made.
    EXPECT_EQ(CGettingStarted::Current(), run);
    Click(run->Offer(), "IDCANCEL");
    Spin(5);
    EXPECT_EQ(CGettingStarted::Current(), nullptr);
}

// With one PC the flow goes from step 1/3 straight to the sending step, with the loopback address
// and default port greyed; finishing sets up two receiver rows, starts receiving, then loads two
// sender rows and starts all connections.
TEST_F(Assistant, OnePcStartsTheReceiverRowsThenTheSenderRowsOnTheTypedPort) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    CMonoOrMulti* step1 = run->Step1();
    ASSERT_EQ(Shown(run), step1);
    EXPECT_EQ(step1->windowTitle(), QString(kTitle) + " - Step 1/3");
    EXPECT_TRUE(step1->OnePcRadio()->isChecked());
    EXPECT_FALSE(step1->TwoPcsRadio()->isChecked());
    // The notes about two PCs are greyed while one PC is chosen.
    for (int id : {IDC_GS1_NOTE_GROUP, IDC_GS1_NOTE_A, IDC_GS1_NOTE_B, IDC_GS1_NOTE_C})
        EXPECT_FALSE(step1->Control(id)->isEnabled()) << id;
    EXPECT_EQ(static_cast<CXHTMLStatic*>(step1->Control(IDC_GS1_ONE_PC_TEXT))->PlainText(),
              "I use only one PC (Sender and Receiver)");
    ExpectTextsFit(step1);
    SaveShot(step1, "CMonoOrMulti-one-pc");
    Click(step1, "IDOK");

    StartConnection* sending = run->Sending();
    ASSERT_EQ(Shown(run), sending);
    EXPECT_EQ(sending->Destination()->text(), "127.0.0.1");
    EXPECT_EQ(sending->Port()->text(), "2009");
    EXPECT_FALSE(sending->Destination()->isEnabled());
    EXPECT_FALSE(sending->Port()->isEnabled());
    EXPECT_FALSE(sending->Control(IDC_GS3_PORT_RANGE)->isEnabled());
    EXPECT_FALSE(sending->Control(IDC_GS3_ADDRESS_NOTE)->isEnabled());
    EXPECT_EQ(static_cast<QLabel*>(sending->Control(IDC_GS3_ADDRESS_LABEL))->text(), "IPv4 Address:");
    EXPECT_EQ(static_cast<QGroupBox*>(sending->Control(IDC_GS3_ADDRESS_GROUP))->title(),
              "For this configuration, the IPv4 address and port number used are specified as follows");
    EXPECT_EQ(sending->Picture()->geometry(), QRect(250, 93, 180, 170));
    EXPECT_TRUE(sending->Picture()->HasPicture());
    // Its labels ("Sender", "Receiver", "PC #1") drawn at least half size.
    ExpectDrawnInProportion(sending->Picture(), IDR_EMF_ONE_PC, 0.45);
    EXPECT_TRUE(sending->OkButton()->isEnabled());
    ExpectTextsFit(sending);
    SaveShot(sending, "StartConnection-one-pc");

    sending->Port()->setText("4321");  // a port of the test's choice in the greyed field
    // Calls made before the click are skipped by remembering how many there were.
    const int before = static_cast<int>(links_.calls.size());
    Click(sending, "IDOK");
    Spin(5);
    EXPECT_EQ(CGettingStarted::Current(), nullptr);
    EXPECT_TRUE(boxes_.shown().empty());  // no question about PC #2
    // One File New, seen with the new-context flag at 1, which is back at 0 once the run is done.
    EXPECT_EQ(fileNews_, std::vector<int>{1});
    EXPECT_EQ(app_.m_bAssistantNewContext, 0);
    const std::vector<std::string> after(links_.calls.begin() + before, links_.calls.end());
    const std::vector<std::string> expected = {"ReceiverSetRow 0 4321 0", "ReceiverSetRow 1 4321 1", "OnStartReceiving",
                                               "SenderParametersLoadFromContext", "SenderParametersLoadFromContext",
                                               "OnStartAllConnections"};
    // Only the expected call names are kept from what followed the click, in their order, so other
    // calls between them do not matter but the order and count of these do.
    std::vector<std::string> interesting;
    for (const auto& c : after)
        if (std::find(expected.begin(), expected.end(), c) != expected.end()) interesting.push_back(c);
    EXPECT_EQ(interesting, expected);
    // Each sender row takes the typed port and loopback address; row 0 uses protocol 0 at 200 kbps
    // and row 1 protocol 1 at 100 kbps, both as mean throughput.
    const struct {
        int protocol, kbps;
    } rows[] = {{0, 200}, {1, 100}};
    for (int i = 0; i < 2; ++i) {
        const CnxParameters& r = g_Context.SenderCnx[i];
        EXPECT_STREQ(r.Address, "127.0.0.1");
        EXPECT_EQ(r.Port, 4321);
        EXPECT_EQ(r.Protocol, rows[i].protocol);
        EXPECT_EQ(r.Generator.UseMeanThroughput, 1);
        EXPECT_EQ(r.Generator.MeanThroughputKbps, rows[i].kbps);
    }
    // The main dialog ends on its second tab.
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 1);
}

// With keys alone: Step 3/3 with one PC, whose fields are grey, opens with
// the focus on "Generate Traffic" (not on "< Back"), also when come back to
// from Step 1/3, and Enter generates the traffic. With two PCs each showing
// starts on the first field, also after "< Back" had the focus.
TEST_F(Assistant, Step3OpensWithTheFocusWhereEnterGoesOn) {
    // Sends the key to no widget in particular, so QTest delivers it to the widget with the focus,
    // as a real key press would reach.
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        Spin(5);
    };
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    ASSERT_EQ(Shown(run), run->Step1());
    press(Qt::Key_Return);  // "Next Step >", one PC
    StartConnection* sending = run->Sending();
    ASSERT_EQ(Shown(run), sending);
    EXPECT_EQ(QApplication::focusWidget(), sending->OkButton());
    SaveShot(sending, "StartConnection-one-pc-focus");
    // Shift+Tab from "Generate Traffic" must land on "< Back", which fixes the focus order of the
    // one-PC step.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "IDC_GS_BACK");
    press(Qt::Key_Return);
    ASSERT_EQ(Shown(run), run->Step1());
    press(Qt::Key_Return);
    ASSERT_EQ(Shown(run), sending);
    EXPECT_EQ(QApplication::focusWidget(), sending->OkButton()) << "come back to";

    press(Qt::Key_Return);
    EXPECT_EQ(CGettingStarted::Current(), nullptr) << "the traffic is generated";
    EXPECT_EQ(links_.Count("OnStartAllConnections"), 1);

    // A second run from the menu, this time with two PCs and the sender role.
    run = FromMenu();
    ASSERT_NE(run, nullptr);
    ToRole(run, true);
    ASSERT_EQ(Shown(run), sending = run->Sending());
    EXPECT_EQ(QApplication::focusWidget(), sending->Destination());
    // At most eight Shift+Tabs walk back from the address field to "< Back", stopping as soon as
    // it has the focus.
    for (int i = 0; i < 8 && QApplication::focusWidget()->objectName() != "IDC_GS_BACK"; ++i)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "IDC_GS_BACK");
    press(Qt::Key_Return);
    ASSERT_EQ(Shown(run), run->Step2());
    // Going on again from step 2/3 must put the focus back on the address field, not on "< Back"
    // where it was left.
    Click(run->Step2(), "IDOK");
    ASSERT_EQ(Shown(run), sending);
    EXPECT_EQ(QApplication::focusWidget(), sending->Destination()) << "come back to";
    Click(sending, "IDCANCEL");
}

// With two PCs the sender's step has an editable address and port, enables its forward button only
// for an address and an in-range port, and asks whether the receiver runs; No keeps the step, Yes
// finishes with the sender side only.
TEST_F(Assistant, TwoPcsSenderAsksWhetherTheReceiverRunsAndNoKeepsTheStep) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    Click(run->Step1(), "IDC_GS1_TWO_PCS");
    // Clicking the two-PC choice updates the step's m_bOnePC at once and enables its notes.
    EXPECT_EQ(run->Step1()->m_bOnePC, 0);
    EXPECT_TRUE(run->Step1()->Control(IDC_GS1_NOTE_GROUP)->isEnabled());
    ExpectTextsFit(run->Step1());
    SaveShot(run->Step1(), "CMonoOrMulti-two-pcs");
    Click(run->Step1(), "IDOK");
    ASSERT_EQ(Shown(run), run->Step2());
    EXPECT_TRUE(run->Step2()->SenderRadio()->isChecked());
    ExpectTextsFit(run->Step2());
    SaveShot(run->Step2(), "RoleSelection-sender");
    Click(run->Step2(), "IDOK");

    StartConnection* sending = run->Sending();
    ASSERT_EQ(Shown(run), sending);
    EXPECT_EQ(sending->Destination()->text(), "192.168.0.1");
    EXPECT_TRUE(sending->Destination()->isEnabled());
    EXPECT_TRUE(sending->Port()->isEnabled());
    // At x 140 and from y 430 down, clear of the note above it.
    EXPECT_EQ(sending->Control(IDC_GS3_START_TEXT)->x(), 140);
    EXPECT_GE(sending->Control(IDC_GS3_START_TEXT)->y(), 430);
    // geometry().bottom() is the last pixel row of the port note, so bottom() + 1 is the first
    // free row and the start text must begin below it.
    EXPECT_GT(sending->Control(IDC_GS3_START_TEXT)->y(), sending->Control(IDC_GS3_PORT_NOTE)->geometry().bottom() + 1);
    EXPECT_EQ(static_cast<CXHTMLStatic*>(sending->Control(IDC_GS3_PCS_TEXT))->PlainText(),
              "The data are generated by the Sender of the Netvolley V2 based on the PC #1 and are received by the\n"
              "Receiver of the Netvolley V2 based on the PC #2.");
    EXPECT_TRUE(sending->Picture()->HasPicture());
    ExpectDrawnInProportion(sending->Picture(), IDR_EMF_TWO_PCS_SENDER, 0.7);
    ExpectTextsFit(sending);
    SaveShot(sending, "StartConnection-two-pcs");

    // The forward button follows the destination and the port.
    Type(sending->Destination(), "");
    EXPECT_FALSE(sending->OkButton()->isEnabled());
    // A single character is enough to enable the forward button again.
    QTest::keyClicks(sending->Destination(), "1");
    EXPECT_TRUE(sending->OkButton()->isEnabled());
    // 100 characters are typed but the field keeps only kDestinationMaxChars of them.
    Type(sending->Destination(), QString(100, 'a'));
    EXPECT_EQ(sending->Destination()->text().size(), StartConnection::kDestinationMaxChars);
    // 0 and 65536 lie just outside the accepted range and 65535 at its top; each refusal is judged
    // on leaving the field and beeps, hence at least two beeps.
    for (const char* bad : {"0", "65536"}) {
        Type(sending->Port(), bad);
        Leave(sending->Port());
        EXPECT_FALSE(sending->OkButton()->isEnabled()) << bad;
    }
    EXPECT_GE(beeps_, 2);
    Type(sending->Port(), "65535");
    Leave(sending->Port());
    EXPECT_TRUE(sending->OkButton()->isEnabled());

    Type(sending->Destination(), "127.0.0.1");
    Type(sending->Port(), "2010");
    // The queued No answers the question the click raises; the step stays and no File New happens.
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    Click(sending, "IDOK");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const nv::MessageRequest ask = boxes_.shown()[0];
    EXPECT_EQ(ask.title, kTitle);
    EXPECT_EQ(ask.text, "Did you set up and start the Netvolley V2 Receiver on PC #2?");
    EXPECT_EQ(ask.icon, nv::MessageIcon::Information);
    EXPECT_EQ(ask.buttons, nv::MessageButtons::YesNo);
    EXPECT_EQ(Shown(run), sending);
    EXPECT_TRUE(fileNews_.empty());

    // With Yes the run finishes: no receiver is set up, only the sender is started, and row 1
    // carries the typed address and port.
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(sending, "IDOK");
    Spin(5);
    EXPECT_EQ(CGettingStarted::Current(), nullptr);
    EXPECT_EQ(fileNews_, std::vector<int>{1});
    EXPECT_EQ(links_.Count("OnStartReceiving"), 0);
    EXPECT_EQ(links_.Count("ReceiverSetRow 0 2010 0"), 0);
    EXPECT_EQ(links_.Count("OnStartAllConnections"), 1);
    EXPECT_STREQ(g_Context.SenderCnx[1].Address, "127.0.0.1");
    EXPECT_EQ(g_Context.SenderCnx[1].Port, 2010);
}

// Every drawing the programs show writes its texts in the windows' face: no
// text of a picture in the resources names another family, nor leaves the
// face to the drawing's default.
TEST_F(Assistant, EveryDrawingWritesItsTextsInTheWindowsFace) {
    // The face is the first family of the windows' font; asking for it by name must resolve to the
    // same installed family the window font uses.
    const QString face = nv::WindowFont().families().first();
    ASSERT_EQ(QFontInfo(QFont(face)).family(), QFontInfo(nv::WindowFont()).family()) << "the face is installed";
    std::set<QString> drawings;
    // Walks every SVG in the resources, at any depth.
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QXmlStreamReader xml(&file);
        // A stack of the family in force at each open element, starting with one empty entry for
        // the document's default.
        std::vector<QString> family{QString()};  // as inherited, element by element
        int texts = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            // End elements pop what their start pushed; every start pushes, text or not, so the
            // stack stays balanced.
            if (xml.isEndElement()) family.pop_back();
            if (!xml.isStartElement()) continue;
            QString own = xml.attributes().value(QStringLiteral("font-family")).toString();
            // A font-family inside the style attribute wins over the presentation attribute, as in
            // SVG styling, so it replaces own when present.
            static const QRegularExpression styled(QStringLiteral("font-family\\s*:\\s*([^;]+)"));
            const auto m = styled.match(xml.attributes().value(QStringLiteral("style")).toString());
            if (m.hasMatch()) own = m.captured(1).trimmed();
            // An element without a family inherits its parent's, and quotes are stripped: for a
            // text inside a group with font-family X the stack reads empty, X, X, and the text is
            // checked against X.
            family.push_back(own.isEmpty() ? family.back() : own.remove(QLatin1Char('\'')));
            // Only text and tspan elements are checked and counted; one that inherits the empty
            // entry fails the comparison.
            if (xml.name() != QLatin1String("text") && xml.name() != QLatin1String("tspan")) continue;
            ++texts;
            EXPECT_EQ(family.back().toStdString(), face.toStdString())
                << path.toStdString() << " line " << xml.lineNumber();
        }
        // A parse error would have cut the walk short, so it fails the drawing too.
        EXPECT_FALSE(xml.hasError()) << path.toStdString();
        // Only drawings with at least one text are recorded, by file name.
        if (texts) drawings.insert(QFileInfo(path).fileName());
    }
    // The assistant's three drawings among them.
    for (const char* d : {"264.svg", "265.svg", "266.svg"})
        EXPECT_TRUE(drawings.count(QString::fromLatin1(d))) << d;
}

// Each refused destination must raise exactly one box naming the address and its reason, with no
// icon, and leave the sending step open with no File New.
TEST_F(Assistant, DestinationsItCannotUseAreRefusedWithTheirReasonAndTheStepStays) {
    // The assistant builds IPv4 rows: an IPv6 address is refused as such and
    // sent to the guide's IPv6 chapter, never blamed on name resolution.
    const QString ipv6 = QString::fromLatin1(nv::assistant::kIPv6DestinationRefused);
    // The reason given when a name cannot be resolved; a host under the reserved .invalid
    // top-level name never resolves.
    const QString unresolved = QStringLiteral("The resolution process failed. Please try another address.");
    struct Case {
        const char* typed;
        QString reason;
    } cases[] = {
        {"no-such-host.invalid", unresolved},
        {"fd09::2", ipv6},
        {"::1", ipv6},
    };
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    ToRole(run, true);
    StartConnection* sending = run->Sending();
    ASSERT_EQ(Shown(run), sending);
    // boxes_ is cleared per case so each case sees only its own box; the cases' two IPv6 literals
    // share the IPv6 reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes_.clear();
        // As a person does: the step opens on the address field; type, Enter.
        Type(sending->Destination(), QString::fromLatin1(c.typed));
        // Enter in the address field goes on as the forward button does, which raises the refusal.
        QTest::keyClick(sending->Destination(), Qt::Key_Return);
        Spin(2);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text.toStdString(),
                  QStringLiteral("The IP address '%1' can't be used to make a connection.\n%2")
                      .arg(QString::fromLatin1(c.typed), c.reason)
                      .toStdString());
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::None);
        EXPECT_EQ(Shown(run), sending);
        EXPECT_TRUE(fileNews_.empty());
    }
    Click(sending, "IDCANCEL");
}

// With the receiver role the port refuses a value above 65535; finishing sets up both receiver
// rows on the typed port, starts receiving after the last row, moves to the third tab and shows
// one notice, without starting any sender.
TEST_F(Assistant, TwoPcsReceiverListensOnTheTypedPortAndShowsTheNotice) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    ToRole(run, false);
    ReceiveConnection* receiving = run->Receiving();
    ASSERT_EQ(Shown(run), receiving);
    EXPECT_EQ(receiving->windowTitle(), QString(kTitle) + " - Step 3/3");
    EXPECT_EQ(receiving->Port()->text(), "2009");
    EXPECT_TRUE(receiving->Picture()->HasPicture());
    ExpectTextsFit(receiving);
    SaveShot(receiving, "ReceiveConnection-default");
    Type(receiving->Port(), "70000");
    Leave(receiving->Port());
    EXPECT_FALSE(receiving->OkButton()->isEnabled());
    Type(receiving->Port(), "3000");
    Leave(receiving->Port());
    ASSERT_TRUE(receiving->OkButton()->isEnabled());
    // Snapshot of the sender rows before the run finishes, compared after the defaults are applied
    // again.
    const std::string senderRows(reinterpret_cast<const char*>(g_Context.SenderCnx), sizeof g_Context.SenderCnx);

    Click(receiving, "IDOK");
    Spin(5);
    EXPECT_EQ(CGettingStarted::Current(), nullptr);
    EXPECT_EQ(fileNews_, std::vector<int>{1});
    EXPECT_EQ(links_.Count("ReceiverSetRow 0 3000 0"), 1);
    EXPECT_EQ(links_.Count("ReceiverSetRow 1 3000 1"), 1);
    // Receiving starts only after the second row is set up.
    EXPECT_GT(links_.IndexOf("OnStartReceiving"), links_.IndexOf("ReceiverSetRow 1 3000 1"));
    EXPECT_EQ(links_.Count("OnStartAllConnections"), 0);
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 2);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].title, kTitle);
    EXPECT_EQ(boxes_.shown()[0].text, nv::FromCp1252(LoadStringText(252)));
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Information);
    // File New of the test gave the defaults; the sender rows were not written.
    SetContextDefaults();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Context.SenderCnx), sizeof g_Context.SenderCnx), senderRows);
}

// Back from each step shows the step the flow came through, with its choice kept.
TEST_F(Assistant, BackReturnsToThePreviousStepWithItsChoiceKept) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    // One PC: step 3/3 back to step 1/3, one PC still chosen.
    Click(run->Step1(), "IDOK");
    ASSERT_EQ(Shown(run), run->Sending());
    Click(run->Sending(), "IDC_GS_BACK");
    ASSERT_EQ(Shown(run), run->Step1());
    EXPECT_TRUE(run->Step1()->OnePcRadio()->isChecked());
    // Two PCs: step 2/3 back to step 1/3 with two PCs.
    Click(run->Step1(), "IDC_GS1_TWO_PCS");
    Click(run->Step1(), "IDOK");
    ASSERT_EQ(Shown(run), run->Step2());
    Click(run->Step2(), "IDC_GS_BACK");
    ASSERT_EQ(Shown(run), run->Step1());
    EXPECT_TRUE(run->Step1()->TwoPcsRadio()->isChecked());
    EXPECT_TRUE(run->Step1()->Control(IDC_GS1_NOTE_GROUP)->isEnabled());
    // Receiving side back to step 2/3 with the receiver chosen.
    Click(run->Step1(), "IDOK");
    Click(run->Step2(), "IDC_GS2_RECEIVER");
    Click(run->Step2(), "IDOK");
    ASSERT_EQ(Shown(run), run->Receiving());
    Click(run->Receiving(), "IDC_GS_BACK");
    ASSERT_EQ(Shown(run), run->Step2());
    EXPECT_TRUE(run->Step2()->ReceiverRadio()->isChecked());
    EXPECT_FALSE(run->Step2()->SenderRadio()->isChecked());
    // Sending side of two PCs back to step 2/3; a changed address is lost.
    Click(run->Step2(), "IDC_GS2_SENDER");
    Click(run->Step2(), "IDOK");
    ASSERT_EQ(Shown(run), run->Sending());
    Type(run->Sending()->Destination(), "10.9.8.7");
    Click(run->Sending(), "IDC_GS_BACK");
    ASSERT_EQ(Shown(run), run->Step2());
    EXPECT_TRUE(run->Step2()->SenderRadio()->isChecked());
    Click(run->Step2(), "IDOK");
    ASSERT_EQ(Shown(run), run->Sending());
    // The destination is back at its default and the start text keeps its two-PC place.
    EXPECT_EQ(run->Sending()->Destination()->text(), "192.168.0.1");
    EXPECT_EQ(run->Sending()->Control(IDC_GS3_START_TEXT)->x(), 140);
    // Then back to one PC: the sending step takes the one-PC layout again.
    Click(run->Sending(), "IDC_GS_BACK");
    Click(run->Step2(), "IDC_GS_BACK");
    Click(run->Step1(), "IDC_GS1_ONE_PC");
    Click(run->Step1(), "IDOK");
    ASSERT_EQ(Shown(run), run->Sending());
    EXPECT_EQ(run->Sending()->Destination()->text(), "127.0.0.1");
    // Any x but 140 shows the one-PC layout was applied again.
    EXPECT_NE(run->Sending()->Control(IDC_GS3_START_TEXT)->x(), 140);
    // No File New through all the going back and forth.
    EXPECT_TRUE(fileNews_.empty());
    Click(run->Sending(), "IDCANCEL");
}

// The arrow keys choose in a step's pair of choices, as a click does, so that
// Enter then goes on with the choice the keys made.
TEST_F(Assistant, TheArrowKeysChooseInEachStepAndEnterGoesOnWithTheChoice) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    ASSERT_EQ(Shown(run), run->Step1());
    QRadioButton* one = run->Step1()->OnePcRadio();
    QRadioButton* two = run->Step1()->TwoPcsRadio();
    one->setFocus();
    // Down from the first choice checks the second and updates m_bOnePC and the notes as a click
    // would.
    QTest::keyClick(one, Qt::Key_Down);
    EXPECT_TRUE(two->isChecked());
    EXPECT_FALSE(one->isChecked());
    EXPECT_EQ(run->Step1()->m_bOnePC, 0);
    EXPECT_TRUE(run->Step1()->Control(IDC_GS1_NOTE_GROUP)->isEnabled());
    // Past the last choice the keys come round to the first one.
    QTest::keyClick(two, Qt::Key_Right);
    EXPECT_TRUE(one->isChecked());
    EXPECT_EQ(run->Step1()->m_bOnePC, 1);
    // Up from the first choice also comes round, to the last.
    QTest::keyClick(one, Qt::Key_Up);
    EXPECT_TRUE(two->isChecked());
    // Return on a focused choice goes on with it: two PCs lead to step 2/3.
    QTest::keyClick(two, Qt::Key_Return);
    ASSERT_EQ(Shown(run), run->Step2());
    QRadioButton* sender = run->Step2()->SenderRadio();
    sender->setFocus();
    QTest::keyClick(sender, Qt::Key_Down);
    EXPECT_TRUE(run->Step2()->ReceiverRadio()->isChecked());
    EXPECT_FALSE(sender->isChecked());
    // With the receiver chosen by keys, Return opens the receiving step.
    QTest::keyClick(run->Step2()->ReceiverRadio(), Qt::Key_Return);
    ASSERT_EQ(Shown(run), run->Receiving());
    Click(run->Receiving(), "IDCANCEL");
}

// Quit (or closing the window) at any step ends the run and changes nothing.
TEST_F(Assistant, QuitAtAnyStepLeavesTheContextAsItWas) {
    // Two ports are changed first so the snapshot holds values of the test's own; any write to the
    // context during a quit would show in the comparison.
    g_Context.SenderCnx[0].Port = 4444;
    g_Context.ReceiverCnx[1].Port = 5555;
    const std::string before = Record();
    const struct {
        const char* name;
        int steps;  // forward steps before the quit: 0 offer, 1 step 1/3, ...
        bool receiver;
        bool escape;
    } cases[] = {
        {"offer", 0, false, false},   {"step 1/3", 1, false, false},  {"step 2/3", 2, false, false},
        {"sending", 3, false, false}, {"receiving", 3, true, false},  {"sending, Escape", 3, false, true},
    };
    // Start-up runs once for all cases; later cases open a run from the menu because the previous
    // one has ended.
    ASSERT_TRUE(RunChain(app_));
    Spin(5);  // the offer of the start-up serves the first case
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!CGettingStarted::Current()) dlg_->MenuCommand(ID_GETTING_STARTED)->trigger();
        Spin(2);
        CGettingStarted* run = CGettingStarted::Current();
        ASSERT_NE(run, nullptr);
        // steps counts forward moves: 1 accepts the offer, 2 also picks two PCs and goes on, 3
        // also picks the role and opens a third step.
        if (c.steps >= 1) Click(run->Offer(), "IDOK");
        if (c.steps >= 2) {
            Click(run->Step1(), "IDC_GS1_TWO_PCS");
            Click(run->Step1(), "IDOK");
        }
        if (c.steps >= 3) {
            Click(run->Step2(), c.receiver ? "IDC_GS2_RECEIVER" : "IDC_GS2_SENDER");
            Click(run->Step2(), "IDOK");
        }
        QDialog* shown = Shown(run);
        ASSERT_NE(shown, nullptr);
        // Escape closes the dialog as Cancel does; both must end the run.
        if (c.escape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            Click(shown, "IDCANCEL");
        Spin(5);
        EXPECT_EQ(CGettingStarted::Current(), nullptr);
        EXPECT_EQ(Record(), before);
        EXPECT_TRUE(fileNews_.empty());
        // Neither receiving nor sending was started, in this case or any before it.
        EXPECT_EQ(links_.Count("OnStartReceiving") + links_.Count("OnStartAllConnections"), 0);
    }
}

// The forewarnings window opens from the menu with its title, texts and coloured headings, and
// leaves the main dialog's children once OK closes it.
TEST_F(Assistant, ForewarningsFromTheMenu) {
    RunChain(app_);
    app_.m_bSkipStartingAssistant = 1;
    dlg_->MenuCommand(ID_FOREWARNINGS)->trigger();
    Spin(2);
    // The window is looked up as a child of the main dialog.
    auto* w = dlg_->findChild<CForeWarnings*>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Netvolley V2 Zentrel - Forewarnings");
    EXPECT_EQ(static_cast<QGroupBox*>(w->Control(IDC_FW_LOST_GROUP))->title(),
              "Packets Lost - Winsock2 does not transmit all received pakets to Netvolley V2 Receiver");
    EXPECT_EQ(static_cast<QLabel*>(w->Control(IDC_FW_BUFFER_TEXT))->text(),
              "An other way to curb these limits is to configure the buffer size in the \"Configuration/General "
              "Parameters\" menu or to tune the Microsoft TCP/IP stack.");
    const struct {
        int id;
        nv::COLORREF colour;
    } colours[] = {{IDC_FW_DELAY_GROUP, 0x0000FF}, {IDC_FW_UDP_GROUP, 0x0000FF},    {IDC_FW_ECHOER_GROUP, 0x0000FF},
                   {IDC_FW_LOST_GROUP, 0x404080},  {IDC_FW_SHARE_GROUP, 0x404080},  {IDC_FW_TOTAL_GROUP, 0x404080},
                   {IDC_FW_WINSOCK, 0x800000},     {IDC_FW_PC1_GROUP, 0x800000},    {IDC_FW_REGULATE_TEXT, 0x800000}};
    // Each listed control's text colour must match its entry.
    for (const auto& c : colours) EXPECT_EQ(TextColour(w->Control(c.id)), c.colour) << c.id;
    ExpectTextsFit(w);
    SaveShot(w, "CForeWarnings-default");
    Click(w, "IDOK");
    Spin(3);
    // After OK and a few spins the window no longer exists among the main dialog's children.
    EXPECT_EQ(dlg_->findChild<CForeWarnings*>(), nullptr);
}

// A box that stays open a while on the thread that asked for it, and notes
// whether the assistant's offer showed while it was open.
class SlowBoxes : public nv::MessageSink {
public:
    // Runs on whichever thread asked for the box, here the download listener's, and holds it about
    // 300 milliseconds: thirty times it asks the GUI thread, through GuiInvoker::Call, whether the
    // offer is visible, then waits 10 ms.
    nv::MessageAnswer Show(const nv::MessageRequest& r) override {
        texts.push_back(r.text);
        for (int i = 0; i < 30; ++i) {
            nv::GuiInvoker::Call([this] {
                CGettingStarted* run = CGettingStarted::Current();
                if (run && run->Offer()->isVisible()) offerUnderBox = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // closed is set after texts is written, so a thread that sees closed true also sees the
        // text.
        closed = true;
        // Answers as the box's default button would.
        return nv::DefaultAnswer(r.buttons);
    }
    std::vector<QString> texts;  // written by the listener only, read once closed
    // Written in the calls run on the GUI thread and read by the test; atomic so both sides may
    // touch it.
    std::atomic<bool> offerUnderBox{false};
    std::atomic<bool> closed{false};
};

// A start-up that finds the download port taken shows its box first and the offer only after that
// box has closed.
TEST_F(Assistant, TheTakenDownloadPortBoxAndTheOfferComeOneAfterTheOther) {
    // Holds a loopback TCP socket bound and listening, so its port is taken when the listener
    // tries it; SOCK_CLOEXEC keeps it out of child processes.
    const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int port = nvtest::BindLoopback(held);
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(held, 1), 0);
    // The download listener is pointed at the taken port.
    g_Context.FileTransferPort = static_cast<uint32_t>(port);
    SlowBoxes boxes;
    // The slow sink replaces boxes_ for this test and is put back before it goes out of scope.
    nv::SetMessageSink(&boxes);
    FileReceivingThread listener;
    ASSERT_TRUE(listener.Start());
    RunChain(app_);
    // The box must close within the long wait given, and only then is the offer awaited.
    ASSERT_TRUE(WaitFor([&] { return boxes.closed.load(); }, 10'000));
    ASSERT_TRUE(WaitFor([] { return CGettingStarted::Current() && CGettingStarted::Current()->Offer()->isVisible(); }));
    // Stopping the listener first means texts is no longer written while it is read.
    listener.Stop();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], nv::FromCp1252(LoadStringText(IDS_FT_PORT_IN_USE)));
    // The offer was never seen visible while the box was open.
    EXPECT_FALSE(boxes.offerUnderBox.load());
    Click(CGettingStarted::Current()->Offer(), "IDCANCEL");
    // boxes_ is restored before the slow sink is destroyed at the end of the test; the held socket
    // is closed last.
    nv::SetMessageSink(&boxes_);
    close(held);
}

}  // namespace

// A round choice of steps 1/3 and 2/3 has no caption of its own: with the
// focus, its circle is drawn as without (no dotted square over it, chosen or
// not) and the text beside it is framed. Come back to with "< Back", a step
// gives the focus to the choice taken, as on the first visit, so that Space
// keeps the person's choice.
TEST_F(Assistant, TheFocusedChoiceKeepsItsCircleFramesItsTextAndIsTheOneTakenOnReturn) {
    CGettingStarted* run = StartUp();
    ASSERT_NE(run, nullptr);
    Click(run->Offer(), "IDOK");
    CMonoOrMulti* step1 = run->Step1();
    ASSERT_EQ(Shown(run), step1);
    for (QRadioButton* b : {step1->OnePcRadio(), step1->TwoPcsRadio()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        QWidget* text = step1->Control(b == step1->OnePcRadio() ? IDC_GS1_ONE_PC_TEXT : IDC_GS1_TWO_PCS_TEXT);
        // The text's rectangle grown by 3 pixels left and right and 2 up and down, to take in a
        // frame drawn around it.
        const QRect around = text->geometry().adjusted(-3, -2, 3, 2);
        // The focus goes to the forward button first, so the images taken next show the choice
        // without the focus.
        step1->findChild<QPushButton*>("IDOK")->setFocus();
        Spin(2);
        const QImage circle = b->grab().toImage();
        const QImage plain = step1->grab(around).toImage();
        b->setFocus();
        Spin(2);
        const QImage focused = b->grab().toImage();
        // The circle with the focus must match the one without pixel for pixel.
        EXPECT_EQ(focused, circle) << "the focus is drawn over the circle";
        // The area around the text must change once the choice has the focus, which is the frame
        // appearing.
        EXPECT_NE(step1->grab(around).toImage(), plain) << "the text beside it is not framed";
    }
    SaveShot(step1, "CMonoOrMulti-focus-on-choice");

    Click(step1, "IDC_GS1_TWO_PCS");
    Click(step1, "IDOK");
    ASSERT_EQ(Shown(run), run->Step2());
    // On a first visit step 2/3 gives the focus to the sender choice.
    EXPECT_EQ(QApplication::focusWidget(), run->Step2()->SenderRadio()) << "first visit";
    Click(run->Step2(), "IDC_GS2_RECEIVER");
    Click(run->Step2(), "IDC_GS_BACK");
    ASSERT_EQ(Shown(run), step1);
    // Back from step 2/3, step 1/3 gives the focus to the choice taken, two PCs.
    EXPECT_EQ(QApplication::focusWidget(), step1->TwoPcsRadio());
    // Space on the focused choice keeps two PCs rather than switching to one PC.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Spin(2);
    EXPECT_TRUE(step1->TwoPcsRadio()->isChecked());
    EXPECT_EQ(step1->m_bOnePC, 0);
    Click(step1, "IDOK");
    ASSERT_EQ(Shown(run), run->Step2());
    // Step 2/3 visited again gives the focus to the receiver, the choice made before going back.
    EXPECT_EQ(QApplication::focusWidget(), run->Step2()->ReceiverRadio()) << "come back to";
    EXPECT_TRUE(run->Step2()->ReceiverRadio()->isChecked());
    Click(run->Step2(), "IDCANCEL");
}


// A comma typed or pasted into the port of the third step, the sender's and
// the receiver's, is refused visibly, its note clear of every control: of
// the step's picture too, which it lay over.
TEST_F(Assistant, ACommaInThePortIsNotedClearOfThePicture) {
    // Runs the same walk on both third steps: the first pass takes the start-up offer, the second
    // opens its run from the menu.
    for (const bool sender : {true, false}) {
        SCOPED_TRACE(sender ? "sender" : "receiver");
        CGettingStarted* run = sender ? StartUp() : FromMenu();
        ASSERT_NE(run, nullptr);
        ToRole(run, sender);
        QDialog* step = sender ? static_cast<QDialog*>(run->Sending()) : static_cast<QDialog*>(run->Receiving());
        ASSERT_EQ(Shown(run), step);
        nvtest::CommaWalk walk;
        // The beep hook is pointed at the walk's own counter for this pass.
        CMyEdit::SetBeep([&] { ++walk.beeps; });
        // A shot of the refused state is saved under a name for each side.
        walk.photograph = [sender](QWidget* w) {
            SaveShot(w, sender ? "StartConnection-port-refused" : "ReceiveConnection-port-refused");
        };
        // The walk then drives the port field of the step that shows.
        walk.Field(sender ? run->Sending()->Port() : run->Receiving()->Port());
        // Cancel ends the run so the next pass starts a new one.
        Click(step, "IDCANCEL");
        Spin(5);
    }
}
