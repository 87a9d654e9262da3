/*
 * Drives one run of the first-use assistant as a chain of window-modal dialogs. Each dialog's
 * finished signal lands in one handler, which checks the dialog's back flag and then its result,
 * and opens the next or previous dialog or ends the run. The one-PC and sender answers are kept in
 * the application data, so Back can restore them. After the last step the configuration is
 * replaced, receiver and sender rows are filled on the main dialog and started. A static QPointer
 * marks the run in progress, and End clears it, emits Ended and schedules deletion.
 */
#include "generator/shell/assistant/assistant_flow.h"

#include <QDialog>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include "generator/config/context_record.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/fore_warnings.h"
#include "generator/shell/netvolley_dlg.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

// String table entry shown after the receiving side is set up; its text goes through FromCp1252
// before display.
constexpr int IDS_RECEIVER_READY_NOTICE = 252;
// Mean throughputs that SenderSetUp gives to sender rows #01 (TCP) and #02 (UDP).
constexpr int32_t kRow01Kbps = 200;
constexpr int32_t kRow02Kbps = 100;

// A QPointer, so the run in progress reads as nullptr once its CGettingStarted object is
// destroyed.
QPointer<CGettingStarted>& CurrentRun() {
    static QPointer<CGettingStarted> run;
    return run;
}

}  // namespace

CGettingStarted::CGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew)
    : QObject(&dlg), dlg_(dlg), fileNew_(std::move(fileNew)) {
    // The five dialogs are children of the main dialog and are made once per run. Since they are
    // shown with open(), each handler connected below runs after its dialog has finished, not
    // while it is open.
    offer_ = new StartingModeSelection(&dlg);
    step1_ = new CMonoOrMulti(&dlg);
    step2_ = new RoleSelection(&dlg);
    sending_ = new StartConnection(&dlg);
    receiving_ = new ReceiveConnection(&dlg);
    connect(offer_, &QDialog::finished, this, &CGettingStarted::OnOfferEnd);
    connect(step1_, &QDialog::finished, this, &CGettingStarted::OnStep1End);
    connect(step2_, &QDialog::finished, this, &CGettingStarted::OnStep2End);
    connect(sending_, &QDialog::finished, this, &CGettingStarted::OnSendingEnd);
    connect(receiving_, &QDialog::finished, this, &CGettingStarted::OnReceivingEnd);
}

// The dialogs are parented to the main dialog, not to this object, so they are deleted here; a
// QPointer is null if the dialog was already destroyed, and deleting null does nothing.
CGettingStarted::~CGettingStarted() {
    delete offer_.data();
    delete step1_.data();
    delete step2_.data();
    delete sending_.data();
    delete receiving_.data();
}

StartingModeSelection* CGettingStarted::Offer() const { return offer_.data(); }
CMonoOrMulti* CGettingStarted::Step1() const { return step1_.data(); }
RoleSelection* CGettingStarted::Step2() const { return step2_.data(); }
StartConnection* CGettingStarted::Sending() const { return sending_.data(); }
ReceiveConnection* CGettingStarted::Receiving() const { return receiving_.data(); }

CGettingStarted* CGettingStarted::Current() { return CurrentRun().data(); }

// Registers this object as the run in progress before the offer shows, so RunGettingStarted
// refuses a second run.
void CGettingStarted::Run() {
    CurrentRun() = this;
    offer_->OpenModal();
}

// The offer: the "Don't show" choice is kept whatever the answer.
void CGettingStarted::OnOfferEnd(int result) {
    // Saved before the result is checked, so checking the box and answering No also keeps the
    // offer from coming back.
    if (offer_->m_bDontShowAgain) {
        SaveStartingModeChoice();
        if (CNetvolleyAppData* app = TheAppData()) app->m_bSkipStartingAssistant = 1;
    }
    if (result != QDialog::Accepted) return End();
    step1_->OpenModal();
}

