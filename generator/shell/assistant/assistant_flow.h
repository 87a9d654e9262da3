#pragma once
// The run of the first-use assistant: the offer, the steps with their Back
// and Quit, and, after the last step's forward button, the new
// configuration with two connections (TCP on row #01, UDP on row #02) that
// it starts. The five dialogs live for one run and are shown window-modal
// one after the other; any end other than a forward button or "< Back"
// ends the run and changes nothing.
#include <QObject>
#include <QPointer>
#include <functional>

class CForeWarnings;
class CMonoOrMulti;
class CNetvolleyDlg;
class QDialog;
class ReceiveConnection;
class RoleSelection;
class StartConnection;
class StartingModeSelection;

class CGettingStarted : public QObject {
    Q_OBJECT
public:
    // fileNew: the File New command (it asks nothing while the
    // application's m_bAssistantNewContext is set).
    CGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew);
    ~CGettingStarted() override;

    // Shows the offer. The object deletes itself when the run ends.
    void Run();
    // The run in progress, or nullptr.
    static CGettingStarted* Current();

    StartingModeSelection* Offer() const;
    CMonoOrMulti* Step1() const;
    RoleSelection* Step2() const;
    StartConnection* Sending() const;
    ReceiveConnection* Receiving() const;

signals:
    void Ended();

private:
    void OnOfferEnd(int result);
    void OnStep1End(int result);
    void OnStep2End(int result);
    void OnSendingEnd(int result);
    void OnReceivingEnd(int result);
    void ReceiverSetUp();
    void SenderSetUp();
    void NewContext();
    void SelectTab(int tab);
    void End();

    CNetvolleyDlg& dlg_;
    std::function<void()> fileNew_;
    QPointer<StartingModeSelection> offer_;
    QPointer<CMonoOrMulti> step1_;
    QPointer<RoleSelection> step2_;
    QPointer<StartConnection> sending_;
    QPointer<ReceiveConnection> receiving_;
    bool ended_ = false;
};

// Starts a run unless one is in progress.
void RunGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew);

// The start-up offer, command 32800 "Getting Started (IPv4) ..." and
// command 32781 "Forewarnings...".
void InstallGettingStarted(CNetvolleyDlg& dlg, std::function<void()> fileNew);

// Opens the forewarnings window, window-modal, gone when closed.
CForeWarnings* OpenForeWarnings(QWidget* parent);