// Step 1/3: one computer goes straight to the sending side.
void CGettingStarted::OnStep1End(int result) {
    if (result != QDialog::Accepted) return End();
    // The one-PC answer is stored so Back from a later step can restore step 1's choice.
    CNetvolleyAppData* app = TheAppData();
    if (app) app->m_bAssistantOnePC = step1_->m_bOnePC;
    if (step1_->m_bOnePC)
        sending_->OpenModal();
    else
        step2_->OpenModal();
}

void CGettingStarted::OnStep2End(int result) {
    CNetvolleyAppData* app = TheAppData();
    // Back is tested before the result because OnBack ends the dialog as accepted; in the other
    // order Back would act as Next Step. Step 1 gets back the stored one-PC answer.
    if (step2_->m_bBack) {
        if (app) step1_->m_bOnePC = app->m_bAssistantOnePC;
        return step1_->OpenModal();
    }
    if (result != QDialog::Accepted) return End();
    if (app) app->m_bAssistantSender = step2_->m_bSender;
    if (step2_->m_bSender)
        sending_->OpenModal();
    else
        receiving_->OpenModal();
}

void CGettingStarted::OnSendingEnd(int result) {
    CNetvolleyAppData* app = TheAppData();
    // With one PC step 2 was skipped, so Back returns to step 1; with two PCs it returns to step
    // 2. A missing application object counts as two PCs.
    const bool onePc = app && app->m_bAssistantOnePC;
    if (sending_->m_bBack) {
        if (!onePc) return step2_->OpenModal();
        if (app) step1_->m_bOnePC = app->m_bAssistantOnePC;
        return step1_->OpenModal();
    }
    if (result != QDialog::Accepted) return End();
    // With one PC, ReceiverSetUp makes the new configuration and the receiver rows on the same
    // port; with two PCs only the new configuration is made. The sender rows follow in both cases.
    if (onePc) {
        ReceiverSetUp();
    } else {
        NewContext();
    }
    SenderSetUp();
    End();
}

void CGettingStarted::OnReceivingEnd(int result) {
    // The receiving side is reached only through step 2, so Back always returns there.
    if (receiving_->m_bBack) return step2_->OpenModal();
    if (result != QDialog::Accepted) return End();
    ReceiverSetUp();
    // An information box owned by the main dialog tells that the receiver is ready, then the run
    // ends.
    nv::MessageRequest notice;
    notice.title = nv::assistant::kTitle;
    notice.text = nv::FromCp1252(LoadStringText(IDS_RECEIVER_READY_NOTICE));
    notice.icon = nv::MessageIcon::Information;
    notice.owner = &dlg_;
    nv::Messages().Show(notice);
    End();
}

// The configuration is replaced without the question to save it.
void CGettingStarted::NewContext() {
    // The flag is set only around the File New call so it replaces the configuration without
    // asking to save; clearing it afterwards makes later File New commands ask again.
    CNetvolleyAppData* app = TheAppData();
    if (app) app->m_bAssistantNewContext = 1;
    if (fileNew_) fileNew_();
    if (app) app->m_bAssistantNewContext = 0;
}

// The tab's signals are blocked while it changes, and the page handler is then called directly, so
// the change is handled once here rather than also through the signal.
void CGettingStarted::SelectTab(int tab) {
    {
        QSignalBlocker block(dlg_.tabControl());
        dlg_.tabControl()->setCurrentIndex(tab);
    }
    dlg_.OnSelchangeTab(tab);
}

// Receiver rows #01 (TCP) and #02 (UDP) on the chosen port, then receiving.
void CGettingStarted::ReceiverSetUp() {
    NewContext();
    const CNetvolleyAppData* app = TheAppData();
    // The receiving dialog was never shown with one PC, so it takes the port typed on the sending
    // side; e.g. 5001 typed there fills both receiver rows with 5001.
    if (app && app->m_bAssistantOnePC) receiving_->m_strPort = sending_->m_strPort;
    const std::string port = nv::ToCp1252(receiving_->m_strPort);
    // Rows are filled and receiving starts only when the receiver page exists; tab 2 is selected
    // either way.
    const bool page = dlg_.Page(PageSlot::Receiver) != nullptr;
    if (page) {
        dlg_.Links().ReceiverSetRowPortAndProtocol(0, port, nv::kProtocolTcp);
        dlg_.Links().ReceiverSetRowPortAndProtocol(1, port, nv::kProtocolUdp);
    }
    SelectTab(2);
    if (page) dlg_.Links().ReceiverStartReceiving();
}

// Sender rows #01 (TCP, 200 kb/s) and #02 (UDP, 100 kb/s) to the chosen
// destination and port, then every ready connection starts.
void CGettingStarted::SenderSetUp() {
    const std::string address = nv::ToCp1252(sending_->m_strDestination);
    // toInt gives 0 when the text is not a whole number.
    const int32_t port = sending_->m_strPort.toInt();
    const bool page = dlg_.Page(PageSlot::SenderParameters) != nullptr;
    const struct {
        int32_t protocol;
        int32_t kbps;
    } rows[] = {{nv::kProtocolTcp, kRow01Kbps}, {nv::kProtocolUdp, kRow02Kbps}};
    for (int i = 0; i < 2; ++i) {
        // Writes straight into the first two sender rows of the global context; CopyToField puts
        // the address into the row's fixed-size field.
        CnxParameters& row = g_Context.SenderCnx[i];
        nv::CopyToField(row.Address, address);
        row.Port = port;
        row.Protocol = rows[i].protocol;
        row.Generator.UseMeanThroughput = 1;
        row.Generator.MeanThroughputKbps = rows[i].kbps;
        // The sender parameters page is reloaded from the context after each row, so it shows both
        // rows once the loop ends.
        if (page) dlg_.Links().SenderParametersLoadFromContext();
    }
    SelectTab(1);
    // Ready connections are started only when the sender statistics page exists.
    if (dlg_.Page(PageSlot::SenderStatistics)) dlg_.Links().OnStartAllConnections();
}

// ended_ lets End be called more than once with one effect; deleteLater defers deletion to the
// event loop, after the calling handler has returned.
void CGettingStarted::End() {
    if (ended_) return;
    ended_ = true;
    // The pointer is cleared only while it still names this run.
    if (CurrentRun() == this) CurrentRun() = nullptr;
    emit Ended();
    deleteLater();
}

void RunGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew) {
    // A request while a run is in progress, from the menu or at start-up, is ignored.
    if (CGettingStarted::Current()) return;
    (new CGettingStarted(dlg, std::move(fileNew)))->Run();
}

CForeWarnings* OpenForeWarnings(QWidget* parent) {
    // open() shows the window window-modal and returns at once; WA_DeleteOnClose deletes it when
    // closed.
    auto* w = new CForeWarnings(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->open();
    return w;
}

namespace {

// The offer at start-up comes once the download listener has opened its port
// or said why it could not, so that its box never covers the offer.
void OfferWhenListenerSettled(QPointer<CNetvolleyDlg> owner, std::function<void()> fileNew) {
    // The main dialog may be destroyed before a timer fires; the QPointer then reads null and the
    // polling stops.
    if (!owner) return;
    // While the download listener is still opening, this checks again every 50 ms. The timer is
    // bound to owner, so it is dropped if the main dialog goes away.
    if (g_bFileReceiverOpening.load() != 0) {
        QTimer::singleShot(50, owner, [owner, fileNew] { OfferWhenListenerSettled(owner, fileNew); });
        return;
    }
    RunGettingStarted(*owner, fileNew);
}

}  // namespace

void InstallGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew) {
    CNetvolleyDlg* owner = &dlg;
    // The start-up offer waits for the listener through the polling function; the menu command
    // starts a run at once.
    dlg.offerGettingStarted = [owner, fileNew] { OfferWhenListenerSettled(QPointer<CNetvolleyDlg>(owner), fileNew); };
    dlg.SetCommandHandler(ID_GETTING_STARTED, [owner, fileNew] { RunGettingStarted(*owner, fileNew); });
    dlg.SetCommandHandler(ID_FOREWARNINGS, [owner] { OpenForeWarnings(owner); });
}
